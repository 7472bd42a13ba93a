#include "ui/campaigns/campaign_cards.h"

#include "theme/kovra_theme.h"
#include "ui/common/icones.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>

namespace kovra {

namespace {

constexpr int kMargeX = 16;
constexpr int kMargeXEtroite = 8;
constexpr int kPadding = 14;
constexpr int kIcone = 36;
constexpr int kChevron = 20;
constexpr int kEcartPuces = 8;
constexpr int kPaddingPuceX = 10;
constexpr int kPaddingPuceY = 6;

const QColor kRouge(0xE4, 0x32, 0x2B);
const QColor kVert(0x38, 0x8E, 0x3C);
const QColor kBleuGris(0x60, 0x7D, 0x8B);
const QColor kBleu(0x19, 0x76, 0xD2);
const QColor kSarcelle(0x00, 0x79, 0x6B);
const QColor kOrange(0xEF, 0x6C, 0x00);

QFont police(const QFont &base, int pixels, QFont::Weight poids = QFont::Normal)
{
    QFont f = base;
    f.setPixelSize(pixels);
    f.setWeight(poids);
    return f;
}

// The title on at most two lines of `largeur`, the second cut with an ellipsis.
QStringList lignesTitre(const QString &titre, const QFont &font, int largeur)
{
    if (largeur <= 0)
        return {QString()};
    QTextLayout layout(titre, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    QStringList lignes;
    layout.beginLayout();
    for (QTextLine ligne = layout.createLine(); ligne.isValid(); ligne = layout.createLine()) {
        ligne.setLineWidth(largeur);
        if (lignes.size() == 1) {
            const QString reste = titre.mid(ligne.textStart()).simplified();
            lignes.append(QFontMetrics(font).elidedText(reste, Qt::ElideRight, largeur));
            break;
        }
        lignes.append(titre.mid(ligne.textStart(), ligne.textLength()).trimmed());
    }
    layout.endLayout();
    if (lignes.isEmpty())
        lignes.append(QString());
    return lignes;
}

// The chip's colour for its texts: the dark theme lifts it so that it reads on a dark card.
QColor encre(const QColor &c, bool sombre)
{
    return sombre ? c.lighter(150) : c;
}

} // namespace

std::optional<qint64> tauxLecture(const Campaign &c)
{
    if (c.delivered < 1)
        return std::nullopt;
    // Integer arithmetic: a half rounds away from zero, exactly.
    const qint64 lus = qMax<qint64>(0, c.read);
    return (lus * 200 + c.delivered) / (2 * qint64(c.delivered));
}

TexteCarteCampagne texteCarte(const Campaign &c)
{
    TexteCarteCampagne t;
    t.whatsapp = c.isWhatsApp();
    t.titre = c.title();
    if (c.at)
        t.date = c.at->toLocalTime().toString(QStringLiteral("dd/MM HH'h'mm"));
    t.audience = QStringLiteral("Audience : ") + (c.audience.isEmpty() ? QStringLiteral("—") : c.audience);
    if (!c.byName.isEmpty())
        t.audience += QStringLiteral(" · par ") + c.byName;
    const auto puce = [&t](const QString &libelle, qint64 n, const QColor &couleur, const QString &suffixe = {}) {
        t.puces.append({libelle, QString::number(n) + suffixe, couleur});
    };
    puce(QStringLiteral("Ciblés"), c.recipients, kBleuGris);
    puce(QStringLiteral("Envoyés"), c.sent, kBleu);
    if (t.whatsapp) {
        puce(QStringLiteral("Délivrés"), c.delivered, kSarcelle);
        puce(QStringLiteral("Lus"), c.read, kVert);
        if (c.reactions > 0)
            puce(QStringLiteral("Réactions"), c.reactions, kOrange);
    } else if (c.noEmail > 0) {
        puce(QStringLiteral("Sans e-mail"), c.noEmail, kOrange);
    }
    if (c.failed > 0)
        puce(QStringLiteral("Échecs"), c.failed, kRouge);
    if (const std::optional<qint64> taux = tauxLecture(c))
        puce(QStringLiteral("Taux de lecture"), *taux, kVert, QStringLiteral(" %"));
    if (c.remaining > 0)
        t.enCours = QStringLiteral("En cours — %1 destinataire(s) restant(s).").arg(c.remaining);
    return t;
}

int ModeleCampagnes::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(campagnes_.size());
}

QVariant ModeleCampagnes::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= campagnes_.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return campagnes_.at(index.row()).title();
    if (role == Qt::UserRole)
        return campagnes_.at(index.row()).id;
    return {};
}

void ModeleCampagnes::setCampagnes(QList<Campaign> campagnes)
{
    beginResetModel();
    campagnes_ = std::move(campagnes);
    endResetModel();
}

QFont DelegueCampagne::policeTitre(const QFont &base)
{
    return police(base, 15, QFont::Bold);
}

QFont DelegueCampagne::policeTexte(const QFont &base)
{
    return police(base, 13);
}

QFont DelegueCampagne::policeNombre(const QFont &base)
{
    return police(base, 15, QFont::Bold);
}

