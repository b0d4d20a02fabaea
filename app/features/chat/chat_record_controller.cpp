/*
 * Drives the paged history of one conversation, with a type tab and a keyword as filters. start
 * looks the conversation up once and loads page 1; tabs, searches and the pager change their part
 * of the state and go through load as well. load announces the loading state, and doLoad fetches
 * the page, drops outdated answers and fills the window model that the rows model is built on.
 * Opening a row's context is a separate request that ends in contextReady or contextRefused.
 */
#include "features/chat/chat_record_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/conversation_repository.h"
#include "data/repo/message_record.h"
#include "data/repo/search_repository.h"
#include "data/store/session_store.h"
#include "domain/window/link_opener.h"

namespace vt {

namespace {

const QString kChatRecordTag = QStringLiteral("[聊天记录]");

} // namespace

// m_window must be declared before m_rows and m_content, since both are constructed from it.
ChatRecordController::ChatRecordController(QString conversationId, int isGroup, Services services,
    ChatContentActions::Services content, SearchRepository& search, QObject* parent)
    : QObject(parent)
    , m_conversationId(std::move(conversationId))
    , m_services(services)
    , m_search(search)
    , m_window(services.i18n, services.clock)
    , m_rows(m_window)
    // No calls from here: a call record's tap does nothing on this page.
    , m_content(content, m_window, nullptr)
    , m_isGroup(isGroup)
{
    m_window.setMe(m_services.session.userId());
    connect(&m_services.router, &Router::changed, this, &ChatRecordController::canGoBackChanged);
}

QVariantList ChatRecordController::tabs()
{
    const auto tab = [](const char* value, const char* label) {
        return QVariantMap { { QStringLiteral("value"), QString::fromLatin1(value) },
            { QStringLiteral("label"), QString::fromLatin1(label) } };
    };
    return { tab("all", "common.all"), tab("text", "common.text"), tab("image", "common.image"),
        tab("video", "common.video"), tab("file", "common.file") };
}

// Rounds up, so a partly filled last page counts: with a page size of 20, 41 records would give 3
// pages. An empty result still counts as one page, so the pager reads "1 / 1".
int ChatRecordController::pageCount() const
{
    return m_total <= 0
        ? 1
        : int((m_total + MessageRecordPage::kPageSize - 1) / MessageRecordPage::kPageSize);
}

QString ChatRecordController::pagerText() const
{
    return QStringLiteral("%1 / %2").arg(m_page).arg(pageCount());
}

bool ChatRecordController::circleAvatar() const
{
    return m_services.session.state().setting.circleAvatar;
}

bool ChatRecordController::canGoBack() const
{
    return m_services.router.canPop();
}

void ChatRecordController::goBack()
{
    m_services.router.pop();
}

void ChatRecordController::openLink(const QString& url)
{
    m_services.links.openChatLink(url);
}

void ChatRecordController::start()
{
    if (m_started) {
        return;
    }
    m_started = true;
    spawn(doStart(), kChatRecordTag, QStringLiteral("打开失败"));
}

OwnedTask<> ChatRecordController::doStart()
{
    const std::optional<Conversation> conversation
        = co_await m_services.conversations.find(m_conversationId);
    // A conversation that cannot be found ends the visit: the user gets a notice and is sent to
    // the root route, and nothing is loaded.
    if (!conversation) {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("group.noContact")));
        m_services.router.go(QStringLiteral("/"));
        co_return;
    }
    // The looked-up flag replaces the constructor's value before the first request, which sends it
    // along.
    m_isGroup = int(conversation->isGroup());
    load(1);
}

void ChatRecordController::selectTab(const QString& value)
{
    if (value == m_type) {
        return;
    }
    // The value comes from QML, so it must match one of the tabs before it becomes the type
    // filter.
    bool known = false;
    for (const QVariant& tab : tabs()) {
        known = known || tab.toMap().value(QStringLiteral("value")).toString() == value;
    }
    if (!known) {
        return;
    }
    m_type = value;
    load(1);
}

