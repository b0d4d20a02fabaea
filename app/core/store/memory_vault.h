#pragma once

#include "core/store/secret_vault.h"

#include <memory>

namespace vt {

// A vault held in memory. An unreachable one stands for a machine without a credential vault.
class MemoryVault final : public SecretVault {
public:
    explicit MemoryVault(bool reachable = true);

    // One per process, so values outlive a store that is opened again (used in test mode).
    [[nodiscard]] static std::shared_ptr<MemoryVault> processShared();

    QCoro::Task<Loaded> load(QStringList keys) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    [[nodiscard]] QHash<QString, QString> contents() const { return m_values; }
    [[nodiscard]] int writeCount() const { return m_writes; }

private:
    bool m_reachable;
    int m_writes = 0;
    QHash<QString, QString> m_values;
};

} // namespace vt
