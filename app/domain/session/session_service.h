#pragma once

#include "core/util/owned_task.h"
#include "core/ws/ws_event.h"
#include "data/model/user_info.h"
#include "domain/session/account_switch_result.h"

#include <QJsonObject>
#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

namespace vt {

class ApiClient;
class AuthApi;
class ClearedChatsStore;
class Clock;
class CredentialStore;
class ConversationDao;
struct GlobalConfig;
class HiddenConversationsNotifier;
class ManualUnreadNotifier;
class MessageDao;
class NoticeBus;
class RecentEmojiNotifier;
class SavedAccountsStore;
class SessionHooks;
class SessionStore;
class WsService;

// Where a session begins, changes and ends: sign-in by password, code or QR, registration,
// device binding after sign-in and after every connection, the server configuration, sign-out,
// switching to a remembered account, and the session's websocket events ("offline",
// "updateConfig"). It keeps no session state of its own; SessionStore holds it.
class SessionService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kConfigRetryDelayMs = 800;
    static constexpr int kConfigAttempts = 3;
    static constexpr int kBindAttempts = 3;
    static constexpr qint64 kPushWaitMs = 2000;

    // What a session touches: the stores it fills and clears, the APIs and the connection.
    struct Services {
        SessionStore& session;
        AuthApi& auth;
        ApiClient& api;
        WsService& ws;
        SessionHooks& hooks;
        CredentialStore& prefs;
        SavedAccountsStore& accounts;
        HiddenConversationsNotifier& hidden;
        ManualUnreadNotifier& manualUnread;
        ClearedChatsStore& clearedChats;
        RecentEmojiNotifier& recentEmoji;
        ConversationDao& conversations;
        MessageDao& messages;
        NoticeBus& notices;
        Clock& clock;
    };

    explicit SessionService(const Services& services);
    ~SessionService() override;

    // Installs the websocket handlers and the connection hook, starts the websocket and push,
    // starts the configuration refresh (not awaited) and marks the session ready.
    QCoro::Task<> bootstrap();
    // The configuration in force afterwards. Retries network and server failures.
    QCoro::Task<GlobalConfig> refreshGlobalConfig();

    // The signed-in user. ApiException on failure (already shown to the user).
    OwnedTask<UserInfo> login(QString account, QString password, QString code, bool rememberMe);
    // The reply data; signs nobody in.
    QCoro::Task<QJsonObject> registerAccount(
        QString account, QString code, QString password, QString realname, QString repass);
    QCoro::Task<QJsonObject> sendCode(QString account, int type);
    // The "tokenLogin" payload of the QR sign-in channel.
    OwnedTask<UserInfo> applyQrLogin(QJsonObject payload);
    // Completes when the local session is cleared (a failed server call only logs).
    QCoro::Task<> logout();
    // After the server deleted `user`'s account, which may no longer be the active one: the
    // account leaves the remembered ones (its token too) and the sign-in form's remembered
    // entry and last user go where they name it. While it is still active it is also signed
    // out and its local data (conversations, messages, lists) cleared; another account that
    // became active meanwhile keeps its session and its data.
    OwnedTask<> logoutCancelledAccount(UserInfo user);
    QCoro::Task<AccountSwitchResult> switchAccount(QString userId);
    // After `user`'s password changed (whether or not that user is still the active one): the
    // sign-in form's remembered entry, when it names that user and remembers a password, takes
    // the new one, so it never keeps one that no longer works.
    QCoro::Task<> passwordChanged(UserInfo user, QString password);

    [[nodiscard]] bool configLoaded() const { return m_configLoaded; }

private:
    OwnedTask<GlobalConfig> fetchGlobalConfig();
    OwnedTask<> leave();
    OwnedTask<AccountSwitchResult> switchTo(QString userId);
    OwnedTask<UserInfo> applyLoginToken(QString token, QJsonObject userJson);
    OwnedTask<> preserveCurrentAccount();
    OwnedTask<> rememberAccount(UserInfo user, QString token);
    OwnedTask<> resetLocalDataForAccount(QString userId, bool force);
    OwnedTask<> clearLocalLists();
    // The local conversations, then their messages.
    OwnedTask<> clearLocalChats();
    OwnedTask<> forgetActiveAccountToken();
    OwnedTask<> clearPreviousAccountTraces();
    OwnedTask<> hangUpBeforeLeaving();
    bool sendWsBindUid(const QString& userId, const QString& token);

    void bindAfterInit(const QString& clientId);
    OwnedTask<> bindAfterInitTask(QString clientId);
    OwnedTask<> bindDevice(QString clientId, QString userId);
    OwnedTask<> onOffline(WsEvent event);
    QCoro::Task<> onUpdateConfig(WsEvent event);
    void startConfigRefresh();

    SessionStore& m_session;
    AuthApi& m_auth;
    ApiClient& m_api;
    WsService& m_ws;
    SessionHooks& m_hooks;
    CredentialStore& m_prefs;
    SavedAccountsStore& m_accounts;
    HiddenConversationsNotifier& m_hidden;
    ManualUnreadNotifier& m_manualUnread;
    ClearedChatsStore& m_clearedChats;
    RecentEmojiNotifier& m_recentEmoji;
    ConversationDao& m_conversations;
    MessageDao& m_messages;
    NoticeBus& m_notices;
    Clock& m_clock;
    bool m_configLoaded = false;
};

} // namespace vt
