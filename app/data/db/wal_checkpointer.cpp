#include "data/db/wal_checkpointer.h"

#include "core/util/log.h"

#include <QThread>

#include <sqlite3.h>

namespace vt {

namespace {

constexpr QStringView kWalCheckpointerTag = u"[数据库]";

} // namespace

WalCheckpointer::WalCheckpointer(QString path)
    : m_path(std::move(path))
{
}

WalCheckpointer::~WalCheckpointer()
{
    {
        const std::lock_guard lock(m_mutex);
        m_stopping = true;
    }
    m_wake.notify_one();
    if (m_thread) {
        m_thread->wait();
    }
    const std::lock_guard copying(m_copying);
    m_conn.close();
}

void WalCheckpointer::attach(sqlite3* writer)
{
    sqlite3_wal_hook(writer, &WalCheckpointer::onCommit, this);
    const std::lock_guard lock(m_mutex);
    m_enabled = true;
    if (!m_thread) {
        // Started with the first opened file, so a database never written costs no thread.
        m_thread.reset(QThread::create([this] { loop(); }));
        m_thread->setObjectName(QStringLiteral("vt-checkpoint"));
        m_thread->start();
    }
}

void WalCheckpointer::suspend()
{
    {
        const std::lock_guard lock(m_mutex);
        m_enabled = false;
        m_wanted = false;
    }
    m_copiedTo.store(0, std::memory_order_release);
    const std::lock_guard copying(m_copying);
    m_conn.close();
}

int WalCheckpointer::backgroundCopies() const
{
    const std::lock_guard lock(m_mutex);
    return m_copies;
}

int WalCheckpointer::onCommit(void* self, sqlite3* db, const char* name, int frames)
{
    auto* checkpointer = static_cast<WalCheckpointer*>(self);
    int copiedTo = checkpointer->m_copiedTo.load(std::memory_order_acquire);
    if (copiedTo > frames) {
        // The log started over since (the copy reached its end while no one wrote).
        checkpointer->m_copiedTo.compare_exchange_strong(copiedTo, 0);
        copiedTo = 0;
    }
    // The log starts over only once a copy has reached its end between two commits, which a
    // copy running beside a busy writer rarely does: the writer copies the last few frames
    // itself (their syncs are small, the thread has synced the rest), or everything when the
    // thread falls far behind.
    const bool remainder = copiedTo > 0 && frames >= copiedTo && frames - copiedTo <= kLastFrames;
    if (remainder || frames >= kForegroundFrames) {
        // Busy (the thread is copying) is fine: the next commit tries again.
        if (sqlite3_wal_checkpoint_v2(db, name, SQLITE_CHECKPOINT_PASSIVE, nullptr, nullptr)
            == SQLITE_OK) {
            checkpointer->m_copiedTo.store(0, std::memory_order_release);
        }
    } else if (frames >= kBackgroundFrames) {
        checkpointer->request();
    }
    return SQLITE_OK;
}

void WalCheckpointer::request()
{
    {
        const std::lock_guard lock(m_mutex);
        if (!m_enabled || m_wanted) {
            return;
        }
        m_wanted = true;
    }
    m_wake.notify_one();
}

void WalCheckpointer::loop()
{
    for (;;) {
        {
            std::unique_lock lock(m_mutex);
            m_wake.wait(lock, [this] { return m_stopping || m_wanted; });
            if (m_stopping) {
                return;
            }
            m_wanted = false;
        }
        const std::lock_guard copying(m_copying);
        {
            const std::lock_guard lock(m_mutex);
            if (!m_enabled) {
                continue; // suspended since it was asked for
            }
        }
        try {
            if (!m_conn.isOpen()) {
                m_conn.open(m_path);
                // A first read opens the log; until then the connection copies nothing.
                (void)m_conn.userVersion();
            }
            int copied = 0;
            const int rc = sqlite3_wal_checkpoint_v2(
                m_conn.handle(), nullptr, SQLITE_CHECKPOINT_PASSIVE, nullptr, &copied);
            if (rc == SQLITE_OK && copied > 0) {
                m_copiedTo.store(copied, std::memory_order_release);
            }
            if (rc != SQLITE_OK && rc != SQLITE_BUSY) {
                vt::log::warn(
                    kWalCheckpointerTag, u"日志回写失败：", QString::fromUtf8(sqlite3_errstr(rc)));
            }
            const std::lock_guard lock(m_mutex);
            ++m_copies;
        } catch (const DbException& e) {
            m_conn.close();
            vt::log::warn(kWalCheckpointerTag, u"日志回写失败：", e.message());
        }
    }
}

} // namespace vt
