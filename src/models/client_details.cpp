#include "models/client_details.h"

#include "models/map_fields.h"

namespace kovra {

namespace {

QString textFormOrEmpty(const QVariant &v)
{
    return fields::isNull(v) ? QString() : fields::textForm(v);
}

} // namespace

ClientDetails ClientDetails::fromMap(const QVariantMap &map)
{
    const QString record = QStringLiteral("ClientDetails");
    auto text = [&](const char *key) { return fields::text(map, QString::fromLatin1(key), record); };
    ClientDetails d;
    d.entreprise = text("entreprise");
    d.telAppel = text("telAppel");
    d.telWhatsapp = text("telWhatsapp");
    d.adresse = text("adresse");
    d.secteur = text("secteur");
    d.email = text("email");
    d.rccm = text("rccm");
    d.idNat = text("idNat");
    d.numImpot = text("numImpot");
    d.idmClient = textFormOrEmpty(map.value(QStringLiteral("idmClient")));
    d.finAbonnement = text("finAbonnement");
    d.montantSaisiLe = textFormOrEmpty(map.value(QStringLiteral("montantSaisiLe")));
    d.hasTrukelPos = fields::isTrue(map.value(QStringLiteral("hasTrukelPos")));
    d.trukelPosSince = text("trukelPosSince");
    const QVariant possede = map.value(QStringLiteral("possede"));
    if (fields::isMap(possede)) {
        const QVariantMap items = possede.toMap();
        for (auto it = items.cbegin(); it != items.cend(); ++it)
            d.possede.insert(it.key(), textFormOrEmpty(it.value()));
    }
    d.digestOptOut = fields::isTrue(map.value(QStringLiteral("digestOptOut")));
    d.pays = text("pays");
    d.ville = text("ville");
    d.etat = text("etat");
    return d;
}

// Interim stored form (text members only); the full record replaces it.
QVariantMap ClientDetails::toMap() const
{
    return QVariantMap{{QStringLiteral("entreprise"), entreprise.trimmed()},
                       {QStringLiteral("telAppel"), telAppel.trimmed()},
                       {QStringLiteral("telWhatsapp"), telWhatsapp.trimmed()}};
}

} // namespace kovra
