/*
 * Runs a user's profile card: it loads the profile, derives from it and the live configuration
 * what the card may show, and carries out the actions. Public actions that wait for something
 * spawn a coroutine, which reports through actionFinished, a toast or a reload. The loaded profile
 * is the shared state: a change to it emits stateChanged, which the card, offers and manage parts
 * pass on as their own change. The busy flag keeps adding and deleting a friend from overlapping.
 * Loads also start by themselves when the friend list or the friend data page reports a change for
 * this user.
 */
#include "features/people/user_detail_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/media/media_saver.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/ui/permission_guide.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/outside_text.h"
#include "core/util/spawn.h"
#include "data/repo/contact_repository.h"
#include "data/repo/conversation_repository.h"
#include "data/store/session_store.h"
#include "domain/call/call_busy.h"
#include "domain/call/call_controller.h"
#include "domain/group_admin/member_admin_actions.h"
#include "features/people/friend_data_results.h"
#include "features/people/profile_seams.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>

#include <algorithm>

namespace vt {

namespace {

const QString kUserDetailTag = QStringLiteral("[用户详情]");

} // namespace

UserDetailController::UserDetailController(
    Services services, QString userId, QString groupId, bool embedded, QObject* parent)
    : PeoplePageController(services.router, parent)
    , m_services(services)
    , m_userId(std::move(userId))
    , m_groupId(std::move(groupId))
    , m_embedded(embedded)
    , m_card(new UserDetailCard(*this, this))
    , m_offers(new UserDetailOffers(*this, this))
    , m_manage(new UserDetailManage(*this, this))
{
    connect(this, &UserDetailController::stateChanged, m_card, &UserDetailCard::changed);
    connect(this, &UserDetailController::stateChanged, m_offers, &UserDetailOffers::changed);
    connect(this, &UserDetailController::stateChanged, m_manage, &UserDetailManage::changed);
    // Only the offers part also follows the busy flag.
    connect(this, &UserDetailController::busyChanged, m_offers, &UserDetailOffers::changed);
    // The rules follow the run mode and call switches of the live configuration.
    connect(&m_services.session, &SessionStore::stateChanged, this,
        &UserDetailController::stateChanged);
    connect(&m_services.friendData, &FriendDataResults::closed, this,
        [this](const QString& id, bool changed) {
            // The signal is shared by all cards, so a card reacts only to its own user, and only
            // if the remark changed.
            if (changed && id == m_userId) {
                load();
            }
        });
    watchFriendship();
}

void UserDetailController::watchFriendship()
{
    // A request answered while the card is open (the other side agreed, or a friend went):
    // the card loads again, so its actions follow.
    m_friends = m_services.contacts.watchFriends(this);
    // Connected before start() below, so a result delivered during the start is not missed.
    connect(m_friends.get(), &QueryWatch::resultReady, this, [this] {
        const QList<Contact> friends = m_friends->result();
        const bool listed = std::any_of(friends.cbegin(), friends.cend(),
            [this](const Contact& c) { return c.id() == m_userId; });
        // The first result only sets the baseline: m_listedAsFriend is still empty, so changed is
        // false. With a baseline of false, a later result listing the user makes changed true.
        const bool changed = m_listedAsFriend && *m_listedAsFriend != listed;
        m_listedAsFriend = listed;
        // The shown profile must disagree with the list as well: if it was already reloaded and
        // says the same, a second request would bring nothing new.
        if (changed && shown() && m_profile.detail->isFriend() != listed) {
            load();
        }
    });
    m_friends->start();
}

QString UserDetailController::emptyText() const
{
    // The server's own message is preferred; a failure without one, or an empty profile, falls
    // back to the general text.
    return m_profile.error.isEmpty() ? m_services.i18n.t(QStringLiteral("common.noData"))
                                     : m_profile.error;
}

bool UserDetailController::shown() const
{
    // The detail of an earlier load survives a reload and a failure, so its presence alone does
    // not mean that it is current.
    return !m_profile.loading && !m_profile.failed && m_profile.detail
        && !m_profile.detail->id().isEmpty();
}

QString UserDetailController::displayName() const
{
    // Reads the detail without asking shown(), so the name stays in place while the profile loads
    // again. The three getters below do the same.
    return m_profile.detail ? outside::shownName(m_profile.detail->displayName()) : QString();
}

QString UserDetailController::account() const
{
    return m_profile.detail ? m_profile.detail->account() : QString();
}

QString UserDetailController::location() const
{
    return m_profile.detail ? m_profile.detail->location() : QString();
}

QString UserDetailController::avatar() const
{
    return m_profile.detail ? m_profile.detail->avatar() : QString();
}

UserDetailActions UserDetailController::actions() const
{
    // Without a current profile no action is offered, rather than those of the previous answer.
    if (!shown()) {
        return {};
    }
    const GlobalConfig& config = m_services.session.state().config;
    return userDetailActionsOf(*m_profile.detail, m_services.session.userId(),
        config.sysInfo.runMode, config.chatInfo.simpleChat == 1, config.chatInfo.webrtc == 1);
}

bool UserDetailController::showFriendData() const
{
    return shown() && m_services.session.state().config.sysInfo.runMode == 2
        && m_profile.detail->isFriend() && m_profile.detail->id() != m_services.session.userId();
}

std::optional<UserGroupManageBlock> UserDetailController::manageBlock() const
{
    // A card opened outside a group has no group id and so no manage block.
    if (!shown() || m_groupId.isEmpty()) {
        return std::nullopt;
    }
    // Worked out anew on each call with the current time; the manage getters below each call it
    // and give an empty, zero or false value when there is no block.
    return userGroupManageBlockOf(m_profile.detail->groupInfo(), m_services.session.userId(),
        m_profile.detail->id(), m_services.clock.nowMs());
}

QString UserDetailController::manageGroupName() const
{
    const auto b = manageBlock();
    return b ? outside::shownName(b->name) : QString();
}

QString UserDetailController::manageRoleKey() const
{
    const auto b = manageBlock();
    return b ? b->roleLabelKeyOrEmpty() : QString();
}

int UserDetailController::manageRole() const
{
    const auto b = manageBlock();
    return b ? int(b->role) : 0;
}

QString UserDetailController::manageMuted() const
{
    const auto b = manageBlock();
    return b ? b->muted : QString();
}

bool UserDetailController::manageOwner() const
{
    const auto b = manageBlock();
    return b && b->owner;
}

bool UserDetailController::manageManager() const
{
    const auto b = manageBlock();
    return b && b->manager;
}

bool UserDetailController::circleAvatar() const
{
    return m_services.session.state().setting.circleAvatar;
}

void UserDetailController::load()
{
    spawn(doLoad(), kUserDetailTag, QStringLiteral("加载失败"));
}

OwnedTask<> UserDetailController::doLoad()
{
    // The callback runs with false as the load starts and with true once it settles, so
    // stateChanged comes twice but loaded once. For an empty user id there is only the call with
    // true.
    co_await loadProfile(this, m_profile, m_services.contacts, m_userId, m_groupId, kUserDetailTag,
        [this](bool done) {
            Q_EMIT stateChanged();
            if (done) {
                Q_EMIT loaded();
            }
        });
}

void UserDetailController::openAvatar()
{
    if (!avatar().isEmpty()) {
        m_services.seams.openAvatar(avatar());
    }
}

void UserDetailController::openFriendData()
{
    if (showFriendData()) {
        pushPage("/contacts/detail/friend", m_profile.detail->id());
    }
}

void UserDetailController::sendMessage()
{
    spawn(doSend(), kUserDetailTag, QStringLiteral("打开聊天失败"));
}

// The conversation is ensured before the chat page opens. If that throws, the page is not pushed
// and actionFinished is not emitted.
OwnedTask<> UserDetailController::doSend()
{
    if (!m_profile.detail || m_profile.detail->id().isEmpty()) {
        co_return;
    }
    // Copied before the wait, since a reload meanwhile may replace the detail.
    const QString id = m_profile.detail->id();
    Contact contact = m_profile.detail->toContact();
    co_await m_services.conversations.ensureFromContact(std::move(contact));
    pushPage("/message/chat", id);
    Q_EMIT actionFinished(QStringLiteral("send"));
}

void UserDetailController::addFriend(const QString& entry)
{
    // A blank remark sends no request but still counts as finished, so a listener to
    // actionFinished is not left waiting.
    if (entry.trimmed().isEmpty()) {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("friend.inputRemark")));
        Q_EMIT actionFinished(QStringLiteral("add"));
        return;
    }
    if (m_busy) {
        return;
    }
    spawn(doAdd(entry.trimmed()), kUserDetailTag, QStringLiteral("加好友失败"));
}

