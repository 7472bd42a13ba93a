#include "ui/admin/users_screen.h"

#include "data/resilient_reads.h"
#include "models/app_user.h"
#include "models/droits_equipe.h"
#include "platform/backend/firestore.h"
#include "theme/kovra_theme.h"
#include "ui/admin/actions_compte.h"
#include "ui/common/aide_ecran.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/kovra_search_field.h"
#include "ui/reminders/puces_relances.h"
#include "utils/async.h"

#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMenu>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedWidget>
#include <QStyledItemDelegate>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("COMPTES");
const QColor kRouge(0xE4, 0x32, 0x2B);
constexpr int kRoleCompte = Qt::UserRole;

const AideEcran kAideUtilisateurs{
    .titre = QStringLiteral("Les comptes de l'équipe"),
    .introduction = QStringLiteral("Chaque personne de l'équipe se connecte avec son propre compte : son rôle et ses "
                                   "droits décident de ce qu'elle voit et de ce qu'elle peut faire."),
    .etapes = {{QStringLiteral("Créer un compte"),
                QStringLiteral("Le bouton « Nouveau compte » : le nom, l'e-mail de connexion, un mot de passe provisoire, "
                               "le rôle et les droits, puis confirmez. La personne se connecte aussitôt avec ces "
                               "identifiants.")},
               {QStringLiteral("Désactiver un compte"),
                QStringLiteral("Un employé qui part : coupez l'accès de son compte, il ne peut plus se connecter. Ses "
                               "ventes et son historique restent dans l'entreprise.")},
               {QStringLiteral("Supprimer ou couper l'accès"),
                QStringLiteral("« Supprimer le compte » dans le menu de la ligne : un compte qui n'a laissé aucune trace "
                               "(aucune vente, caisse, dépense, mouvement de stock, conversation, ticket ni action) est "
                               "supprimé et son adresse redevient libre. Un compte qui a servi ne peut pas être "
                               "supprimé : le message dit ce qui le relie et propose « Couper l'accès ».")},
               {QStringLiteral("Les tuiles"),
                QStringLiteral("Chaque tuile porte son nombre de comptes ; la liste s'ouvre sur « Actifs ». "
                               "« Supprimés », pour les administrateurs, montre qui a été supprimé, quel jour et par qui. "
                               "La recherche s'applique à la tuile choisie.")}},
    .casTitre = {},
    .cas = {},
    .bonASavoir = {QStringLiteral("Une adresse e-mail ne sert qu'à un seul compte, dans toutes les entreprises : une "
                                  "adresse déjà prise est refusée à la création."),
                   QStringLiteral("Un commercial basculé en « Conseiller Voravoda » (ou l'inverse) garde ses "
                                  "identifiants : il est déconnecté et retrouve l'interface de son nouveau rôle à la "
                                  "connexion suivante. Le Conseiller Voravoda garde aussi les fonctions du commercial "
                                  "(onglet « Programmes ») et signe d'abord le contrat de conseiller.")},
};

struct Pastille
{
    QString libelle;
    QColor couleur;
    QString icone;
};

QList<Pastille> pastilles(const CompteEquipe &c, const QString &uidVue)
{
    QList<Pastille> p;
    p.append({libelleRole(c.role), KovraTheme::current().primary, {}});
    if (c.uid == uidVue)
        p.append({QStringLiteral("Vous"), kRouge, {}});
    if (!c.actif)
        p.append({QStringLiteral("Accès coupé"), QColor(0xD3, 0x2F, 0x2F), QStringLiteral("block")});
    if (c.mineFirst)
        p.append({QStringLiteral("À moi"), kRouge, QStringLiteral("person_pin_circle")});
    return p;
}

QString nomAffiche(const CompteEquipe &c)
{
    return nomAvecCivilite(c.civility, c.displayName);
}

QString initiale(const QString &nom)
{
    const QString t = nom.trimmed();
    return t.isEmpty() ? QStringLiteral("?") : t.left(1).toUpper();
}

