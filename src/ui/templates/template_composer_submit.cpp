// The composer's submission: checks, sample upload, the server function,
// the shortcut, the offer to the shared library, and what the user is told.
#include "data/template_repository.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/file_storage.h"
#include "ui/common/dialogue_erreur.h"
#include "ui/common/messager_au_premier_plan.h"
#include "ui/templates/template_composer.h"
#include "utils/async.h"
#include "utils/log.h"

#include <QApplication>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("MODÈLE");

bool enteteMedia(const QString &type)
{
    return type == QLatin1String("image") || type == QLatin1String("video") || type == QLatin1String("document");
}

} // namespace

QCoro::Task<void> TemplateComposerScreen::submit()
{
    if (busy_)
        co_return;
    // What is submitted is the form as it stands now; typing on while it is
    // sent changes nothing of it.
    const ContenuFormulaireModele c = form_->contenu();
    const bool creation = !editing();
    if (creation && c.nom.trimmed().isEmpty()) {
        MessagerAuPremierPlan::afficher(this, BarreMessage::info(QStringLiteral("Nom requis.")));
        co_return;
    }
    if (c.categorie != QLatin1String("AUTHENTICATION") && c.corps.trimmed().isEmpty()) {
        MessagerAuPremierPlan::afficher(this, BarreMessage::info(QStringLiteral("Corps requis.")));
        co_return;
    }
    for (const ProblemeModele &p : c.problemes()) {
        if (p.bloquant) {
            async::fireAndForget(afficherErreur(this, p.toString()), kTag);
            co_return;
        }
    }

    if (QWidget *focus = QApplication::focusWidget(); focus && isAncestorOf(focus))
        focus->clearFocus();
    setBusy(true);
    QPointer<TemplateComposerScreen> self(this);
    const std::optional<QString> tenantId = espace();
    const std::optional<WhatsAppTemplate> existant = existing_;
    const TemplateRepository repository;
    const auto proposer = services_.proposer;

    std::optional<QString> refus;  // a TemplateException's message
    std::exception_ptr imprevu;    // any other failure
    QVariantList components;
    try {
        components = buildComponents(c);
        std::optional<QVariantMap> mediaHeader;
        if (creation && enteteMedia(c.typeEntete) && c.echantillon) {
            QCoro::Task<QString> depot = uploadSample(*c.echantillon);
            const QString adresse = co_await std::move(depot);
            const QString mime = c.echantillon->mime.isEmpty() ? QStringLiteral("application/octet-stream")
                                                               : c.echantillon->mime;
            mediaHeader = QVariantMap{{QStringLiteral("format"), c.typeEntete.toUpper()},
                                      {QStringLiteral("sampleUrl"), adresse},
                                      {QStringLiteral("mime"), mime}};
        }
        if (creation) {
            QCoro::Task<QVariantMap> appel = repository.create(c.nom.trimmed(), c.categorie, c.langue.trimmed(),
                                                               components, c.autoriserChangementCategorie,
                                                               mediaHeader);
            co_await std::move(appel);
        } else {
            const QString id = existant->id.value_or(QString());
            if (id.isEmpty())
                throw TemplateException(QStringLiteral("Ce modèle n'a pas encore d'identifiant chez Meta : attendez "
                                                       "sa synchronisation avant de le modifier."));
            QCoro::Task<QVariantMap> appel = repository.edit(id, c.categorie, components);
            co_await std::move(appel);
        }
        const QString nom = creation ? c.nom.trimmed() : existant->name;
        if (tenantId && !tenantId->isEmpty()) {
            QCoro::Task<void> raccourci = repository.setShortcut(*tenantId, nom, c.raccourci);
            co_await std::move(raccourci);
        }
    } catch (const TemplateException &e) {
        refus = e.message();
    } catch (...) {
        imprevu = std::current_exception();
    }

    if (refus || imprevu) {
        QString texte;
        if (refus) {
            texte = *refus;
        } else {
            QString brut;
            try {
                std::rethrow_exception(imprevu);
            } catch (const std::exception &e) {
                brut = QString::fromUtf8(e.what());
            } catch (...) {
                brut = QStringLiteral("erreur inconnue");
            }
            log::line(kTag, QStringLiteral("échec de la soumission : ") + brut);
            texte = enClair(brut);
        }
        if (self)
            self->setBusy(false);
        QCoro::Task<void> dialogue = afficherErreur(self.data(), texte);
        co_await std::move(dialogue);
        co_return;
    }

    if (creation && c.proposerPartage) {
        WhatsAppTemplate modele;
        modele.name = c.nom.trimmed();
        modele.status = QStringLiteral("PENDING");
        modele.category = c.categorie;
        modele.language = c.langue.trimmed();
        for (const QVariant &composant : components)
            modele.components.append(composant.toMap());
        std::exception_ptr echecOffre;
        try {
            QCoro::Task<void> offre = proposer(modele, c.famillePartage, c.titrePartage, c.usagePartage);
            co_await std::move(offre);
        } catch (...) {
            echecOffre = std::current_exception();
        }
        if (echecOffre) {
            QCoro::Task<void> dialogue =
                afficherErreur(self.data(), echecOffre, QStringLiteral("Modèle créé, mais non proposé au parc"));
            co_await std::move(dialogue);
        }
    }

    if (!self)
        co_return;
    MessagerAuPremierPlan::afficher(self, BarreMessage::succes(creation ? QStringLiteral("Modèle soumis à Meta ✅")
                                                                        : QStringLiteral("Modèle modifié ✅")));
    self->setBusy(false);
    *self->resultat_ = true;
    self->close();
}

QCoro::Task<QString> TemplateComposerScreen::uploadSample(EchantillonModele echantillon)
{
    if (echantillon.octets.isEmpty())
        throw TemplateException(QStringLiteral("Aucun échantillon à déposer."));
    const std::optional<QString> tenantId = espace();
    if (!tenantId || tenantId->isEmpty())
        throw TemplateException(QStringLiteral("Session expirée : reconnectez-vous avant d'envoyer le modèle."));
    backend::FileStorage *stockage = services_.stockage ? services_.stockage : backend::BackendServices::current().storage;
    if (!stockage)
        throw backend::BackendException(backend::storageError(backend::storage_code::Unknown,
                                                              QStringLiteral("Stockage de fichiers indisponible.")));
    const backend::StorageRef ref =
        stockage->ref(cheminEchantillon(*tenantId, QUuid::createUuid(), echantillon.nom));
    QPointer<TemplateComposerScreen> self(this);
    QPointer<backend::UploadTask> tache = ref.putData(echantillon.octets, echantillon.mime);
    montrerEnvoi(0, echantillon.octets.size());
    connect(tache, &backend::UploadTask::progress, this, [this](qint64 envoye, qint64 total) { montrerEnvoi(envoye, total); });
    QCoro::Task<backend::StorageMetadata> fin = tache->result();
    co_await std::move(fin);
    if (tache)
        tache->deleteLater();
    QCoro::Task<QString> adresse = ref.getDownloadUrl();
    co_return co_await std::move(adresse);
}

} // namespace kovra
