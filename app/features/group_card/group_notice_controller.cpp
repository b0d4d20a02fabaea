/*
 * Reads a group's notice from the stored conversation and sends an edited one to the server.
 * Loading starts in the constructor, and save() is ignored until it has ended. A successful save
 * closes the page, while a refusal by the server shows its message and leaves the page open for
 * another try.
 */
#include "features/group_card/group_notice_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/conversation_repository.h"
#include "domain/group_admin/group_admin_repository.h"
#include "domain/group_admin/group_card_rules.h"

namespace vt {

namespace {

const QString kGroupNoticeTag = QStringLiteral("[群公告]");

} // namespace

GroupNoticeController::GroupNoticeController(
    Services services, QString groupId, bool editable, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_groupId(std::move(groupId))
    , m_editable(editable)
{
    connect(&m_services.router, &Router::changed, this, &GroupNoticeController::canGoBackChanged);
    spawn(doLoad(), kGroupNoticeTag, QStringLiteral("读取失败"));
}

bool GroupNoticeController::canGoBack() const
{
    return m_services.router.canPop();
}

OwnedTask<> GroupNoticeController::doLoad()
{
    const QString id = m_groupId;
    std::optional<Conversation> stored;
    try {
        // A read that throws still ends the loading state and emits loaded(), so the page does not
        // wait forever; the exception then goes on to the spawned task.
        stored = co_await m_services.conversations.find(id);
    } catch (...) {
        m_loading = false;
        Q_EMIT stateChanged();
        Q_EMIT loaded();
        throw;
    }
    // A group without a stored conversation gives an empty notice, not an error.
    m_notice = stored ? groupNoticeOf(stored->extra()) : QString();
    m_loading = false;
    Q_EMIT stateChanged();
    Q_EMIT loaded();
}

void GroupNoticeController::save(const QString& text)
{
    if (m_saving || m_loading || !m_editable) {
        return;
    }
    // Text of blanks only is trimmed to "" and still sent, which is how a notice is emptied.
    spawn(doSave(text.trimmed()), kGroupNoticeTag, QStringLiteral("保存失败"));
}

OwnedTask<> GroupNoticeController::doSave(QString notice)
{
    m_saving = true;
    Q_EMIT stateChanged();
    const QString id = m_groupId;
    try {
        co_await m_services.groups.setNotice(id, notice);
        m_notice = notice;
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("common.saveOk")));
        Q_EMIT saveFinished(true);
        // m_saving stays true on this path, so another save() is ignored while the page closes.
        // Only the failure paths clear it.
        m_services.router.pop();
    } catch (const ApiException& e) {
        log::line(kGroupNoticeTag + QStringLiteral(" 保存失败：") + e.message());
        m_services.notices.toast(e.message());
        m_saving = false;
        Q_EMIT stateChanged();
        Q_EMIT saveFinished(false);
    } catch (...) {
        m_saving = false;
        Q_EMIT stateChanged();
        throw;
    }
}

void GroupNoticeController::goBack()
{
    m_services.router.pop();
}

} // namespace vt
