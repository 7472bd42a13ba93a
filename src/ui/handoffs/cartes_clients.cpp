#include "ui/handoffs/cartes_clients.h"

#include "theme/kovra_theme.h"
#include "ui/common/icones.h"

#include <QHelpEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>
#include <QTextLayout>
#include <QToolTip>

namespace kovra {

namespace {

constexpr int kMargeX = 16;
constexpr int kMargeXEtroite = 8;
constexpr int kMargeY = 6;
constexpr int kPadding = 14;
constexpr int kAvatar = 40;
constexpr int kEcartBoutons = 10;
constexpr int kRangeeActions = 48;
constexpr int kHauteurPastille = 24;
constexpr int kHauteurAction = 34;

QFont police(const QFont &base, int pixels, QFont::Weight poids = QFont::Normal)
{
    QFont f = base;
    f.setPixelSize(pixels);
    f.setWeight(poids);
    return f;
}

// The text on at most `max` lines of `largeur` (words wrapped as drawText
// wraps them, the last line cut with an ellipsis), and its number of lines
// (0 for an empty text). One layout pass: cards are sized by the thousand.
std::pair<QString, int> enLignes(const QFont &police, int largeur, const QString &texte, int max)
{
    if (texte.isEmpty() || largeur <= 0)
        return {texte, 0};
    QTextLayout disposition(texte, police);
    QTextOption o;
    o.setWrapMode(QTextOption::WordWrap);
    disposition.setTextOption(o);
    disposition.beginLayout();
    int n = 0;
    int debutDerniere = 0;
    bool reste = false;
    while (true) {
        QTextLine ligne = disposition.createLine();
        if (!ligne.isValid())
            break;
        if (n == max) {
            reste = true;
            break;
        }
        ligne.setLineWidth(largeur);
        debutDerniere = ligne.textStart();
        ++n;
    }
    disposition.endLayout();
    if (!reste)
        return {texte, qMax(1, n)};
    const QString queue = QFontMetrics(police).elidedText(texte.mid(debutDerniere).simplified() + QStringLiteral("…"),
                                                          Qt::ElideRight, largeur);
    return {texte.left(debutDerniere) + queue, n};
}

// Where everything of a card goes, for painting, sizing and clicks alike.
struct Disposition
{
    QRect carte;
    QRect avatar;
    QRect titre;
    QString texteTitre;
    QRect sousTitre;
    QString texteSousTitre;
    QRect pastille;
    QRect demande;
    QString texteDemande;
    QRect infos;
    int separateur = 0;
    QRect whatsapp, appel, email, action;
    int hauteur = 0; // of the whole row
};

int largeurPastille(const CarteClient &c, const QFont &base)
{
    if (c.pastille.isEmpty())
        return 0;
    const QFontMetrics fm(police(base, 12, QFont::DemiBold));
    int l = fm.horizontalAdvance(c.pastille);
    if (c.enPastille)
        l += 16 + (c.alerte ? 18 : 0);
    return l;
}

int largeurAction(const CarteClient &c, const QFont &base)
{
    const QFontMetrics fm(police(base, 14, QFont::DemiBold));
    return fm.horizontalAdvance(c.action) + (c.iconeAction.isEmpty() ? 0 : 24) + 28;
}

Disposition disposer(const QRect &rangee, const CarteClient &c, const QFont &base)
{
    Disposition d;
    const int margeX = rangee.width() < 480 ? kMargeXEtroite : kMargeX;
    const int largeur = qMin(DelegueCartes::kLargeurMax, rangee.width() - 2 * margeX);
    const int gauche = rangee.left() + qMax(margeX, (rangee.width() - largeur) / 2);
    int y = rangee.top() + kMargeY + kPadding;
    const int interieurG = gauche + kPadding;
    const int interieurD = gauche + largeur - kPadding;

    d.avatar = QRect(interieurG, y, kAvatar, kAvatar);
    const int lp = largeurPastille(c, base);
    d.pastille = lp ? QRect(interieurD - lp, y + 2, lp, kHauteurPastille) : QRect();
    const int texteG = d.avatar.right() + 13;
    const int texteD = (lp ? d.pastille.left() - 10 : interieurD);
    const int largeurTexte = qMax(40, texteD - texteG);

    const QFontMetrics fmTitre(police(base, 15, QFont::DemiBold));
    const auto [titre, lt] = enLignes(police(base, 15, QFont::DemiBold), largeurTexte, c.titre, c.lignesTitre);
    d.texteTitre = lt == 1 && c.lignesTitre == 1 ? fmTitre.elidedText(c.titre, Qt::ElideRight, largeurTexte) : titre;
    d.titre = QRect(texteG, y, largeurTexte, qMax(1, lt) * fmTitre.lineSpacing());
    int bas = d.titre.bottom() + 1;
    if (!c.sousTitre.isEmpty()) {
        const QFontMetrics fm(police(base, 13));
        const auto [sous, ls] = enLignes(police(base, 13), largeurTexte, c.sousTitre, c.lignesSousTitre);
        d.texteSousTitre = ls == 1 && c.lignesSousTitre == 1 ? fm.elidedText(c.sousTitre, Qt::ElideRight, largeurTexte) : sous;
        d.sousTitre = QRect(texteG, bas + 2, largeurTexte, ls * fm.lineSpacing());
        bas = d.sousTitre.bottom() + 1;
    }
    y = qMax(d.avatar.bottom() + 1, bas) + 10;

    if (!c.demande.isEmpty()) {
        const QFontMetrics fm(police(base, 14));
        const auto [demande, ld] = enLignes(police(base, 14), interieurD - interieurG, c.demande, 3);
        d.texteDemande = demande;
        d.demande = QRect(interieurG, y, interieurD - interieurG, ld * fm.lineSpacing());
        y = d.demande.bottom() + 1 + 8;
    }
    if (!c.infos.isEmpty()) {
        const QFontMetrics fm(police(base, 13));
        d.infos = QRect(interieurG, y, interieurD - interieurG, fm.lineSpacing());
        y = d.infos.bottom() + 1 + 8;
    }
    d.separateur = y;
    const int centre = y + kRangeeActions / 2;
    int x = interieurG;
    for (QRect *r : {&d.whatsapp, &d.appel, &d.email}) {
        *r = QRect(x, centre - DelegueCartes::kBouton / 2, DelegueCartes::kBouton, DelegueCartes::kBouton);
        x += DelegueCartes::kBouton + kEcartBoutons;
    }
    if (!c.action.isEmpty()) {
        const int la = largeurAction(c, base);
        d.action = QRect(interieurD - la, centre - kHauteurAction / 2, la, kHauteurAction);
    }
    const int finCarte = y + kRangeeActions + 4;
    d.carte = QRect(gauche, rangee.top() + kMargeY, largeur, finCarte - (rangee.top() + kMargeY));
    d.hauteur = finCarte + kMargeY - rangee.top();
    return d;
}

void peindreRond(QPainter &p, const QRect &r, const QString &icone, bool actif, const QColor &couleur,
                 const ThemeColors &t)
{
    QColor fond = actif ? couleur : t.onSurfaceVariant;
    fond.setAlpha(actif ? 36 : 22);
    p.setPen(Qt::NoPen);
    p.setBrush(fond);
    p.drawEllipse(r);
    QColor encre = actif ? couleur : t.onSurfaceVariant;
    if (!actif)
        encre.setAlpha(110);
    Icones::dessiner(p, QRectF(r).adjusted(9, 9, -9, -9), icone, encre);
}

void peindreAnneau(QPainter &p, const QRect &zone, int angle)
{
    const int d = 20;
    const QRectF r(zone.right() - d - 8, zone.center().y() - d / 2.0, d, d);
    QPen pen(KovraTheme::kProgress, 2.6);
    pen.setCapStyle(Qt::RoundCap);
    p.setPen(pen);
    p.setBrush(Qt::NoBrush);
    p.drawArc(r, -angle * 16, 270 * 16);
}

const QColor kVertWhatsapp(0x25, 0xA3, 0x66);
const QColor kBleuAppel(0x1E, 0x88, 0xE5);
const QColor kBrunEmail(0xB5, 0x65, 0x1D);

} // namespace

// ---------------------------------------------------------------------------
// Model

int ModeleCartes::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(lignes_.size());
}

