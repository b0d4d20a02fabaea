#pragma once

#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QSettings>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <memory>
#include <optional>
#include <stdexcept>

namespace vt {

class SecretVault;

// The key-value preference store. The process has one, which the host's engines put in
// their containers, so no window overwrites another's keys; everything else receives it.
// Reads come from memory and never wait; a write changes the in-memory value at once and its
// task completes when the value is persisted.
//
// The protected keys ("authToken", "savedAccounts", "LoginAccount", "tunora.token") live only
// in the OS credential vault; everything else in an INI file in the app config location.
class CredentialStore : public QObject {
    Q_OBJECT
public:
    struct Options {
        QString iniPath; // empty: "<AppConfigLocation>/preferences.ini"
        // empty: the OS vault (QtKeychain); in test mode (QStandardPaths) one in-memory vault
        // per process, so tests never touch the user's credential vault.
        std::shared_ptr<SecretVault> vault;
    };

    explicit CredentialStore(Options options = {});
    ~CredentialStore() override;

    // Loads the store; later and concurrent calls wait for the same loading. Until it has
    // completed every key reads as absent. When the loading throws, it and every call waiting
    // for it throw that error and the store stays closed: the next call loads again.
    QCoro::Task<> open();
    [[nodiscard]] bool isOpen() const;

    [[nodiscard]] static bool isProtectedKey(const QString& key);

    [[nodiscard]] std::optional<QString> getString(const QString& key) const;
    // Every write returns false only when persisting failed; the in-memory value keeps the
    // change either way. Without a reachable vault, protected keys are kept in memory for the
    // session (that is not a failure, see vaultAvailable()).
    QCoro::Task<bool> setString(const QString& key, std::optional<QString> value);
    // A JSON object, or nullopt when absent, empty, malformed or not an object.
    [[nodiscard]] std::optional<QJsonObject> getJson(const QString& key) const;
    QCoro::Task<bool> setJson(const QString& key, std::optional<QJsonObject> value);
    [[nodiscard]] bool getBool(const QString& key) const;
    QCoro::Task<bool> setBool(const QString& key, bool value);
    QCoro::Task<bool> remove(const QString& key);
    // Keys of the plain preference file.
    [[nodiscard]] QStringList keys() const;

    [[nodiscard]] std::optional<QString> language() const;
    [[nodiscard]] std::optional<QString> cid() const;
    [[nodiscard]] std::optional<QString> clientId() const;
    [[nodiscard]] std::optional<QString> authToken() const;
    [[nodiscard]] std::optional<QString> cidVoip() const;
    [[nodiscard]] std::optional<QString> cidVoipReported() const;
    [[nodiscard]] QString lastUserId() const;
    [[nodiscard]] std::optional<QJsonObject> userInfo() const;
    [[nodiscard]] std::optional<QJsonObject> appSetting() const;
    [[nodiscard]] std::optional<QJsonObject> globalConfig() const;
    [[nodiscard]] bool hasSession() const;
    // A signed-in user is in the plain file: the last run ended signed in (its token may have
    // left the vault since). Known once an opening has begun, before the vault answers: the
    // plain file is read first.
    [[nodiscard]] bool hasStoredUser() const;

    QCoro::Task<bool> saveClientId(const QString& id);
    QCoro::Task<bool> saveAuthToken(const QString& token);
    QCoro::Task<bool> saveCidVoipReported(const QString& id);
    QCoro::Task<bool> saveLastUserId(const QString& id);
    QCoro::Task<bool> saveLanguage(std::optional<QString> code);
    QCoro::Task<bool> saveUserInfo(const QJsonObject& json);
    QCoro::Task<bool> saveAppSetting(const QJsonObject& json);
    QCoro::Task<bool> saveGlobalConfig(const QJsonObject& json);

    [[nodiscard]] static QString chatBackgroundKey(const QString& conversationId);
    struct ChatBackground {
        bool filter = false;
        QString image;
    };
    [[nodiscard]] ChatBackground chatBackground(const QString& conversationId) const;
    QCoro::Task<bool> saveChatBackground(const QString& conversationId, const QString& path);
    QCoro::Task<> clearChatBackgrounds();

    // Removes "authToken", "userInfo" and "client_id", in that order.
    QCoro::Task<> clearSession();

    // True when protected keys are persisted in a real vault (false: kept in memory only).
    [[nodiscard]] bool vaultAvailable() const;

Q_SIGNALS:
    void valueChanged(const QString& key);
    // Emitted once a loading has ended, the store open or not (wakes concurrent callers of
    // open).
    void openEnded();

private:
    QCoro::Task<> load();
    QCoro::Task<bool> store(const QString& key, std::optional<QVariant> value);

    struct Private;
    std::unique_ptr<Private> d;
};

// The preference store is never made by a container: the engine provides the process's one
// (tests provide their own), so a missing one is a wiring fault, not a second store.
} // namespace vt
