#pragma once
// Reports the signed-in staff member's position to the server ("position-
// EquipeEnvoyer" with {"lat", "lng", "precisionM"}) while the workspace's
// tracking is on (field "suivi" of tenants/<t>/automations/localisation:
// anything but "eteint", a missing document or field reading as "eteint")
// and the application is in the foreground: once at once, then every 300 s.
//
// The home shell starts it for its user and stops it when it closes. The
// location permission is asked at most once per user and device (preference
// "suiviPositionInforme_<uid>", set before asking); a report never asks. Every
// failure (stream, permission, position, server) only skips that report.
#include "utils/subscription.h"

#include <QMetaObject>
#include <QObject>
#include <QString>
#include <QVariantMap>
#include <functional>

namespace kovra {

class Horloge;

class SuiviPosition : public QObject
{
    Q_OBJECT
public:
    static inline const QString kFonction = QStringLiteral("positionEquipeEnvoyer");
    static inline const QString kEteint = QStringLiteral("eteint");
    static inline const QString kPrefixeCle = QStringLiteral("suiviPositionInforme_");
    static constexpr int kIntervalleMs = 300 * 1000;

    static SuiviPosition &instance();

    // Follows the tracking document of the workspace for this user; again
    // for the same user while following: nothing.
    void demarrer(const QString &tenantId, const QString &uid);
    // Stops the document watch, the lifecycle listener and the timer; the
    // mode, user and active flag stay as they are.
    void arreter();

    const QString &mode() const { return mode_; }
    const QString &uid() const { return uid_; }
    bool actif() const { return actif_; }
    bool suit() const { return document_.active(); }
    bool rapporte() const { return minuteur_.active(); }

    // The application came back to the foreground / went to the background
    // (also called by the lifecycle listener).
    void surReprise();
    void surPause();

    // Tests: the clock and timers (the system's when null), the sender of a
    // report (the server function through the application's backend when
    // empty), and the state at creation.
    void setHorloge(Horloge *horloge) { horloge_ = horloge; }
    using Envoi = std::function<void(const QVariantMap &rapport)>;
    void setEnvoi(Envoi envoi) { envoi_ = std::move(envoi); }
    void reinitialiser();

Q_SIGNALS:
    // Once per report actually sent (tests, diagnostics).
    void rapportEnvoye(const QVariantMap &rapport);

private:
    SuiviPosition() = default;
    Horloge &horloge() const;
    void surMode(const QString &mode);
    void relancer();
    void armer();
    void envoyer();
    void envoyerRapport(const QVariantMap &rapport);

    Subscription document_;
    QMetaObject::Connection cycleDeVie_;
    Subscription minuteur_;
    QString mode_ = kEteint;
    QString uid_;
    bool actif_ = true;
    Horloge *horloge_ = nullptr;
    Envoi envoi_;
    // Reports under way outlive nothing: they check this generation first.
    quint64 generation_ = 0;
};

} // namespace kovra
