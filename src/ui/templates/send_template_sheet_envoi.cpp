// The send-template sheet's work with the outside: the stages and branches
// read at opening, the count and the local preview, the file import, the
// moment of a scheduled send, and the send itself, one batch per press.
#include "ui/templates/send_template_sheet.h"

#include "data/city_repository.h"
#include "data/scheduled_message_repository.h"
#include "data/stage_repository.h"
#include "db/app_database.h"
#include "db/conversation_dao.h"
#include "sync/sync_coordinator.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/kovra_sheet.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/templates/envoi_commun.h"
#include "ui/templates/send_template_rules.h"
#include "ui/templates/send_template_stage_dropdown.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QLineEdit>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("MODELES");

} // namespace

QCoro::Task<void> SendTemplateSheet::chargerEtapes()
{
    QPointer<SendTemplateSheet> self(this);
    QStringList noms;
    try {
        auto lecture = StageRepository(modele_.tenantId).fetch();
        const QList<SaleStage> etapes = co_await std::move(lecture);
        for (const SaleStage &e : etapes)
            noms.append(e.name);
    } catch (...) {
        co_return; // the selectors stay empty
    }
    if (!self)
        co_return;
    stages_ = noms;
    etapes_->setOptions(stages_);
    etiquette_->setOptions(stages_);
    actualiser();
}

QCoro::Task<void> SendTemplateSheet::chargerSuccursales()
{
    QPointer<SendTemplateSheet> self(this);
    QStringList noms;
    try {
        auto lecture = CityRepository(modele_.tenantId).fetch();
        QList<City> villes = co_await std::move(lecture);
        std::sort(villes.begin(), villes.end(), [](const City &a, const City &b) { return a.name < b.name; });
        for (const City &v : villes)
            noms.append(v.name);
    } catch (...) {
        co_return;
    }
    if (!self || noms.isEmpty())
        co_return;
    cities_ = noms;
    succursales_->setOptions(cities_);
    actualiser();
}

QCoro::Task<void> SendTemplateSheet::actualiserCibles()
{
    QPointer<SendTemplateSheet> self(this);
    const quint64 generation = ++generation_;
    counting_ = true;
    page_ = 0;
    preview_.clear();
    lectureLocale_.cancel();
    oublierLot();
    actualiser();
    if (fromFile_) {
        total_ = filtered_ = net_ = int(importedPhones_.size());
        lost_ = workers_ = noDate_ = 0;
        for (const QString &n : importedPhones_)
            preview_.append({n, n});
        counting_ = false;
        actualiser();
        co_return;
    }
    const std::optional<QString> etape = stage_;
    const std::optional<QString> succursale = city_;
    const std::optional<int> min = minJours();
    const std::optional<int> max = maxJours();
    std::optional<ConversationCounts> comptes;
    try {
        auto lecture = repo_.counts(succursale, max, min, etape);
        comptes = co_await std::move(lecture);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("comptage des destinataires"), QString::fromUtf8(e.what()));
    }
    if (!self || generation != generation_)
        co_return;
    if (comptes) {
        total_ = comptes->total;
        filtered_ = etape || succursale || min || max ? comptes->filtered : comptes->total;
        lost_ = comptes->lost;
        workers_ = comptes->workers;
        noDate_ = comptes->noDate;
        net_ = comptes->net;
    }
    if (min || max) {
        // The local store cannot apply the age rule: no preview.
        counting_ = false;
        actualiser();
        co_return;
    }
    lireApercuLocal(generation);
}

