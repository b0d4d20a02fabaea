#include "core/store/keychain_vault.h"

#include "core/store/secret_service_probe.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/next_emission.h"

#include <QDBusConnection>

#include <qt6keychain/keychain.h>

#include <chrono>
#include <memory>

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
    // Not qCoro's own limit: a reply and the limit in the same turn would resume it twice.
    SystemClock clock;
    const auto finished = co_await nextEmission(job.get(), &QKeychain::Job::finished, &clock,
        std::chrono::duration_cast<std::chrono::milliseconds>(kJobTimeout).count());
    if (!finished) {
        job->setAutoDelete(true);
        (void)job.release();
        co_return false;
    }
    co_return true;
}

} // namespace

void VaultTurns::finish()
{
    ++m_done;
    skipDropped();
    Q_EMIT advanced();
}

void VaultTurns::drop(int turn)
{
    m_dropped.insert(turn);
    skipDropped();
    Q_EMIT advanced();
}

void VaultTurns::skipDropped()
{
    while (m_dropped.remove(m_done)) {
        ++m_done;
    }
}

// One call's turn: over when this goes, whether it came or its coroutine went while waiting.
// Outside the unnamed namespace: it lives in a coroutine frame.
class Turn {
public:
    explicit Turn(std::shared_ptr<VaultTurns> turns)
        : m_turns(std::move(turns))
        , m_turn(m_turns->take())
    {
    }
    Turn(const Turn&) = delete;
    Turn& operator=(const Turn&) = delete;
    ~Turn() { m_came ? m_turns->finish() : m_turns->drop(m_turn); }

    QCoro::Task<> come()
    {
        while (!m_turns->due(m_turn)) {
            co_await nextEmission(m_turns.get(), &VaultTurns::advanced);
        }
        m_came = true;
    }

private:
    std::shared_ptr<VaultTurns> m_turns;
    int m_turn;
    bool m_came = false;
};

KeychainVault::KeychainVault(QString service)
    : m_service(std::move(service))
{
}

QCoro::Task<SecretVault::Loaded> KeychainVault::load(QStringList keys)
{
    const QString service = m_service;
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    // Read over the bus directly: QtKeychain would load libsecret and GIO, exchange keys
    // and ask for each entry in turn on the calling thread, all before the first page.
    // It reads what QtKeychain stores, and what write() stores over the bus.
    SecretServiceState state
        = co_await readSecretService(QDBusConnection::sessionBus(), service, keys);
    if (!state.usable) {
        co_return Loaded { false, {}, state.why };
    }
    co_return Loaded { true, std::move(state.values), {} };
#else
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
#endif
}

QCoro::Task<bool> KeychainVault::write(QString key, QString value)
{
    Turn turn(m_turns);
    co_await turn.come();
#if defined(Q_OS_LINUX) || defined(Q_OS_FREEBSD)
    // Over the bus when nothing needs asking: QtKeychain would load libsecret and GIO (some
    // megabytes) for it. A prompt, or any failure, takes QtKeychain's route as before.
    if (co_await writeSecretService(QDBusConnection::sessionBus(), m_service, key, value)) {
        co_return true;
    }
#endif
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
    Turn turn(m_turns);
    co_await turn.come();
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