QVariant ModeleCartes::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= lignes_.size())
        return {};
    const LigneCartes &l = lignes_.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return l.entete ? l.titre : l.carte.titre;
    return {};
}

void ModeleCartes::setLignes(QList<LigneCartes> lignes)
{
    beginResetModel();
    lignes_ = std::move(lignes);
    endResetModel();
}

int ModeleCartes::nombreCartes() const
{
    int n = 0;
    for (const LigneCartes &l : lignes_)
        n += l.entete ? 0 : 1;
    return n;
}

void ModeleCartes::setOccupes(const QSet<QString> &occupes)
{
    const QSet<QString> avant = occupes_;
    occupes_ = occupes;
    for (int i = 0; i < lignes_.size(); ++i) {
        const QString &cle = lignes_.at(i).carte.cle;
        if (!lignes_.at(i).entete && avant.contains(cle) != occupes_.contains(cle))
            Q_EMIT dataChanged(index(i), index(i));
    }
}

// ---------------------------------------------------------------------------
// Delegate

QSize DelegueCartes::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *m = qobject_cast<const ModeleCartes *>(index.model());
    // The viewport's width: a row as wide as the view would pass under its scroll bar.
    const auto *vue = qobject_cast<const QAbstractItemView *>(option.widget);
    const int largeur = vue ? vue->viewport()->width() : option.rect.width();
    if (!m)
        return {largeur, kHauteurEntete};
    const LigneCartes &l = m->ligne(index.row());
    if (l.entete)
        return {largeur, kHauteurEntete};
    // The view asks again at every layout: a live list relaid for one changed card reads its heights back.
    const CarteClient &c = l.carte;
    const QChar sep(0x1f);
    const QString cle = QString::number(largeur) + sep + c.titre + sep + QString::number(c.lignesTitre) + sep +
                        c.sousTitre + sep + QString::number(c.lignesSousTitre) + sep + c.pastille + sep +
                        (c.alerte ? QLatin1Char('!') : QLatin1Char('.')) + sep + c.demande + sep +
                        (c.infos.isEmpty() ? QLatin1Char('0') : QLatin1Char('1')) + sep + c.action + sep +
                        option.font.toString();
    if (const auto it = hauteurs_.constFind(cle); it != hauteurs_.cend())
        return {largeur, *it};
    if (hauteurs_.size() > 8000)
        hauteurs_.clear();
    const int h = disposer(QRect(0, 0, largeur, 1000), c, option.font).hauteur;
    hauteurs_.insert(cle, h);
    return {largeur, h};
}