void SendTemplateSheet::lireApercuLocal(quint64 generation)
{
    QPointer<SendTemplateSheet> self(this);
    const auto finir = [self, generation](std::optional<QList<db::ConversationRow>> lignes) {
        if (!self || generation != self->generation_)
            return;
        self->lectureLocale_.cancel();
        if (lignes) {
            self->preview_.clear();
            for (const db::ConversationRow &r : *lignes)
                self->preview_.append({r.contactName.isEmpty() ? r.id : r.contactName, r.phone.isEmpty() ? r.id : r.phone});
        }
        self->counting_ = false;
        self->actualiser();
    };
    try {
        db::ConversationFilter filtre;
        filtre.stage = stage_;
        filtre.city = city_;
        lectureLocale_ = SyncCoordinator::instance().db().conversationDao().watchFiltered(
            300, modele_.tenantId, filtre, [finir](QList<db::ConversationRow> lignes) { finir(std::move(lignes)); },
            [finir](const db::DatabaseError &) { finir(std::nullopt); });
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("aperçu local"), QString::fromUtf8(e.what()));
        finir(std::nullopt);
    }
}

QCoro::Task<void> SendTemplateSheet::choisirFichier()
{
    if (!services_.choisirFichier)
        co_return;
    QPointer<SendTemplateSheet> self(this);
    auto choix = services_.choisirFichier(this);
    const std::optional<FichierChoisi> fichier = co_await std::move(choix);
    if (!self || !fichier || fichier->octets.isEmpty())
        co_return;
    auto import = importer(*fichier);
    co_await std::move(import);
}

QCoro::Task<void> SendTemplateSheet::importer(FichierChoisi fichier)
{
    QPointer<SendTemplateSheet> self(this);
    std::optional<QStringList> numeros;
    try {
        auto lecture = envoi_modele::numerosDuFichierEnArriere(fichier.nom, fichier.octets);
        numeros = co_await std::move(lecture);
    } catch (const std::exception &e) {
        log::failure(kTag, QStringLiteral("fichier « %1 » illisible").arg(fichier.nom), QString::fromUtf8(e.what()));
    }
    if (!self)
        co_return;
    if (!numeros) {
        auto erreur = afficherErreur(QPointer<QWidget>(self.data()), envoi_modele::kFichierIlisible);
        co_await std::move(erreur);
        co_return;
    }
    fromFile_ = true;
    importedPhones_ = *numeros;
    auto cibles = actualiserCibles();
    co_await std::move(cibles);
}

QCoro::Task<void> SendTemplateSheet::choisirMoment()
{
    if (!services_.choisirMoment)
        co_return;
    QPointer<SendTemplateSheet> self(this);
    const QDateTime maintenant = QDateTime::fromMSecsSinceEpoch(services_.horloge->maintenantMs());
    const QDateTime proposition = sendAt_.value_or(maintenant.addSecs(3600));
    auto choix = services_.choisirMoment(this, proposition);
    const std::optional<QDateTime> moment = co_await std::move(choix);
    if (!self || !moment)
        co_return;
    QDateTime m = *moment;
    m.setTime(QTime(m.time().hour(), m.time().minute()));
    setMoment(m);
}

