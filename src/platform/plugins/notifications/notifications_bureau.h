#pragma once
// The system's desktop notifications, as NotificationService uses them:
// initialise once with the application's identity and the activation
// callback, show a notification under an identifier of the caller's (a
// second one under the same identifier replaces the first), remove one, and
// the launch details (whether the process was started by a click on one of
// its notifications). No notification carries action buttons: a click on
// one calls the activation callback with its payload.
//
// On Linux desktops the form is the freedesktop notification service over
// D-Bus (NotificationsDBus); where no such service runs, showing does
// nothing and nothing fails. A Windows form fills the same interface with
// toast notifications. Tests give NotificationService a form of their own.
#include <QObject>
#include <QString>
#include <functional>
#include <memory>
#include <optional>

namespace kovra {

struct LancementParNotification
{
    QString payload;
    QString action;
};

class NotificationsBureau : public QObject
{
    Q_OBJECT
public:
    using Activation = std::function<void(const QString &payload, const QString &action)>;

    struct Reglages
    {
        QString nomApplication;
        QString idModeleApplication; // the Windows application user model identifier
        QString guidActivation;      // the Windows activation GUID
        Activation surActivation;
    };

    using QObject::QObject;
    ~NotificationsBureau() override = default;

    // Throws std::runtime_error (French) when the system refuses outright.
    virtual void initialiser(const Reglages &reglages) = 0;
    // `payload` none: a click opens nothing. A notification that cannot be
    // shown is dropped (and logged); the caller is not told.
    virtual void afficher(int id, const QString &titre, const QString &corps, const std::optional<QString> &payload) = 0;
    virtual void retirer(int id) = 0;
    virtual std::optional<LancementParNotification> detailsLancement() = 0;

    // The form of this system (D-Bus on Linux, none elsewhere yet).
    static std::unique_ptr<NotificationsBureau> systeme();
};

} // namespace kovra
