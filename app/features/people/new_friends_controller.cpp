/*
 * Pages through the friend requests received or sent, and answers them. Changing the tab, turning
 * the page and finishing an answer all lead through loadPage to doLoad, which replaces the rows,
 * total and page together. m_generation lets only the newest load write its result, and
 * m_answering lets one answer run at a time. The answer itself is sent by a free coroutine that
 * never touches the controller.
 */
#include "features/people/new_friends_controller.h"

#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/conversation_repository.h"
#include "data/repo/friend_apply_repository.h"
#include "data/store/session_store.h"
#include "domain/contacts/pending_apply_count.h"

#include <QPointer>

namespace vt {

namespace {

const QString kNewFriendsTag = QStringLiteral("[新朋友]");

// The answer and what follows it are not the page's: the server has the answer even when the
// page closed meanwhile, so its words and the badge's recount still come.
QCoro::Task<> sendApplyAnswer(FriendApplyRepository& applies, NoticeBus& notices,
    PendingApplyCount& pendingApplies, bool agree, QString requestId)
{
    // Uses just the services, which must outlive the call, and its own copy of the id.
    try {
        const QString message = co_await applies.respond(agree, requestId);
        if (!message.isEmpty()) {
            notices.toast(message);
        }
        // The recount follows an accepted answer only; an ApiException skips it.
        pendingApplies.refresh();
    } catch (const ApiException& e) {
        log::line(kNewFriendsTag + QStringLiteral(" 处理申请失败：") + e.message());
        notices.toast(e.message());
    }
}

} // namespace

NewFriendsController::NewFriendsController(Services services, QObject* parent)
    : PeoplePageController(services.router, parent)
    , m_services(services)
{
}

int NewFriendsController::pageCount() const
{
    constexpr int size = FriendApplyRepository::kPageSize;
    // Rounds up: if the size were 10, a total of 21 would give (21 + 9) / 10 = 3 pages and 20
    // would give 2. No requests still count as one page.
    return m_total > 0 ? (m_total + size - 1) / size : 1;
}

QString NewFriendsController::pagerText() const
{
    const int pages = pageCount();
    // Page 2 of 3 reads "2 / 3"; a single page has no pager text.
    return pages <= 1 ? QString() : QStringLiteral("%1 / %2").arg(m_page).arg(pages);
}

bool NewFriendsController::circleAvatar() const
{
    return m_services.session.state().setting.circleAvatar;
}

QString NewFriendsController::actionOf(ApplyTab tab, qint64 status)
{
    // The tab matters only for a pending request: the receiver gets the choice, the sender waits.
    // An unknown status gives no action.
    switch (status) {
    case FriendApply::kPending:
        return tab == ApplyTab::received ? QStringLiteral("option") : QStringLiteral("wait");
    case FriendApply::kAgreed:
        return QStringLiteral("send");
    case FriendApply::kRefused:
        return QStringLiteral("refused");
    default:
        return {};
    }
}

void NewFriendsController::selectTab(int tab)
{
    const ApplyTab next = tab == 1 ? ApplyTab::sent : ApplyTab::received;
    if (next == m_tab) {
        return;
    }
    m_tab = next;
    // Reset at once, so the old tab's page number isn't shown while the new tab loads.
    m_page = 1;
    Q_EMIT stateChanged();
    loadPage(1);
}

void NewFriendsController::loadPage(int page)
{
    // Zero or less means the page shown now.
    spawn(doLoad(page > 0 ? page : m_page), kNewFriendsTag, QStringLiteral("列表加载失败"));
}

void NewFriendsController::previousPage()
{
    if (canPrevious()) {
        loadPage(m_page - 1);
    }
}

void NewFriendsController::nextPage()
{
    if (canNext()) {
        loadPage(m_page + 1);
    }
}

OwnedTask<> NewFriendsController::doLoad(int page)
{
    // Marks this load as the newest. If load 5 is waiting when load 6 starts, the reply to 5 finds
    // 6 here and leaves without touching the rows or m_loading, which load 6 clears when it ends.
    const quint64 generation = ++m_generation;
    const ApplyTab tab = m_tab;
    m_loading = true;
    Q_EMIT stateChanged();
    try {
        const ApplyPageResult result = co_await m_services.applies.page(page, tab);
        if (generation != m_generation) {
            co_return;
        }
        QList<PeopleRow> rows;
        for (const FriendApply& a : result.rows) {
            rows.append(PeopleRow { a.userId, a.title(), a.avatar, a.remark,
                actionOf(tab, a.status), QStringLiteral("apply"), a.id });
        }
        m_rows.setRows(std::move(rows));
        m_total = result.total;
        // The page number comes from the reply, so the pager follows the server if it answers with
        // another page than the one asked for.
        m_page = result.page;
    } catch (const std::exception& e) {
        // Logged even for an outdated load, but only the newest one may empty the list.
        log::line(kNewFriendsTag + QStringLiteral(" 列表加载失败：") + QString::fromUtf8(e.what()));
        if (generation != m_generation) {
            co_return;
        }
        // A failed load leaves an empty list of one page, not the rows of the page before.
        m_rows.setRows({});
        m_total = 0;
        m_page = 1;
    }
    m_loading = false;
    Q_EMIT stateChanged();
    Q_EMIT pageLoaded();
}

void NewFriendsController::respond(const QString& requestId, bool agree)
{
    if (m_answering) {
        return;
    }
    spawn(doRespond(requestId, agree), kNewFriendsTag, QStringLiteral("处理申请失败"));
}

void NewFriendsController::answer(const QString& requestId, QQuickItem* context)
{
    if (m_answering) {
        return;
    }
    spawn(doAnswer(requestId, context), kNewFriendsTag, QStringLiteral("处理申请失败"));
}

OwnedTask<> NewFriendsController::doAnswer(QString requestId, QPointer<QQuickItem> context)
{
    const QUrl dialog(QStringLiteral("qrc:/qt/qml/Vantorell/People/AnswerRequestDialog.qml"));
    const QVariant choice = co_await m_services.dialogs.showDialog(context.data(), dialog);
    const QString answer = choice.toString();
    // Another answer may have started while the dialog was open, so the flag is tested again. A
    // result other than the two words, such as an empty one from a dialog closed without a choice,
    // sends nothing.
    if (m_answering || (answer != u"agree" && answer != u"refuse")) {
        co_return;
    }
    co_await doRespond(std::move(requestId), answer == u"agree");
}

OwnedTask<> NewFriendsController::doRespond(QString requestId, bool agree)
{
    m_answering = true;
    Q_EMIT stateChanged();
    try {
        co_await sendApplyAnswer(m_services.applies, m_services.notices, m_services.pendingApplies,
            agree, std::move(requestId));
    } catch (...) {
        // sendApplyAnswer handles ApiException itself; this is for other failures, after which a
        // flag left set would block every later answer.
        m_answering = false;
        Q_EMIT stateChanged();
        throw;
    }
    m_answering = false;
    Q_EMIT stateChanged();
    Q_EMIT responded();
    // Also runs after the server rejected the answer, since that failure ends in a toast; the rows
    // then show the status the server holds.
    loadPage();
}

void NewFriendsController::openUser(const QString& userId)
{
    if (!userId.isEmpty()) {
        pushPage("/contacts/detail", userId);
    }
}

void NewFriendsController::openChat(int row)
{
    if (const PeopleRow* r = m_rows.at(row); r && !r->id.isEmpty()) {
        // Passes a copy of the row, because a load may replace the model's rows while the chat is
        // prepared.
        spawn(doOpenChat(*r), kNewFriendsTag, QStringLiteral("打开聊天失败"));
    }
}

OwnedTask<> NewFriendsController::doOpenChat(PeopleRow row)
{
    // A request row offers only the id, title and avatar for the contact; the other fields stay
    // empty or zero.
    Contact contact(row.id, row.title, QString(), row.avatar, 0, QString(), QString(), QString(), 0,
        0, QString(), QJsonObject());
    // Awaited before the push, so the chat page opens only after this step has succeeded.
    co_await m_services.conversations.ensureFromContact(std::move(contact));
    pushPage("/message/chat", row.id);
}

void NewFriendsController::openSearch()
{
    m_services.router.push(QStringLiteral("/contacts/search"));
}

} // namespace vt