void DelegueCartes::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const auto *m = qobject_cast<const ModeleCartes *>(index.model());
    if (!m)
        return;
    const LigneCartes &l = m->ligne(index.row());
    const ThemeColors &t = KovraTheme::current();
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (l.entete) {
        const int margeX = option.rect.width() < 480 ? kMargeXEtroite : kMargeX;
        const int largeur = qMin(kLargeurMax, option.rect.width() - 2 * margeX);
        const int gauche = option.rect.left() + qMax(margeX, (option.rect.width() - largeur) / 2);
        const QRect icone(gauche + 4, option.rect.top() + 14, 22, 22);
        const QColor couleur = t.dark ? l.couleur.lighter(160) : l.couleur;
        Icones::dessiner(*p, icone, l.icone, couleur);
        p->setFont(police(option.font, 15, QFont::Bold));
        p->setPen(couleur);
        p->drawText(QRect(icone.right() + 10, option.rect.top() + 10, largeur - 40, 30), Qt::AlignLeft | Qt::AlignVCenter,
                    l.titre);
        p->restore();
        return;
    }
    const CarteClient &c = l.carte;
    const bool occupe = m->occupe(c.cle);
    const Disposition d = disposer(option.rect, c, option.font);

    // The card.
    QPainterPath fond;
    fond.addRoundedRect(QRectF(d.carte).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);
    p->fillPath(fond, (option.state & QStyle::State_MouseOver) ? (t.dark ? t.inputFill : t.background) : t.surface);
    QPen bord(c.bordure.isValid() ? c.bordure : t.divider, c.bordure.isValid() ? 1.6 : 1.0);
    p->setPen(bord);
    p->setBrush(Qt::NoBrush);
    p->drawPath(fond);

    // Avatar.
    QColor fondAvatar = c.couleurAvatar;
    fondAvatar.setAlpha(t.dark ? 70 : 40);
    p->setPen(Qt::NoPen);
    p->setBrush(fondAvatar);
    p->drawEllipse(d.avatar);
    const QColor encreAvatar = t.dark ? c.couleurAvatar.lighter(150) : c.couleurAvatar;
    if (!c.iconeAvatar.isEmpty()) {
        Icones::dessiner(*p, QRectF(d.avatar).adjusted(9, 9, -9, -9), c.iconeAvatar, encreAvatar);
    } else {
        p->setFont(police(option.font, 15, QFont::Bold));
        p->setPen(encreAvatar);
        p->drawText(d.avatar, Qt::AlignCenter, c.initiales);
    }

    // Title and subtitle.
    p->setFont(police(option.font, 15, QFont::DemiBold));
    p->setPen(t.onSurface);
    p->drawText(d.titre.adjusted(0, 0, 0, 4), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, d.texteTitre);
    if (!d.sousTitre.isNull()) {
        p->setFont(police(option.font, 13));
        p->setPen(t.onSurfaceVariant);
        p->drawText(d.sousTitre.adjusted(0, 0, 0, 4), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop,
                    d.texteSousTitre);
    }

    // Pill.
    if (!d.pastille.isNull()) {
        p->setFont(police(option.font, 12, QFont::DemiBold));
        if (c.enPastille) {
            QColor f = c.couleurPastille;
            f.setAlpha(t.dark ? 60 : 30);
            p->setPen(Qt::NoPen);
            p->setBrush(f);
            p->drawRoundedRect(d.pastille, kHauteurPastille / 2.0, kHauteurPastille / 2.0);
            QRect texte = d.pastille.adjusted(8, 0, -8, 0);
            const QColor encre = t.dark ? c.couleurPastille.lighter(140) : c.couleurPastille;
            if (c.alerte) {
                Icones::dessiner(*p, QRectF(texte.left(), texte.center().y() - 7, 14, 14), QStringLiteral("error"), encre);
                texte.setLeft(texte.left() + 18);
            }
            p->setPen(encre);
            p->drawText(texte, Qt::AlignCenter, c.pastille);
        } else {
            p->setPen(t.onSurfaceVariant);
            p->drawText(d.pastille, Qt::AlignRight | Qt::AlignVCenter, c.pastille);
        }
    }

    // Request and information line.
    if (!d.demande.isNull()) {
        p->setFont(police(option.font, 14));
        p->setPen(t.onSurface);
        p->drawText(d.demande.adjusted(0, 0, 0, 4), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, d.texteDemande);
    }
    if (!d.infos.isNull()) {
        const QFont f = police(option.font, 13);
        p->setFont(f);
        p->setPen(t.onSurfaceVariant);
        p->drawText(d.infos, Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f).elidedText(c.infos, Qt::ElideRight, d.infos.width()));
    }

    // Actions.
    p->setPen(QPen(t.divider, 1));
    p->drawLine(d.carte.left() + kPadding, d.separateur, d.carte.right() - kPadding, d.separateur);
    peindreRond(*p, d.whatsapp, QStringLiteral("chat"), true, kVertWhatsapp, t);
    peindreRond(*p, d.appel, QStringLiteral("call"), c.appelPossible, kBleuAppel, t);
    peindreRond(*p, d.email, QStringLiteral("email"), c.emailPossible, kBrunEmail, t);
    if (occupe) {
        peindreAnneau(*p, d.action.isNull() ? QRect(d.carte.right() - kPadding - 40, d.whatsapp.top(), 40, kBouton)
                                            : d.action,
                      angle_);
    } else if (!d.action.isNull()) {
        const QColor couleur = t.dark && !c.actionPleine ? c.couleurAction.lighter(150) : c.couleurAction;
        if (c.actionPleine) {
            p->setPen(Qt::NoPen);
            p->setBrush(couleur);
            p->drawRoundedRect(d.action, kHauteurAction / 2.0, kHauteurAction / 2.0);
        }
        const QColor encre = c.actionPleine ? QColor(Qt::white) : couleur;
        QRect zone = d.action.adjusted(14, 0, -14, 0);
        if (!c.iconeAction.isEmpty()) {
            Icones::dessiner(*p, QRectF(zone.left(), zone.center().y() - 9, 18, 18), c.iconeAction, encre);
            zone.setLeft(zone.left() + 24);
        }
        p->setFont(police(option.font, 14, QFont::DemiBold));
        p->setPen(encre);
        p->drawText(zone, Qt::AlignLeft | Qt::AlignVCenter, c.action);
    }
    p->restore();
}

