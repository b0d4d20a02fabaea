#pragma once

#include <QHash>
#include <QString>
#include <QStringList>

#include <QCoroTask>

class QDBusConnection;

namespace vt {

// Whether the desktop's Secret Service can serve the vault without asking the user anything.
// A locked collection, or none to write to, would show an unlock or create prompt, and a
// prompt that nobody answers holds sign-in for the whole job timeout.
struct SecretServiceState {
    bool usable = false;
    QString why; // for the log line when not usable
    QHash<QString, QString> values; // what readSecretService found, when usable
};

// Whether the service is usable, and the entries QtKeychain stored for `service` under `keys`.
// Every question that does not need an earlier answer goes out at once, with short time
// limits, and the secrets come over a plain session (the session bus is the user's own):
// two round trips and no key exchange. Never prompts: an entry in a locked collection reads
// as absent.
[[nodiscard]] QCoro::Task<SecretServiceState> readSecretService(
    QDBusConnection bus, QString service, QStringList keys);

// Stores `value` under `key` for `service` as QtKeychain stores text (the same attributes,
// so either reads it back), in place of any entry there was. Over a plain session like the
// read, without libsecret and GIO. Never prompts: false when the default collection is
// missing or locked, when the service would ask, or on any failure, so that the caller can
// take the route that may prompt.
[[nodiscard]] QCoro::Task<bool> writeSecretService(
    QDBusConnection bus, QString service, QString key, QString value);

} // namespace vt
