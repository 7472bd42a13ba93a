// Selection mode of the conversation list and its bulk actions: mark
// unread, assign, move to a stage, set the status. Each action waits for
// its write, then tells the user and leaves selection mode; a write that
// fails leaves the selection as it was (its error is logged).
#include "ui/inbox/inbox_panel.h"

#include "data/collaboration_repository.h"
#include "data/crm_stage_repository.h"
#include "state/auth_controller.h"
#include "state/chat_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_app_bar.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/common/sheet_header.h"
#include "ui/inbox/conversation_tile.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QStackedWidget>
#include <QToolButton>
#include <QPainter>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("INBOX");

struct Statut
{
    const char *valeur;
    const char *libelle;
};
constexpr Statut kStatuts[] = {{"open", "Ouverte"}, {"pending", "En attente"}, {"resolved", "Résolue"}};

// A sheet listing rows (label, icon, value); closed with the chosen value.
QWidget *feuilleDeChoix(KovraSheet &sheet, const QString &titre, const QList<QListWidgetItem *> &lignes)
{
    auto *contenu = new QWidget;
    auto *col = new QVBoxLayout(contenu);
    col->setContentsMargins(0, 0, 0, 12);
    col->addWidget(new SheetHeader(titre));
    auto *liste = new QListWidget;
    liste->setObjectName(QStringLiteral("listeChoix"));
    liste->setFrameShape(QFrame::NoFrame);
    liste->setIconSize(QSize(28, 28));
    liste->setSpacing(2);
    liste->setStyleSheet(QStringLiteral("QListWidget#listeChoix { padding: 0 12px; background: transparent; }"));
    for (QListWidgetItem *l : lignes)
        liste->addItem(l);
    liste->setMinimumHeight(std::min<int>(int(lignes.size()) * 48 + 8, 420));
    QObject::connect(liste, &QListWidget::itemClicked, &sheet,
                     [&sheet](QListWidgetItem *item) { sheet.fermer(item->data(Qt::UserRole)); });
    col->addWidget(liste);
    return contenu;
}

QIcon pastilleInitiale(const QString &nom)
{
    QPixmap pix(56, 56);
    pix.fill(Qt::transparent);
    QPainter p(&pix);
    p.setRenderHint(QPainter::Antialiasing);
    QColor fond = KovraTheme::kProgress;
    fond.setAlphaF(0.15f);
    p.setPen(Qt::NoPen);
    p.setBrush(fond);
    p.drawEllipse(QRectF(0, 0, 56, 56));
    QFont f;
    f.setPixelSize(24);
    f.setWeight(QFont::DemiBold);
    p.setFont(f);
    p.setPen(KovraTheme::kProgress);
    const QString t = nom.trimmed();
    p.drawText(QRectF(0, 0, 56, 56), Qt::AlignCenter, t.isEmpty() ? QStringLiteral("?") : t.left(1).toUpper());
    return QIcon(pix);
}

// The header of these sheets has its own close button.
SheetOptions sansCroix()
{
    SheetOptions o;
    o.closeButton = false;
    return o;
}

SheetBuilder constructeurChoix(QString titre, QList<QListWidgetItem *> lignes)
{
    return [titre = std::move(titre), lignes = std::move(lignes)](KovraSheet &s) {
        return feuilleDeChoix(s, titre, lignes);
    };
}

QCoro::Task<void> pousserAuCrm(QStringList ids)
{
    CrmStageRepository crm;
    auto envoi = crm.syncWonAll(std::move(ids));
    co_await std::move(envoi);
}

QListWidgetItem *ligne(const QIcon &icone, const QString &texte, const QVariant &valeur)
{
    auto *item = new QListWidgetItem(icone, texte);
    item->setData(Qt::UserRole, valeur);
    item->setSizeHint(QSize(0, 46));
    return item;
}

} // namespace

void InboxPanel::entrerSelection(const std::optional<QString> &premiere)
{
    selectionMode_ = true;
    selection_.clear();
    if (premiere)
        selection_.append(*premiere);
    actualiserSelection();
}

