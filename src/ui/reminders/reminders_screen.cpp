#include "ui/reminders/reminders_screen.h"

#include "data/firestore_chat_repository.h"
#include "services/notification_service.h"
#include "state/auth_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/aide_ecran.h"
#include "ui/common/bandeau_plafond.h"
#include "ui/common/contexte_session.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/indicateur_progression.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/kovra_search_field.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/navigateur.h"
#include "ui/reminders/puces_relances.h"
#include "ui/reminders/reminder_sheets.h"
#include "utils/async.h"
#include "utils/horloge.h"

#include <QFrame>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLabel>
#include <QListView>
#include <QMouseEvent>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QStackedLayout>
#include <QStackedWidget>
#include <QTabBar>
#include <QTimer>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

namespace kovra {

const AideEcran kAideRelances{
    .titre = QStringLiteral("Relances : comment ça marche"),
    .introduction = QStringLiteral(
        "Une relance, c'est un client à recontacter à une date et une heure précises. Elle vous le rappelle, ou "
        "envoie le message toute seule par e-mail ou WhatsApp. Trois onglets : « À venir », « Envoyés » et « Échecs "
        "/ annulés » — une relance qui échoue, « pas faite » ou qu'on annule ne disparaît pas, elle reste avec son "
        "motif."),
    .etapes =
        {{QStringLiteral("Programmer"),
          QStringLiteral("« Programmer » : choisissez le contact, puis le canal. « À faire moi-même » vous prévient à "
                         "l'heure dite ; « E-mail automatique » et « WhatsApp automatique » (proposés quand le canal "
                         "est relié) envoient le message seuls. Réglez l'« Échéance », écrivez « Ce qu'il faut faire » "
                         "ou le « Message », puis « Programmer ».")},
         {QStringLiteral("Écrire le message"),
          QStringLiteral("{nom}, {entreprise} et {agent} sont remplacés au moment de l'envoi. Sur WhatsApp, hors des "
                         "24 h qui suivent le dernier message du client, seul un « Modèle approuvé » peut partir : "
                         "choisissez-le et remplissez ses variables.")},
         {QStringLiteral("Suivre"),
          QStringLiteral("« À venir » affiche le compte à rebours et passe en rouge une fois l'échéance dépassée. "
                         "« Envoyés » distingue « envoyé automatiquement le … » de « coché par … ». La recherche « Nom, "
                         "numéro ou e-mail… » et les puces de canal filtrent les trois onglets. Toucher une relance "
                         "ouvre la conversation du client.")},
         {QStringLiteral("Clôturer"),
          QStringLiteral("L'icône « Fait / Pas fait » ouvre le « Compte rendu » et la reprogrammation : « Demain », "
                         "« Dans 3 jours », « Dans 1 semaine », « Dans 1 mois » ou « Ne pas reprogrammer ». Puis "
                         "« Fait » ou « Pas fait » : une reprogrammation crée aussitôt une nouvelle relance.")},
         {QStringLiteral("Annuler"),
          QStringLiteral("L'icône « Annuler la relance » demande un motif facultatif ; elle ne partira pas et reste "
                         "dans « Échecs / annulés », avec votre nom. « Garder » referme sans rien changer.")}},
    .casTitre = QStringLiteral("Cas pratique : un devis resté sans réponse"),
    .cas = {QStringLiteral("Grâce, vendeuse chez Bureautique Lumière, envoie à M. Mukendi un devis de 1 200 USD pour "
                           "deux terminaux de caisse. Il promet une réponse dans la semaine."),
            QStringLiteral("1. Elle programme une relance « À faire moi-même » pour le jeudi 8 octobre à 10 h, avec la "
                           "note « Rappeler pour le devis des deux terminaux »."),
            QStringLiteral("2. Jeudi vers 10 h, elle est prévenue, appelle sans réponse et clôture par « Fait / Pas "
                           "fait » : compte rendu « Pas décroché, message vocal laissé », « Dans 3 jours », puis « Pas "
                           "fait »."),
            QStringLiteral("3. La relance du 8 passe dans « Échecs / annulés » avec « Pas fait » et son nom ; une "
                           "nouvelle attend dans « À venir » pour le dimanche 11. M. Mukendi rappelle le samedi et "
                           "commande : Grâce annule la relance du 11 avec le motif « commande passée ».")},
    .bonASavoir = {QStringLiteral("Les relances sont traitées tous les quarts d'heure : une échéance à 10 h 05 part au "
                                  "plus tard vers 10 h 15."),
                   QStringLiteral("Chaque onglet lit une page (200 relances à venir, 100 envoyées ou en échec). Quand "
                                  "elle est pleine, un bandeau le dit et « Charger plus » en ajoute 200."),
                   QStringLiteral("Un commercial ne voit que ses propres relances ; un agent rattaché à une ville, "
                                  "celles de sa ville."),
                   QStringLiteral("Un « E-mail automatique » sans boîte d'envoi prête ne part pas : vous êtes prévenu "
                                  "comme pour une relance « À faire moi-même »."),
                   QStringLiteral("L'administrateur peut supprimer une relance close (« Autres actions » › « Supprimer "
                                  "la relance »), mais la trace disparaît : mieux vaut annuler.")},
};

namespace {

const QColor kRouge(0xE4, 0x32, 0x2B);
const QColor kBleuGris(0x60, 0x7D, 0x8B);
const QColor kVert(0x2E, 0x7D, 0x32);
const QColor kOrange(0xEF, 0x6C, 0x00);
const QColor kGris(0x75, 0x75, 0x75);

constexpr int kMarge = 16;
constexpr int kIcone = 24;
constexpr int kBouton = 36;
constexpr int kMinuteMs = 60 * 1000;

QString suffixeTemps(const std::optional<QDateTime> &t, const QDateTime &maintenant)
{
    return t ? QStringLiteral(" le ") + horodatageRelance(*t, maintenant) : QString();
}

std::pair<QString, QColor> iconeStatut(const Reminder &r, const QDateTime &maintenant)
{
    switch (r.status) {
    case ReminderStatus::pending:
        return r.isOverdue(maintenant) ? std::pair{QStringLiteral("alarm"), kRouge}
                                       : std::pair{QStringLiteral("access_alarm"), kBleuGris};
    case ReminderStatus::done:
        return r.autoSent && r.sentAt ? std::pair{QStringLiteral("send"), kVert}
                                      : std::pair{QStringLiteral("check_circle"), kVert};
    case ReminderStatus::skipped:
        return {QStringLiteral("remove_circle"), kOrange};
    case ReminderStatus::failed:
        return {QStringLiteral("error"), kRouge};
    case ReminderStatus::canceled:
        return {QStringLiteral("highlight_off"), kGris};
    }
    return {QStringLiteral("alarm"), kBleuGris};
}

QString iconeAction(ActionRelance a)
{
    switch (a) {
    case ActionRelance::Cloturer:
        return QStringLiteral("check_circle_outline");
    case ActionRelance::Annuler:
        return QStringLiteral("close");
    case ActionRelance::Ouvrir:
        return QStringLiteral("chat_bubble_outline");
    case ActionRelance::Autres:
        return QStringLiteral("more_vert");
    }
    return {};
}

QString infoBulle(ActionRelance a)
{
    switch (a) {
    case ActionRelance::Cloturer:
        return QStringLiteral("Fait / Pas fait");
    case ActionRelance::Annuler:
        return QStringLiteral("Annuler la relance");
    case ActionRelance::Ouvrir:
        return QStringLiteral("Ouvrir la conversation");
    case ActionRelance::Autres:
        return QStringLiteral("Autres actions");
    }
    return {};
}

QFont police(const QFont &base, qreal taille, QFont::Weight poids)
{
    QFont f = base;
    f.setPixelSize(qRound(taille));
    f.setWeight(poids);
    return f;
}

// The picker's search: at most 50 conversations, only those assigned to
// `seulementPour` when it is given.
QCoro::Task<QList<Conversation>> chercherContacts(QString tenantId, QString nom, QString seulementPour, QString texte)
{
    auto depot = std::make_shared<FirestoreChatRepository>(tenantId, nom);
    auto recherche = depot->listContacts(texte, 50);
    QList<Conversation> trouves = co_await std::move(recherche);
    if (!seulementPour.isEmpty())
        trouves.removeIf(
            [&seulementPour](const Conversation &c) { return c.assignedTo.value_or(QString()) != seulementPour; });
    co_return trouves;
}

// The height of `texte` on at most `lignes` lines of `largeur`.
int hauteurLignes(const QFontMetrics &fm, const QString &texte, int largeur, int lignes)
{
    if (texte.isEmpty())
        return 0;
    const int h = fm.boundingRect(QRect(0, 0, largeur, 10000), Qt::TextWordWrap, texte).height();
    return qMin(h, lignes * fm.lineSpacing());
}

} // namespace

QString horodatageRelance(const QDateTime &t, const QDateTime &maintenant)
{
    const QDateTime l = t.toLocalTime();
    QString s = l.toString(QStringLiteral("dd/MM"));
    if (l.date().year() != maintenant.toLocalTime().date().year())
        s += QLatin1Char('/') + QString::number(l.date().year());
    return s + QStringLiteral(" à ") + l.toString(QStringLiteral("HH:mm"));
}

QString ligneStatutRelance(const Reminder &r, const QDateTime &maintenant)
{
    switch (r.status) {
    case ReminderStatus::pending:
        return r.countdownLabel(maintenant) + QStringLiteral(" — le ") + horodatageRelance(r.dueAt, maintenant);
    case ReminderStatus::done:
        if (r.autoSent && r.sentAt)
            return QStringLiteral("✅ envoyé automatiquement le ") + horodatageRelance(*r.sentAt, maintenant);
        return QStringLiteral("✔ coché") + (r.closedByName.isEmpty() ? QString() : QStringLiteral(" par ") + r.closedByName)
               + suffixeTemps(r.closedAt, maintenant);
    case ReminderStatus::failed:
        return QStringLiteral("⚠ non envoyé — ") + (r.error.isEmpty() ? QStringLiteral("motif inconnu") : r.error);
    case ReminderStatus::canceled:
        return QStringLiteral("✖ annulé")
               + (r.canceledByName.isEmpty() ? QString() : QStringLiteral(" par ") + r.canceledByName)
               + suffixeTemps(r.canceledAt, maintenant)
               + (r.outcome.isEmpty() ? QString() : QStringLiteral(" — ") + r.outcome);
    case ReminderStatus::skipped:
        return QStringLiteral("Pas fait") + (r.closedByName.isEmpty() ? QString() : QStringLiteral(" — ") + r.closedByName)
               + QStringLiteral(" (échéance du ") + horodatageRelance(r.dueAt, maintenant) + QLatin1Char(')');
    }
    return {};
}

QColor couleurStatutRelance(const Reminder &r, const QDateTime &maintenant)
{
    switch (r.status) {
    case ReminderStatus::pending:
        return r.isOverdue(maintenant) ? kRouge : kBleuGris;
    case ReminderStatus::done:
        return kVert;
    case ReminderStatus::failed:
        return kRouge;
    case ReminderStatus::canceled:
        return kGris;
    case ReminderStatus::skipped:
        return kOrange;
    }
    return kBleuGris;
}

QString ligneDetailRelance(const Reminder &r)
{
    QStringList parties{libelleCanal(r.channel)};
    if (r.usesTemplate())
        parties.append(QStringLiteral("modèle « ") + r.templateName + QStringLiteral(" »"));
    if (!r.note.isEmpty())
        parties.append(r.note);
    if (!r.outcome.isEmpty() && r.status != ReminderStatus::canceled)
        parties.append(QStringLiteral("→ ") + r.outcome);
    return parties.join(QStringLiteral(" · "));
}

// ---------------------------------------------------------------------------
// Model and delegate

int ReminderListModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : int(relances_.size());
}