// Sends the request with the busy flag set. A refusal by the server is shown as a toast and ends
// like a success, with the flag cleared and actionFinished emitted; another exception clears the
// flag and is passed on to the spawner.
OwnedTask<> UserDetailController::doAdd(QString entry)
{
    if (!m_profile.detail) {
        co_return;
    }
    setBusy(true);
    const QString id = m_profile.detail->id();
    try {
        const QString message = co_await m_services.contacts.addFriend(id, entry);
        if (!message.isEmpty()) {
            m_services.notices.toast(message);
        }
    } catch (const ApiException& e) {
        log::line(kUserDetailTag + QStringLiteral(" 加好友失败：") + e.message());
        m_services.notices.toast(e.message());
    } catch (...) {
        setBusy(false);
        throw;
    }
    // Cleared before the signal, so listeners to actionFinished already see the card idle.
    setBusy(false);
    Q_EMIT actionFinished(QStringLiteral("add"));
}

void UserDetailController::dial()
{
    if (!m_profile.detail) {
        return;
    }
    // Scheme and path make up the address: an account of " 12345 " becomes tel:12345.
    QUrl url;
    url.setScheme(QStringLiteral("tel"));
    url.setPath(m_profile.detail->account().trimmed());
    try {
        // A launcher that answers false is only logged; one that throws also tells the user.
        if (!m_services.launcher.launch(url)) {
            log::line(kUserDetailTag + QStringLiteral(" 拨号盘没打开：") + url.toString());
        }
    } catch (const std::exception& e) {
        log::line(kUserDetailTag + QStringLiteral(" 拨号失败：") + QString::fromUtf8(e.what()));
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("common.notAuth")));
    }
}