QCoro::Task<void> SendTemplateSheet::envoyer()
{
    if (sending_)
        co_return;
    sending_ = true;
    actualiser();
    QPointer<SendTemplateSheet> self(this);
    const ModeleAEnvoyerFeuille m = modele_;
    QStringList valeurs;
    if (m.variableCount >= 1)
        for (QLineEdit *v : vars_)
            valeurs.append(v->text().trimmed());
    const QString corps = WhatsAppTemplate::fillVariables(m.bodyText, valeurs);
    const std::optional<QString> entete =
        m.headerText ? std::optional<QString>(WhatsAppTemplate::fillVariables(*m.headerText, valeurs)) : std::nullopt;
    std::exception_ptr echec;
    QString message;
    bool fermer = false;

    if (schedule_ && sendAt_) {
        EnvoiProgramme e;
        e.templateName = m.name;
        e.templateLang = m.language;
        e.templateParams = valeurs;
        e.renderedBody = corps;
        e.header = entete.value_or(QString());
        e.footer = m.footerText.value_or(QString());
        e.buttons = m.buttonLabels;
        e.targetMode = fromFile_ ? QStringLiteral("phones") : stage_ ? QStringLiteral("stage") : QStringLiteral("all");
        if (!fromFile_)
            e.targetStage = stage_;
        if (fromFile_)
            e.targetPhones = importedPhones_;
        e.sendAt = *sendAt_;
        e.repeat = repeat_;
        e.createdByUid = uidDeLExpediteur();
        e.createdByName = nomDeLExpediteur().value_or(QStringLiteral("Agent"));
        const int affiches = filtered_;
        try {
            auto ecriture = ScheduledMessageRepository(m.tenantId).scheduleTemplate(e);
            co_await std::move(ecriture);
            message = QStringLiteral("Envoi programmé pour %1 contact(s) ⏰").arg(affiches);
            fermer = true;
        } catch (...) {
            echec = std::current_exception();
        }
    } else {
        BroadcastOptions o;
        if (!valeurs.isEmpty())
            o.params = valeurs;
        if (fromFile_) {
            o.phones = importedPhones_;
        } else {
            o.stage = stage_;
            o.city = city_;
            o.minDaysOld = minJours();
            o.maxDaysOld = maxJours();
        }
        o.tagWithStage = tagStage_;
        o.header = entete;
        o.footer = m.footerText;
        o.buttons = m.buttonLabels;
        o.batchSize = envoi_modele::tailleLot(batchCtrl_->text());
        o.campaignId = campaignId_;
        // What the answer refers to: a change made while the batch was away
        // starts a new campaign and must not take this answer's id.
        const std::optional<QString> campagneAvant = campaignId_;
        const quint64 generation = generation_;
        const int dejaEnvoyes = sent_;
        std::optional<BroadcastResult> r;
        try {
            auto lot = repo_.broadcast(m.name, m.language, corps, nomDeLExpediteur(), o);
            r = co_await std::move(lot);
        } catch (...) {
            echec = std::current_exception();
        }
        if (r && r->remaining < 1) {
            message = QStringLiteral("Modèle envoyé à %1 contact(s) 📣").arg(dejaEnvoyes + r->queued);
            fermer = true;
        } else if (r && !r->campaignId) {
            // Without the campaign's id the next press would start the
            // audience again from its first recipient.
            if (self && generation == generation_ && campaignId_ == campagneAvant)
                oublierLot();
            echec = std::make_exception_ptr(TemplateException(QStringLiteral(
                "%1 contact(s) ont reçu le modèle, mais le serveur n'a pas indiqué la campagne : les %2 restants ne "
                "peuvent pas être envoyés d'ici.")
                                                                  .arg(r->queued)
                                                                  .arg(r->remaining)));
        } else if (r) {
            if (self && generation == generation_ && campaignId_ == campagneAvant) {
                campaignId_ = r->campaignId;
                remaining_ = r->remaining;
                sent_ += r->queued;
                message = QStringLiteral("%1 envoyé(s) — %2 restant(s) 📣").arg(sent_).arg(remaining_);
            } else {
                message = QStringLiteral("%1 envoyé(s) — %2 restant(s) 📣").arg(dejaEnvoyes + r->queued).arg(r->remaining);
            }
        }
    }

    if (echec) {
        if (self) {
            sending_ = false;
            actualiser();
        }
        QString texte;
        try {
            std::rethrow_exception(echec);
        } catch (const TemplateException &e) {
            texte = e.message();
        } catch (...) {
            texte = messageErreur(std::current_exception());
        }
        auto erreur = afficherErreurRacine(texte);
        co_await std::move(erreur);
        co_return;
    }
    MessagerAuPremierPlan::afficher(self ? self.data() : nullptr, BarreMessage::succes(message, 4000));
    if (!self)
        co_return;
    sending_ = false;
    if (fermer) {
        KovraSheet::fermerDepuis(this);
        co_return;
    }
    actualiser();
}

} // namespace kovra