QVariant ReminderListModel::data(const QModelIndex &index, int role) const
{
    if (!index.isValid() || index.row() >= relances_.size())
        return {};
    const Reminder &r = relances_.at(index.row());
    if (role == ReminderRole)
        return QVariant::fromValue(r);
    if (role == Qt::DisplayRole)
        return r.displayName();
    return {};
}

void ReminderListModel::setRelances(QList<Reminder> relances)
{
    if (relances == relances_)
        return;
    beginResetModel();
    relances_ = std::move(relances);
    endResetModel();
}

ReminderDelegate::ReminderDelegate(std::function<QDateTime()> maintenant, QObject *parent)
    : QStyledItemDelegate(parent), maintenant_(std::move(maintenant))
{
}

QList<ActionRelance> ReminderDelegate::actions(const Reminder &r) const
{
    QList<ActionRelance> out;
    if (r.status == ReminderStatus::pending)
        out << ActionRelance::Cloturer << ActionRelance::Annuler;
    else
        out << ActionRelance::Ouvrir;
    if (admin_ && r.status != ReminderStatus::pending)
        out << ActionRelance::Autres;
    return out;
}

QRect ReminderDelegate::zoneAction(const QRect &rect, int rang)
{
    const int droite = rect.right() - 8 - rang * kBouton;
    return QRect(droite - kBouton + 1, rect.center().y() - kBouton / 2, kBouton, kBouton);
}

