/*
 * Leads from an invitation notification to the group-call page. A tap and the launch payload both
 * end in deliver(), which waits for a signed-in user, parses the payload, drops repeats and stale
 * invitations, takes the notification down and opens the page. Deliveries may overlap, as each can
 * be suspended in its wait; the set of handled keys is what they share.
 */
#include "features/group_call_overlay/group_call_push_host.h"

#include "core/platform/message_notification_presenter.h"
#include "core/util/clock.h"
#include "core/util/json.h"
#include "core/util/spawn.h"
#include "data/sfu/sfu_log.h"
#include "domain/call/call_busy.h"
#include "domain/group_call/group_call_push.h"

#include <exception>

namespace vt {

namespace {

// 20 checks with 100 ms after each make a wait of at most about 2 seconds. Running out of checks
// does not end the delivery.
constexpr int kSessionChecks = 20;
constexpr qint64 kSessionCheckMs = 100;

} // namespace

GroupCallPushHost::GroupCallPushHost(MessageNotificationPresenter& presenter,
    GroupCallOverlayServices services, SelfId selfId, QObject* parent)
    : QObject(parent)
    , m_presenter(presenter)
    , m_services(services)
    , m_selfId(std::move(selfId))
{
    connect(&m_presenter, &MessageNotificationPresenter::groupCallTapped, this,
        [this](const QString& payload) {
            spawn(
                deliver(payload), QStringLiteral("[群通话]"), QStringLiteral("处理点开的邀请通知"));
        });
}

OwnedTask<> GroupCallPushHost::start()
{
    try {
        const std::optional<QString> launch = co_await m_presenter.takeLaunchGroupCall();
        if (launch && !launch->isEmpty()) {
            co_await deliver(*launch);
        }
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("读冷启动的邀请报文失败：") + QString::fromUtf8(e.what()));
    }
}

// The payload is taken by value because the coroutine outlives the call that started it and reads
// the text after its waits.
OwnedTask<> GroupCallPushHost::deliver(QString payload)
{
    // The launch may come before the session is restored.
    bool signedIn = false;
    for (int check = 0; check < kSessionChecks; ++check) {
        if (!m_selfId().isEmpty()) {
            signedIn = true;
            break;
        }
        co_await m_services.clock.sleep(kSessionCheckMs);
    }
    if (!signedIn) {
        sfuLog(QStringLiteral("等了 2 秒还没恢复出登录用户，仍然试着进那个群通话页"));
    }
    const std::optional<GroupCallPush> invite
        = groupCallFromSignal(json::decodeObject(payload.toUtf8()));
    if (!invite) {
        sfuLog(QStringLiteral("通知里的 payload 不是一条群通话邀请，忽略"));
        co_return;
    }
    // An invitation with call id "c1" is keyed "c1" whatever its conversation; without a call id,
    // a second one for the same conversation counts as a repeat.
    const QString key = invite->callId.isEmpty() ? invite->conversationId : invite->callId;
    if (m_handled.contains(key)) {
        sfuLog(QStringLiteral("同一条邀请已经处理过：") + key);
        co_return;
    }
    // Kept also when a later step refuses it: one invitation is opened at most once.
    m_handled.insert(key);
    // Judged after the wait for the sign-in, so the time spent there counts towards the
    // invitation's age.
    if (!invite->isFresh(m_services.clock.now())) {
        sfuLog(QStringLiteral("通知里的这条邀请已超龄：") + key);
        co_return;
    }
    if (invite->conversationId.isEmpty()) {
        sfuLog(QStringLiteral("邀请里没有群会话 id，无法进群通话页"));
        co_return;
    }
    // A failure to take the notification down is only logged, so it cannot keep the user out of
    // the call.
    try {
        co_await m_presenter.cancelGroupCallRing();
    } catch (const std::exception& e) {
        sfuLog(QStringLiteral("收掉邀请通知失败：") + QString::fromUtf8(e.what()));
    }
    // A one-to-one call under way gets the busy toast instead.
    if (!m_services.callBusy.busy()) {
        sfuLog(QStringLiteral("推送来的邀请进群通话页：") + invite->conversationId);
    }
    openGroupCallPage(m_services, invite->conversationId, invite->groupName);
}

} // namespace vt