ZoneCarte DelegueCartes::zoneA(const QRect &rangee, const LigneCartes &ligne, bool occupe, const QFont &base,
                               const QPoint &point) const
{
    if (ligne.entete)
        return ZoneCarte::Aucune;
    const Disposition d = disposer(rangee, ligne.carte, base);
    if (!d.carte.contains(point))
        return ZoneCarte::Aucune;
    if (d.whatsapp.contains(point))
        return ZoneCarte::Whatsapp;
    if (d.appel.contains(point))
        return ZoneCarte::Appel;
    if (d.email.contains(point))
        return ZoneCarte::Email;
    if (!occupe && !d.action.isNull() && d.action.contains(point))
        return ZoneCarte::Action;
    return ZoneCarte::Carte;
}

QRect DelegueCartes::rectZone(const QRect &rangee, const LigneCartes &ligne, const QFont &base, ZoneCarte zone) const
{
    if (ligne.entete)
        return {};
    const Disposition d = disposer(rangee, ligne.carte, base);
    switch (zone) {
    case ZoneCarte::Carte: return d.carte;
    case ZoneCarte::Whatsapp: return d.whatsapp;
    case ZoneCarte::Appel: return d.appel;
    case ZoneCarte::Email: return d.email;
    case ZoneCarte::Action: return d.action;
    case ZoneCarte::Aucune: return {};
    }
    return {};
}