std::optional<ActionRelance> ReminderDelegate::actionEn(const QRect &rect, const Reminder &r, const QPoint &pos) const
{
    if (occupees_.contains(r.id))
        return std::nullopt;
    const QList<ActionRelance> liste = actions(r);
    // Right to left: the last action sits at the far right.
    for (int i = 0; i < liste.size(); ++i)
        if (zoneAction(rect, int(liste.size()) - 1 - i).contains(pos))
            return liste[i];
    return std::nullopt;
}

QSize ReminderDelegate::sizeHint(const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const Reminder r = index.data(ReminderListModel::ReminderRole).value<Reminder>();
    // The row is as wide as the list's viewport, whatever the option says.
    auto *vue = qobject_cast<const QAbstractItemView *>(parent());
    const int largeurVue = vue ? vue->viewport()->width() : option.rect.width();
    const int largeur = qMax(120, largeurVue - (kMarge + kIcone + 14) - 8 - int(actions(r).size()) * kBouton - 8);
    const QDateTime maintenant = maintenant_();
    const QFontMetrics fs(police(option.font, 12.5, QFont::Medium));
    const QFontMetrics fd(police(option.font, 11.5, QFont::Normal));
    const int h = 10 + 20 + hauteurLignes(fs, ligneStatutRelance(r, maintenant), largeur, 2) + 2
                  + hauteurLignes(fd, ligneDetailRelance(r), largeur, 2) + 10;
    return {qMax(1, largeurVue - 2), qMax(64, h)};
}

