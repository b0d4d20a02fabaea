/*
 * Holds a growing run of messages around a search hit and feeds it to the rows model through a
 * MessageListModel. loadOlder and loadNewer meet in loadMore, which picks the message at that end
 * as reference; doLoadMore then fetches its neighbours and merges them in. m_loading lets one
 * request run at a time, so the list cannot change under a pending merge.
 */
#include "features/chat/chat_record_context.h"

#include "core/i18n/app_i18n.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/message_record.h"
#include "data/repo/search_repository.h"
#include "data/store/session_store.h"

namespace vt {

namespace {

const QString kChatRecordContextTag = QStringLiteral("[聊天记录]");

} // namespace

ChatRecordContext::ChatRecordContext(int isGroup, const QList<Message>& first, QString anchor,
    Services services, SearchRepository& search, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_search(search)
    , m_isGroup(isGroup)
    , m_anchor(std::move(anchor))
    , m_window(services.i18n, services.clock)
    , m_rows(m_window)
{
    m_window.setMe(m_services.session.userId());
    show(RecordRowsModel::keyed(first, m_nextKey));
}

void ChatRecordContext::show(QList<Message> messages)
{
    m_messages = std::move(messages);
    m_window.setWindow(m_messages, true);
}

void ChatRecordContext::setLoading(bool loading)
{
    if (loading != m_loading) {
        m_loading = loading;
        Q_EMIT loadingChanged();
    }
}

void ChatRecordContext::loadOlder()
{
    loadMore(ContextDirection::older);
}

void ChatRecordContext::loadNewer()
{
    loadMore(ContextDirection::newer);
}

void ChatRecordContext::loadMore(ContextDirection direction)
{
    if (m_loading || m_messages.isEmpty()) {
        return;
    }
    // The list runs from oldest to newest, so its first message is the reference for older ones
    // and its last for newer ones.
    const Message& reference
        = direction == ContextDirection::older ? m_messages.first() : m_messages.last();
    const QString msgId = reference.msgId().value_or(QString());
    // The server is asked by message id, so a reference without one cannot be extended from.
    if (msgId.isEmpty()) {
        return;
    }
    // Set before the request is spawned, so a second call is already turned away.
    setLoading(true);
    spawn(
        doLoadMore(int(direction), msgId), kChatRecordContextTag, QStringLiteral("加载前后文失败"));
}

OwnedTask<> ChatRecordContext::doLoadMore(int direction, QString msgId)
{
    QList<Message> answer;
    try {
        answer = co_await m_search.contextMessages(direction, m_isGroup, msgId);
    } catch (const ApiException& e) {
        log::line(kChatRecordContextTag + QStringLiteral(" 加载前后文失败：") + e.message());
        // Loading is cleared before settled is emitted, so a listener can ask for more at once.
        // The rows already shown stay.
        setLoading(false);
        m_services.notices.toast(e.message());
        Q_EMIT settled();
        co_return;
    }
    if (answer.isEmpty()) {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("common.noData")));
    } else {
        show(
            mergeContextMessages(m_messages, RecordRowsModel::keyed(answer, m_nextKey), direction));
    }
    setLoading(false);
    Q_EMIT settled();
}

} // namespace vt
