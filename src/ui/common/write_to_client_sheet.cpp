#include "ui/common/write_to_client_sheet.h"

#include "data/callable_client.h"
#include "data/template_repository.h"
#include "state/chat_controller.h"
#include "state/tenant_controller.h"
#include "theme/kovra_theme.h"
#include "ui/common/choix_modele_approuve.h"
#include "ui/common/contexte_session.h"
#include "ui/common/decoration_champ.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/icones.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/templates/envoi_commun.h"
#include "utils/async.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("ECRIRE");
const QString kWa = QStringLiteral("wa");
const QString kEmail = QStringLiteral("email");

QLabel *ligneErreur()
{
    auto *l = new QLabel;
    l->setObjectName(QStringLiteral("erreurEcriture"));
    l->setWordWrap(true);
    l->setStyleSheet(QStringLiteral("color: %1;").arg(KovraTheme::css(BarreMessage::kRougeErreur)));
    return l;
}

void hauteurEnLignes(QPlainTextEdit *e, int min, int max)
{
    const int ligne = e->fontMetrics().lineSpacing();
    e->setMinimumHeight(min * ligne + 14);
    e->setMaximumHeight(max * ligne + 14);
}

SheetOptions optionsEcriture()
{
    SheetOptions o;
    o.isScrollControlled = true;
    o.useSafeArea = true;
    o.showDragHandle = true;
    return o;
}

QWidget *enveloppe(QWidget *contenu)
{
    auto *zone = new QScrollArea;
    zone->setWidgetResizable(true);
    zone->setFrameShape(QFrame::NoFrame);
    zone->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    zone->setStyleSheet(QStringLiteral("QScrollArea, QScrollArea > QWidget > QWidget { background: transparent; }"));
    zone->setWidget(contenu);
    // Only as tall as its content (up to the window): a short form does not
    // open as a full-height panel.
    zone->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    zone->setMinimumHeight(std::min(contenu->sizeHint().height(), 560));
    return zone;
}

SheetBuilder constructeurEcriture(WriteTarget target, QString sujet, QString texte)
{
    return [target = std::move(target), sujet = std::move(sujet), texte = std::move(texte)](KovraSheet &) -> QWidget * {
        return enveloppe(new WriteSheet(target, sujet, texte));
    };
}

SheetBuilder constructeurCampagne(QString audience, QList<WriteTarget> targets)
{
    return [audience = std::move(audience), targets = std::move(targets)](KovraSheet &) -> QWidget * {
        return enveloppe(new CampaignSheet(audience, targets));
    };
}

} // namespace

QString WriteTarget::label() const
{
    if (!contactName.trimmed().isEmpty())
        return contactName.trimmed();
    if (hasEmail())
        return email.trimmed();
    return QLatin1Char('+') + phone.trimmed();
}

QStringList WriteToClient::numeros(const QList<WriteTarget> &targets)
{
    QStringList out;
    for (const WriteTarget &t : targets) {
        const QString n = t.phone.trimmed();
        if (!n.isEmpty() && !out.contains(n))
            out.append(n);
    }
    return out;
}

QList<QPair<QString, QString>> WriteToClient::adresses(const QList<WriteTarget> &targets)
{
    QList<QPair<QString, QString>> out;
    QHash<QString, int> place;
    for (const WriteTarget &t : targets) {
        if (!t.hasEmail())
            continue;
        const QString cle = t.email.trimmed().toLower();
        const QString nom = t.contactName.trimmed();
        const auto it = place.constFind(cle);
        if (it != place.cend()) {
            out[*it].second = nom;
        } else {
            place.insert(cle, int(out.size()));
            out.append({cle, nom});
        }
    }
    return out;
}

QStringList WriteToClient::canauxOuverts(const WriteTarget *target)
{
    const TenantController *tc = ContexteSession::instance().tenant();
    const std::optional<Tenant> fiche = tc ? tc->tenant() : std::nullopt;
    QStringList out;
    if ((!fiche || fiche->modules().whatsapp()) && (!target || target->hasWhatsapp()))
        out.append(kWa);
    if (fiche && fiche->modules().email() && (!target || target->hasEmail()))
        out.append(kEmail);
    return out;
}

QCoro::Task<void> WriteToClient::show(QPointer<QWidget> contexte, WriteTarget target, QString sujetInitial,
                                      QString texteInitial)
{
    auto feuille = showKovraSheet(contexte, constructeurEcriture(std::move(target), std::move(sujetInitial),
                                                                 std::move(texteInitial)),
                                  optionsEcriture());
    co_await std::move(feuille);
}

QCoro::Task<void> WriteToClient::campaign(QPointer<QWidget> contexte, QString audienceLabel, QList<WriteTarget> targets)
{
    auto feuille = showKovraSheet(contexte, constructeurCampagne(std::move(audienceLabel), std::move(targets)),
                                  optionsEcriture());
    co_await std::move(feuille);
}

// ------------------------------------------------------------ One client