void ReminderDelegate::paint(QPainter *p, const QStyleOptionViewItem &option, const QModelIndex &index) const
{
    const ThemeColors &c = KovraTheme::current();
    const Reminder r = index.data(ReminderListModel::ReminderRole).value<Reminder>();
    const QDateTime maintenant = maintenant_();
    const QRect rect = option.rect;
    p->save();
    p->setRenderHint(QPainter::Antialiasing);
    if (option.state & QStyle::State_MouseOver)
        p->fillRect(rect, c.dark ? QColor(255, 255, 255, 12) : QColor(0, 0, 0, 8));
    p->setPen(c.divider);
    p->drawLine(rect.left() + kMarge + kIcone + 14, rect.bottom(), rect.right(), rect.bottom());

    const auto [icone, couleurIcone] = iconeStatut(r, maintenant);
    Icones::dessiner(*p, QRectF(rect.left() + kMarge, rect.top() + 14, kIcone, kIcone), icone, couleurIcone);

    const QList<ActionRelance> liste = actions(r);
    const int gauche = rect.left() + kMarge + kIcone + 14;
    const int droite = rect.right() - 8 - int(liste.size()) * kBouton - 8;
    const int largeur = droite - gauche;
    int y = rect.top() + 10;

    QFont titre = police(option.font, 14.5, QFont::DemiBold);
    titre.setStrikeOut(r.status == ReminderStatus::canceled);
    p->setFont(titre);
    p->setPen(r.status == ReminderStatus::canceled ? kGris : c.onSurface);
    const QFontMetrics ft(titre);
    p->drawText(QRect(gauche, y, largeur, 20), Qt::AlignLeft | Qt::AlignVCenter,
                ft.elidedText(r.displayName(), Qt::ElideRight, largeur));
    y += 20;

    const QFont fs = police(option.font, 12.5, QFont::Medium);
    const QString statut = ligneStatutRelance(r, maintenant);
    const int hs = hauteurLignes(QFontMetrics(fs), statut, largeur, 2);
    p->setFont(fs);
    p->setPen(couleurStatutRelance(r, maintenant));
    p->drawText(QRect(gauche, y, largeur, hs), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, statut);
    y += hs + 2;

    const QFont fd = police(option.font, 11.5, QFont::Normal);
    const QString detail = ligneDetailRelance(r);
    const int hd = hauteurLignes(QFontMetrics(fd), detail, largeur, 2);
    p->setFont(fd);
    p->setPen(c.onSurfaceVariant);
    p->drawText(QRect(gauche, y, largeur, hd), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, detail);

    if (occupees_.contains(r.id)) {
        const QRect zone = zoneAction(rect, 0).adjusted(9, 9, -9, -9);
        p->setPen(QPen(c.progress, 2.2, Qt::SolidLine, Qt::RoundCap));
        p->setBrush(Qt::NoBrush);
        p->drawArc(zone, -angle_ * 16, 270 * 16);
    } else {
        for (int i = 0; i < liste.size(); ++i) {
            const QRect zone = zoneAction(rect, int(liste.size()) - 1 - i);
            const QColor couleur = liste[i] == ActionRelance::Cloturer ? kVert : c.onSurfaceVariant;
            Icones::dessiner(*p, QRectF(zone.adjusted(7, 7, -7, -7)), iconeAction(liste[i]), couleur);
        }
    }
    p->restore();
}

// ---------------------------------------------------------------------------
// One tab

