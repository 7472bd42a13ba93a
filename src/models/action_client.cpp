#include "models/action_client.h"

#include <QStringList>

namespace kovra {

const QList<ChoixAction> &actionsClient()
{
    static const QList<ChoixAction> k{{QStringLiteral("appel"), QStringLiteral("☎️ Appel")},
                                      {QStringLiteral("whatsapp"), QStringLiteral("💬 WhatsApp")},
                                      {QStringLiteral("visite"), QStringLiteral("🚗 Visite")},
                                      {QStringLiteral("email"), QStringLiteral("✉️ E-mail")},
                                      {QStringLiteral("note"), QStringLiteral("📝 Note")}};
    return k;
}

const QList<ChoixAction> &resultatsAction()
{
    static const QList<ChoixAction> k{{QStringLiteral("joint"), QStringLiteral("Joint")},
                                      {QStringLiteral("injoignable"), QStringLiteral("Injoignable")},
                                      {QStringLiteral("rappeler"), QStringLiteral("À rappeler")},
                                      {QStringLiteral("pas_interesse"), QStringLiteral("Pas intéressé")},
                                      {QStringLiteral("regle"), QStringLiteral("Réglé")}};
    return k;
}

namespace {

std::optional<QString> libelleDe(const QList<ChoixAction> &table, const QString &cle)
{
    for (const ChoixAction &c : table)
        if (c.cle == cle)
            return c.libelle;
    return std::nullopt;
}

} // namespace

QString dateRappel(const QDate &date)
{
    static const QStringList kMois{QStringLiteral("janv."), QStringLiteral("févr."), QStringLiteral("mars"),
                                   QStringLiteral("avr."),  QStringLiteral("mai"),   QStringLiteral("juin"),
                                   QStringLiteral("juil."), QStringLiteral("août"),  QStringLiteral("sept."),
                                   QStringLiteral("oct."),  QStringLiteral("nov."),  QStringLiteral("déc.")};
    return QStringLiteral("%1 %2 %3").arg(date.day()).arg(kMois.value(date.month() - 1)).arg(date.year());
}

QString texteActionClient(const QString &action, const QString &note, const std::optional<QDate> &rappel,
                          const QString &resultat)
{
    QStringList tete{libelleDe(actionsClient(), action).value_or(libelleDe(actionsClient(), QStringLiteral("note")).value())};
    if (const auto r = libelleDe(resultatsAction(), resultat))
        tete.append(*r);
    QStringList parties{tete.join(QStringLiteral(" · "))};
    if (!note.trimmed().isEmpty())
        parties.append(note.trimmed());
    if (rappel)
        parties.append(QStringLiteral("Rappeler le ") + dateRappel(*rappel));
    return parties.join(QStringLiteral(" — "));
}

} // namespace kovra