WriteSheet::WriteSheet(WriteTarget target, QString sujetInitial, QString texteInitial, QWidget *parent)
    : QWidget(parent), target_(std::move(target))
{
    setObjectName(QStringLiteral("ecrireAuClient"));
    construire();
    objet_->setText(sujetInitial);
    message_->setPlainText(texteInitial);
    actualiser();
}

void WriteSheet::construire()
{
    const ThemeColors &c = KovraTheme::current();
    auto *col = new QVBoxLayout(this);
    col->setContentsMargins(20, 4, 20, 20);
    col->setSpacing(10);

    refus_ = new QLabel;
    refus_->setObjectName(QStringLiteral("aucunCanal"));
    refus_->setAlignment(Qt::AlignCenter);
    refus_->setWordWrap(true);
    refus_->setProperty("kovraRole", QStringLiteral("emptyText"));
    auto *icone = new QLabel;
    icone->setPixmap(Icones::icone(QStringLiteral("mail_outline"), c.onSurfaceVariant).pixmap(40, 40));
    icone->setAlignment(Qt::AlignCenter);
    blocRefus_ = new QWidget;
    auto *r = new QVBoxLayout(blocRefus_);
    r->addWidget(icone);
    r->addWidget(refus_);
    col->addWidget(blocRefus_);

    formulaire_ = new QWidget;
    auto *f = new QVBoxLayout(formulaire_);
    f->setContentsMargins(0, 0, 0, 0);
    f->setSpacing(10);
    auto *titre = new QLabel(QStringLiteral("Écrire à ") + target_.label());
    titre->setObjectName(QStringLiteral("titreEcriture"));
    titre->setWordWrap(true);
    titre->setStyleSheet(QStringLiteral("font-size: 18px; font-weight: 700;"));
    f->addWidget(titre);
    segments_ = new DeuxSegments(kWa, QStringLiteral("WhatsApp"), kEmail, QStringLiteral("E-mail"));
    connect(segments_, &DeuxSegments::choisi, this, &WriteSheet::choisirCanal);
    f->addWidget(segments_);

    champsWa_ = new QWidget;
    auto *w = new QVBoxLayout(champsWa_);
    w->setContentsMargins(0, 0, 0, 0);
    w->setSpacing(8);
    w->addWidget(new QLabel(QStringLiteral("À : +") + target_.phone));
    const bool sansDiscussion = target_.conversationId.isEmpty();
    modeles_ = new ChoixModeleApprouve(
        sansDiscussion ? QString() : QStringLiteral("Message libre"),
        sansDiscussion ? QStringLiteral("Aucune discussion ouverte avec ce numéro : seul un modèle peut partir.")
                       : QStringLiteral("Obligatoire hors de la fenêtre de 24 h."),
        true);
    connect(modeles_, &ChoixModeleApprouve::change, this, &WriteSheet::actualiser);
    connect(modeles_, &ChoixModeleApprouve::lu, this, &WriteSheet::surModelesLus);
    w->addWidget(modeles_);
    f->addWidget(champsWa_);

    champsEmail_ = new QWidget;
    auto *e = new QVBoxLayout(champsEmail_);
    e->setContentsMargins(0, 0, 0, 0);
    e->setSpacing(8);
    e->addWidget(new QLabel(QStringLiteral("À : ") + target_.email));
    objet_ = new QLineEdit;
    objet_->setObjectName(QStringLiteral("objet"));
    objet_->setMinimumHeight(36);
    connect(objet_, &QLineEdit::textChanged, this, [this] { actualiser(); });
    e->addWidget(decorationChamp(objet_, DecorationChamp(QStringLiteral("Objet"))));
    f->addWidget(champsEmail_);

    blocMessage_ = new QWidget;
    auto *m = new QVBoxLayout(blocMessage_);
    m->setContentsMargins(0, 0, 0, 0);
    m->setSpacing(2);
    message_ = new QPlainTextEdit;
    message_->setObjectName(QStringLiteral("message"));
    message_->setTabChangesFocus(true);
    connect(message_, &QPlainTextEdit::textChanged, this, [this] { actualiser(); });
    m->addWidget(decorationChamp(message_, DecorationChamp(QStringLiteral("Message"))));
    auto *aideMessage = texteAide(QStringLiteral("Arrive tel quel si le client a écrit il y a moins de 24 h. Sinon, "
                                                 "Meta le refuse : passez par un modèle."));
    aideMessage->setObjectName(QStringLiteral("aideMessage"));
    m->addWidget(aideMessage);
    f->addWidget(blocMessage_);

    erreur_ = ligneErreur();
    f->addWidget(erreur_);
    bouton_ = new QPushButton;
    bouton_->setObjectName(QStringLiteral("envoyerEcriture"));
    bouton_->setProperty("kovraRole", QStringLiteral("raised"));
    bouton_->setMinimumHeight(44);
    connect(bouton_, &QPushButton::clicked, this, [this] { async::fireAndForget(envoyer(), kTag); });
    f->addWidget(bouton_);
    col->addWidget(formulaire_);
    col->addStretch(1);
}