ListeRelances::ListeRelances(Source source, QString texteVide, std::function<QDateTime()> maintenant, QWidget *parent)
    : QWidget(parent), source_(source), texteVide_(std::move(texteVide)), taillePage_(source == Source::AVenir ? 200 : 100)
{
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    bandeau_ = new BandeauPlafond;
    bandeau_->setVisible(false);
    v->addWidget(bandeau_);
    auto *hote = new QWidget;
    pile_ = new QStackedLayout(hote);
    pile_->addWidget(IndicateurProgression::pageAttente(28));

    auto *centre = new QWidget;
    auto *cv = new QVBoxLayout(centre);
    cv->addStretch(1);
    iconeCentre_ = new QLabel;
    iconeCentre_->setAlignment(Qt::AlignCenter);
    cv->addWidget(iconeCentre_);
    texteCentre_ = new QLabel;
    texteCentre_->setObjectName(QStringLiteral("texteCentre"));
    texteCentre_->setAlignment(Qt::AlignCenter);
    texteCentre_->setWordWrap(true);
    texteCentre_->setProperty("kovraRole", QStringLiteral("emptyText"));
    cv->addWidget(texteCentre_);
    cv->addStretch(2);
    pile_->addWidget(centre);

    vue_ = new QListView;
    vue_->setObjectName(QStringLiteral("listeRelances"));
    vue_->setFrameShape(QFrame::NoFrame);
    vue_->setMouseTracking(true);
    vue_->setVerticalScrollMode(QAbstractItemView::ScrollPerPixel);
    vue_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    vue_->setResizeMode(QListView::Adjust);
    vue_->setSelectionMode(QAbstractItemView::NoSelection);
    // Room under the last row for the floating button.
    vue_->setStyleSheet(QStringLiteral("QListView { background: transparent; padding-bottom: 90px; }"));
    modele_ = new ReminderListModel(vue_);
    delegue_ = new ReminderDelegate(std::move(maintenant), vue_);
    vue_->setModel(modele_);
    vue_->setItemDelegate(delegue_);
    vue_->viewport()->installEventFilter(this);
    pile_->addWidget(vue_);
    v->addWidget(hote, 1);
    actualiser();
}

QString ListeRelances::etat() const
{
    switch (pile_->currentIndex()) {
    case 0:
        return QStringLiteral("chargement");
    case 1:
        return erreur_ ? QStringLiteral("erreur") : QStringLiteral("vide");
    default:
        return QStringLiteral("liste");
    }
}

void ListeRelances::setRecues(std::optional<QList<Reminder>> recues)
{
    recues_ = std::move(recues);
    if (recues_)
        erreur_ = false;
    actualiser();
}

void ListeRelances::setErreur(bool erreur)
{
    erreur_ = erreur;
    actualiser();
}

void ListeRelances::setFiltres(QString recherche, std::optional<ReminderChannel> canal,
                               std::function<bool(const Reminder &)> portee)
{
    recherche_ = std::move(recherche);
    canal_ = canal;
    portee_ = std::move(portee);
    actualiser();
}

void ListeRelances::setOccupees(const QSet<QString> &ids)
{
    delegue_->setOccupees(ids);
    vue_->viewport()->update();
}

void ListeRelances::chargerPlus()
{
    taillePage_ += 200;
    recues_.reset();
    actualiser();
    Q_EMIT pageAgrandie();
}

void ListeRelances::redessiner()
{
    // Heights follow the countdown's text.
    modele_->layoutChanged();
    vue_->viewport()->update();
}

void ListeRelances::actualiser()
{
    const ThemeColors &c = KovraTheme::current();
    const bool pleine = recues_ && recues_->size() >= taillePage_;
    bandeau_->setVisible(pleine && !erreur_);
    if (pleine) {
        BandeauPlafond::Donnees d;
        d.affiches = recues_->size();
        d.cle = QString::number(taillePage_);
        d.message = QStringLiteral("Il peut y en avoir d'autres.");
        QPointer<ListeRelances> self(this);
        d.chargerPlus = [self] {
            if (self)
                self->chargerPlus();
        };
        bandeau_->configurer(d);
    }
    if (erreur_) {
        iconeCentre_->setPixmap(Icones::pixmap(QStringLiteral("error_outline"), 48, c.onSurfaceVariant, devicePixelRatioF()));
        texteCentre_->setText(QStringLiteral("Liste indisponible."));
        pile_->setCurrentIndex(1);
        return;
    }
    if (!recues_ || !portee_) {
        pile_->setCurrentIndex(0);
        return;
    }
    QList<Reminder> visibles;
    for (const Reminder &r : *recues_)
        if (portee_(r) && r.correspond(recherche_) && (!canal_ || r.channel == *canal_))
            visibles.append(r);
    modele_->setRelances(visibles);
    if (visibles.isEmpty() && !pleine) {
        iconeCentre_->setPixmap(Icones::pixmap(QStringLiteral("alarm_off"), 48, c.onSurfaceVariant, devicePixelRatioF()));
        const bool filtre = !recherche_.trimmed().isEmpty() || canal_;
        texteCentre_->setText(filtre ? QStringLiteral("Aucune relance ne correspond.") : texteVide_);
        pile_->setCurrentIndex(1);
        return;
    }
    pile_->setCurrentIndex(2);
}

