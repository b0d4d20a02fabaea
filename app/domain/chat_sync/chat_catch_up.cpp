#include "domain/chat_sync/chat_catch_up.h"

#include "core/net/api_exception.h"
#include "core/util/log.h"
#include "core/util/log_excerpt.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"
#include "core/ws/ws_service.h"
#include "data/db/app_database.h"
#include "data/repo/contact_repository.h"
#include "data/repo/conversation_repository.h"
#include "data/repo/message_repository.h"
#include "data/store/session_store.h"

#include <algorithm>
#include <utility>

namespace vt {

ChatCatchUp::ChatCatchUp(const Services& services, QObject* parent)
    : QObject(parent)
    , m_ws(services.ws)
    , m_session(services.session)
    , m_conversations(services.conversations)
    , m_contacts(services.contacts)
    , m_messages(services.messages)
    , m_db(services.db)
{
}

void ChatCatchUp::start()
{
    onStatusChanged(m_ws.status());
    connect(&m_ws, &WsService::statusChanged, this, &ChatCatchUp::onStatusChanged);
    connect(&m_db, &AppDatabase::recovered, this, &ChatCatchUp::onDatabaseRecovered);
}

void ChatCatchUp::forgetUser()
{
    m_caughtUpFor.clear();
}

void ChatCatchUp::onStatusChanged(WsStatus status)
{
    const bool edge = status == WsStatus::connected && m_lastStatus != WsStatus::connected;
    m_lastStatus = status;
    if (edge) {
        ++m_connection;
        // History below which a page added nothing may be asked again.
        m_messages.newConnection();
        catchUpIfLive();
    }
}

void ChatCatchUp::catchUpIfLive()
{
    // The live status: a stopped service reports no status change of its own.
    if (m_ws.status() != WsStatus::connected || !m_session.signedIn()) {
        return;
    }
    const QString key = QString::number(m_connection) + u'/' + m_session.userId();
    if (key == m_caughtUpFor) {
        return; // this edge has its catch-up already
    }
    m_caughtUpFor = key;
    spawn(catchUpNow(), QStringLiteral("[聊天]"), QStringLiteral("补齐失败"));
}

void ChatCatchUp::onDatabaseRecovered()
{
    // The fresh file is empty: fill it again now. Offline, the next connection catches up.
    m_refill = true;
    if (m_ws.status() == WsStatus::connected && m_session.signedIn()) {
        log::warn(u"[聊天]", u"本地数据库已重建，重新从服务器同步");
        spawn(catchUpNow(), QStringLiteral("[聊天]"), QStringLiteral("补齐失败"));
    }
}

QCoro::Task<> ChatCatchUp::catchUp()
{
    return plainTask(catchUpNow());
}

OwnedTask<> ChatCatchUp::catchUpNow()
{
    try {
        co_await m_conversations.syncFromServer();
    } catch (const ApiException& e) {
        log::warn(u"[聊天]", u"会话同步失败：", e.message());
    }
    co_await m_contacts.syncFromServer();
    co_await missedPasses();
}

QCoro::Task<> ChatCatchUp::syncMissedMessages()
{
    return plainTask(missedPasses());
}

OwnedTask<> ChatCatchUp::missedPasses()
{
    if (m_busy) {
        m_passRequested = true;
        co_return;
    }
    m_busy = true;
    try {
        do {
            m_passRequested = false;
            co_await missedPass();
        } while (m_passRequested);
    } catch (...) {
        m_busy = false;
        m_passRequested = false;
        throw;
    }
    m_busy = false;
    Q_EMIT missedMessagesSynced();
}

OwnedTask<> ChatCatchUp::missedPass()
{
    const bool refill = std::exchange(m_refill, false);
    // The pass belongs to the account whose unread list it read: once the store is emptied
    // for another account, the rest of that list is not asked for under the next one.
    const quint64 wipes = m_db.wipes();
    // Only the rows with unread messages: the whole list can be tens of thousands of rows.
    const QList<Conversation> unread = co_await m_conversations.withUnread();
    for (const Conversation& c : unread) {
        if (m_db.wipes() != wipes) {
            log::line(QStringLiteral("[聊天] 本机数据已清空（换了账号），这一轮补齐停下"));
            co_return;
        }
        if (c.unread() < 1 || c.isGroup() == 2 || c.id() == u"system") {
            continue;
        }
        // The newest page, and older ones while the unread count says messages lie beyond:
        // those were pushed while the connection was down.
        const qint64 needed
            = (c.unread() + MessageRepository::kPageSize - 1) / MessageRepository::kPageSize;
        const int pages
            = refill ? kMaxCatchUpPages : int(std::clamp<qint64>(needed, 1, kMaxCatchUpPages));
        // The newest page, then, while the budget lasts, the page below the conversation's
        // newest gap: below the last page, or below the first push of this connection (what
        // was sent while the client was away, pushes may have been stored above it before
        // the first page came). Each page records in its own transaction the gaps it fills
        // and the one it leaves below itself, so wherever this stops, what is missing is a
        // gap, fetched when scrolled to. Each page is asked as the window asks below a gap:
        // the first page below that message, so a server that reads both the page number and
        // the last id skips nothing.
        QString below;
        for (int page = 1; page <= pages; ++page) {
            try {
                const MessagePage last
                    = co_await m_messages.loadPage(c.id(), int(c.isGroup()), 1, below);
                if (last.refused || last.oldestMsgId.isEmpty() || page == pages) {
                    break;
                }
                const std::optional<HistoryGap> gap = co_await m_messages.newestGap(c.id());
                if (!gap) {
                    break; // nothing of the conversation is missing
                }
                below = gap->beforeMsgId;
            } catch (const ApiException& e) {
                log::warn(QStringLiteral("[聊天]"),
                    QStringLiteral("补会话 ") + log::clip(c.id(), 64)
                        + QStringLiteral(" 的最新消息失败："),
                    e.message());
                // The gaps stay: paging fills them.
                break;
            }
        }
    }
}

} // namespace vt
