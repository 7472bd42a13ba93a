#include "services/suivi_position.h"

#include "data/callable_client.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/firestore.h"
#include "services/position_appareil.h"
#include "utils/async.h"
#include "utils/horloge.h"
#include "utils/preferences.h"

#include <QGuiApplication>
#include <QPointer>

namespace kovra {

namespace {

QCoro::Task<void> appelerServeur(QVariantMap rapport)
{
    try {
        co_await CallableClient().call(SuiviPosition::kFonction, std::move(rapport));
    } catch (...) {
        // The next tick tries again.
    }
}

QCoro::Task<void> lireEtEnvoyer(QPointer<SuiviPosition> suivi, quint64 generation,
                                std::function<bool(quint64)> toujoursValable,
                                std::function<void(const QVariantMap &)> envoyer)
{
    std::optional<PositionLue> position = co_await PositionAppareil::instance().silencieuse();
    if (!position || !suivi || !toujoursValable(generation))
        co_return;
    envoyer(PositionAppareil::enCarte(position));
}

QCoro::Task<void> demanderUneFois()
{
    co_await PositionAppareil::instance().demanderSiBesoin();
}

} // namespace

SuiviPosition &SuiviPosition::instance()
{
    static SuiviPosition *suivi = new SuiviPosition();
    return *suivi;
}

Horloge &SuiviPosition::horloge() const
{
    return horloge_ ? *horloge_ : Horloge::systeme();
}

void SuiviPosition::demarrer(const QString &tenantId, const QString &uid)
{
    if (document_.active() && uid == uid_)
        return;
    arreter();
    uid_ = uid;
    ++generation_;

    const backend::BackendServices &services = backend::BackendServices::current();
    if (services.firestore && !tenantId.isEmpty()) {
        try {
            const backend::DocumentRef ref = services.firestore->doc(
                QStringLiteral("tenants/%1/automations/localisation").arg(tenantId));
            QPointer<SuiviPosition> moi(this);
            document_ = ref.onSnapshot(
                [moi](const backend::DocumentSnapshot &snap) {
                    if (!moi)
                        return;
                    const backend::Value suivi = snap.get(QStringLiteral("suivi"));
                    QString mode;
                    if (suivi.isNull())
                        mode = kEteint;
                    else if (suivi.type() == backend::ValueType::String)
                        mode = suivi.toString();
                    else
                        mode = suivi.toVariant().toString();
                    moi->surMode(mode);
                },
                [](const backend::BackendError &) {});
        } catch (...) {
            // No tracking document to follow: nothing is reported.
        }
    }

    if (auto *app = qobject_cast<QGuiApplication *>(QCoreApplication::instance())) {
        cycleDeVie_ = connect(app, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState etat) {
            if (etat == Qt::ApplicationActive)
                surReprise();
            else if (etat == Qt::ApplicationHidden || etat == Qt::ApplicationSuspended)
                surPause();
        });
    }
}

void SuiviPosition::arreter()
{
    document_.cancel();
    disconnect(cycleDeVie_);
    cycleDeVie_ = {};
    minuteur_.cancel();
}

void SuiviPosition::surReprise()
{
    if (!actif_ || !minuteur_.active()) {
        actif_ = true;
        relancer();
    }
}

void SuiviPosition::surPause()
{
    actif_ = false;
    minuteur_.cancel();
}

void SuiviPosition::surMode(const QString &mode)
{
    mode_ = mode;
    if (mode_ == kEteint) {
        minuteur_.cancel();
        return;
    }
    const QString cle = kPrefixeCle + uid_;
    if (!Preferences::instance().getBool(cle, false)) {
        // Noted before asking: the question comes once, whatever the answer.
        Preferences::instance().setBool(cle, true);
        async::fireAndForget(demanderUneFois(), QStringLiteral("POSITION"));
    }
    relancer();
}

void SuiviPosition::relancer()
{
    minuteur_.cancel();
    if (mode_ == kEteint || !actif_)
        return;
    envoyer();
    armer();
}

void SuiviPosition::armer()
{
    minuteur_ = horloge().apres(kIntervalleMs, [this] {
        armer();
        envoyer();
    });
}

void SuiviPosition::envoyer()
{
    if (mode_ == kEteint || !PositionAppareil::instance().autorisee())
        return;
    QPointer<SuiviPosition> moi(this);
    async::fireAndForget(lireEtEnvoyer(
                             moi, generation_, [moi](quint64 g) { return moi && moi->generation_ == g; },
                             [moi](const QVariantMap &rapport) {
                                 if (moi)
                                     moi->envoyerRapport(rapport);
                             }),
                         QStringLiteral("POSITION"));
}

void SuiviPosition::envoyerRapport(const QVariantMap &rapport)
{
    if (envoi_)
        envoi_(rapport);
    else
        async::fireAndForget(appelerServeur(rapport), QStringLiteral("POSITION"));
    Q_EMIT rapportEnvoye(rapport);
}

void SuiviPosition::reinitialiser()
{
    arreter();
    mode_ = kEteint;
    uid_.clear();
    actif_ = true;
    horloge_ = nullptr;
    envoi_ = {};
    ++generation_;
}

} // namespace kovra