bool ListeRelances::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == vue_->viewport()) {
        if (event->type() == QEvent::MouseButtonRelease) {
            auto *e = static_cast<QMouseEvent *>(event);
            const QModelIndex i = vue_->indexAt(e->position().toPoint());
            if (i.isValid() && e->button() == Qt::LeftButton) {
                const Reminder r = i.data(ReminderListModel::ReminderRole).value<Reminder>();
                const QRect rect = vue_->visualRect(i);
                if (std::optional<ActionRelance> a = delegue_->actionEn(rect, r, e->position().toPoint()))
                    Q_EMIT action(r, *a);
                else if (e->position().x() < ReminderDelegate::zoneAction(rect, int(delegue_->actions(r).size()) - 1).left())
                    Q_EMIT ouverte(r);
                return true;
            }
        } else if (event->type() == QEvent::ToolTip) {
            auto *e = static_cast<QHelpEvent *>(event);
            const QModelIndex i = vue_->indexAt(e->pos());
            if (i.isValid()) {
                const Reminder r = i.data(ReminderListModel::ReminderRole).value<Reminder>();
                if (std::optional<ActionRelance> a = delegue_->actionEn(vue_->visualRect(i), r, e->pos())) {
                    QToolTip::showText(e->globalPos(), infoBulle(*a), vue_);
                    return true;
                }
            }
            QToolTip::hideText();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

// ---------------------------------------------------------------------------
// Screen

RemindersScreen::RemindersScreen(ServicesRelances services, std::optional<bool> retour, QWidget *parent)
    : QWidget(parent), services_(services.complets())
{
    setObjectName(QStringLiteral("remindersScreen"));
    user_ = services_.user;
    auto *v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    barre_ = new KovraAppBar(QStringLiteral("Relances"));
    barre_->setRetour(retour);
    v->addWidget(barre_);
    if (services_.tenantId.isEmpty() || !user_) {
        sansEntreprise_ = new QLabel(QStringLiteral("Entreprise inconnue."));
        sansEntreprise_->setAlignment(Qt::AlignCenter);
        sansEntreprise_->setProperty("kovraRole", QStringLiteral("emptyText"));
        v->addWidget(sansEntreprise_, 1);
        return;
    }
    barre_->setActions(QList<QWidget *>{menuAide(kAideRelances)});
    onglets_ = new QTabBar;
    onglets_->setObjectName(QStringLiteral("ongletsRelances"));
    onglets_->setExpanding(true);
    onglets_->setDrawBase(false);
    for (const char *t : {"À venir", "Envoyés", "Échecs / annulés"})
        onglets_->addTab(QString::fromUtf8(t));
    barre_->setBottom(onglets_);

    recherche_ = new KovraSearchField(
        [this](const QString &t) {
            recherche_texte_ = t;
            appliquerFiltres();
        },
        QStringLiteral("Nom, numéro ou e-mail…"), QMargins(12, 8, 12, 4));
    v->addWidget(recherche_);

    auto *rangee = new QWidget;
    auto *h = new FluxPuces(rangee);
    h->setContentsMargins(12, 4, 12, 10);
    const std::optional<ReminderChannel> valeurs[] = {std::nullopt, ReminderChannel::manual, ReminderChannel::email,
                                                      ReminderChannel::whatsapp};
    for (const std::optional<ReminderChannel> &valeur : valeurs) {
        auto *puce = puceRelance(valeur ? libelleCanal(*valeur) : QStringLiteral("Tous"));
        puce->setObjectName(QStringLiteral("puce_") + (valeur ? motCanal(*valeur) : QStringLiteral("tous")));
        connect(puce, &QPushButton::clicked, this, [this, valeur] { setCanal(valeur); });
        h->addWidget(puce);
        puces_.append(puce);
    }
    v->addWidget(rangee);
    auto *trait = new QFrame;
    trait->setFrameShape(QFrame::HLine);
    trait->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(KovraTheme::current().divider)));
    v->addWidget(trait);

    pages_ = new QStackedWidget;
    Horloge *horloge = services_.horloge;
    auto maintenant = [horloge] { return QDateTime::fromMSecsSinceEpoch(horloge->maintenantMs()); };
    const std::pair<ListeRelances::Source, const char *> tabs[] = {
        {ListeRelances::Source::AVenir, "Aucune relance en attente."},
        {ListeRelances::Source::Envoyes, "Rien n'est encore parti."},
        {ListeRelances::Source::NonEnvoyes, "Aucun échec, aucune annulation."}};
    for (const auto &[source, vide] : tabs) {
        auto *l = new ListeRelances(source, QString::fromUtf8(vide), maintenant);
        const int onglet = int(listes_.size());
        connect(l, &ListeRelances::pageAgrandie, this, [this, onglet] { abonner(onglet); });
        connect(l, &ListeRelances::action, this, &RemindersScreen::agir);
        connect(l, &ListeRelances::ouverte, this, &RemindersScreen::ouvrirConversation);
        listes_.append(l);
        pages_->addWidget(l);
    }
    connect(onglets_, &QTabBar::currentChanged, pages_, &QStackedWidget::setCurrentIndex);
    v->addWidget(pages_, 1);

    programmer_ = new QPushButton(Icones::icone(QStringLiteral("add_alarm"), Qt::white), QStringLiteral("Programmer"),
                                  this);
    programmer_->setObjectName(QStringLiteral("programmerRelance"));
    programmer_->setProperty("kovraRole", QStringLiteral("fab"));
    programmer_->setCursor(Qt::PointingHandCursor);
    programmer_->setMinimumHeight(48);
    programmer_->setIconSize(QSize(20, 20));
    connect(programmer_, &QPushButton::clicked, this, [this] { async::fireAndForget(creer(), QStringLiteral("RELANCE")); });

    anneau_ = new QTimer(this);
    anneau_->setInterval(60);
    connect(anneau_, &QTimer::timeout, this, [this] {
        angle_ = (angle_ + 24) % 360;
        for (ListeRelances *l : listes_) {
            l->delegue()->setAngle(angle_);
            l->vue()->viewport()->update();
        }
    });

    for (ListeRelances *l : listes_)
        l->delegue()->setAdmin(user_->isAdmin());
    depot_ = services_.depot;
    if (user_->isAdmin()) {
        portee_ = CityScope::ouvert();
    } else {
        QPointer<RemindersScreen> self(this);
        fluxPortee_ = CityScope::watch(services_.tenantId, user_->uid(), [self](CityScope portee) {
            if (self)
                self->surPortee(std::move(portee));
        });
    }
    for (int i = 0; i < 3; ++i)
        abonner(i);
    setCanal(std::nullopt);
    armerMinute();
}