void WriteSheet::choisirCanal(const QString &canal)
{
    canal_ = canal;
    texteErreur_.clear();
    actualiser();
}

void WriteSheet::choisirModele(std::optional<int> index)
{
    modeles_->choisir(index);
}







void WriteSheet::surModelesLus(const QString &erreur)
{
    if (!erreur.isEmpty())
        texteErreur_ = erreur;
    actualiser();
}

bool WriteSheet::pret() const
{
    if (envoi_)
        return false;
    if (canal_ == kEmail)
        return !objet_->text().trimmed().isEmpty() && !message_->toPlainText().trimmed().isEmpty();
    if (modeles_->choisi())
        return true;
    if (target_.conversationId.isEmpty())
        return false;
    return !message_->toPlainText().trimmed().isEmpty();
}

void WriteSheet::actualiser()
{
    const QStringList ouverts = WriteToClient::canauxOuverts(&target_);
    if (!ouverts.isEmpty() && !ouverts.contains(canal_))
        canal_ = ouverts.first();
    const bool aucun = ouverts.isEmpty();
    blocRefus_->setVisible(aucun);
    refus_->setText(target_.canWrite()
                        ? QStringLiteral("Aucun canal ouvert pour ce client. Activez WhatsApp ou l'e-mail dans les Réglages.")
                        : QStringLiteral("Ce client n'a ni numéro WhatsApp ni adresse e-mail sur sa fiche : il n'y a "
                                         "nulle part où écrire."));
    formulaire_->setVisible(!aucun);
    if (aucun)
        return;
    segments_->setVisible(ouverts.size() == 2);
    segments_->setValeur(canal_);
    const bool wa = canal_ == kWa;
    champsWa_->setVisible(wa);
    champsEmail_->setVisible(!wa);
    blocMessage_->setVisible(!wa || (!modeles_->choisi() && !target_.conversationId.isEmpty()));
    blocMessage_->findChild<QLabel *>(QStringLiteral("aideMessage"))->setVisible(wa);
    if (wa)
        hauteurEnLignes(message_, 3, 8);
    else
        hauteurEnLignes(message_, 4, 10);
    erreur_->setText(texteErreur_);
    erreur_->setVisible(!texteErreur_.isEmpty());
    bouton_->setEnabled(pret());
    bouton_->setText(envoi_ ? QStringLiteral("Envoi…") : QStringLiteral("Envoyer"));
    bouton_->setIcon(envoi_ ? QIcon() : Icones::icone(QStringLiteral("send"), Qt::white));
    if (wa)
        modeles_->demanderLesModeles();
}

QCoro::Task<void> WriteSheet::envoyer()
{
    if (!pret())
        co_return;
    envoi_ = true;
    texteErreur_.clear();
    actualiser();
    QPointer<WriteSheet> self(this);
    const WriteTarget t = target_;
    const QString libelle = t.label();
    std::exception_ptr echec;
    try {
        if (canal_ == kEmail) {
            QVariantMap data{{QStringLiteral("to"), t.email.trimmed()},
                             {QStringLiteral("subject"), objet_->text().trimmed()},
                             {QStringLiteral("body"), message_->toPlainText().trimmed()}};
            if (!t.conversationId.isEmpty())
                data.insert(QStringLiteral("conversationId"), t.conversationId);
            if (!t.contactName.isEmpty())
                data.insert(QStringLiteral("contactName"), t.contactName);
            const CallableClient client;
            auto appel = client.call(QStringLiteral("sendEmailMessage"), std::move(data));
            co_await std::move(appel);
        } else if (!modeles_->choisi()) {
            ChatController *chat = ContexteSession::instance().chat();
            if (!chat)
                throw TemplateException(QStringLiteral("La messagerie n'est pas ouverte sur cet appareil."));
            auto envoi = chat->sendTextTo(t.conversationId, message_->toPlainText().trimmed());
            co_await std::move(envoi);
        } else {
            const WhatsAppTemplate m = *modeles_->modele();
            const QStringList valeurs = modeles_->valeurs();
            BroadcastOptions o;
            if (m.variableCount() > 0)
                o.params = valeurs;
            o.phones = QStringList{t.phone.trimmed()};
            o.header = m.renderHeader(valeurs);
            o.footer = m.footerText();
            o.buttons = m.buttonLabels();
            auto lot = TemplateRepository().broadcast(m.name, m.language, m.renderBody(valeurs), nomDeLExpediteur(), o);
            co_await std::move(lot);
        }
    } catch (...) {
        echec = std::current_exception();
    }
    if (!self)
        co_return;
    if (echec) {
        texteErreur_ = texteDeLEchec(echec);
        envoi_ = false;
        actualiser();
        co_return;
    }
    MessagerAuPremierPlan::afficher(this, BarreMessage::succes(QStringLiteral("Message envoyé à ") + libelle +
                                                                   QStringLiteral(" ✅")));
    KovraSheet::fermerDepuis(this);
}

} // namespace kovra
