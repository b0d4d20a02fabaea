#include "core/store/keychain_vault.h"

#include "core/store/secret_service_probe.h"
#include "core/util/log.h"

#include <QDBusConnection>
#include <QLibrary>
#include <QThreadPool>

#include <QCoroSignal>
#include <qt6keychain/keychain.h>

#include <chrono>
#include <memory>
#include <mutex>

namespace vt {

namespace {

// A vault that waits for a prompt nobody answers must not hold start-up forever.
constexpr std::chrono::milliseconds kJobTimeout = std::chrono::seconds(30);

const auto kKeychainVaultTag = u"[存储]";

struct JobDeleter {
    void operator()(QKeychain::Job* job) const
    {
        if (job) {
            job->deleteLater();
        }
    }
};
using JobPtr = std::unique_ptr<QKeychain::Job, JobDeleter>;

// Starts the job and waits for it. False when it did not finish in time; the job then
// deletes itself whenever it ends.
QCoro::Task<bool> runJob(JobPtr& job)
{
    job->setAutoDelete(false);
    job->setInsecureFallback(false);
    job->start();
    const auto finished = co_await qCoro(job.get(), &QKeychain::Job::finished, kJobTimeout);
    if (!finished) {
        job->setAutoDelete(true);
        (void)job.release();
        co_return false;
    }
    co_return true;
}

// QtKeychain loads libsecret (and GIO under it) on its first job, on the calling thread.
// Loaded by a worker while the probe's round trips run, the job finds it in place. Never
// unloaded, as QtKeychain keeps it too.
void preloadSecretLibrary()
{
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    static std::once_flag once;
    std::call_once(once, [] {
        QThreadPool::globalInstance()->start(
            [] { (void)QLibrary(QStringLiteral("secret-1"), 0).load(); });
    });
#endif
}

} // namespace

KeychainVault::KeychainVault(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<SecretVault::Loaded> KeychainVault::load(QStringList keys)
{
    const QString service = m_service;
    preloadSecretLibrary();
    // A locked keyring, or one that must be created first, would prompt; nobody may be
    // there to answer, so such a vault is not used at all.
    const SecretServiceState state = co_await probeSecretService(QDBusConnection::sessionBus());
    if (!state.usable) {
        co_return Loaded { false, {}, state.why };
    }
    Loaded out;
    out.reachable = true;
    for (const QString& key : keys) {
        auto* read = new QKeychain::ReadPasswordJob(service);
        read->setKey(key);
        JobPtr job(read);
        if (!co_await runJob(job)) {
            co_return Loaded { false, {}, QStringLiteral("凭据库无响应") };
        }
        switch (job->error()) {
        case QKeychain::NoError:
            out.values.insert(key, read->textData());
            break;
        case QKeychain::EntryNotFound:
            break;
        default:
            co_return Loaded { false, {}, job->errorString() };
        }
    }
    co_return out;
}

QCoro::Task<bool> KeychainVault::write(QString key, QString value)
{
    auto* write = new QKeychain::WritePasswordJob(m_service);
    write->setKey(key);
    write->setTextData(value);
    JobPtr job(write);
    if (!co_await runJob(job)) {
        co_return false;
    }
    if (job->error() != QKeychain::NoError) {
        log::warn(kKeychainVaultTag, u"凭据写入失败", job->errorString());
        co_return false;
    }
    co_return true;
}

QCoro::Task<bool> KeychainVault::remove(QString key)
{
    auto* del = new QKeychain::DeletePasswordJob(m_service);
    del->setKey(key);
    JobPtr job(del);
    if (!co_await runJob(job)) {
        co_return false;
    }
    if (job->error() != QKeychain::NoError && job->error() != QKeychain::EntryNotFound) {
        log::warn(kKeychainVaultTag, u"凭据删除失败", job->errorString());
        co_return false;
    }
    co_return true;
}

} // namespace vt