void UserDetailController::startCall(int video, QQuickItem* context)
{
    spawn(doCall(video != 0, context), kUserDetailTag, QStringLiteral("通话失败"));
}

// The checks run in order: a running group call stops the attempt before permissions are asked
// for, and the call starts only after beforeCall agrees.
OwnedTask<> UserDetailController::doCall(bool video, QPointer<QQuickItem> context)
{
    if (!m_profile.detail) {
        co_return;
    }
    if (m_services.groupCallBusy.busy()) {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("group.callBusy")));
        co_return;
    }
    // Asking may take a while, so the detail is checked again before it is read below.
    if (!co_await m_services.permissions.beforeCall(
            context, video, m_services.health, m_services.prefs)
        || !m_profile.detail) {
        co_return;
    }
    // Read after the wait, so the call goes by the switches as they are now.
    const ChatInfo& chat = m_services.session.state().config.chatInfo;
    const bool simpleChat = chat.simpleChat == 1;
    const bool enabled = chat.webrtc == 1;
    const QString avatar = m_profile.detail->avatar();
    const QString id = m_profile.detail->id();
    const QString name = m_profile.detail->name();
    const int type = video ? 1 : 0;
    // The values are passed as local copies, so a reload during the call's start cannot change
    // them.
    co_await m_services.calls.start(avatar, id, name, simpleChat, type, enabled);
}

void UserDetailController::report(QQuickItem* context)
{
    if (m_profile.detail) {
        m_services.seams.reportUser(
            context, m_profile.detail->id(), m_profile.detail->displayName());
    }
}

void UserDetailController::deleteFriend(bool blacklist)
{
    if (m_busy) {
        return;
    }
    spawn(doDelete(blacklist), kUserDetailTag, QStringLiteral("删好友失败"));
}

// Success clears the busy flag, emits actionFinished and then leaves the card. A refusal by the
// server does the first two but keeps the card open, with the server's message in a toast.
OwnedTask<> UserDetailController::doDelete(bool blacklist)
{
    if (!m_profile.detail) {
        co_return;
    }
    setBusy(true);
    const QString id = m_profile.detail->id();
    try {
        const QString message = co_await m_services.contacts.deleteFriend(id, blacklist);
        if (!message.isEmpty()) {
            m_services.notices.toast(message);
        }
        setBusy(false);
        Q_EMIT actionFinished(QStringLiteral("delete"));
        // Comes last, because leaving can close the page this controller serves.
        leave();
    } catch (const ApiException& e) {
        log::line(kUserDetailTag + QStringLiteral(" 删好友失败：") + e.message());
        m_services.notices.toast(e.message());
        setBusy(false);
        Q_EMIT actionFinished(QStringLiteral("delete"));
    } catch (...) {
        setBusy(false);
        throw;
    }
}

void UserDetailController::openMore(QQuickItem* context, QQuickItem* anchor)
{
    spawn(doMore(context, anchor), kUserDetailTag, QStringLiteral("更多操作失败"));
}

