#include "state/veilles_notices.h"

#include "data/courrier_repositories.h"
#include "data/operation_repository.h"
#include "services/notification_service.h"
#include "utils/log.h"

#include <QDateTime>

namespace kovra {

namespace {

const QString kTag = QStringLiteral("NOTICES");

qint64 maintenant(const std::function<qint64()> &horloge)
{
    return horloge ? horloge() : QDateTime::currentMSecsSinceEpoch();
}

} // namespace

void VeilleEncaissements::demarrer(const QString &tenantId, const AppUser &user)
{
    arreter();
    if (!user.notifyOperations())
        return;
    uid_ = user.uid();
    if (!user.isAdmin()) {
        scopeWatch_ = CityScope::watch(tenantId, user.uid(), [this](const CityScope &scope) { scope_ = scope; });
    }
    const QDateTime debut = QDateTime::fromMSecsSinceEpoch(maintenant(maintenantMs_));
    operations_ = OperationRepository(tenantId).watchSince(
        debut, [this](const QList<FieldOperation> &ops) { surOperations(ops); },
        [](const backend::BackendError &e) {
            log::line(kTag, QStringLiteral("Écoute encaissements : ") + e.toString());
        });
}

void VeilleEncaissements::arreter()
{
    scopeWatch_.cancel();
    operations_.cancel();
}

QString VeilleEncaissements::titre(const FieldOperation &op)
{
    return op.saisiParNom + QStringLiteral(" vient d'enregistrer un encaissement");
}

QString VeilleEncaissements::corps(const FieldOperation &op)
{
    QStringList montants;
    for (const auto &[devise, montant] : op.paidByCurrency())
        montants.append(nombreFr(montant) + QLatin1Char(' ') + devise);
    const QString partie = !op.entreprise.isEmpty() ? op.entreprise : !op.contactName.isEmpty() ? op.contactName : op.phone;
    QString genre;
    switch (op.kind) {
    case OperationKind::invoice:
        genre = QStringLiteral("Facture à payer");
        break;
    case OperationKind::demo:
        genre = QStringLiteral("Frais de démonstration");
        break;
    case OperationKind::sale:
        genre = QStringLiteral("Vente");
        break;
    }
    return genre + QStringLiteral(" · ") + montants.join(QStringLiteral(" + ")) + QStringLiteral(" — ") + partie;
}

void VeilleEncaissements::surOperations(const QList<FieldOperation> &operations)
{
    NotificationService &notices = NotificationService::instance();
    for (const FieldOperation &op : operations) {
        if (op.saisiParUid == uid_)
            continue;
        if (!CityScope::allows(scope_, op.city, op.saisiParUid))
            continue;
        if (notifiees_.contains(op.id))
            continue;
        notifiees_.insert(op.id);
        notices.notifyDesktopOperation(corps(op), op.id, titre(op));
        notices.playIncomingSound();
    }
}

void VeilleEmails::demarrer(const QString &tenantId)
{
    debutMs_ = maintenant(maintenantMs_);
    emails_ = EmailInboxRepository(tenantId).watchInbox(
        kDerniers, [this](const QList<EmailMessage> &emails) { surEmails(emails); },
        [](const backend::BackendError &e) { log::line(kTag, QStringLiteral("Écoute e-mails : ") + e.toString()); });
}

QString VeilleEmails::titre(const EmailMessage &email)
{
    return QString(QChar(0x2709)) + QChar(0xFE0F) + QLatin1Char(' ') + email.nomAffiche();
}

void VeilleEmails::surEmails(const QList<EmailMessage> &emails)
{
    NotificationService &notices = NotificationService::instance();
    for (const EmailMessage &e : emails) {
        if (e.read || e.dateMs < debutMs_ || notifies_.contains(e.id))
            continue;
        notifies_.insert(e.id);
        notices.notifyDesktopOperation(e.subject, e.id, titre(e));
        notices.playIncomingSound();
    }
}

} // namespace kovra
