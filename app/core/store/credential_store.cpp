/*
 * Keeps text, boolean and JSON preferences in two in-memory maps, one backed by an INI file and
 * one by a secret vault. open() runs load() once for concurrent callers, which fills the plain map
 * first and the secret map after the vault has answered. Typed getters and savers are thin layers
 * over getString() and store(). store() picks the side by isProtectedKey(), changes memory, emits
 * valueChanged and then persists. Opening comes before a write of a plain key, because load()
 * makes the settings object that write uses.
 */
#include "core/store/credential_store.h"

#include "core/store/keychain_vault.h"
#include "core/store/memory_vault.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "core/util/next_emission.h"
#include "core/util/private_files.h"

#include <QFileInfo>
#include <QPointer>
#include <QStandardPaths>
#include <QUrl>

#include <exception>
#include <stdexcept>

namespace vt {

namespace {

const auto kCredentialStoreTag = u"[存储]";

const QString kAuthToken = QStringLiteral("authToken");
const QString kUserInfo = QStringLiteral("userInfo");
const QString kClientId = QStringLiteral("client_id");
const QString kChatBgPrefix = QStringLiteral("chat-bg-info");

// This list alone decides which side a key lives on. Adding a key sends its writes to the vault
// and makes load() delete its plain entry without copying the value over.
const QStringList& protectedKeys()
{
    static const QStringList keys { QStringLiteral("authToken"), QStringLiteral("savedAccounts"),
        QStringLiteral("LoginAccount"), QStringLiteral("tunora.token") };
    return keys;
}

// QSettings reads "/" as a group separator; percent-encoding keeps every key one flat entry.
QString escapeKey(const QString& key)
{
    // "a/b" becomes "a%2Fb". The result is pure ASCII, so the Latin-1 conversion loses nothing.
    return QString::fromLatin1(QUrl::toPercentEncoding(key));
}

// Inverse of escapeKey(), so the maps and the protected-key check work on the names callers use.
QString unescapeKey(const QString& stored)
{
    return QUrl::fromPercentEncoding(stored.toLatin1());
}

QString variantText(const QVariant& v)
{
    if (v.typeId() == QMetaType::Bool) {
        return v.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    }
    // An INI value with unquoted commas is read back as a list; joining makes it one text again,
    // so a,b gives "a, b".
    if (v.typeId() == QMetaType::QStringList) {
        return v.toStringList().join(QStringLiteral(", "));
    }
    return v.toString();
}

} // namespace

// The plain and secret maps never share a key: store() and load() both sort by isProtectedKey().
// The settings pointer is null until load() has made it and again after a failed opening.
struct CredentialStore::Private {
    enum class State { closed, opening, open };
    State state = State::closed;
    Options options;
    std::unique_ptr<QSettings> settings;
    QHash<QString, QVariant> plain; // QString or bool, by unescaped key
    QHash<QString, QString> secrets;
    std::shared_ptr<SecretVault> vault;
    bool vaultReachable = false;
    std::exception_ptr loadFailure; // why the last loading failed, for those waiting on it
};

CredentialStore::CredentialStore(Options options)
    : d(std::make_unique<Private>())
{
    d->options = std::move(options);
}

// Defined here because the unique_ptr needs the complete Private type to delete it.
CredentialStore::~CredentialStore() = default;

QCoro::Task<> CredentialStore::open()
{
    if (d->state == Private::State::open) {
        co_return;
    }
    if (d->state == Private::State::opening) {
        // Another engine is opening it right now: wait for that, and fail as it did.
        if (!co_await nextEmission(this, &CredentialStore::openEnded)) {
            co_return; // the store is gone
        }
        // The state is set before openEnded goes out, so closed here means that the loading failed
        // and loadFailure holds its error.
        if (d->state == Private::State::closed) {
            std::rethrow_exception(d->loadFailure);
        }
        if (d->state == Private::State::opening) {
            co_await open(); // a new loading began before this call woke
        }
        co_return;
    }
    // Set before the first suspension, so a call arriving while the vault is being read waits
    // instead of starting a second load.
    d->state = Private::State::opening;
    std::exception_ptr failure;
    try {
        co_await load();
    } catch (...) {
        // Rethrown below, outside the handler: with a rethrow inside it, GCC 12 built a
        // frame that crashed on resuming even when nothing was thrown.
        failure = std::current_exception();
    }
    if (failure) {
        // Nothing half-read stays: every key reads as absent until a loading succeeds.
        d->settings.reset();
        d->plain.clear();
        d->secrets.clear();
        d->vault.reset();
        d->vaultReachable = false;
        // Error and state are both in place before the signal, because the waiting calls read them
        // when they wake.
        d->loadFailure = failure;
        d->state = Private::State::closed;
        Q_EMIT openEnded();
        std::rethrow_exception(failure);
    }
    d->state = Private::State::open;
    Q_EMIT openEnded();
}

bool CredentialStore::isOpen() const
{
    return d->state == Private::State::open;
}

bool CredentialStore::isProtectedKey(const QString& key)
{
    return protectedKeys().contains(key);
}

// Reads the plain file completely before the only wait, so its values are in memory while the
// vault is still being asked.
QCoro::Task<> CredentialStore::load()
{
    QString path = d->options.iniPath;
    if (path.isEmpty()) {
        path = QStandardPaths::writableLocation(QStandardPaths::AppConfigLocation)
            + QStringLiteral("/preferences.ini");
    }
    // The account's settings and caches are the user's alone; QSettings keeps the mode of the
    // file it rewrites.
    (void)files::makeFolders(QFileInfo(path).absolutePath());
    (void)files::makePrivateFile(path);
    d->settings = std::make_unique<QSettings>(path, QSettings::IniFormat);

    bool scrubbed = false;
    // A copy of the key list, which lets the loop remove entries as it goes.
    const QStringList stored = d->settings->allKeys();
    for (const QString& storedKey : stored) {
        const QString key = unescapeKey(storedKey);
        if (isProtectedKey(key)) {
            // A secret must never sit in the plain file, whoever put it there.
            d->settings->remove(storedKey);
            scrubbed = true;
            continue;
        }
        // Everything from the file is held as text, even booleans, which is why getBool() also
        // parses words.
        d->plain.insert(key, QVariant(variantText(d->settings->value(storedKey))));
    }
    // One sync after the loop writes all the removals to disk, before the vault is asked.
    if (scrubbed) {
        d->settings->sync();
    }

    d->vault = d->options.vault;
    if (!d->vault) {
        if (QStandardPaths::isTestModeEnabled()) {
            d->vault = MemoryVault::processShared();
        } else {
            d->vault = std::make_shared<KeychainVault>();
        }
    }
    // The local shared_ptr lives in the coroutine frame and keeps the vault alive during the wait.
    auto vault = d->vault;
    const SecretVault::Loaded loaded = co_await vault->load(protectedKeys());
    d->vaultReachable = loaded.reachable;
    if (loaded.reachable) {
        d->secrets = loaded.values;
    } else {
        // One line, with the reason when the vault gave one.
        if (loaded.why.isEmpty()) {
            log::warn(kCredentialStoreTag, u"未找到可用的凭据库：敏感项只在本次运行中保存在内存");
        } else {
            log::warn(kCredentialStoreTag, u"未找到可用的凭据库，敏感项只在本次运行中保存在内存：",
                loaded.why);
        }
    }
}

// A protected key is looked up among the secrets only. An empty stored text is returned as such;
// nullopt means that the key is absent.
std::optional<QString> CredentialStore::getString(const QString& key) const
{
    if (isProtectedKey(key)) {
        if (auto it = d->secrets.constFind(key); it != d->secrets.cend()) {
            return *it;
        }
        return std::nullopt;
    }
    if (auto it = d->plain.constFind(key); it != d->plain.cend()) {
        return variantText(*it);
    }
    return std::nullopt;
}

QCoro::Task<bool> CredentialStore::setString(const QString& key, std::optional<QString> value)
{
    // No value means removal, which differs from storing an empty string.
    if (!value) {
        return store(key, std::nullopt);
    }
    return store(key, QVariant(*value));
}

std::optional<QJsonObject> CredentialStore::getJson(const QString& key) const
{
    const auto text = getString(key);
    if (!text || text->isEmpty()) {
        return std::nullopt;
    }
    return json::decodeObject(text->toUtf8());
}

QCoro::Task<bool> CredentialStore::setJson(const QString& key, std::optional<QJsonObject> value)
{
    if (!value) {
        return store(key, std::nullopt);
    }
    return store(key, QVariant(QString::fromUtf8(json::encode(*value))));
}

// True for a boolean set in this run, or for the text "true" or "1" in any case and with
// surrounding spaces. An absent key and other words, such as "yes", give false.
bool CredentialStore::getBool(const QString& key) const
{
    if (!isProtectedKey(key)) {
        if (auto it = d->plain.constFind(key); it != d->plain.cend()) {
            if (it->typeId() == QMetaType::Bool) {
                return it->toBool();
            }
        }
    }
    // Read back from the file, a boolean is its text.
    const QString text = getString(key).value_or(QString()).trimmed().toLower();
    return text == u"true" || text == u"1";
}

QCoro::Task<bool> CredentialStore::setBool(const QString& key, bool value)
{
    return store(key, QVariant(value));
}

QCoro::Task<bool> CredentialStore::remove(const QString& key)
{
    return store(key, std::nullopt);
}

// Protected keys are not in this list. It is a copy in no particular order, as it comes from a
// hash.
QStringList CredentialStore::keys() const
{
    return d->plain.keys();
}

namespace {

// Wraps a result that is already known, so store() can return a task without being a coroutine
// itself.
QCoro::Task<bool> ready(bool ok)
{
    co_return ok;
}

// Takes its arguments by value: the frame can outlive the caller's key reference while the vault
// works.
QCoro::Task<bool> writeSecret(
    std::shared_ptr<SecretVault> vault, QString key, std::optional<QString> value)
{
    if (value) {
        co_return co_await vault->write(std::move(key), std::move(*value));
    }
    co_return co_await vault->remove(std::move(key));
}

} // namespace

// Memory changes within the call itself, before the task is returned; only a vault write can leave
// the task pending. An empty key is refused with false, with no change and no signal.
QCoro::Task<bool> CredentialStore::store(const QString& key, std::optional<QVariant> value)
{
    if (key.isEmpty()) {
        return ready(false);
    }
    if (isProtectedKey(key)) {
        std::optional<QString> text;
        if (value) {
            // The vault takes text only, so setBool() with true on a protected key stores "true".
            text = variantText(*value);
            d->secrets.insert(key, *text);
        } else {
            d->secrets.remove(key);
        }
        // Emitted after the map has changed, so a listener calling getString() gets the new value,
        // though persisting may still fail.
        Q_EMIT valueChanged(key);
        if (!d->vaultReachable) {
            return ready(true); // kept in memory for this session, never in clear on disk
        }
        return writeSecret(d->vault, key, std::move(text));
    }

    const QString storedKey = escapeKey(key);
    if (value) {
        d->plain.insert(key, *value);
        d->settings->setValue(storedKey, *value);
    } else {
        d->plain.remove(key);
        d->settings->remove(storedKey);
    }
    Q_EMIT valueChanged(key);
    // Writes to disk now, so that the status read next covers this change.
    d->settings->sync();
    const bool ok = d->settings->status() == QSettings::NoError;
    if (!ok) {
        log::warn(kCredentialStoreTag, u"偏好设置写入失败", d->settings->fileName());
    }
    return ready(ok);
}

std::optional<QString> CredentialStore::language() const
{
    return getString(QStringLiteral("language"));
}

std::optional<QString> CredentialStore::cid() const
{
    return getString(QStringLiteral("cid"));
}

std::optional<QString> CredentialStore::clientId() const
{
    return getString(kClientId);
}

std::optional<QString> CredentialStore::authToken() const
{
    return getString(kAuthToken);
}

std::optional<QString> CredentialStore::cidVoip() const
{
    return getString(QStringLiteral("cidVoip"));
}

std::optional<QString> CredentialStore::cidVoipReported() const
{
    return getString(QStringLiteral("cidVoipReported"));
}

QString CredentialStore::lastUserId() const
{
    return getString(QStringLiteral("lastUserId")).value_or(QString());
}

std::optional<QJsonObject> CredentialStore::userInfo() const
{
    return getJson(kUserInfo);
}

std::optional<QJsonObject> CredentialStore::appSetting() const
{
    return getJson(QStringLiteral("appSetting"));
}

std::optional<QJsonObject> CredentialStore::globalConfig() const
{
    return getJson(QStringLiteral("globalConfig"));
}

// An empty token counts as no session.
bool CredentialStore::hasSession() const
{
    const auto token = authToken();
    return token && !token->isEmpty();
}

// Tests only for non-empty text and does not parse the JSON, so "{}" also counts as a user.
bool CredentialStore::hasStoredUser() const
{
    const auto it = d->plain.constFind(kUserInfo);
    return it != d->plain.cend() && !variantText(*it).isEmpty();
}

QCoro::Task<bool> CredentialStore::saveClientId(const QString& id)
{
    return setString(kClientId, id);
}

QCoro::Task<bool> CredentialStore::saveAuthToken(const QString& token)
{
    return setString(kAuthToken, token);
}

QCoro::Task<bool> CredentialStore::saveCidVoipReported(const QString& id)
{
    return setString(QStringLiteral("cidVoipReported"), id);
}

QCoro::Task<bool> CredentialStore::saveLastUserId(const QString& id)
{
    return setString(QStringLiteral("lastUserId"), id);
}

QCoro::Task<bool> CredentialStore::saveLanguage(std::optional<QString> code)
{
    return setString(QStringLiteral("language"), std::move(code));
}

QCoro::Task<bool> CredentialStore::saveUserInfo(const QJsonObject& json)
{
    return setJson(kUserInfo, json);
}

QCoro::Task<bool> CredentialStore::saveAppSetting(const QJsonObject& json)
{
    return setJson(QStringLiteral("appSetting"), json);
}

QCoro::Task<bool> CredentialStore::saveGlobalConfig(const QJsonObject& json)
{
    return setJson(QStringLiteral("globalConfig"), json);
}

// The id follows the prefix directly: "42" gives "chat-bg-info42". clearChatBackgrounds() finds
// the entries by that prefix.
QString CredentialStore::chatBackgroundKey(const QString& conversationId)
{
    return kChatBgPrefix + conversationId;
}

// Without a readable record the result is the default: no filter and an empty image.
CredentialStore::ChatBackground CredentialStore::chatBackground(const QString& conversationId) const
{
    const auto stored = getJson(chatBackgroundKey(conversationId));
    if (!stored) {
        return {};
    }
    const QJsonValue filter = stored->value(QStringLiteral("filter"));
    ChatBackground out;
    // The filter may be stored as a JSON boolean or as a value whose text is "1"; other
    // non-boolean values mean off.
    out.filter = filter.isBool() ? filter.toBool() : json::asText(filter) == u"1";
    out.image = json::asText(stored->value(QStringLiteral("image")));
    return out;
}

// Saving a new image always turns the filter off, as the whole record is replaced.
QCoro::Task<bool> CredentialStore::saveChatBackground(
    const QString& conversationId, const QString& path)
{
    return setJson(chatBackgroundKey(conversationId),
        QJsonObject { { QStringLiteral("image"), path }, { QStringLiteral("filter"), false } });
}

QCoro::Task<> CredentialStore::clearChatBackgrounds()
{
    QPointer<CredentialStore> self(this);
    // A snapshot, since each removal changes the map behind keys().
    const QStringList all = keys();
    for (const QString& key : all) {
        // The store can be destroyed while a removal is awaited, so the guarded pointer is checked
        // before each use.
        if (!self) {
            co_return;
        }
        if (key.startsWith(kChatBgPrefix)) {
            co_await self->remove(key);
        }
    }
}

// The token goes first, so hasSession() is already false while the other two are removed. A
// removal that returns false does not stop the rest.
QCoro::Task<> CredentialStore::clearSession()
{
    QPointer<CredentialStore> self(this);
    for (const QString& key : { kAuthToken, kUserInfo, kClientId }) {
        if (!self) {
            co_return;
        }
        co_await self->remove(key);
    }
}

// False as well until the vault has answered during opening, and after a failed opening.
bool CredentialStore::vaultAvailable() const
{
    return d->vaultReachable;
}

} // namespace vt