void InboxPanel::quitterSelection()
{
    selectionMode_ = false;
    selection_.clear();
    actualiserSelection();
}

void InboxPanel::basculerTout()
{
    const QList<Conversation> &lignes = model_->conversations();
    if (!lignes.isEmpty() && selection_.size() == lignes.size()) {
        quitterSelection();
        return;
    }
    selection_.clear();
    for (const Conversation &c : lignes)
        selection_.append(c.id);
    actualiserSelection();
}

void InboxPanel::actualiserSelection()
{
    haut_->setCurrentWidget(selectionMode_ ? entete_ : static_cast<QWidget *>(bar_));
    if (options_.header)
        options_.header->setVisible(!selectionMode_);
    bloc_->setVisible(!selectionMode_);
    barreActions_->setVisible(selectionMode_);
    model_->setSelection(selectionMode_, selection_);
    if (!selectionMode_)
        return;
    const int n = int(selection_.size());
    compteSelection_->setText(QStringLiteral("%1 sélectionnée(s)").arg(n));
    const int listees = int(model_->conversations().size());
    tout_->setText(listees > 0 && n == listees ? QStringLiteral("Tout désélectionner")
                                               : QStringLiteral("Tout sélectionner"));
    const AppUser *u = user();
    const bool etape = u && u->maySetStage();
    const QColor couleur = n > 0 ? KovraTheme::kProgress : KovraTheme::current().onSurfaceVariant;
    for (QToolButton *b : std::as_const(actions_)) {
        if (b->objectName() == QLatin1String("groupeEtape"))
            b->setVisible(etape);
        b->setIcon(Icones::icone(b->property("icone").toString(), couleur));
        b->setEnabled(true);
        b->setProperty("inactif", n == 0);
    }
}

QCoro::Task<void> InboxPanel::finirGroupe(QPointer<InboxPanel> self, QString message, int dureeMs)
{
    MessagerAuPremierPlan::afficher(self, BarreMessage::succes(std::move(message), dureeMs));
    if (self)
        self->quitterSelection();
    co_return;
}

QCoro::Task<void> InboxPanel::groupeNonLue()
{
    QPointer<InboxPanel> self(this);
    const QStringList ids = selection_;
    ChatController *c = chat();
    if (ids.isEmpty() || tenantId().isEmpty() || !c)
        co_return;
    try {
        auto ecriture = c->markUnread(ids);
        co_await std::move(ecriture);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("marquage non lu"), QString::fromUtf8(e.what()));
        co_return;
    }
    if (!self)
        co_return;
    auto fin = finirGroupe(self, QStringLiteral("%1 discussion(s) marquée(s) non lue(s).").arg(ids.size()), 3000);
    co_await std::move(fin);
}

QCoro::Task<void> InboxPanel::groupeAssigner()
{
    QPointer<InboxPanel> self(this);
    const QStringList ids = selection_;
    const QString tenant = tenantId();
    const AppUser *u = user();
    const QString monUid = u ? u->uid() : QString();
    if (ids.isEmpty() || tenant.isEmpty())
        co_return;
    QList<TeamMember> membres;
    try {
        CollaborationRepository depot(tenant);
        auto lecture = depot.teamMembers();
        membres = co_await std::move(lecture);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("équipe illisible"), QString::fromUtf8(e.what()));
        co_return;
    }
    if (!self)
        co_return;
    QList<QListWidgetItem *> lignes;
    lignes.append(ligne(Icones::icone(QStringLiteral("person_off"), KovraTheme::kProgress),
                        QStringLiteral("Non assignée"), QString()));
    for (const TeamMember &m : std::as_const(membres))
        lignes.append(ligne(pastilleInitiale(m.name), m.uid == monUid ? m.name + QStringLiteral(" (moi)") : m.name,
                            m.uid));
    const QString titre = QStringLiteral("Assigner %1 conversation(s)").arg(ids.size());
    auto feuille = showKovraSheet(self, constructeurChoix(titre, lignes), sansCroix());
    const std::optional<QVariant> choix = co_await std::move(feuille);
    if (!choix)
        co_return;
    const QString uid = choix->toString();
    std::optional<QString> nom;
    for (const TeamMember &m : std::as_const(membres))
        if (m.uid == uid)
            nom = m.name;
    try {
        CollaborationRepository depot(tenant);
        auto ecriture = uid.isEmpty() ? depot.bulkAssign(ids) : depot.bulkAssign(ids, uid, nom.value_or(QString()));
        co_await std::move(ecriture);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("assignation groupée"), QString::fromUtf8(e.what()));
        co_return;
    }
    const QString message = uid.isEmpty() ? QStringLiteral("Assignation retirée.")
                                          : QStringLiteral("%1 assignée(s) à %2.").arg(ids.size()).arg(*nom);
    auto fin = finirGroupe(self, message, 3000);
    co_await std::move(fin);
}

