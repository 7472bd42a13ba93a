#include "data/redaction_ia.h"

#include "data/callable_client.h"
#include "models/map_fields.h"
#include "models/number_fields.h"


namespace kovra {

namespace {

const QString kFonction = QStringLiteral("redigerTexte");

QString texteDe(const QVariantMap &m, const QString &cle)
{
    const QVariant v = m.value(cle);
    return fields::isNull(v) ? QString() : fields::textForm(v).trimmed();
}

QString raisonDe(const QVariantMap &reponse)
{
    const QString raison = texteDe(reponse, QStringLiteral("raison"));
    return raison.isEmpty() ? QStringLiteral("aucune proposition") : raison;
}

QCoro::Task<QVariantMap> appeler(AppelRedaction appel, QVariantMap data)
{
    if (!appel)
        appel = appelRedactionParDefaut();
    auto tache = appel(data);
    co_return co_await std::move(tache);
}

} // namespace

RedactionIAException::RedactionIAException(QString message) : message_(std::move(message)), what_(message_.toUtf8()) {}

AppelRedaction appelRedactionParDefaut()
{
    return [](const QVariantMap &data) { return CallableClient().call(kFonction, data, kDelaiRedactionMs); };
}

PropositionIA propositionDepuis(const QVariantMap &reponse)
{
    const QString texte = texteDe(reponse, QStringLiteral("texte"));
    if (!fields::isTrue(reponse.value(QStringLiteral("ok"))) || texte.isEmpty())
        throw RedactionIAException(
            QStringLiteral("L'IA n'a rien proposé (%1). Précisez la consigne, ou saisissez à la main.").arg(raisonDe(reponse)));
    const QVariant max = reponse.value(QStringLiteral("max"));
    if (fields::isNull(max))
        return {0, texte};
    if (!fields::isNumber(max))
        throw RedactionIAException(QStringLiteral("Réponse illisible du serveur : la longueur permise n'est pas un nombre."));
    return {fields::wholePart(max), texte};
}

PropositionTitre propositionTitreDepuis(const QVariantMap &reponse)
{
    const QString titre = texteDe(reponse, QStringLiteral("titre"));
    const QString description = reponse.contains(QStringLiteral("description"))
                                    ? texteDe(reponse, QStringLiteral("description"))
                                    : texteDe(reponse, QStringLiteral("texte"));
    if (!fields::isTrue(reponse.value(QStringLiteral("ok"))) || (titre.isEmpty() && description.isEmpty()))
        throw RedactionIAException(QStringLiteral("L'IA n'a rien proposé (%1). Précisez la situation, ou saisissez à la main.")
                                       .arg(raisonDe(reponse)));
    return {description, titre};
}

QCoro::Task<PropositionIA> redigerParIA(QVariantMap data, AppelRedaction appel)
{
    auto tache = appeler(std::move(appel), std::move(data));
    const QVariantMap reponse = co_await std::move(tache);
    co_return propositionDepuis(reponse);
}

QCoro::Task<PropositionTitre> redigerTitreEtDescription(QVariantMap data, AppelRedaction appel)
{
    data.insert(QStringLiteral("champ"), QStringLiteral("ticket"));
    auto tache = appeler(std::move(appel), std::move(data));
    const QVariantMap reponse = co_await std::move(tache);
    co_return propositionTitreDepuis(reponse);
}

} // namespace kovra