QFont DelegueCampagne::policeLibelle(const QFont &base)
{
    return police(base, 11, QFont::DemiBold);
}

QRect DelegueCampagne::rectCarte(const QRect &rangee)
{
    const int marge = rangee.width() < 480 ? kMargeXEtroite : kMargeX;
    const int largeur = qMax(0, qMin(kLargeurMax, rangee.width() - 2 * marge));
    const int gauche = rangee.left() + qMax(marge, (rangee.width() - largeur) / 2);
    return QRect(gauche, rangee.top() + kEcart / 2, largeur, 0);
}

DelegueCampagne::Plan DelegueCampagne::plan(const TexteCarteCampagne &t, const QRect &rangee, const QFont &base)
{
    Plan p;
    p.carte = rectCarte(rangee);
    const int gauche = p.carte.left() + kPadding;
    const int droite = p.carte.right() - kPadding;
    int y = p.carte.top() + kPadding;

    p.icone = QRect(gauche, y, kIcone, kIcone);
    const int x = p.icone.right() + 1 + 12;
    const QFont titre = policeTitre(base);
    const QFontMetrics mt(titre);
    p.chevron = QRect(droite - kChevron + 1, y + (mt.lineSpacing() - kChevron) / 2, kChevron, kChevron);
    int finTitre = p.chevron.left() - 6;
    if (!t.date.isEmpty()) {
        const QFontMetrics md(policeTexte(base));
        const int w = md.horizontalAdvance(t.date) + 2;
        p.date = QRect(p.chevron.left() - 6 - w, y, w, mt.lineSpacing());
        finTitre = p.date.left() - 10;
    }
    p.lignesTitre = lignesTitre(t.titre, titre, finTitre - x);
    p.titre = QRect(x, y, qMax(0, finTitre - x), mt.lineSpacing() * int(p.lignesTitre.size()));
    // The lines under the title start at the title's end; the icon's height is met at the end.
    y = p.titre.bottom() + 1 + 4;

    const int largeur = qMax(0, droite + 1 - x);
    const QFontMetrics mx(policeTexte(base));
    p.audience = QRect(x, y, largeur, mx.height());
    y = p.audience.bottom() + 1 + 10;

    const QFontMetrics mn(policeNombre(base));
    const QFontMetrics ml(policeLibelle(base));
    const int hauteurPuce = kPaddingPuceY * 2 + mn.height() + ml.height();
    int xp = x;
    int yp = y;
    for (const PuceCampagne &puce : t.puces) {
        const int w = qMax(mn.horizontalAdvance(puce.nombre), ml.horizontalAdvance(puce.libelle)) + 2 * kPaddingPuceX;
        if (xp > x && xp + w > droite + 1) {
            xp = x;
            yp += hauteurPuce + kEcartPuces;
        }
        p.puces.append(QRect(xp, yp, w, hauteurPuce));
        xp += w + kEcartPuces;
    }
    y = (p.puces.isEmpty() ? y : p.puces.last().bottom() + 1) + 10;

    if (!t.enCours.isEmpty()) {
        p.enCours = QRect(x, y, largeur, mx.height());
        y = p.enCours.bottom() + 1 + 4;
    }
    y = qMax(y + kPadding - 10, p.icone.bottom() + 1 + kPadding);
    p.carte.setBottom(y - 1);
    p.hauteurRangee = p.carte.height() + kEcart;
    return p;
}

QSize DelegueCampagne::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *m = qobject_cast<const ModeleCampagnes *>(index.model());
    if (!m || index.row() >= m->campagnes().size())
        return {};
    // The chips wrap at the list's width, which the option does not carry here.
    const auto *vue = qobject_cast<const QAbstractItemView *>(parent());
    const int largeur = vue ? vue->viewport()->width() : option.rect.width();
    const Plan p = plan(texteCarte(m->campagnes().at(index.row())), QRect(0, 0, largeur, 0), option.font);
    return QSize(largeur, p.hauteurRangee);
}

