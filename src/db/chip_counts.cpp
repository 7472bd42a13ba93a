#include "db/chip_counts.h"

#include <cmath>

namespace kovra::db {

QString counterKey(const QString &label)
{
    QString out;
    out.reserve(label.size());
    bool separator = false;
    for (QChar ch : label.toLower()) {
        char16_t c = ch.unicode();
        switch (c) {
        case u'à': case u'â': case u'ä': c = u'a'; break;
        case u'é': case u'è': case u'ê': case u'ë': c = u'e'; break;
        case u'î': case u'ï': c = u'i'; break;
        case u'ô': case u'ö': c = u'o'; break;
        case u'ù': case u'û': case u'ü': c = u'u'; break;
        case u'ç': c = u'c'; break;
        default: break;
        }
        if ((c >= u'a' && c <= u'z') || (c >= u'0' && c <= u'9')) {
            if (separator && !out.isEmpty())
                out += QLatin1Char('_');
            separator = false;
            out += QChar(c);
        } else {
            separator = true;
        }
    }
    // A run at either end was never written, so no "_" leads or trails.
    return out.left(40);
}

ChipCounts::Counters ChipCounts::countersFromData(const QJsonObject &data)
{
    Counters out;
    for (auto it = data.begin(); it != data.end(); ++it) {
        if (!it->isDouble())
            continue;
        const QVariant v = it->toVariant();
        if (v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::Int)
            out.insert(it.key(), v.toLongLong());
        else
            out.insert(it.key(), qint64(std::trunc(it->toDouble())));
    }
    return out;
}

qint64 ChipCounts::value(const QString &key) const
{
    return workspace_ ? workspace_->value(key, 0) : 0;
}

qint64 ChipCounts::mine() const
{
    return user_ ? user_->value(QStringLiteral("mine"), 0) : 0;
}

qint64 ChipCounts::stage(const QString &stageLabel) const
{
    return value(QStringLiteral("stage_") + counterKey(stageLabel));
}

BranchCount ChipCounts::city(const QString &branchLabel) const
{
    const QString key = counterKey(branchLabel);
    return BranchCount{value(QStringLiteral("city_") + key), value(QStringLiteral("cityUnread_") + key)};
}

} // namespace kovra::db
