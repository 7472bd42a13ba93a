#pragma once
// Stand-ins of the system's notification facility and sound player for the
// tests of NotificationService and of its callers: what was shown, removed
// and played is recorded, and a click is simulated with cliquer().
#include "platform/plugins/notifications/lecteur_son.h"
#include "platform/plugins/notifications/notifications_bureau.h"
#include "services/notification_service.h"

#include <QList>
#include <QUrl>

namespace kovra::test {

class FaciliteFactice : public NotificationsBureau
{
public:
    struct Affichee
    {
        int id;
        QString titre;
        QString corps;
        std::optional<QString> payload;
    };

    void initialiser(const Reglages &r) override
    {
        ++initialisations;
        reglages = r;
    }
    void afficher(int id, const QString &titre, const QString &corps, const std::optional<QString> &payload) override
    {
        affichees.append({id, titre, corps, payload});
    }
    void retirer(int id) override { retirees.append(id); }
    std::optional<LancementParNotification> detailsLancement() override { return std::nullopt; }

    // A click on the last notification shown under `id`.
    void cliquer(int id)
    {
        for (auto it = affichees.crbegin(); it != affichees.crend(); ++it) {
            if (it->id == id && it->payload && reglages.surActivation) {
                reglages.surActivation(*it->payload, QString());
                return;
            }
        }
    }

    int initialisations = 0;
    Reglages reglages;
    QList<Affichee> affichees;
    QList<int> retirees;
};

class LecteurFactice : public LecteurSon
{
public:
    explicit LecteurFactice(QList<QUrl> *joues = nullptr) : joues_(joues) {}
    void jouer(const QUrl &source) override
    {
        if (joues_)
            joues_->append(source);
    }

private:
    QList<QUrl> *joues_;
};

// Installs silent stand-ins in the process's service; answers the facility
// (owned by the service).
inline FaciliteFactice *installerNotificationsFactices(QList<QUrl> *joues = nullptr)
{
    auto facilite = std::make_unique<FaciliteFactice>();
    FaciliteFactice *brut = facilite.get();
    NotificationService::instance().setFacilite(std::move(facilite));
    NotificationService::instance().setLecteur(std::make_unique<LecteurFactice>(joues));
    return brut;
}

} // namespace kovra::test