// One account as a card: avatar, name, e-mail, badges, and on the right the
// pencil and (but for the viewer's own row) the menu button.
class DelegueCompte : public QStyledItemDelegate
{
public:
    UsersScreen *ecran = nullptr;

    struct Zones
    {
        QRect carte, avatar, nom, email, badges, crayon, menu;
        QList<QRect> pastilles;
    };

    static QFont police(const QFont &base, int taille, bool gras)
    {
        QFont f = base;
        f.setPixelSize(taille);
        f.setWeight(gras ? QFont::DemiBold : QFont::Normal);
        return f;
    }

    Zones disposer(const QRect &r, const QFont &base, const CompteEquipe &c, const QString &uidVue) const
    {
        Zones z;
        z.carte = QRect(r.left() + 12, r.top() + 5, r.width() - 24, 0);
        const int x = z.carte.left() + 14;
        int y = z.carte.top() + 12;
        z.avatar = QRect(x, y, 40, 40);
        const int texteX = x + 52;
        const int droite = z.carte.right() - 52;
        const int largeur = qMax(40, droite - texteX);
        const QFont fn = police(base, 15, true);
        const QRect nom = QFontMetrics(fn).boundingRect(QRect(0, 0, largeur, 1000), Qt::TextWordWrap, nomAffiche(c));
        const int hNom = qMin(nom.height(), QFontMetrics(fn).lineSpacing() * 2);
        z.nom = QRect(texteX, y, largeur, hNom);
        y += hNom + 2;
        if (!c.email.isEmpty()) {
            z.email = QRect(texteX, y, largeur, QFontMetrics(police(base, 12, false)).height());
            y = z.email.bottom() + 4;
        }
        const QFont fp = police(base, 11, true);
        int px = texteX;
        int py = y + 2;
        for (const Pastille &p : pastilles(c, uidVue)) {
            const int w = QFontMetrics(fp).horizontalAdvance(p.libelle) + 18 + (p.icone.isEmpty() ? 0 : 16);
            if (px + w > texteX + largeur && px > texteX) {
                px = texteX;
                py += 24;
            }
            z.pastilles.append(QRect(px, py, w, 20));
            px += w + 6;
        }
        const int bas = qMax(z.avatar.bottom(), py + 20) + 12;
        z.carte.setBottom(qMax(bas, z.carte.top() + 76));
        z.crayon = QRect(z.carte.right() - 44, z.carte.top() + 8, 34, 34);
        if (c.uid != uidVue)
            z.menu = QRect(z.carte.right() - 44, z.crayon.bottom() + 2, 34, 34);
        return z;
    }

    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *m = static_cast<const ModeleComptes *>(index.model());
        const CompteEquipe &c = m->comptes().at(index.row());
        const int largeur = option.widget ? option.widget->width() : 400;
        const Zones z = disposer(QRect(0, 0, largeur, 0), option.font, c, m->uidVue());
        return {largeur, z.carte.bottom() + 6};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *m = static_cast<const ModeleComptes *>(index.model());
        const CompteEquipe &c = m->comptes().at(index.row());
        const ThemeColors &t = KovraTheme::current();
        const Zones z = disposer(option.rect, option.font, c, m->uidVue());
        const qreal dpr = option.widget ? option.widget->devicePixelRatioF() : 1.0;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        QColor bord = c.actif ? t.divider : QColor(0xD3, 0x2F, 0x2F);
        if (!c.actif)
            bord.setAlphaF(0.35);
        p->setPen(QPen(bord, 1));
        p->setBrush(option.state.testFlag(QStyle::State_MouseOver) ? t.inputFill : t.surface);
        p->drawRoundedRect(QRectF(z.carte).adjusted(0.5, 0.5, -0.5, -0.5), 14, 14);

        p->setPen(Qt::NoPen);
        p->setBrush(c.actif ? kRouge : QColor(0x9E, 0x9E, 0x9E));
        p->drawEllipse(z.avatar);
        p->setPen(Qt::white);
        p->setFont(police(option.font, 16, true));
        p->drawText(z.avatar, Qt::AlignCenter, initiale(c.displayName));

