/*
 * Holds the current SessionState and carries login, sign-out, setting and configuration changes to
 * both the stored preferences and the listeners. Those methods hand the write to spawn() with a
 * failure text, build a new state with copyWith() and pass it to publish(). The published state
 * does not depend on the result of the write.
 */
#include "data/store/session_store.h"

#include "core/store/credential_store.h"
#include "core/util/log.h"
#include "core/util/spawn.h"

namespace vt {

namespace {

const QString kTag = QStringLiteral("[会话]");

} // namespace

SessionStore::SessionStore(CredentialStore& prefs, QObject* parent)
    : QObject(parent)
    , m_prefs(prefs)
    , m_state(SessionState::restore(m_prefs))
{
}

QString SessionStore::userId() const
{
    return m_state.user ? m_state.user->userId : QString();
}

QString SessionStore::userName() const
{
    return m_state.user ? m_state.user->name() : QString();
}

void SessionStore::applyLogin(const UserInfo& user, const std::optional<QString>& authToken)
{
    auto& store = m_prefs;
    // Writes are not awaited: the in-memory values change at once, so listeners of the new
    // state already read them.
    if (authToken) {
        // This call comes before hasSession() below, which then already sees the new token.
        // Without a given token the stored one stays.
        spawn(this, store.saveAuthToken(*authToken), kTag, QStringLiteral("保存登录凭证失败"));
    }
    spawn(this, store.saveUserInfo(user.toJson()), kTag, QStringLiteral("保存用户信息失败"));
    // A token counts only when one is really held (the given one or the stored one).
    publish(m_state.copyWith({ .user = user, .ready = true, .hasToken = store.hasSession() }));
    log::line(
        QStringLiteral("[会话] 登录成功：") + user.userId + QStringLiteral(" / ") + user.name());
}

void SessionStore::clearSession()
{
    spawn(this, m_prefs.clearSession(), kTag, QStringLiteral("清除本地会话失败"));
    // ready, config and setting carry over; only the user and the token flag are dropped.
    publish(m_state.copyWith({ .hasToken = false, .clearUser = true }));
    log::line(QStringLiteral("[会话] 已清除本地会话"));
}

void SessionStore::applySetting(const AppSetting& setting)
{
    spawn(this, m_prefs.saveAppSetting(setting.toJson()), kTag, QStringLiteral("保存设置失败"));
    publish(m_state.copyWith({ .setting = setting }));
}

void SessionStore::applyConfig(const GlobalConfig& config)
{
    spawn(
        this, m_prefs.saveGlobalConfig(config.toJson()), kTag, QStringLiteral("保存全局配置失败"));
    publish(m_state.copyWith({ .config = config }));
}

SessionState SessionStore::markReady()
{
    publish(m_state.copyWith({ .ready = true }));
    // Read after stateChanged(), so if a slot published again during the signal, the newer state
    // is returned.
    return m_state;
}

void SessionStore::publish(SessionState state)
{
    // Replaced before the signal, so slots read the new state.
    m_state = std::move(state);
    Q_EMIT stateChanged();
}

} // namespace vt
