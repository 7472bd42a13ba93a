#include "models/suggestion_agent.h"

#include "models/map_fields.h"

namespace kovra {

SuggestionAgent::SuggestionAgent(QString id, QVariantMap data) : id_(std::move(id)), data_(std::move(data)) {}

QString SuggestionAgent::texte(const char *cle) const
{
    const QVariant v = data_.value(QLatin1String(cle));
    return fields::isNull(v) ? QString() : fields::textForm(v);
}

std::optional<QDateTime> SuggestionAgent::moment(const char *cle) const
{
    const QVariant v = data_.value(QLatin1String(cle));
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime t = v.toDateTime();
        return t.isValid() && t.toMSecsSinceEpoch() >= 1 ? std::optional<QDateTime>(t) : std::nullopt;
    }
    bool ok = false;
    const double ms = v.toDouble(&ok);
    if (!ok || fields::isText(v) || v.typeId() == QMetaType::Bool || ms < 1 || ms > 8.64e15)
        return std::nullopt;
    return QDateTime::fromMSecsSinceEpoch(qint64(ms));
}

QString SuggestionAgent::uid() const { return texte("uid"); }
QString SuggestionAgent::nom() const { return texte("nom"); }
QString SuggestionAgent::profil() const { return texte("profil"); }
QString SuggestionAgent::ville() const { return texte("ville"); }
QString SuggestionAgent::type() const { return texte("type"); }
QString SuggestionAgent::du() const { return texte("du"); }
QString SuggestionAgent::au() const { return texte("au"); }
QString SuggestionAgent::difficultes() const { return texte("difficultes"); }
QString SuggestionAgent::suggestions() const { return texte("suggestions"); }
QString SuggestionAgent::reponse() const { return texte("reponse"); }

QString SuggestionAgent::typeLibelle() const
{
    const QString t = type();
    if (t == QLatin1String("difficulte"))
        return QStringLiteral("Difficulté");
    if (t == QLatin1String("suggestion"))
        return QStringLiteral("Suggestion");
    if (t == QLatin1String("les_deux"))
        return QStringLiteral("Difficulté et suggestion");
    return t;
}

QString SuggestionAgent::traiteParNom() const
{
    const QVariant v = fields::mapOrEmpty(data_.value(QStringLiteral("traitePar"))).value(QStringLiteral("nom"));
    return fields::isNull(v) ? QString() : fields::textForm(v);
}

std::optional<QDateTime> SuggestionAgent::creeLe() const { return moment("creeLe"); }
std::optional<QDateTime> SuggestionAgent::traiteLe() const { return moment("traiteLe"); }

} // namespace kovra