        const QFont fn = police(option.font, 15, true);
        p->setFont(fn);
        p->setPen(c.actif ? t.onSurface : t.onSurfaceVariant);
        const QFontMetrics mn(fn);
        const QString nom = nomAffiche(c);
        if (mn.horizontalAdvance(nom) <= z.nom.width()) {
            p->drawText(z.nom, Qt::AlignLeft | Qt::AlignTop, nom);
        } else {
            // Two lines at most, the second cut with an ellipsis.
            QString premiere;
            int i = 0;
            const QStringList mots = nom.split(QLatin1Char(' '));
            for (; i < mots.size(); ++i) {
                const QString essai = premiere.isEmpty() ? mots.at(i) : premiere + QLatin1Char(' ') + mots.at(i);
                if (mn.horizontalAdvance(essai) > z.nom.width() && !premiere.isEmpty())
                    break;
                premiere = essai;
            }
            p->drawText(QRect(z.nom.left(), z.nom.top(), z.nom.width(), mn.lineSpacing()), Qt::AlignLeft,
                        mn.elidedText(premiere, Qt::ElideRight, z.nom.width()));
            const QString reste = mots.mid(i).join(QLatin1Char(' '));
            if (!reste.isEmpty())
                p->drawText(QRect(z.nom.left(), z.nom.top() + mn.lineSpacing(), z.nom.width(), mn.lineSpacing()),
                            Qt::AlignLeft, mn.elidedText(reste, Qt::ElideRight, z.nom.width()));
        }
        if (!z.email.isNull()) {
            const QFont fe = police(option.font, 12, false);
            p->setFont(fe);
            p->setPen(t.onSurfaceVariant);
            p->drawText(z.email, Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(fe).elidedText(c.email, Qt::ElideRight, z.email.width()));
        }
        const QFont fp = police(option.font, 11, true);
        p->setFont(fp);
        const QList<Pastille> ps = pastilles(c, m->uidVue());
        for (int i = 0; i < ps.size() && i < z.pastilles.size(); ++i) {
            const Pastille &pa = ps.at(i);
            const QRect r = z.pastilles.at(i);
            QColor fond = pa.couleur;
            fond.setAlphaF(0.10);
            QColor trait = pa.couleur;
            trait.setAlphaF(0.35);
            p->setPen(QPen(trait, 1));
            p->setBrush(fond);
            p->drawRoundedRect(QRectF(r).adjusted(0.5, 0.5, -0.5, -0.5), 10, 10);
            int tx = r.left() + 9;
            if (!pa.icone.isEmpty()) {
                p->drawPixmap(tx, r.center().y() - 6, Icones::pixmap(pa.icone, 12, pa.couleur, dpr));
                tx += 16;
            }
            p->setPen(pa.couleur);
            p->drawText(QRect(tx, r.top(), r.right() - tx, r.height()), Qt::AlignVCenter | Qt::AlignLeft, pa.libelle);
        }
        p->drawPixmap(z.crayon.center().x() - 10, z.crayon.center().y() - 10,
                      Icones::pixmap(QStringLiteral("edit"), 20, t.onSurfaceVariant, dpr));
        if (!z.menu.isNull())
            p->drawPixmap(z.menu.center().x() - 10, z.menu.center().y() - 10,
                          Icones::pixmap(QStringLiteral("more_vert"), 20, t.onSurfaceVariant, dpr));
        p->restore();
    }

    bool editorEvent(QEvent *event, QAbstractItemModel *model, const QStyleOptionViewItem &option,
                     const QModelIndex &index) override
    {
        if (event->type() != QEvent::MouseButtonRelease || !ecran)
            return false;
        const auto *m = static_cast<const ModeleComptes *>(model);
        const Zones z = disposer(option.rect, option.font, m->comptes().at(index.row()), m->uidVue());
        const QPoint pos = static_cast<QMouseEvent *>(event)->position().toPoint();
        if (!z.carte.contains(pos))
            return false;
        if (!z.menu.isNull() && z.menu.contains(pos)) {
            const QPoint global = option.widget ? option.widget->mapToGlobal(z.menu.bottomLeft()) : QPoint();
            ecran->ouvrirMenu(index.row(), global);
        } else {
            ecran->modifier(index.row());
        }
        return true;
    }

    bool helpEvent(QHelpEvent *event, QAbstractItemView *view, const QStyleOptionViewItem &option,
                   const QModelIndex &index) override
    {
        const auto *m = static_cast<const ModeleComptes *>(index.model());
        const Zones z = disposer(option.rect, option.font, m->comptes().at(index.row()), m->uidVue());
        if (z.crayon.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Modifier"), view);
            return true;
        }
        if (!z.menu.isNull() && z.menu.contains(event->pos())) {
            QToolTip::showText(event->globalPos(), QStringLiteral("Accès et sessions"), view);
            return true;
        }
        return QStyledItemDelegate::helpEvent(event, view, option, index);
    }
};

