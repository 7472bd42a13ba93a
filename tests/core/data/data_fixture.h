#pragma once
// Shared pieces of the data-layer tests: the process-wide state they touch
// (network flag, time limits, refresh keys, refusal hook, preferences file)
// put back after each test, a log recorder, and an embedded backend with a
// signed-in user of workspace "t1" installed as the application's backend.
#include "data/resilient_reads.h"
#include "platform/backend/embedded/auth/auth_server.h"
#include "platform/backend/backend_services.h"
#include "platform/backend/embedded/embedded_backend.h"
#include "platform/backend/embedded/documents/embedded_document_server.h"
#include "platform/backend/embedded/functions_host.h"
#include "services/network_service.h"
#include "support/test_support.h"
#include "utils/log.h"
#include "utils/preferences.h"

#include <QMutex>
#include <QStringList>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <memory>

namespace kovra::test {

// Collects log lines while alive.
class LogRecorder
{
public:
    LogRecorder()
    {
        token_ = log::addSink([this](const QString &line) {
            QMutexLocker lock(&mutex_);
            lines_.append(line);
        });
    }
    ~LogRecorder() { log::removeSink(token_); }

    QStringList lines() const
    {
        QMutexLocker lock(&mutex_);
        return lines_;
    }
    QStringList withPrefix(const QString &prefix) const
    {
        QStringList out;
        for (const QString &l : lines())
            if (l.startsWith(prefix))
                out.append(l);
        return out;
    }
    bool contains(const QString &line) const { return lines().contains(line); }

private:
    mutable QMutex mutex_;
    QStringList lines_;
    int token_ = 0;
};

// Puts the process-wide state back to the application's defaults.
inline void resetDataLayerState()
{
    NetworkService &net = NetworkService::instance();
    net.setEnLigne(true);
    net.setVerification({});
    net.setAdresseSonde({});
    net.setDelaiSonde(NetworkService::kDelaiSondeMs);
    resilientTimings() = ResilientTimings{};
    detail::oublierRafraichissements();
    setSurRefusServeur({});
}

class DataLayerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(dir_.isValid());
        Preferences::useFile(dir_.filePath(QStringLiteral("preferences.ini")));
        resetDataLayerState();
    }
    void TearDown() override
    {
        resetDataLayerState();
        Preferences::useFile({});
    }

    QTemporaryDir dir_;
};

// An embedded backend on a temporary folder, a user of workspace "t1"
// signed in, installed as the application's backend.
class EmbeddedDataTest : public DataLayerTest
{
protected:
    static constexpr auto kTenant = "t1";

    void SetUp() override
    {
        DataLayerTest::SetUp();
        backend::EmbeddedBackend::Options options;
        options.folder = dir_.filePath(QStringLiteral("backend"));
        backend_ = await(backend::EmbeddedBackend::open(options));
        auto uid = backend_->authServer().createUser(QStringLiteral("agent@kovra.test"), QStringLiteral("motdepasse1"));
        ASSERT_TRUE(uid.ok());
        uid_ = *uid;
        if (withTenantClaim()) {
            ASSERT_TRUE(backend_->authServer().setCustomClaims(uid_, tenantClaims()).ok());
        }
        await(backend_->auth().signInWithEmailAndPassword(QStringLiteral("agent@kovra.test"),
                                                          QStringLiteral("motdepasse1")));
        backend::BackendServices::install(backend_->services());
    }

    void TearDown() override
    {
        backend::BackendServices::clear();
        backend_.reset();
        DataLayerTest::TearDown();
    }

    // The program starts again: the backend reopens on the same folder, the
    // same user signed in (the saved session, or the password), installed as
    // the application's backend. The caller has released the previous one.
    void reopenBackend()
    {
        backend::EmbeddedBackend::Options options;
        options.folder = dir_.filePath(QStringLiteral("backend"));
        backend_ = await(backend::EmbeddedBackend::open(options));
        if (!backend_->auth().currentUser())
            await(backend_->auth().signInWithEmailAndPassword(QStringLiteral("agent@kovra.test"),
                                                              QStringLiteral("motdepasse1")));
        backend::BackendServices::install(backend_->services());
    }

    virtual bool withTenantClaim() const { return true; }
    static QVariantMap tenantClaims() { return QVariantMap{{QStringLiteral("tenantId"), QString::fromLatin1(kTenant)}}; }

    backend::Firestore &db() { return backend_->firestore(); }
    backend::NetworkLink &link() { return backend_->link(); }

    // Server-side write, seen by this device only when it reads the server.
    void serverSet(const QString &path, const backend::Map &fields)
    {
        QList<backend::WriteOp> ops;
        ops.append(backend::WriteOp::set(backend::ResourcePath::parse(path).take(), fields));
        await(backend_->documentServer().adminCommit(ops));
    }

    std::unique_ptr<backend::EmbeddedBackend> backend_;
    QString uid_;
};

} // namespace kovra::test