void ChatRecordController::search(const QString& text)
{
    m_keyword = text;
    // A new keyword changes the result set, so the old page number means nothing and paging
    // restarts at 1.
    load(1);
}

void ChatRecordController::toggleSearch()
{
    m_searchMode = !m_searchMode;
    if (m_searchMode) {
        // The results stay until the user searches.
        Q_EMIT stateChanged();
        return;
    }
    // Leaving search mode drops the keyword and brings back the unfiltered records.
    m_keyword.clear();
    load(1);
}

void ChatRecordController::previousPage()
{
    if (canPrevious()) {
        load(m_page - 1);
    }
}

void ChatRecordController::nextPage()
{
    if (canNext()) {
        load(m_page + 1);
    }
}

void ChatRecordController::load(int page)
{
    // The pager shows the requested page at once, while the old rows stay until the answer
    // arrives.
    m_page = page;
    m_loading = true;
    Q_EMIT stateChanged();
    spawn(doLoad(page), kChatRecordTag, QStringLiteral("拉取失败"));
}

OwnedTask<> ChatRecordController::doLoad(int page)
{
    // Every request supersedes the ones before it, whichever answers last.
    const quint64 generation = ++m_generation;
    MessageRecordPage answer;
    try {
        answer = co_await m_search.recordPage(m_conversationId, m_isGroup, m_keyword, page, m_type);
    } catch (const ApiException& e) {
        log::line(kChatRecordTag + QStringLiteral(" 拉取失败：") + e.message());
        if (generation != m_generation) {
            co_return;
        }
        // A failure of the current request empties the list, so rows of the previous filter do not
        // stand under the new one.
        m_window.setWindow({}, true);
        m_total = 0;
        m_loading = false;
        Q_EMIT stateChanged();
        Q_EMIT pageLoaded();
        co_return;
    }
    if (generation != m_generation) {
        co_return;
    }
    m_window.setWindow(RecordRowsModel::keyed(std::move(answer.messages), m_nextKey), true);
    m_total = answer.total;
    // The total may have shrunk since the page was asked for, so the page number is fitted to the
    // new total.
    m_page = clampRecordPage(m_page, m_total);
    m_loading = false;
    Q_EMIT stateChanged();
    Q_EMIT pageLoaded();
}

void ChatRecordController::openContent(int row)
{
    // QML counts in m_rows while m_content works on m_window, so the index has to be translated; a
    // negative result means there is nothing to open.
    const int source = m_rows.sourceRow(row);
    if (source >= 0) {
        m_content.open(source);
    }
}

void ChatRecordController::openContext(int row)
{
    if (row < 0 || row >= m_rows.rowCount()) {
        return;
    }
    const QString msgId = m_rows.messageAt(row).msgId().value_or(QString());
    if (msgId.isEmpty()) {
        return;
    }
    spawn(doOpenContext(msgId), kChatRecordTag, QStringLiteral("取前后文失败"));
}

OwnedTask<> ChatRecordController::doOpenContext(QString msgId)
{
    // Copied before the wait so that the sheet's later requests use the same flag as this first
    // one.
    const int isGroup = m_isGroup;
    QList<Message> around;
    try {
        around = co_await m_search.contextMessages(int(ContextDirection::around), isGroup, msgId);
    } catch (const ApiException& e) {
        log::line(kChatRecordTag + QStringLiteral(" 取前后文失败：") + e.message());
        m_services.notices.toast(e.message());
        Q_EMIT contextRefused();
        co_return;
    }
    if (around.isEmpty()) {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("common.noData")));
        Q_EMIT contextRefused();
        co_return;
    }
    // The new context is a child of this controller, so it is freed with it at the latest;
    // closeContext can free it sooner.
    Q_EMIT contextReady(new ChatRecordContext(isGroup, around, msgId,
        { m_services.session, m_services.i18n, m_services.clock, m_services.notices }, m_search,
        this));
}

void ChatRecordController::closeContext(ChatRecordContext* context)
{
    // The parent check limits deletion to contexts made by this controller.
    if (context && context->parent() == this) {
        context->deleteLater();
    }
}

} // namespace vt