// One deleted account: a grey avatar, the name (else the e-mail), the e-mail
// and the line of its deletion; thin dividers between entries.
class DelegueSupprime : public QStyledItemDelegate
{
public:
    QSize sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *m = static_cast<const ModeleSupprimes *>(index.model());
        const bool email = !m->supprimes().at(index.row()).email.isEmpty();
        return {option.rect.width(), email ? 78 : 60};
    }

    void paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const override
    {
        const auto *m = static_cast<const ModeleSupprimes *>(index.model());
        const CompteSupprime &s = m->supprimes().at(index.row());
        const ThemeColors &t = KovraTheme::current();
        const QRect r = option.rect;
        const qreal dpr = option.widget ? option.widget->devicePixelRatioF() : 1.0;
        p->save();
        p->setRenderHint(QPainter::Antialiasing);
        const QRect avatar(r.left() + 16, r.top() + 12, 40, 40);
        p->setPen(Qt::NoPen);
        p->setBrush(QColor(0x9E, 0x9E, 0x9E));
        p->drawEllipse(avatar);
        p->drawPixmap(avatar.center().x() - 11, avatar.center().y() - 11,
                      Icones::pixmap(QStringLiteral("person_off"), 22, Qt::white, dpr));
        const int x = avatar.right() + 14;
        const int w = r.right() - x - 12;
        QFont f = option.font;
        f.setPixelSize(15);
        p->setFont(f);
        p->setPen(t.onSurface);
        int y = r.top() + 10;
        const QString titre = s.displayName.isEmpty() ? s.email : s.displayName;
        p->drawText(QRect(x, y, w, 20), Qt::AlignLeft | Qt::AlignVCenter, QFontMetrics(f).elidedText(titre, Qt::ElideRight, w));
        y += 22;
        f.setPixelSize(13);
        p->setFont(f);
        p->setPen(t.onSurfaceVariant);
        if (!s.email.isEmpty()) {
            p->drawText(QRect(x, y, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                        QFontMetrics(f).elidedText(s.email, Qt::ElideRight, w));
            y += 20;
        }
        p->drawText(QRect(x, y, w, 18), Qt::AlignLeft | Qt::AlignVCenter,
                    QFontMetrics(f).elidedText(s.ligneSuppression(), Qt::ElideRight, w));
        p->setPen(t.divider);
        p->drawLine(r.left() + 16, r.bottom(), r.right() - 16, r.bottom());
        p->restore();
    }
};

// A list that keeps room under its last row for the floating button.
class ListeComptes : public QListView
{
public:
    ListeComptes() { setViewportMargins(0, 4, 0, 80); }
};

QListView *liste(const QString &nom)
{
    auto *l = new ListeComptes;
    l->setObjectName(nom);
    l->setFrameShape(QFrame::NoFrame);
    // The cards stand on the screen's own background, the margin under the last one too.
    l->setStyleSheet(QStringLiteral("QListView { background: transparent; }"));
    l->viewport()->setAutoFillBackground(false);
    l->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    l->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    l->setResizeMode(QListView::Adjust);
    l->setUniformItemSizes(false);
    l->setSelectionMode(QAbstractItemView::NoSelection);
    l->setMouseTracking(true);
    l->viewport()->setAttribute(Qt::WA_Hover);
    return l;
}

} // namespace

