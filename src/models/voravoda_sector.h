#pragma once
// A business sector (voravodaSectors/<sectorId>): it decides which modules a
// workspace of that sector opens.
#include <QSet>
#include <QString>
#include <QVariantMap>

namespace kovra {

class VoravodaSector
{
public:
    VoravodaSector() = default;

    // "name" trimmed; "active" true unless stored false; "order" a whole
    // number (0 when missing); "modules" a list whose non-text elements are
    // turned into text.
    static VoravodaSector fromMap(const QString &id, const QVariantMap &data);
    QVariantMap toMap() const;

    const QString &id() const { return id_; }
    const QString &name() const { return name_; }
    bool active() const { return active_; }
    qint64 order() const { return order_; }
    const QSet<QString> &modules() const { return modules_; }

    bool ouvre(const QString &moduleKey) const { return modules_.contains(moduleKey); }

    bool operator==(const VoravodaSector &) const = default;

private:
    QString id_;
    QString name_;
    bool active_ = true;
    qint64 order_ = 0;
    QSet<QString> modules_;
};

} // namespace kovra
