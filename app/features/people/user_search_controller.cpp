/*
 * Runs the keyword search and turns each user found into a row that carries its own action. A
 * search goes from search() through doSearch(), which replaces the rows and the state flags once
 * the answer is in. A tap goes through act(), which opens a chat by doSend() or falls back to the
 * profile.
 */
#include "features/people/user_search_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/util/spawn.h"
#include "data/repo/search_repository.h"

namespace vt {

namespace {

const QString kUserSearchTag = QStringLiteral("[搜索用户]");

} // namespace

UserSearchController::UserSearchController(Services services, QObject* parent)
    : PeoplePageController(services.router, parent)
    , m_services(services)
{
}

void UserSearchController::setKeyword(const QString& keyword)
{
    if (keyword != m_keyword) {
        m_keyword = keyword;
        Q_EMIT keywordChanged();
    }
}

// The first completed search sets m_searched and nothing resets it, so editing the keyword later
// does not bring back the first text.
QString UserSearchController::emptyKey() const
{
    return m_searched ? QStringLiteral("friend.searchNoData") : QStringLiteral("common.none");
}

void UserSearchController::search()
{
    if (isBlankKeyword(m_keyword)) {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("user.seachUser")));
        return;
    }
    spawn(doSearch(m_keyword), kUserSearchTag, QStringLiteral("搜索失败"));
}

OwnedTask<> UserSearchController::doSearch(QString keyword)
{
    // Numbers this search: if search 1 is still waiting when search 2 starts, m_generation is 2
    // and the answer to 1 is dropped below, leaving rows and flags to search 2.
    const quint64 generation = ++m_generation;
    m_loading = true;
    Q_EMIT stateChanged();
    const QList<UserSearchResult> found = co_await m_services.search.searchUsers(keyword);
    if (generation != m_generation) {
        co_return;
    }
    QList<PeopleRow> rows;
    for (const UserSearchResult& r : found) {
        // The action stored here is what act() later tests, so the two spellings must match.
        rows.append(PeopleRow { r.userId, r.realname, r.avatar, r.account,
            r.isFriend ? QStringLiteral("send") : QStringLiteral("view"), QStringLiteral("user"),
            QString() });
    }
    m_results.setRows(std::move(rows));
    m_searched = true;
    m_loading = false;
    Q_EMIT stateChanged();
    Q_EMIT searchFinished();
}

void UserSearchController::act(int row)
{
    // Null for a row the model does not have, such as a tap that arrives after the rows were
    // replaced.
    const PeopleRow* r = m_results.at(row);
    if (!r) {
        return;
    }
    if (r->action == u"send") {
        spawn(doSend(r->id), kUserSearchTag, QStringLiteral("打开聊天失败"));
    } else {
        openProfile(row);
    }
}

void UserSearchController::openProfile(int row)
{
    if (const PeopleRow* r = m_results.at(row)) {
        pushPage("/contacts/detail", r->id);
    }
}

OwnedTask<> UserSearchController::doSend(QString userId)
{
    const bool ready = co_await m_services.search.ensureChatWith(userId);
    if (ready) {
        pushPage("/message/chat", userId);
    } else {
        m_services.notices.toast(m_services.i18n.t(QStringLiteral("group.noContact")));
    }
    // Emitted on both outcomes, also when only the toast was shown.
    Q_EMIT chatOpened();
}

} // namespace vt
