/*
 * Keeps the entries in a hash inside the process. The methods are coroutines that never suspend,
 * so each call has taken full effect by the time its task is returned, and calls land in call
 * order.
 */
#include "core/store/memory_vault.h"

namespace vt {

MemoryVault::MemoryVault(bool reachable)
    : m_reachable(reachable)
{
}

std::shared_ptr<MemoryVault> MemoryVault::processShared()
{
    static const auto shared = std::make_shared<MemoryVault>();
    return shared;
}

QCoro::Task<SecretVault::Loaded> MemoryVault::load(QStringList keys)
{
    Loaded out;
    out.reachable = m_reachable;
    if (m_reachable) {
        for (const QString& key : keys) {
            if (auto it = m_values.constFind(key); it != m_values.cend()) {
                out.values.insert(key, *it);
            }
        }
    }
    co_return out;
}

QCoro::Task<bool> MemoryVault::write(QString key, QString value)
{
    if (!m_reachable) {
        co_return false;
    }
    ++m_writes;
    m_values.insert(key, value);
    co_return true;
}

QCoro::Task<bool> MemoryVault::remove(QString key)
{
    if (!m_reachable) {
        co_return false;
    }
    // Counts accepted calls, not changes: removing an absent key adds one too.
    ++m_writes;
    m_values.remove(key);
    co_return true;
}

} // namespace vt