QString DelegueCartes::infobulle(ZoneCarte zone, const CarteClient &carte)
{
    const QString absent = QStringLiteral(" — non renseigné");
    switch (zone) {
    case ZoneCarte::Whatsapp: return QStringLiteral("Écrire sur WhatsApp");
    case ZoneCarte::Appel: return QStringLiteral("Appeler") + (carte.appelPossible ? QString() : absent);
    case ZoneCarte::Email: return QStringLiteral("Envoyer un e-mail") + (carte.emailPossible ? QString() : absent);
    default: return {};
    }
}

bool DelegueCartes::helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                              const QModelIndex &index)
{
    const auto *m = qobject_cast<const ModeleCartes *>(index.model());
    if (!m || event->type() != QEvent::ToolTip)
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    const LigneCartes &l = m->ligne(index.row());
    const QString texte = infobulle(zoneA(option.rect, l, m->occupe(l.carte.cle), option.font, event->pos()), l.carte);
    if (texte.isEmpty()) {
        QToolTip::hideText();
        return true;
    }
    QToolTip::showText(event->globalPos(), texte, view);
    return true;
}

// ---------------------------------------------------------------------------
// View

ListeCartes::ListeCartes(QWidget *parent) : QListView(parent)
{
    modele_ = new ModeleCartes(this);
    delegue_ = new DelegueCartes(this);
    setModel(modele_);
    setItemDelegate(delegue_);
    setMouseTracking(true);
    setFrameShape(QFrame::NoFrame);
    setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    verticalScrollBar()->setSingleStep(24);
    setSelectionMode(QAbstractItemView::NoSelection);
    setResizeMode(QListView::Adjust);
    setUniformItemSizes(false);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    viewport()->setAutoFillBackground(false);
    anneau_.setInterval(60);
    connect(&anneau_, &QTimer::timeout, this, [this] {
        delegue_->avancerAnneau();
        viewport()->update();
    });
}

