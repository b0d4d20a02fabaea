/*
 * Loads one friend's profile and saves a new remark for it. An edit runs from editRemark through
 * the prompt in doEditRemark to saveRemark and doSave, which loads the profile again after a
 * success. m_saving keeps a second save out while one runs. m_changed and m_told carry the outcome
 * to the closed signal, which goes out once, from goBack or else from the destructor.
 */
#include "features/people/friend_data_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/contact_repository.h"
#include "features/people/friend_data_results.h"

#include <QPointer>

namespace vt {

namespace {

const QString kFriendDataTag = QStringLiteral("[朋友资料]");

} // namespace

FriendDataController::FriendDataController(Services services, QString userId, QObject* parent)
    : PeoplePageController(services.router, parent)
    , m_services(services)
    , m_userId(std::move(userId))
{
}

FriendDataController::~FriendDataController()
{
    // A page closed by other means than its back button still reports.
    if (!m_told) {
        Q_EMIT m_services.friendData.closed(m_userId, m_changed);
    }
}

bool FriendDataController::shown() const
{
    // A profile that arrived without an id counts as nothing to show.
    return !m_profile.loading && !m_profile.failed && m_profile.detail
        && !m_profile.detail->id().isEmpty();
}

QString FriendDataController::emptyText() const
{
    return m_profile.error.isEmpty() ? m_services.i18n.t(QStringLiteral("common.noData"))
                                     : m_profile.error;
}

QString FriendDataController::nickname() const
{
    return m_profile.detail ? m_profile.detail->nickname() : QString();
}

QString FriendDataController::motto() const
{
    return m_profile.detail ? m_profile.detail->motto() : QString();
}

QString FriendDataController::genderKey() const
{
    // With no profile, -1 matches neither 0 nor 1 and falls through to unknown.
    const qint64 sex = m_profile.detail ? m_profile.detail->sex() : -1;
    return sex == 0 ? QStringLiteral("common.women")
        : sex == 1  ? QStringLiteral("common.man")
                    : QStringLiteral("common.unknown");
}

void FriendDataController::load()
{
    spawn(doLoad(), kFriendDataTag, QStringLiteral("加载失败"));
}

OwnedTask<> FriendDataController::doLoad()
{
    co_await loadProfile(this, m_profile, m_services.contacts, m_userId, QString(), kFriendDataTag,
        [this](bool done) {
            Q_EMIT stateChanged();
            if (done) {
                Q_EMIT loaded();
            }
        });
}

bool FriendDataController::mayEditRemark()
{
    // Only this refusal gets a toast; a save still running makes the method return false without a
    // word.
    if (!m_profile.detail || !m_profile.detail->isFriend()) {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("friend.dontSet")));
        return false;
    }
    return !m_saving;
}

void FriendDataController::saveRemark(const QString& entry)
{
    // Checked again because the prompt may have been open for a while, and QML can call this
    // without mayEditRemark.
    if (!m_profile.detail || !m_profile.detail->isFriend() || m_saving) {
        return;
    }
    // "  Bob " is saved as "Bob", and blanks alone become the empty text that removes the remark.
    spawn(doSave(entry.trimmed()), kFriendDataTag, QStringLiteral("改备注失败"));
}

void FriendDataController::editRemark(QQuickItem* context)
{
    if (mayEditRemark()) {
        spawn(doEditRemark(context), kFriendDataTag, QStringLiteral("改备注失败"));
    }
}

// The QPointer turns null if the item is destroyed, where a plain pointer would dangle.
OwnedTask<> FriendDataController::doEditRemark(QPointer<QQuickItem> context)
{
    const QString title = m_services.i18n.t(QStringLiteral("friend.inputRemark"));
    const QString current = nickname();
    const std::optional<QString> entry
        = co_await m_services.dialogs.showTextPrompt(context.data(), title, current);
    // No value means nothing was entered and nothing is saved; an empty string is an entry and
    // goes on to saveRemark.
    if (entry) {
        saveRemark(*entry);
    }
}

OwnedTask<> FriendDataController::doSave(QString nickname)
{
    // Needs a loaded profile, which saveRemark has checked. The copy keeps this save's values
    // steady if a load replaces m_profile during the wait.
    const UserDetail detail = *m_profile.detail;
    const QString fallback = detail.name().isEmpty() ? detail.id() : detail.name();
    m_saving = true;
    Q_EMIT stateChanged();
    try {
        const QString message = co_await m_services.contacts.setFriendNickname(
            fallback, detail.friendId(), nickname, detail.id());
        if (!message.isEmpty()) {
            m_services.notices.toast(message);
        }
        // Stays true for the life of the page, so a later failed save doesn't hide an earlier
        // change.
        m_changed = true;
        m_saving = false;
        Q_EMIT stateChanged();
        Q_EMIT saved();
        // nickname() reads m_profile, which the save itself doesn't update; the new remark shows
        // once this load is done.
        load();
    } catch (const ApiException& e) {
        log::line(kFriendDataTag + QStringLiteral(" 改备注失败：") + e.message());
        m_services.notices.toast(e.message());
        m_saving = false;
        Q_EMIT stateChanged();
        // Sent after a server failure too, so saved means that the attempt ended, not that it
        // succeeded.
        Q_EMIT saved();
    } catch (...) {
        // Without this reset saveRemark would refuse every later entry.
        m_saving = false;
        Q_EMIT stateChanged();
        throw;
    }
}

void FriendDataController::goBack()
{
    if (!m_told) {
        // Set before the signal, so neither a slot that comes back here nor the destructor reports
        // a second time.
        m_told = true;
        Q_EMIT m_services.friendData.closed(m_userId, m_changed);
    }
    m_services.router.pop();
}

} // namespace vt