// --- models -------------------------------------------------------------------------

void ModeleComptes::setComptes(QList<CompteEquipe> comptes, QString uidVue)
{
    beginResetModel();
    comptes_ = std::move(comptes);
    uidVue_ = std::move(uidVue);
    endResetModel();
}

int ModeleComptes::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(comptes_.size());
}

QVariant ModeleComptes::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= comptes_.size())
        return {};
    const CompteEquipe &c = comptes_.at(index.row());
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole)
        return nomAffiche(c);
    if (role == kRoleCompte)
        return c.uid;
    return {};
}

void ModeleSupprimes::setSupprimes(QList<CompteSupprime> supprimes)
{
    beginResetModel();
    supprimes_ = std::move(supprimes);
    endResetModel();
}

int ModeleSupprimes::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(supprimes_.size());
}

QVariant ModeleSupprimes::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= supprimes_.size())
        return {};
    if (role == Qt::DisplayRole || role == Qt::AccessibleTextRole) {
        const CompteSupprime &s = supprimes_.at(index.row());
        return s.displayName.isEmpty() ? s.email : s.displayName;
    }
    return {};
}

// --- screen -------------------------------------------------------------------------

UsersScreen::UsersScreen(ContexteComptes contexte, QWidget *parent) : QWidget(parent), contexte_(std::move(contexte))
{
    setObjectName(QStringLiteral("usersScreen"));
    viewer_ = contexte_.utilisateur ? contexte_.utilisateur() : std::nullopt;
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    auto *barre = new KovraAppBar(QStringLiteral("Utilisateurs"));
    barre->setRetour(true);
    barre->setActions({static_cast<QWidget *>(menuAide(kAideUtilisateurs))});
    v->addWidget(barre);

    nouveau_ = new QPushButton(Icones::icone(QStringLiteral("person_add"), Qt::white), QStringLiteral("Nouveau compte"), this);
    nouveau_->setObjectName(QStringLiteral("nouveauCompte"));
    nouveau_->setProperty("kovraRole", QStringLiteral("fab"));
    nouveau_->setCursor(Qt::PointingHandCursor);
    nouveau_->setIconSize(QSize(20, 20));
    connect(nouveau_, &QPushButton::clicked, this, &UsersScreen::creer);

    if (!viewer_) {
        auto *aucune = new QLabel(QStringLiteral("Aucune entreprise."));
        aucune->setObjectName(QStringLiteral("texteVide"));
        aucune->setAlignment(Qt::AlignCenter);
        v->addWidget(aucune, 1);
        return;
    }

    recherche_ = new KovraSearchField([this](const QString &t) { chercher(t); },
                                      QStringLiteral("Rechercher un nom, un e-mail, un rôle…"));
    v->addWidget(recherche_);

    auto *defilement = new QScrollArea;
    defilement->setFrameShape(QFrame::NoFrame);
    defilement->setWidgetResizable(true);
    defilement->setHorizontalScrollBarPolicy(Qt::ScrollBarAsNeeded);
    defilement->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    tuiles_ = new QWidget;
    auto *th = new QHBoxLayout(tuiles_);
    th->setContentsMargins(12, 2, 12, 8);
    th->setSpacing(8);
    const QStringList cles = viewer_->isAdmin() ? QStringList{kTuileActifs, kTuileCoupes, kTuileSupprimes, kTuileTous}
                                                : QStringList{kTuileActifs, kTuileCoupes, kTuileTous};
    for (const QString &cle : cles) {
        QPushButton *b = puceRelance(QString());
        b->setObjectName(QStringLiteral("tuile_") + cle);
        b->setProperty("cle", cle);
        QFont f = b->font();
        f.setPixelSize(12);
        b->setFont(f);
        connect(b, &QPushButton::clicked, this, [this, cle] { choisirTuile(cle); });
        boutonsTuiles_.append(b);
        th->addWidget(b);
    }
    th->addStretch(1);
    defilement->setWidget(tuiles_);
    defilement->setFixedHeight(52);
    v->addWidget(defilement);

    pages_ = new QStackedWidget;
    attente_ = IndicateurProgression::pageAttente(32);
    pages_->addWidget(attente_);
    vide_ = new QLabel;
    vide_->setObjectName(QStringLiteral("texteVide"));
    vide_->setAlignment(Qt::AlignCenter);
    vide_->setWordWrap(true);
    vide_->setContentsMargins(24, 24, 24, 24);
    vide_->setProperty("kovraRole", QStringLiteral("emptyText"));
    pages_->addWidget(vide_);

    comptes_ = new ModeleComptes(this);
    listeComptes_ = liste(QStringLiteral("listeComptes"));
    listeComptes_->setModel(comptes_);
    auto *delegue = new DelegueCompte;
    delegue->setParent(listeComptes_);
    delegue->ecran = this;
    listeComptes_->setItemDelegate(delegue);
    pages_->addWidget(listeComptes_);

    supprimes_ = new ModeleSupprimes(this);
    listeSupprimes_ = liste(QStringLiteral("listeSupprimes"));
    listeSupprimes_->setModel(supprimes_);
    auto *delegueSupprime = new DelegueSupprime;
    delegueSupprime->setParent(listeSupprimes_);
    listeSupprimes_->setItemDelegate(delegueSupprime);
    pages_->addWidget(listeSupprimes_);
    v->addWidget(pages_, 1);

    ouvrirFlux();
    reconstruire();
}

