#pragma once
// The workspace's quick replies held ready for the composer's shortcuts, for
// the whole process, one workspace at a time. Least form until the composer
// arrives: warm() follows a workspace (dropping the previous one's) and reads
// its tenants/<t>/quickReplies once; the template part comes with the
// composer.
#include <QCoroTask>
#include <QList>
#include <QObject>
#include <QString>
#include <QVariantMap>

namespace kovra {

class QuickReplyCache : public QObject
{
    Q_OBJECT
public:
    static QuickReplyCache &instance();

    // Not awaited by the start-up; a failed read leaves the cache as it was,
    // so the next warm() tries again.
    void warm(const QString &tenantId);

    const QString &tenantId() const { return tenantId_; }
    const QList<QVariantMap> &reponses() const { return reponses_; }
    void reinitialiser();

Q_SIGNALS:
    void changed();

private:
    QuickReplyCache() = default;
    void recevoir(const QString &tenantId, QList<QVariantMap> reponses);

    QString tenantId_;
    QList<QVariantMap> reponses_;
    bool charge_ = false;
};

} // namespace kovra