// Shows the menu and acts on the chosen value. Report runs at once, while blacklisting and
// deleting each ask first; a value that matches none of the three does nothing.
OwnedTask<> UserDetailController::doMore(QPointer<QQuickItem> context, QPointer<QQuickItem> anchor)
{
    const AppI18n& i18n = m_services.i18n;
    QList<AppMenuItem> items;
    items.append(
        AppMenuItem { QStringLiteral("report"), i18n.t(QStringLiteral("chat.complaint")) });
    items.append(AppMenuItem {
        QStringLiteral("blacklist"), i18n.t(QStringLiteral("common.joinBlackList")) });
    items.append(
        AppMenuItem { QStringLiteral("delete"), i18n.t(QStringLiteral("user.delFriend")) });
    Dialogs& dialogs = m_services.dialogs;
    const QRectF at = Dialogs::appMenuPosition(context.data(), anchor.data(), Dialogs::kMenuGap);
    const QVariant chosen = co_await dialogs.showAppMenu(context.data(), at, std::move(items));
    const QString value = chosen.toString();
    // The item may have been destroyed while the menu was open; the pointer is then null and there
    // is nothing to show a dialog over.
    if (!context) {
        co_return;
    }
    if (value == u"report") {
        report(context.data());
    } else if (value == u"blacklist") {
        ConfirmOptions options;
        options.danger = true;
        const QString question = i18n.t(QStringLiteral("user.blacklistConfirm"));
        const bool ok = co_await dialogs.showZavixConfirm(context.data(), question, options);
        if (ok) {
            // Blacklisting is the same request as deleting, with the flag set, so it also ends the
            // friendship and leaves the card.
            deleteFriend(true);
        }
    } else if (value == u"delete") {
        SheetOptions options;
        options.topRadius = 12;
        const QUrl sheet(QStringLiteral("qrc:/qt/qml/Vantorell/People/DeleteFriendSheet.qml"));
        const QColor white(Qt::white);
        const QVariant answered
            = co_await dialogs.showAppSheet(context.data(), sheet, QVariantMap(), white, options);
        // An answer that is not a map, such as that of a dismissed sheet, converts to an empty
        // map; confirmed then reads as false and nothing is deleted.
        const QVariantMap answer = answered.toMap();
        if (answer.value(QStringLiteral("confirmed")).toBool()) {
            deleteFriend(answer.value(QStringLiteral("blacklist")).toBool());
        }
    }
}

void UserDetailController::askAddFriend(QQuickItem* context)
{
    spawn(doAskAdd(context), kUserDetailTag, QStringLiteral("加好友失败"));
}

OwnedTask<> UserDetailController::doAskAdd(QPointer<QQuickItem> context)
{
    const QString title = m_services.i18n.t(QStringLiteral("friend.inputVerify"));
    const std::optional<QString> entry
        = co_await m_services.dialogs.showTextPrompt(context.data(), title, QString());
    // No value means no request. An empty entry is still passed on, and addFriend answers it with
    // its toast.
    if (entry) {
        addFriend(*entry);
    }
}

void UserDetailController::chooseCall(QQuickItem* context)
{
    spawn(doChooseCall(context), kUserDetailTag, QStringLiteral("通话失败"));
}

OwnedTask<> UserDetailController::doChooseCall(QPointer<QQuickItem> context)
{
    SheetOptions options;
    options.topRadius = 12;
    const QUrl sheet(QStringLiteral("qrc:/qt/qml/Vantorell/People/CallChoiceSheet.qml"));
    const QColor white(Qt::white);
    const QVariant video = co_await m_services.dialogs.showAppSheet(
        context.data(), sheet, QVariantMap(), white, options);
    // The type is checked, not just the value: an empty answer would convert to false and start a
    // voice call when the sheet was merely closed.
    if (video.metaType() == QMetaType::fromType<bool>()) {
        startCall(video.toBool() ? 1 : 0, context);
    }
}

void UserDetailController::manageMember(const QString& kind, QQuickItem* context)
{
    spawn(doManage(kind, context), kUserDetailTag, QStringLiteral("群成员管理失败"));
}

// Runs a group admin action on the member and follows its outcome: reload fetches the profile
// again, leave goes back a page, and any other outcome changes nothing here.
OwnedTask<> UserDetailController::doManage(QString kind, QPointer<QQuickItem> context)
{
    if (m_groupId.isEmpty() || !m_profile.detail) {
        co_return;
    }
    using Kind = MemberAdminActions::Kind;
    const Kind k = kind == u"mute" ? Kind::mute : kind == u"manager" ? Kind::manager : Kind::remove;
    // When the profile carries no userInfo, this is an empty object.
    const QJsonObject userInfo
        = m_profile.detail->groupInfo().value(QStringLiteral("userInfo")).toObject();
    const QString groupId = m_groupId;
    const QString id = m_profile.detail->id();
    const MemberAdminActions::Outcome outcome
        = co_await m_services.memberAdmin.run(k, context.data(), groupId, id, userInfo);
    if (outcome == MemberAdminActions::Outcome::reload) {
        load();
    } else if (outcome == MemberAdminActions::Outcome::leave) {
        m_services.router.pop();
    }
    // Emitted for every outcome, with the kind as it was passed in, so a listener can match it to
    // its request.
    Q_EMIT actionFinished(kind);
}

void UserDetailController::setBusy(bool on)
{
    // Signals only a real change, so clearing an idle flag does not make the offers refresh.
    if (m_busy != on) {
        m_busy = on;
        Q_EMIT busyChanged();
    }
}

// An embedded card is not a route of its own: popping would close the page around it, so it asks
// its host to close it instead.
void UserDetailController::leave()
{
    if (m_embedded) {
        Q_EMIT closeRequested();
    } else {
        m_services.router.pop();
    }
}

} // namespace vt