void ListeCartes::remplacer(QList<LigneCartes> lignes)
{
    const int position = verticalScrollBar()->value();
    modele_->setLignes(std::move(lignes));
    doItemsLayout();
    verticalScrollBar()->setValue(position);
}

void ListeCartes::setOccupes(const QSet<QString> &occupes)
{
    modele_->setOccupes(occupes);
    if (occupes.isEmpty())
        anneau_.stop();
    else if (!anneau_.isActive())
        anneau_.start();
}

QRect ListeCartes::zoneDe(int row, ZoneCarte zone) const
{
    const QModelIndex index = modele_->index(row);
    const QRect rangee = visualRect(index);
    if (!index.isValid() || rangee.isNull())
        return {};
    const LigneCartes &l = modele_->ligne(row);
    return delegue_->rectZone(rangee, l, font(), zone);
}

bool ListeCartes::active(ZoneCarte zone, const CarteClient &carte, bool occupe) const
{
    switch (zone) {
    case ZoneCarte::Aucune: return false;
    case ZoneCarte::Appel: return carte.appelPossible;
    case ZoneCarte::Email: return carte.emailPossible;
    case ZoneCarte::Action: return !occupe;
    default: return true;
    }
}

ZoneCarte ListeCartes::zoneSous(const QPoint &point, int *row) const
{
    const QModelIndex index = indexAt(point);
    if (!index.isValid())
        return ZoneCarte::Aucune;
    *row = index.row();
    const LigneCartes &l = modele_->ligne(index.row());
    return delegue_->zoneA(visualRect(index), l, modele_->occupe(l.carte.cle), font(), point);
}

void ListeCartes::mousePressEvent(QMouseEvent *event)
{
    rangPresse_ = -1;
    zonePressee_ = ZoneCarte::Aucune;
    if (event->button() == Qt::LeftButton)
        zonePressee_ = zoneSous(event->position().toPoint(), &rangPresse_);
    event->accept();
}

void ListeCartes::mouseReleaseEvent(QMouseEvent *event)
{
    int rang = -1;
    const ZoneCarte zone = event->button() == Qt::LeftButton ? zoneSous(event->position().toPoint(), &rang)
                                                             : ZoneCarte::Aucune;
    const bool memeEndroit = rang == rangPresse_ && zone == zonePressee_;
    rangPresse_ = -1;
    zonePressee_ = ZoneCarte::Aucune;
    event->accept();
    if (!memeEndroit || rang < 0)
        return;
    const LigneCartes l = modele_->ligne(rang);
    if (!active(zone, l.carte, modele_->occupe(l.carte.cle)))
        return;
    Q_EMIT zoneTouchee(l.carte.cle, zone);
}

void ListeCartes::mouseMoveEvent(QMouseEvent *event)
{
    int rang = -1;
    const ZoneCarte zone = zoneSous(event->position().toPoint(), &rang);
    bool main = false;
    if (rang >= 0) {
        const LigneCartes &l = modele_->ligne(rang);
        main = active(zone, l.carte, modele_->occupe(l.carte.cle));
    }
    viewport()->setCursor(main ? Qt::PointingHandCursor : Qt::ArrowCursor);
    QListView::mouseMoveEvent(event);
}

void ListeCartes::resizeEvent(QResizeEvent *event)
{
    QListView::resizeEvent(event);
    // Heights depend on the width: ask them again.
    scheduleDelayedItemsLayout();
}

} // namespace kovra