UsersScreen::~UsersScreen() = default;

void UsersScreen::ouvrirFlux()
{
    backend::Firestore *db = contexte_.base ? contexte_.base() : nullptr;
    if (!db || !viewer_ || viewer_->tenantId().isEmpty())
        return;
    QPointer<UsersScreen> self(this);
    const QString t = viewer_->tenantId();
    try {
        fluxComptes_ = safeSnapshots(db->collection(QStringLiteral("tenants/%1/users").arg(t)))
                           .listen([self](const backend::QuerySnapshot &snap) {
                               if (!self)
                                   return;
                               QList<CompteEquipe> comptes;
                               for (const backend::DocumentSnapshot &d : snap.docs())
                                   comptes.append(CompteEquipe::depuisDocument(d.id(), backend::mapToVariant(d.data())));
                               self->surComptes(comptes);
                           },
                                   [self](const backend::BackendError &) {
                                       if (self && !self->recus_)
                                           self->surComptes({});
                                   });
        if (viewer_->isAdmin())
            fluxSupprimes_ = safeSnapshots(db->collection(QStringLiteral("tenants/%1/comptesSupprimes").arg(t)))
                                 .listen([self](const backend::QuerySnapshot &snap) {
                                     if (!self)
                                         return;
                                     QList<CompteSupprime> s;
                                     for (const backend::DocumentSnapshot &d : snap.docs())
                                         s.append(CompteSupprime::de(backend::mapToVariant(d.data())));
                                     self->surSupprimes(s);
                                 });
    } catch (...) {
        surComptes({});
    }
}

void UsersScreen::surComptes(const QList<CompteEquipe> &comptes)
{
    QList<CompteEquipe> l = comptes;
    bool present = false;
    for (const CompteEquipe &c : l)
        present = present || c.uid == viewer_->uid();
    if (!present)
        l.prepend(CompteEquipe::minimal(viewer_->uid(), viewer_->displayName(), viewer_->email(), viewer_->role()));
    recus_ = l;
    reconstruire();
}

void UsersScreen::surSupprimes(const QList<CompteSupprime> &supprimes)
{
    supprimesRecus_ = supprimes;
    trierSupprimes(supprimesRecus_);
    reconstruire();
}

void UsersScreen::chercher(const QString &texte)
{
    q_ = requeteComptes(texte);
    reconstruire();
}

void UsersScreen::choisirTuile(const QString &tuile)
{
    tuile_ = tuile;
    reconstruire();
}

QStringList UsersScreen::libellesTuiles() const
{
    QStringList l;
    for (QPushButton *b : boutonsTuiles_)
        l.append(b->text());
    return l;
}

QString UsersScreen::texteVide() const
{
    return vide_ && pages_->currentWidget() == vide_ ? vide_->text() : QString();
}

