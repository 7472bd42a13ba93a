#include "ui/campaigns/campaign_cards.h"

#include "theme/kovra_theme.h"
#include "ui/campaigns/campaign_format.h"
#include "ui/common/icones.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

namespace kovra {

namespace {

constexpr int kMargeX = 16;
constexpr int kMargeXEtroite = 8;
constexpr int kPadding = 14;
constexpr int kIcone = 40;

const QColor kVertWhatsApp(0x2E, 0x7D, 0x32);
const QColor kBleuEmail(0x15, 0x65, 0xC0);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kRougeLus(0xE4, 0x32, 0x2B);

QFont police(const QFont &base, int pixels, QFont::Weight poids = QFont::Normal)
{
    QFont f = base;
    f.setPixelSize(pixels);
    f.setWeight(poids);
    return f;
}

} // namespace

TexteCarteCampagne texteCarte(const Campaign &c)
{
    TexteCarteCampagne t;
    t.titre = c.title();
    t.date = c.at ? campagne_format::moment(*c.at) : QStringLiteral("—");
    QStringList audience;
    if (!c.audience.isEmpty())
        audience.append(c.audience);
    if (!c.city.isEmpty())
        audience.append(c.city);
    if (!c.byName.isEmpty())
        audience.append(QStringLiteral("par ") + c.byName);
    t.audience = audience.join(QStringLiteral(" · "));
    using campagne_format::entier;
    QStringList compteurs{QStringLiteral("Ciblés ") + entier(c.recipients), QStringLiteral("Envoyés ") + entier(c.sent)};
    if (c.isWhatsApp()) {
        compteurs.append(QStringLiteral("Délivrés ") + entier(c.delivered));
        compteurs.append(QStringLiteral("Lus ") + entier(c.read));
        if (c.reactions > 0)
            compteurs.append(QStringLiteral("Réactions ") + entier(c.reactions));
    }
    compteurs.append(QStringLiteral("Échecs ") + entier(c.failed));
    t.compteurs = compteurs.join(QStringLiteral(" · "));
    if (c.isWhatsApp() && c.delivered > 0) {
        t.tauxLecture = campagne_format::taux(c.read, c.delivered);
        t.lecture = QStringLiteral("Lecture ") + campagne_format::pourcent(t.tauxLecture);
    }
    if (c.remaining > 0)
        t.restants = QStringLiteral("%1 restant%2").arg(entier(c.remaining), c.remaining >= 2 ? QStringLiteral("s") : QString());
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

QRect DelegueCampagne::rectCarte(const QRect &rangee)
{
    const int marge = rangee.width() < 480 ? kMargeXEtroite : kMargeX;
    const int largeur = qMin(kLargeurMax, rangee.width() - 2 * marge);
    const int gauche = rangee.left() + qMax(marge, (rangee.width() - largeur) / 2);
    return QRect(gauche, rangee.top() + kEcart / 2, largeur, qMax(0, rangee.height() - kEcart));
}

QSize DelegueCampagne::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *m = qobject_cast<const ModeleCampagnes *>(index.model());
    bool basDeCarte = true;
    if (m && index.row() < m->campagnes().size()) {
        const TexteCarteCampagne t = texteCarte(m->campagnes().at(index.row()));
        basDeCarte = !t.lecture.isEmpty() || !t.restants.isEmpty();
    }
    return QSize(option.rect.width(), (basDeCarte ? kHauteur : kHauteurCourte) + kEcart);
}

void DelegueCampagne::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *m = qobject_cast<const ModeleCampagnes *>(index.model());
    if (!m || index.row() >= m->campagnes().size())
        return;
    const Campaign &c = m->campagnes().at(index.row());
    const TexteCarteCampagne t = texteCarte(c);
    const ThemeColors &th = KovraTheme::current();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);

    const QRect carte = rectCarte(option.rect);
    QPainterPath fond;
    fond.addRoundedRect(QRectF(carte).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p->fillPath(fond, (option.state & QStyle::State_MouseOver) ? (th.dark ? th.inputFill : th.background) : th.surface);
    p->setPen(QPen(th.divider, 1.0));
    p->drawPath(fond);

    // Channel.
    const QColor canal = c.isWhatsApp() ? kVertWhatsApp : kBleuEmail;
    const QRect icone(carte.left() + kPadding, carte.top() + kPadding, kIcone, kIcone);
    QColor fondIcone = canal;
    fondIcone.setAlpha(th.dark ? 70 : 36);
    p->setPen(Qt::NoPen);
    p->setBrush(fondIcone);
    p->drawEllipse(icone);
    Icones::dessiner(*p, QRectF(icone).adjusted(10, 10, -10, -10), c.isWhatsApp() ? QStringLiteral("chat") : QStringLiteral("email"),
                     th.dark ? canal.lighter(160) : canal);

    const int x = icone.right() + 12;
    const int droite = carte.right() - kPadding;
    // Date on the right of the title line.
    const QFont petite = police(option.font, 12);
    const QFontMetrics mp(petite);
    const int largeurDate = mp.horizontalAdvance(t.date) + 2;
    p->setFont(petite);
    p->setPen(th.onSurfaceVariant);
    p->drawText(QRect(droite - largeurDate, carte.top() + kPadding, largeurDate, 20), Qt::AlignRight | Qt::AlignVCenter,
                t.date);
    const QFont titre = police(option.font, 15, QFont::DemiBold);
    p->setFont(titre);
    p->setPen(th.onSurface);
    const int largeurTitre = qMax(0, droite - largeurDate - 10 - x);
    p->drawText(QRect(x, carte.top() + kPadding, largeurTitre, 20), Qt::AlignLeft | Qt::AlignVCenter,
                QFontMetrics(titre).elidedText(t.titre, Qt::ElideRight, largeurTitre));

    const QFont texte = police(option.font, 13);
    const QFontMetrics mt(texte);
    p->setFont(texte);
    p->setPen(th.onSurfaceVariant);
    const int largeur = qMax(0, droite - x);
    if (!t.audience.isEmpty())
        p->drawText(QRect(x, carte.top() + kPadding + 22, largeur, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    mt.elidedText(t.audience, Qt::ElideRight, largeur));
    p->setPen(th.onSurface);
    p->drawText(QRect(x, carte.top() + kPadding + 44, largeur, 18), Qt::AlignLeft | Qt::AlignVCenter,
                mt.elidedText(t.compteurs, Qt::ElideRight, largeur));

    // Last line: the read rate with its bar, the recipients left.
    const int yBas = carte.top() + kPadding + 70;
    int xRestants = droite;
    if (!t.restants.isEmpty()) {
        const QFont gras = police(option.font, 12, QFont::DemiBold);
        const int w = QFontMetrics(gras).horizontalAdvance(t.restants) + 20;
        const QRect pastille(droite - w, yBas, w, 22);
        QColor f = kOrange;
        f.setAlpha(th.dark ? 80 : 40);
        p->setPen(Qt::NoPen);
        p->setBrush(f);
        p->drawRoundedRect(pastille, 11, 11);
        p->setFont(gras);
        p->setPen(th.dark ? kOrange.lighter(140) : kOrange.darker(110));
        p->drawText(pastille, Qt::AlignCenter, t.restants);
        xRestants = pastille.left() - 12;
    }
    if (!t.lecture.isEmpty()) {
        p->setPen(Qt::NoPen);
        p->setFont(petite);
        p->setPen(th.onSurfaceVariant);
        const int wl = mp.horizontalAdvance(t.lecture) + 4;
        p->drawText(QRect(x, yBas, wl, 22), Qt::AlignLeft | Qt::AlignVCenter, t.lecture);
        p->setPen(Qt::NoPen);
        const int debutBarre = x + wl + 8;
        const int finBarre = qMin(xRestants, debutBarre + 220);
        if (finBarre - debutBarre > 24) {
            const QRectF barre(debutBarre, yBas + 9, finBarre - debutBarre, 5);
            QColor piste = kRougeLus;
            piste.setAlpha(45);
            p->setBrush(piste);
            p->drawRoundedRect(barre, 2.5, 2.5);
            p->setBrush(kRougeLus);
            p->drawRoundedRect(QRectF(barre.left(), barre.top(), barre.width() * qBound(0.0, t.tauxLecture, 1.0), 5), 2.5, 2.5);
        }
    }
    p->restore();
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
    setContentsMargins(0, 6, 0, 6);
}

void ListeCampagnes::remplacer(QList<Campaign> campagnes)
{
    const int position = verticalScrollBar()->value();
    modele_->setCampagnes(std::move(campagnes));
    verticalScrollBar()->setValue(position);
}

QRect ListeCampagnes::rectDe(int row) const
{
    return DelegueCampagne::rectCarte(visualRect(modele_->index(row)));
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

void ListeCampagnes::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    doItemsLayout();
}

} // namespace kovra