RemindersScreen::~RemindersScreen() = default;

void RemindersScreen::abonner(int onglet)
{
    ListeRelances *l = listes_.value(onglet);
    if (!l || !depot_)
        return;
    const QString pour = user_->role() == QLatin1String("commercial") ? user_->uid() : QString();
    QPointer<ListeRelances> cible(l);
    auto surListe = [cible](QList<Reminder> liste) {
        if (cible)
            cible->setRecues(std::move(liste));
    };
    auto surErreur = [cible](const backend::BackendError &) {
        if (cible)
            cible->setErreur(true);
    };
    flux_[onglet] = {};
    switch (l->source()) {
    case ListeRelances::Source::AVenir:
        flux_[onglet] = depot_->watchOpen(pour, l->taillePage(), surListe, surErreur);
        break;
    case ListeRelances::Source::Envoyes:
        flux_[onglet] = depot_->watchSent(pour, l->taillePage(), surListe, surErreur);
        break;
    case ListeRelances::Source::NonEnvoyes:
        flux_[onglet] = depot_->watchUnsent(pour, l->taillePage(), surListe, surErreur);
        break;
    }
}

void RemindersScreen::surPortee(CityScope portee)
{
    portee_ = std::move(portee);
    appliquerFiltres();
}

void RemindersScreen::setCanal(std::optional<ReminderChannel> canal)
{
    canal_ = canal;
    const std::optional<ReminderChannel> valeurs[] = {std::nullopt, ReminderChannel::manual, ReminderChannel::email,
                                                      ReminderChannel::whatsapp};
    for (int i = 0; i < puces_.size(); ++i)
        puces_[i]->setChecked(valeurs[i] == canal_);
    appliquerFiltres();
}

