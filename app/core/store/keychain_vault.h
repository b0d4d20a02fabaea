#pragma once

#include "core/store/secret_vault.h"

namespace vt {

// The OS credential vault through QtKeychain (Secret Service on Linux, Credential Manager on
// Windows). Never falls back to clear text. QtKeychain runs its jobs one at a time, in order.
class KeychainVault final : public SecretVault {
public:
    explicit KeychainVault(QString service = QStringLiteral("Vantorell"));

    QCoro::Task<Loaded> load(QStringList keys) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    [[nodiscard]] QString service() const { return m_service; }

private:
    QString m_service;
};

} // namespace vt