void UsersScreen::reconstruire()
{
    if (!pages_)
        return;
    const QList<CompteEquipe> trouves = chercherComptes(recus_.value_or(QList<CompteEquipe>()), q_);
    const QList<CompteSupprime> supprimes = chercherSupprimes(supprimesRecus_, q_);
    const int actifs = int(filtrerParTuile(trouves, kTuileActifs).size());
    for (QPushButton *b : boutonsTuiles_) {
        const QString cle = b->property("cle").toString();
        int n = int(trouves.size());
        QString libelle = QStringLiteral("Tous");
        if (cle == kTuileActifs) {
            n = actifs;
            libelle = QStringLiteral("Actifs");
        } else if (cle == kTuileCoupes) {
            n = int(trouves.size()) - actifs;
            libelle = QStringLiteral("Accès coupé");
        } else if (cle == kTuileSupprimes) {
            n = int(supprimes.size());
            libelle = QStringLiteral("Supprimés");
        }
        const QString texte = libelle + QStringLiteral(" (") + QString::number(n) + QStringLiteral(")");
        if (b->text() != texte) {
            b->setText(texte);
            // Room for the bold text of the chosen chip.
            QFont gras = b->font();
            gras.setWeight(QFont::DemiBold);
            b->setMinimumWidth(QFontMetrics(gras).horizontalAdvance(texte) + 30);
        }
        b->setChecked(cle == tuile_);
    }
    if (!recus_) {
        pages_->setCurrentWidget(attente_);
        return;
    }
    if (tuile_ == kTuileSupprimes && viewer_->isAdmin()) {
        supprimes_->setSupprimes(supprimes);
        if (supprimes.isEmpty()) {
            vide_->setText(texteSupprimesVide(q_));
            pages_->setCurrentWidget(vide_);
        } else {
            pages_->setCurrentWidget(listeSupprimes_);
        }
        return;
    }
    const QList<CompteEquipe> montres = filtrerParTuile(trouves, tuile_);
    comptes_->setComptes(montres, viewer_->uid());
    if (montres.isEmpty()) {
        vide_->setText(texteListeVide(tuile_, q_));
        pages_->setCurrentWidget(vide_);
    } else {
        pages_->setCurrentWidget(listeComptes_);
    }
}

void UsersScreen::modifier(int ligne)
{
    if (!comptes_ || ligne < 0 || ligne >= comptes_->comptes().size())
        return;
    async::fireAndForget(ouvrirEditionCompte(this, comptes_->comptes().at(ligne), contexte_), kTag);
}

void UsersScreen::ouvrirMenu(int ligne, const QPoint &global)
{
    if (!comptes_ || ligne < 0 || ligne >= comptes_->comptes().size())
        return;
    const CompteEquipe compte = comptes_->comptes().at(ligne);
    if (compte.uid == comptes_->uidVue())
        return;
    auto *menu = new QMenu(this);
    menu->setObjectName(QStringLiteral("menuCompte"));
    menu->setAttribute(Qt::WA_DeleteOnClose);
    for (const EntreeCompte &e : entreesCompte(compte)) {
        const QColor couleur = e.rouge ? QColor(0xD3, 0x2F, 0x2F) : KovraTheme::current().onSurface;
        QAction *a = menu->addAction(Icones::icone(e.icone, couleur), e.libelle);
        a->setData(e.cle);
    }
    QPointer<UsersScreen> self(this);
    connect(menu, &QMenu::triggered, this, [self, compte](QAction *a) {
        if (self)
            async::fireAndForget(agirSurCompte(self.data(), compte, a->data().toString(), self->contexte_), kTag);
    });
    menu->popup(global);
}

void UsersScreen::creer()
{
    async::fireAndForget(ouvrirCreationCompte(this, contexte_), kTag);
}

void UsersScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    const QSize s = nouveau_->sizeHint().expandedTo(QSize(180, 52));
    nouveau_->setGeometry(width() - s.width() - 20, height() - s.height() - 20, s.width(), s.height());
    nouveau_->raise();
}

} // namespace kovra