void DelegueCampagne::paint(QPainter *painter, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *m = qobject_cast<const ModeleCampagnes *>(index.model());
    if (!m || index.row() >= m->campagnes().size())
        return;
    const TexteCarteCampagne t = texteCarte(m->campagnes().at(index.row()));
    const Plan p = plan(t, option.rect, option.font);
    const ThemeColors &th = KovraTheme::current();
    QPainter &g = *painter;
    g.save();
    g.setRenderHint(QPainter::Antialiasing);

    QPainterPath fond;
    fond.addRoundedRect(QRectF(p.carte).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    const bool survol = option.state & QStyle::State_MouseOver;
    g.fillPath(fond, survol ? (th.dark ? th.inputFill : th.background) : th.surface);
    g.setPen(QPen(option.state & QStyle::State_HasFocus ? th.primary : th.divider, 1.0));
    g.drawPath(fond);

    const QColor canal = t.whatsapp ? kVert : kRouge;
    QColor fondIcone = canal;
    fondIcone.setAlphaF(th.dark ? 0.25 : 0.12);
    g.setPen(Qt::NoPen);
    g.setBrush(fondIcone);
    g.drawEllipse(p.icone);
    Icones::dessiner(g, QRectF(p.icone).adjusted(8, 8, -8, -8),
                     t.whatsapp ? QStringLiteral("chat_bubble") : QStringLiteral("alternate_email"), encre(canal, th.dark));

    const QFont titre = policeTitre(option.font);
    const int hauteurLigne = QFontMetrics(titre).lineSpacing();
    g.setFont(titre);
    g.setPen(th.onSurface);
    for (int i = 0; i < p.lignesTitre.size(); ++i)
        g.drawText(QRect(p.titre.left(), p.titre.top() + i * hauteurLigne, p.titre.width(), hauteurLigne),
                   Qt::AlignLeft | Qt::AlignVCenter, p.lignesTitre.at(i));
    const QFont texte = policeTexte(option.font);
    g.setFont(texte);
    if (!t.date.isEmpty()) {
        g.setPen(th.onSurfaceVariant);
        g.drawText(p.date, Qt::AlignRight | Qt::AlignVCenter, t.date);
    }
    Icones::dessiner(g, p.chevron, QStringLiteral("chevron_right"), th.onSurfaceVariant);

    g.setPen(th.onSurfaceVariant);
    g.drawText(p.audience, Qt::AlignLeft | Qt::AlignVCenter,
               QFontMetrics(texte).elidedText(t.audience, Qt::ElideRight, p.audience.width()));

    const QFont nombre = policeNombre(option.font);
    const QFont libelle = policeLibelle(option.font);
    const int hauteurNombre = QFontMetrics(nombre).height();
    for (int i = 0; i < t.puces.size() && i < p.puces.size(); ++i) {
        const PuceCampagne &puce = t.puces.at(i);
        const QRect r = p.puces.at(i);
        QColor fondPuce = puce.couleur;
        fondPuce.setAlphaF(0.10);
        g.setPen(Qt::NoPen);
        g.setBrush(fondPuce);
        g.drawRoundedRect(r, 10, 10);
        const QColor ecriture = encre(puce.couleur, th.dark);
        g.setPen(ecriture);
        const QRect interieur = r.adjusted(kPaddingPuceX, kPaddingPuceY, -kPaddingPuceX, -kPaddingPuceY);
        g.setFont(nombre);
        g.drawText(QRect(interieur.left(), interieur.top(), interieur.width(), hauteurNombre), Qt::AlignLeft | Qt::AlignVCenter,
                   puce.nombre);
        g.setFont(libelle);
        g.drawText(QRect(interieur.left(), interieur.top() + hauteurNombre, interieur.width(),
                         interieur.height() - hauteurNombre),
                   Qt::AlignLeft | Qt::AlignVCenter, puce.libelle);
    }

    if (!t.enCours.isEmpty()) {
        g.setFont(police(option.font, 13, QFont::DemiBold));
        g.setPen(encre(kOrange, th.dark));
        g.drawText(p.enCours, Qt::AlignLeft | Qt::AlignVCenter,
                   QFontMetrics(g.font()).elidedText(t.enCours, Qt::ElideRight, p.enCours.width()));
    }
    g.restore();
}

ListeCampagnes::ListeCampagnes(QWidget *parent) : QListView(parent)
{
    modele_ = new ModeleCampagnes(this);
    setModel(modele_);
    setItemDelegate(new DelegueCampagne(this));
    setFrameShape(QFrame::NoFrame);
    setSelectionMode(QAbstractItemView::NoSelection);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setUniformItemSizes(false);
    setMouseTracking(true);
    viewport()->setAttribute(Qt::WA_Hover);
    viewport()->setCursor(Qt::PointingHandCursor);
    setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    setViewportMargins(0, 6, 0, 6);
}

void ListeCampagnes::remplacer(QList<Campaign> campagnes)
{
    const int position = verticalScrollBar()->value();
    modele_->setCampagnes(std::move(campagnes));
    verticalScrollBar()->setValue(position);
}

QRect ListeCampagnes::rectDe(int row) const
{
    const QRect rangee = visualRect(modele_->index(row));
    if (row < 0 || row >= modele_->campagnes().size())
        return {};
    return DelegueCampagne::plan(texteCarte(modele_->campagnes().at(row)), rangee, font()).carte;
}

void ListeCampagnes::mouseReleaseEvent(QMouseEvent *event)
{
    QListView::mouseReleaseEvent(event);
    if (event->button() != Qt::LeftButton)
        return;
    const QModelIndex index = indexAt(event->position().toPoint());
    if (!index.isValid() || !rectDe(index.row()).contains(event->position().toPoint()))
        return;
    Q_EMIT campagneTouchee(modele_->campagnes().at(index.row()));
}

void ListeCampagnes::keyPressEvent(QKeyEvent *event)
{
    const QModelIndex index = currentIndex();
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) && index.isValid()
        && index.row() < modele_->campagnes().size()) {
        Q_EMIT campagneTouchee(modele_->campagnes().at(index.row()));
        return;
    }
    QListView::keyPressEvent(event);
}

void ListeCampagnes::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // The chips wrap at the new width: every row is measured again.
    doItemsLayout();
}

} // namespace kovra
