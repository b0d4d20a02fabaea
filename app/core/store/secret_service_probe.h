#pragma once

#include <QString>

#include <QCoroTask>

class QDBusConnection;

namespace vt {

// Whether the desktop's Secret Service can serve the vault without asking the user anything.
// A locked collection, or none to write to, would show an unlock or create prompt, and a
// prompt that nobody answers holds sign-in for the whole job timeout.
struct SecretServiceState {
    bool usable = false;
    QString why; // for the log line when not usable
};

// Asks the bus at once with short timeouts; never shows a prompt.
[[nodiscard]] QCoro::Task<SecretServiceState> probeSecretService(QDBusConnection bus);

} // namespace vt
