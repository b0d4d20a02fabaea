#pragma once

#include "core/store/secret_vault.h"

#include <QObject>
#include <QSet>

#include <memory>

namespace vt {

// Turns taken in call order: writes and removes reach the vault in the order they were made,
// whichever way each goes.
class VaultTurns final : public QObject {
    Q_OBJECT
public:
    int take() { return m_next++; }
    [[nodiscard]] bool due(int turn) const { return turn == m_done; }
    // The turn that was due is over.
    void finish();
    // A turn that will never be taken (its caller went while waiting).
    void drop(int turn);

Q_SIGNALS:
    void advanced();

private:
    void skipDropped();

    int m_next = 0;
    int m_done = 0;
    QSet<int> m_dropped;
};

// The OS credential vault through QtKeychain (Secret Service on Linux, Credential Manager on
// Windows). Never falls back to clear text. On Linux it reads, and writes when no prompt is
// needed, over the bus itself (secret_service_probe.h). Its writes and removes run one at a
// time, in order.
class KeychainVault final : public SecretVault {
public:
    explicit KeychainVault(QString service = QStringLiteral("Vantorell"));

    QCoro::Task<Loaded> load(QStringList keys) override;
    QCoro::Task<bool> write(QString key, QString value) override;
    QCoro::Task<bool> remove(QString key) override;

    [[nodiscard]] QString service() const { return m_service; }

private:
    QString m_service;
    std::shared_ptr<VaultTurns> m_turns = std::make_shared<VaultTurns>();
};

} // namespace vt
