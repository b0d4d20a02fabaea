// The database's row helpers look qHash up where they are defined, so they come before any
// header that declares a qHash of a model type.
#include "data/db/conversation_dao.h"
#include "data/db/message_dao.h"

#include "domain/session/session_service.h"

#include "core/net/api_client.h"
#include "core/notify/notice_bus.h"
#include "core/store/credential_store.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/log.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"
#include "core/ws/ws_service.h"
#include "data/api/auth_api.h"
#include "data/store/cleared_chats_store.h"
#include "data/store/hidden_conversations_notifier.h"
#include "data/store/manual_unread_notifier.h"
#include "data/store/recent_emoji_notifier.h"
#include "data/store/saved_accounts_store.h"
#include "data/store/session_store.h"
#include "domain/session/bounded_wait.h"
#include "domain/session/session_hooks.h"

#include <exception>
#include <utility>

namespace vt {

namespace {

const QString kSystemInfoPath = QStringLiteral("/common/pub/getSystemInfo");

// A value of the event's data, else of the frame's top level.
QJsonValue eventValue(const WsEvent& event, const QString& key)
{
    // A null counts as absent, like a missing key: if the data holds a null "id" and the top level
    // holds "7", the result is "7". An empty string or a 0 in the data is a value and is returned
    // as it is.
    const QJsonValue inData = event.data().value(key);
    if (!inData.isUndefined() && !inData.isNull()) {
        return inData;
    }
    return event.top(key);
}

// The sign-in form's remembered entry; it may hold the password.
const QString kRememberedLoginKey = QStringLiteral("LoginAccount");

// Whether the remembered entry's account, as typed, names this user.
bool rememberedLoginNames(const QJsonObject& entry, const UserInfo& user)
{
    // Without the empty check, an entry with a blank account would match a user who has no mobile
    // or email.
    const QString typed = json::asText(entry.value(QLatin1String("account"))).trimmed();
    return !typed.isEmpty()
        && (typed == user.account.trimmed() || typed == user.mobile.trimmed()
            || typed == user.email.trimmed());
}

// The reply, or its failure as a value: a failure that comes once the service has gone is
// then nobody's to report, as a reply is not.
QCoro::Task<std::pair<ApiResponse, std::exception_ptr>> failureAsValue(
    QCoro::Task<ApiResponse> call)
{
    // After a failure the reply is still default-constructed, so the caller has to look at the
    // exception before it reads the reply.
    ApiResponse reply;
    std::exception_ptr failure;
    try {
        reply = co_await std::move(call);
    } catch (...) {
        failure = std::current_exception();
    }
    co_return std::pair { std::move(reply), failure };
}

// fetchGlobalConfig() tries again only for these two kinds; another ApiException ends it without a
// further attempt.
bool isRetriedConfigFailure(const ApiException& e)
{
    return e.kind() == ApiException::Kind::networkUnavailable
        || e.kind() == ApiException::Kind::server;
}

} // namespace

// Only keeps the collaborators. Handlers, the connection and the first configuration request wait
// for bootstrap().
SessionService::SessionService(const Services& services)
    : m_session(services.session)
    , m_auth(services.auth)
    , m_api(services.api)
    , m_ws(services.ws)
    , m_hooks(services.hooks)
    , m_prefs(services.prefs)
    , m_accounts(services.accounts)
    , m_hidden(services.hidden)
    , m_manualUnread(services.manualUnread)
    , m_clearedChats(services.clearedChats)
    , m_recentEmoji(services.recentEmoji)
    , m_conversations(services.conversations)
    , m_messages(services.messages)
    , m_notices(services.notices)
    , m_clock(services.clock)
{
}

SessionService::~SessionService()
{
    // The websocket service outlives us: it must not call back into a dead service.
    m_ws.setOnClientId({});
}

// ---- bootstrap and configuration ----

QCoro::Task<> SessionService::bootstrap()
{
    // The websocket service outlives us: its handlers ask whether we are still here.
    QPointer<SessionService> self(this);
    // Handlers and the client id callback are in place before m_ws.start(), so the first frames of
    // the connection already find them.
    m_ws.router().registerAll({
        { QStringLiteral("offline"),
            [self](const WsEvent& event) -> QCoro::Task<> {
                return self ? plainTask(self->onOffline(event))
                            : []() -> QCoro::Task<> { co_return; }();
            } },
        { QStringLiteral("updateConfig"),
            [self](const WsEvent& event) -> QCoro::Task<> {
                return self ? self->onUpdateConfig(event) : []() -> QCoro::Task<> { co_return; }();
            } },
    });
    m_ws.setOnClientId([self](const QString& clientId) {
        if (self) {
            self->bindAfterInit(clientId);
        }
    });
    m_ws.start();
    m_hooks.start(SessionHooks::Point::Started);
    startConfigRefresh();
    // The configuration refresh was only spawned, so the session becomes ready without waiting for
    // the server's answer.
    m_session.markReady();
    co_return;
}

// The service is passed as a parameter, not captured: a coroutine copies its parameters into its
// frame, while captures live in the temporary lambda object and would be gone after the first
// suspension.
void SessionService::startConfigRefresh()
{
    // Its value is kept by the task itself; only a failure is left to log.
    spawn([](SessionService* self) -> OwnedTask<> { co_await self->fetchGlobalConfig(); }(this),
        QStringLiteral("[会话]"), QStringLiteral("全局配置拉取失败"));
}

QCoro::Task<GlobalConfig> SessionService::refreshGlobalConfig()
{
    return plainTask(fetchGlobalConfig(), m_session.state().config);
}

OwnedTask<GlobalConfig> SessionService::fetchGlobalConfig()
{
    int attempt = 1;
    qint64 delay = kConfigRetryDelayMs;
    GlobalConfig remembered = m_session.state().config;
    while (true) {
        // Read again on each attempt, because an "updateConfig" event may have applied a newer
        // configuration during the wait or the call before.
        remembered = m_session.state().config;
        bool retry = false;
        try {
            // Arguments built before the await: GCC 12 mishandles temporaries converted
            // inside a co_await expression.
            const QJsonValue body = QJsonObject {};
            const ApiCallOptions quiet { .notify = false };
            const std::pair<ApiResponse, std::exception_ptr> answer
                = co_await failureAsValue(m_api.post(kSystemInfoPath, body, quiet));
            // Thrown again inside the try, so an ApiException reaches the handler below and may be
            // retried. Other exceptions leave the coroutine and go to whoever awaits or spawned
            // it.
            if (answer.second) {
                std::rethrow_exception(answer.second);
            }
            const ApiResponse& reply = answer.first;
            const QJsonObject data = json::asMap(reply.data);
            // An answer counts as loaded even when it is empty. While this flag is false, each new
            // client id makes bindAfterInitTask() start another refresh.
            m_configLoaded = true;
            if (data.isEmpty()) {
                log::line(QStringLiteral("[会话] 全局配置接口返回空数据，保留现有配置"));
                co_return remembered;
            }
            const GlobalConfig config = GlobalConfig::fromJson(data);
            m_session.applyConfig(config);
            co_return config;
        } catch (const ApiException& e) {
            log::line(QStringLiteral("[会话] 全局配置拉取失败（第 %1 次）：%2")
                          .arg(attempt)
                          .arg(e.message()));
            // Only noted here, because C++ allows no co_await inside a catch handler; the wait
            // follows below.
            retry = isRetriedConfigFailure(e) && attempt < kConfigAttempts;
        }
        if (!retry) {
            co_return remembered;
        }
        // The wait doubles each time: kConfigRetryDelayMs, then twice that, then four times, until
        // kConfigAttempts is used up.
        co_await m_clock.sleep(delay);
        delay *= 2;
        ++attempt;
    }
}

// ---- device binding ----

void SessionService::bindAfterInit(const QString& clientId)
{
    spawn(bindAfterInitTask(clientId), QStringLiteral("[会话]"), QStringLiteral("设备绑定失败"));
}

OwnedTask<> SessionService::bindAfterInitTask(QString clientId)
{
    // Comes before the signed-in check, since the configuration is wanted without a user too.
    if (!m_configLoaded) {
        startConfigRefresh();
    }
    const SessionState& state = m_session.state();
    if (!state.signedIn()) {
        log::line(QStringLiteral("[会话] 连接就绪但未登录，暂不绑定设备（登录成功后会自动绑定）"));
        co_return;
    }
    // signedIn() implies a user, so the dereference holds. The id is copied because the awaits
    // below may outlast this session state.
    const QString userId = state.user->userId;
    if (!sendWsBindUid(userId, m_prefs.authToken().value_or(QString()))) {
        log::line(QStringLiteral("[WS] 连接未就绪，bindUid 未发出（重连后的 init 会再绑一次）"));
    }
    co_await m_accounts.rememberClientId(userId, clientId);
    // A time-out does not cancel the hooks; it only stops them from holding the device binding
    // back longer than kPushWaitMs.
    co_await waitAtMost(
        m_clock, kPushWaitMs, m_hooks.run(SessionHooks::Point::Bound), QStringLiteral("[推送]"));
    co_await bindDevice(clientId, userId);
}

OwnedTask<> SessionService::bindDevice(QString clientId, QString userId)
{
    // Ends at the first success or after the last attempt. The waits between attempts grow with
    // the counter: 2000 ms after the first failure, 4000 ms after the second. An ApiException is
    // logged and not passed on.
    for (int attempt = 1; attempt <= kBindAttempts; ++attempt) {
        bool failed = false;
        try {
            // Read on every attempt, so a cid stored since the previous one is used.
            const QString cid = m_prefs.cid().value_or(QString());
            co_await m_auth.bindUid(clientId, userId, cid);
        } catch (const ApiException& e) {
            failed = true;
            log::line(QStringLiteral("[会话] bindUid 失败（第 %1/%2 次）：%3")
                          .arg(attempt)
                          .arg(kBindAttempts)
                          .arg(e.message()));
        }
        if (!failed || attempt == kBindAttempts) {
            co_return;
        }
        co_await m_clock.sleep(attempt * 2000);
    }
}

bool SessionService::sendWsBindUid(const QString& userId, const QString& token)
{
    // Returns whether the frame went out. bindAfterInitTask() logs a false; applyLoginToken()
    // ignores it.
    return m_ws.send(QJsonObject {
        { QStringLiteral("type"), QStringLiteral("bindUid") },
        { QStringLiteral("user_id"), userId },
        { QStringLiteral("token"), token },
    });
}

// ---- sign-in ----

OwnedTask<UserInfo> SessionService::login(
    QString account, QString password, QString code, bool rememberMe)
{
    AuthApi::LoginRequest request;
    request.account = account;
    request.password = password;
    request.code = code;
    request.clientId = m_prefs.clientId().value_or(QString());
    request.rememberMe = rememberMe;
    // Adding an account while one is signed in: a failure never signs the current one out.
    request.keepCurrentSession = m_session.signedIn();
    // Nothing local is changed by this method before applyLoginToken(), so a refused sign-in or an
    // incomplete reply leaves the remembered accounts and the local chats as they were.
    const QJsonObject data = co_await m_auth.login(std::move(request));
    const QString token = json::asText(data.value(QLatin1String("authToken")));
    const QJsonObject userJson = json::asMap(data.value(QLatin1String("userInfo")));
    if (token.isEmpty() || userJson.isEmpty()) {
        throw UnknownApiException(
            QStringLiteral("登录响应缺少 authToken / userInfo，请检查服务端协议"));
    }
    co_return co_await applyLoginToken(token, userJson);
}

OwnedTask<UserInfo> SessionService::applyQrLogin(QJsonObject payload)
{
    // Takes the same two fields as the reply in login() and joins the same path. A missing one
    // throws before anything is stored, and the caller awaiting this gets the exception.
    const QString token = json::asText(payload.value(QLatin1String("authToken")));
    const QJsonObject userJson = json::asMap(payload.value(QLatin1String("userInfo")));
    if (token.isEmpty() || userJson.isEmpty()) {
        throw UnknownApiException(
            QStringLiteral("扫码登录推送里缺少 authToken / userInfo，请检查服务端协议"));
    }
    co_return co_await applyLoginToken(token, userJson);
}

OwnedTask<UserInfo> SessionService::applyLoginToken(QString token, QJsonObject userJson)
{
    const UserInfo user = UserInfo::fromJson(userJson);
    // The order matters: the account signed in until now is saved while the store still holds it,
    // and the old local data goes before the new user appears. After applyLogin() the previous
    // user could no longer be read.
    co_await preserveCurrentAccount();
    co_await resetLocalDataForAccount(user.userId, false);
    m_session.applyLogin(user, token);
    // A sign-out stopped the connection; the new session needs it back (no-op when running).
    m_ws.start();
    // Stored once the login is applied, so the new account can later be reached through
    // switchAccount() without a password.
    co_await rememberAccount(user, token);
    m_hooks.start(SessionHooks::Point::TokenApplied);
    // Not sent while disconnected: the next "init" binds again.
    sendWsBindUid(user.userId, token);
    co_return user;
}

OwnedTask<> SessionService::preserveCurrentAccount()
{
    const SessionState& state = m_session.state();
    const QString token = m_prefs.authToken().value_or(QString());
    // Without a user, an id or a token there is nothing that could be switched back to.
    if (!state.user || state.user->userId.isEmpty() || token.isEmpty()) {
        co_return;
    }
    co_await rememberAccount(*state.user, token);
}

OwnedTask<> SessionService::rememberAccount(UserInfo user, QString token)
{
    if (user.userId.isEmpty()) {
        co_return;
    }
    SavedAccount account;
    // A new SavedAccount starts without client ids, so the known ones are carried over; otherwise
    // signing in again would forget which connections were this device's own.
    if (const auto known = m_accounts.byId(user.userId)) {
        account.clientIds = known->clientIds;
    }
    account.user = std::move(user);
    account.authToken = std::move(token);
    account.usedAt = m_clock.nowMs();
    co_await m_accounts.upsert(std::move(account));
}

OwnedTask<> SessionService::resetLocalDataForAccount(QString userId, bool force)
{
    const QString last = m_prefs.lastUserId();
    // Local chats belong to the last signed-in user. With last "7", signing in as "7" keeps them
    // and signing in as "9" clears them; an empty last id clears nothing. With `force` they are
    // cleared in each case.
    if (!force && (last.isEmpty() || last == userId)) {
        co_await m_prefs.saveLastUserId(userId);
        co_return;
    }
    log::line(
        QStringLiteral("[会话] 换账号登录（%1 → %2），清掉本机的会话与消息").arg(last, userId));
    co_await clearLocalChats();
    co_await clearLocalLists();
    co_await m_hooks.run(SessionHooks::Point::LocalDataReset);
    // Saved last: if the clearing is cut short, the old id remains and the next sign-in of this
    // user clears again.
    co_await m_prefs.saveLastUserId(userId);
}

// leave() does not call this, so the conversations and messages survive a plain sign-out and are
// there again when the same user returns.
OwnedTask<> SessionService::clearLocalChats()
{
    co_await m_conversations.clearConversations();
    co_await m_messages.clearMessages();
}

// Unlike the chats, these lists are cleared at every sign-out and forced sign-out as well as on a
// change of account.
OwnedTask<> SessionService::clearLocalLists()
{
    co_await m_hidden.clear();
    co_await m_manualUnread.clearAll();
    co_await m_clearedChats.clearAll();
    co_await m_recentEmoji.clearAll();
}

// ---- registration and codes ----

QCoro::Task<QJsonObject> SessionService::registerAccount(
    QString account, QString code, QString password, QString realname, QString repass)
{
    // Only registers: neither the session nor the remembered accounts change, and the reply's JSON
    // goes back to the caller.
    AuthApi::RegisterRequest request;
    request.account = std::move(account);
    request.realname = std::move(realname);
    request.password = std::move(password);
    request.repass = std::move(repass);
    request.code = std::move(code);
    co_return co_await m_auth.registerAccount(std::move(request));
}

QCoro::Task<QJsonObject> SessionService::sendCode(QString account, int type)
{
    co_return co_await m_auth.sendCode(std::move(account), type);
}

// ---- sign-out and switching ----

OwnedTask<> SessionService::hangUpBeforeLeaving()
{
    // Best effort: the hooks log their own failures.
    co_await m_hooks.run(SessionHooks::Point::BeforeLeaving);
}

QCoro::Task<> SessionService::logout()
{
    return plainTask(leave());
}

OwnedTask<> SessionService::leave()
{
    // Runs first, while the user, the token and the connection are still there for the hooks to
    // use.
    co_await hangUpBeforeLeaving();
    const QString clientId = m_prefs.clientId().value_or(QString());
    if (!clientId.isEmpty()) {
        try {
            co_await m_auth.logout(clientId);
        } catch (const ApiException& e) {
            log::line(QStringLiteral("[会话] 登出接口失败（本地仍会清会话）：") + e.message());
        }
    }
    co_await m_ws.stop();
    co_await clearLocalLists();
    // Has to come before clearSession(), because it finds the account through the session's user
    // id.
    co_await forgetActiveAccountToken();
    m_session.clearSession();
}

// Removes a deleted account from this device, whether or not it is still the active one. Both
// flags are worked out before the first await, since leave() clears the session they are read
// from. If user 7 was deleted but 9 is now signed in with 9's data, only 7's remembered entries
// go.
OwnedTask<> SessionService::logoutCancelledAccount(UserInfo user)
{
    if (user.userId.isEmpty()) {
        co_return;
    }
    // The deletion may take a while, and the user may have switched to another account
    // meanwhile: that one keeps its session.
    const bool active = m_session.userId() == user.userId;
    // The local tables hold the last signed-in account's data, another account's after a
    // switch (the switch already cleared this one's).
    const bool ownsLocalData = active || m_prefs.lastUserId() == user.userId;
    if (active) {
        co_await leave();
    } else {
        log::line(QStringLiteral("[注销账号] 已不是当前账号，当前会话不动：") + user.userId);
    }
    // Follows leave(), which still looks the entry up to blank its token.
    co_await m_accounts.remove(user.userId);
    if (ownsLocalData) {
        co_await clearLocalChats();
        co_await m_hooks.run(SessionHooks::Point::LocalDataReset);
    }
    // Compared afresh after the awaits, so the id of a user who signed in meanwhile is kept. With
    // the id emptied, the next sign-in finds no earlier owner and skips the clearing, which has
    // already been done here.
    if (m_prefs.lastUserId() == user.userId) {
        co_await m_prefs.saveLastUserId(QString());
    }
    // The sign-in form's remembered entry when it names this account.
    if (const auto entry = m_prefs.getJson(kRememberedLoginKey)) {
        if (rememberedLoginNames(*entry, user)) {
            co_await m_prefs.remove(kRememberedLoginKey);
        }
    }
    if (ownsLocalData) {
        log::line(QStringLiteral("[注销账号] 已移除账号及其本机数据：") + user.userId);
    } else {
        log::line(
            QStringLiteral("[注销账号] 已移除账号，本机数据属于别的账号，保留：") + user.userId);
    }
}

QCoro::Task<> SessionService::passwordChanged(UserInfo user, QString password)
{
    // `user` is who changed it: the active account may be another one by the time the
    // server answers, and its entry keeps its own password.
    const std::optional<QJsonObject> entry = m_prefs.getJson(kRememberedLoginKey);
    // A user without an id, no remembered entry, or an entry typed for another account leaves
    // everything untouched.
    if (user.userId.isEmpty() || !entry || !rememberedLoginNames(*entry, user)) {
        co_return;
    }
    // Only an entry that remembers a password gets the new one; one from a code sign-in keeps
    // its empty password.
    if (json::asText(entry->value(QLatin1String("password"))).isEmpty()) {
        co_return;
    }
    QJsonObject updated = *entry;
    // Replaces just the password; the account and the other keys of the entry stay.
    updated.insert(QStringLiteral("password"), password);
    std::optional<QJsonObject> value = updated;
    co_await m_prefs.setJson(kRememberedLoginKey, std::move(value));
    log::line(QStringLiteral("[修改密码] 已更新记住的登录信息：") + user.userId);
}

OwnedTask<> SessionService::forgetActiveAccountToken()
{
    const QString userId = m_session.userId();
    if (userId.isEmpty()) {
        co_return;
    }
    // The account stays in the list with an empty token, so a later switchTo() answers needsLogin
    // for it.
    if (const auto account = m_accounts.byId(userId)) {
        // Built before the await: GCC 12 mishandles temporaries converted inside it.
        SavedAccount withoutToken = account->copyWith(QString());
        co_await m_accounts.upsert(std::move(withoutToken));
    }
}

QCoro::Task<AccountSwitchResult> SessionService::switchAccount(QString userId)
{
    return plainTask(switchTo(std::move(userId)), AccountSwitchResult::unknown);
}

OwnedTask<AccountSwitchResult> SessionService::switchTo(QString userId)
{
    // The three refusals come before the first side effect, so an unknown, active or tokenless
    // account leaves the current session as it is.
    const auto account = m_accounts.byId(userId);
    if (!account) {
        co_return AccountSwitchResult::unknown;
    }
    if (account->user.userId == m_session.userId()) {
        co_return AccountSwitchResult::alreadyActive;
    }
    if (account->authToken.isEmpty()) {
        co_return AccountSwitchResult::needsLogin;
    }
    // The current account is wound down first: its hooks run, its token is saved for switching
    // back, and its connection stops before the local data is replaced. Unlike leave(), this
    // neither calls the logout endpoint nor blanks the token.
    co_await hangUpBeforeLeaving();
    co_await preserveCurrentAccount();
    co_await m_ws.stop();
    // Forced, so the local data is cleared even when the last user id already names the target
    // account.
    co_await resetLocalDataForAccount(account->user.userId, true);
    co_await clearPreviousAccountTraces();
    m_session.applyLogin(account->user, account->authToken);
    co_await m_accounts.touch(account->user.userId);
    // Started only after applyLogin(): the client id of the new connection leads to
    // bindAfterInitTask(), which binds whichever user the session holds at that moment.
    m_ws.start();
    log::line(
        QStringLiteral("[会话] 已切换到 %1（%2）").arg(account->user.name(), account->user.userId));
    co_return AccountSwitchResult::switched;
}

OwnedTask<> SessionService::clearPreviousAccountTraces()
{
    co_await m_hooks.run(SessionHooks::Point::AccountLeft);
}

// ---- websocket events ----

OwnedTask<> SessionService::onOffline(WsEvent event)
{
    const SessionState& state = m_session.state();
    // The checks below go from the general to the particular, and each one that fails leaves the
    // session alone. Only a frame for this user, about a foreign client id and marked as mobile,
    // signs out.
    if (state.config.sysInfo.multipleLogin == 1) {
        log::line(QStringLiteral("[WS] offline：服务端允许多端登录，忽略"));
        co_return;
    }
    if (!state.signedIn()) {
        co_return;
    }
    const QString userId = json::asText(eventValue(event, QStringLiteral("id")));
    const QString clientId = json::asText(eventValue(event, QStringLiteral("client_id")));
    const bool mobile = json::asBool(eventValue(event, QStringLiteral("isMobile")));
    // A frame that names another user, such as a late one for the account before a switch, is
    // ignored, as is one without a client id.
    if (userId != state.user->userId || clientId.isEmpty()) {
        co_return;
    }
    if (clientId == m_prefs.clientId().value_or(QString())) {
        co_return;
    }
    // Covers ids from earlier connections: bindAfterInitTask() remembers each one it binds, so a
    // reconnect of this device is not taken for another device.
    if (m_accounts.isOwnClientId(clientId)) {
        log::line(QStringLiteral("[WS] offline：client_id 是本机自己用过的，忽略（不是别的设备）"));
        co_return;
    }
    if (!mobile) {
        log::line(QStringLiteral("[WS] offline：id 匹配但 isMobile 为假，按老端行为不踢下线"));
        co_return;
    }
    m_notices.toast(QStringLiteral("您的账号在其他设备登录，已被迫下线！"));
    // A shorter way out than leave(): no BeforeLeaving hooks and no logout request, just the
    // connection, the lists and the session. The chats stay for the same user's return.
    co_await m_ws.stop();
    co_await clearLocalLists();
    // The remembered account keeps its token: another device took the session, not the user.
    m_session.clearSession();
}

QCoro::Task<> SessionService::onUpdateConfig(WsEvent event)
{
    // The configuration may come in the event's data or directly in the frame. In the second case
    // "type" is removed, so that {"type":"updateConfig","x":1} becomes {"x":1}.
    QJsonObject config = event.data();
    if (config.isEmpty()) {
        config = event.frame();
        config.remove(QStringLiteral("type"));
    }
    // A frame with nothing but its type ends here; otherwise a configuration built from an empty
    // object would replace the current one.
    if (config.isEmpty()) {
        co_return;
    }
    m_session.applyConfig(GlobalConfig::fromJson(config));
    log::line(QStringLiteral("[WS] 全局配置已更新"));
}

} // namespace vt