void RemindersScreen::appliquerFiltres()
{
    std::function<bool(const Reminder &)> filtre;
    if (portee_) {
        const CityScope portee = *portee_;
        filtre = [portee](const Reminder &r) { return CityScope::allows(portee, r.city, r.assignedTo); };
    }
    for (ListeRelances *l : listes_)
        l->setFiltres(recherche_texte_, canal_, filtre);
}

void RemindersScreen::armerMinute()
{
    QPointer<RemindersScreen> self(this);
    minute_ = services_.horloge->apres(kMinuteMs, [self] {
        if (!self)
            return;
        self->listes_.first()->redessiner();
        self->armerMinute();
    });
}

void RemindersScreen::marquer(const QString &id, bool occupee)
{
    if (occupee)
        occupees_.insert(id);
    else
        occupees_.remove(id);
    for (ListeRelances *l : listes_)
        l->setOccupees(occupees_);
    if (occupees_.isEmpty())
        anneau_->stop();
    else if (!anneau_->isActive())
        anneau_->start();
}

void RemindersScreen::dire(const QString &texte)
{
    MessagerAuPremierPlan::afficher(this, BarreMessage::erreur(texte));
}

QCoro::Task<void> RemindersScreen::executer(QString id, QCoro::Task<void> travail)
{
    QPointer<RemindersScreen> self(this);
    marquer(id, true);
    std::optional<QString> echec;
    try {
        co_await std::move(travail);
    } catch (const ReminderException &e) {
        echec = e.message();
    }
    if (!self)
        co_return;
    marquer(id, false);
    if (echec)
        dire(*echec);
}

QCoro::Task<void> RemindersScreen::annuler(Reminder relance, QString motif)
{
    auto travail = depot_->cancel(relance.id, motif);
    auto execution = executer(relance.id, std::move(travail));
    co_await std::move(execution);
}

QCoro::Task<void> RemindersScreen::supprimer(Reminder relance)
{
    auto travail = depot_->remove(relance.id);
    auto execution = executer(relance.id, std::move(travail));
    co_await std::move(execution);
}

void RemindersScreen::agir(const Reminder &relance, ActionRelance action)
{
    if (occupees_.contains(relance.id))
        return;
    QPointer<RemindersScreen> self(this);
    switch (action) {
    case ActionRelance::Cloturer: {
        Horloge *horloge = services_.horloge;
        FeuilleCloture::ouvrir(this, relance, depot_,
                               [horloge] { return QDateTime::fromMSecsSinceEpoch(horloge->maintenantMs()); });
        break;
    }
    case ActionRelance::Annuler:
        ouvrirAnnulationRelance(this, [self, relance](QString motif) {
            if (self)
                async::fireAndForget(self->annuler(relance, motif), QStringLiteral("RELANCE"));
        });
        break;
    case ActionRelance::Ouvrir:
        ouvrirConversation(relance);
        break;
    case ActionRelance::Autres:
        ouvrirMenuRelance(
            this,
            [self, relance] {
                if (self)
                    self->ouvrirConversation(relance);
            },
            [self, relance] {
                if (self)
                    async::fireAndForget(self->supprimer(relance), QStringLiteral("RELANCE"));
            });
        break;
    }
}

void RemindersScreen::ouvrirConversation(const Reminder &relance)
{
    if (relance.conversationId.isEmpty())
        return;
    NotificationService::instance().setConversationAOuvrir(relance.conversationId);
    if (Navigateur *n = Navigateur::racine())
        n->retourALaRacine();
}

QCoro::Task<void> RemindersScreen::creer()
{
    if (!user_)
        co_return;
    QPointer<RemindersScreen> self(this);
    const QString tenantId = services_.tenantId;
    const QString nom = user_->displayName();
    const QString uid = user_->uid();
    const bool commercial = user_->role() == QLatin1String("commercial");
    auto chercher = [tenantId, nom, uid, commercial](QString texte) {
        return chercherContacts(tenantId, nom, commercial ? uid : QString(), texte);
    };
    auto choix = ContactPicker::choisir(this, chercher);
    const std::optional<Conversation> contact = co_await std::move(choix);
    if (!self || !contact)
        co_return;
    auto formulaire = ReminderForm::afficher(self.data(), *contact, self->services_);
    co_await std::move(formulaire);
}

void RemindersScreen::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    if (programmer_) {
        const QSize s = programmer_->sizeHint().expandedTo(QSize(150, 48));
        programmer_->setGeometry(width() - s.width() - 20, height() - s.height() - 20, s.width(), s.height());
        programmer_->raise();
    }
}

} // namespace kovra