QCoro::Task<void> InboxPanel::groupeEtape()
{
    QPointer<InboxPanel> self(this);
    const QStringList ids = selection_;
    const QString tenant = tenantId();
    if (ids.isEmpty() || tenant.isEmpty() || !CrochetsDiscussions::instance().choisirEtape)
        co_return;
    auto choixEtape =
        CrochetsDiscussions::instance().choisirEtape(QPointer<QWidget>(this), QStringLiteral("%1 conversation(s)").arg(ids.size()), tenant);
    const std::optional<EtapeChoisie> choix = co_await std::move(choixEtape);
    if (!choix)
        co_return;
    try {
        CollaborationRepository depot(tenant);
        auto ecriture = depot.bulkStage(ids, choix->etape, choix->raisonPerte, choix->note);
        co_await std::move(ecriture);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("étape groupée"), QString::fromUtf8(e.what()));
        co_return;
    }
    const bool sortie = !choix->etape || choix->etape->isEmpty();
    const QString message = sortie ? QStringLiteral("Sorties du pipeline (%1).").arg(ids.size())
                                   : QStringLiteral("%1 → « %2 ».").arg(ids.size()).arg(*choix->etape);
    auto fin = finirGroupe(self, message, 3000);
    co_await std::move(fin);
    if (!sortie && choix->gagnee)
        async::fireAndForget(pousserAuCrm(ids), kTag);
}

QCoro::Task<void> InboxPanel::groupeStatut()
{
    QPointer<InboxPanel> self(this);
    const QStringList ids = selection_;
    const QString tenant = tenantId();
    if (ids.isEmpty() || tenant.isEmpty())
        co_return;
    QList<QListWidgetItem *> lignes;
    const QIcon drapeau = Icones::icone(QStringLiteral("flag"), KovraTheme::kProgress);
    for (const Statut &s : kStatuts)
        lignes.append(ligne(drapeau, QString::fromUtf8(s.libelle), QString::fromLatin1(s.valeur)));
    const QString titre = QStringLiteral("Statut de %1 conversation(s)").arg(ids.size());
    auto feuille = showKovraSheet(self, constructeurChoix(titre, lignes), sansCroix());
    const std::optional<QVariant> choix = co_await std::move(feuille);
    if (!choix)
        co_return;
    const QString valeur = choix->toString();
    QString libelle;
    for (const Statut &s : kStatuts)
        if (valeur == QLatin1String(s.valeur))
            libelle = QString::fromUtf8(s.libelle);
    try {
        CollaborationRepository depot(tenant);
        auto ecriture = depot.bulkStatus(ids, valeur);
        co_await std::move(ecriture);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("statut groupé"), QString::fromUtf8(e.what()));
        co_return;
    }
    auto fin = finirGroupe(self, QStringLiteral("%1 → %2.").arg(ids.size()).arg(libelle), 3000);
    co_await std::move(fin);
}

} // namespace kovra
