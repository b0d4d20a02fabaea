/*
 * Keeps a search over friends and groups up to date. A new result from either watch or a changed
 * keyword runs rebuild, which filters both lists and fills m_results and m_shown with matching
 * indexes. open() relies on that match to get from a pressed row to its contact.
 */
#include "features/people/local_search_controller.h"

#include "core/router/app_router.h"
#include "core/util/spawn.h"
#include "data/db/query_watch.h"
#include "data/repo/contact_repository.h"
#include "data/repo/conversation_repository.h"

namespace vt {

LocalSearchController::LocalSearchController(
    Services services, LocalSearchType type, QObject* parent)
    : PeoplePageController(services.router, parent)
    , m_services(services)
    , m_type(type)
{
    // Both watches are made before either starts, because rebuild reads both. Each is connected
    // before its start so that its first result isn't missed.
    m_friendWatch = m_services.contacts.watchFriends(this);
    m_groupWatch = m_services.contacts.watchGroups(this);
    for (QueryWatch* w : { static_cast<QueryWatch*>(m_friendWatch.get()),
             static_cast<QueryWatch*>(m_groupWatch.get()) }) {
        connect(w, &QueryWatch::resultReady, this, &LocalSearchController::rebuild);
        w->start();
    }
}

// Defined here because the header only declares Watch, and unique_ptr needs the full type to
// delete it.
LocalSearchController::~LocalSearchController() = default;

void LocalSearchController::setKeyword(const QString& keyword)
{
    if (keyword == m_keyword) {
        return;
    }
    m_keyword = keyword;
    Q_EMIT keywordChanged();
    rebuild();
}

void LocalSearchController::rebuild()
{
    const QList<Contact> candidates = m_friendWatch->result() + m_groupWatch->result();
    const LocalSearchResults found = localSearch(candidates, m_keyword, m_type);
    QList<PeopleRow> rows;
    QList<Contact> shown;
    // A group without matches gets no header. Two friends and one group make five rows: header,
    // friend, friend, header, group.
    const auto section = [&](const char* header, const QList<Contact>& list, const char* kind) {
        if (list.isEmpty()) {
            return;
        }
        rows.append(PeopleRow {
            {}, QString::fromLatin1(header), {}, {}, {}, QStringLiteral("header"), {} });
        // A blank contact stands in for the header, so row numbers fit both lists.
        shown.append(Contact());
        for (const Contact& c : list) {
            rows.append(
                PeopleRow { c.id(), c.title(), c.avatar(), {}, {}, QString::fromLatin1(kind), {} });
            shown.append(c);
        }
    };
    section("user.friend", found.friends, "friend");
    section("user.group", found.groups, "group");
    // Read before setRows, since empty() counts the model's rows.
    const bool wasEmpty = empty();
    m_shown = std::move(shown);
    m_results.setRows(std::move(rows));
    // Silent only when the list was empty and stays so.
    if (wasEmpty != empty() || !empty()) {
        Q_EMIT resultsChanged();
    }
}

void LocalSearchController::open(int row)
{
    const PeopleRow* r = m_results.at(row);
    if (!r || r->kind == u"header" || row >= m_shown.size()) {
        return;
    }
    if (m_type == LocalSearchType::contacts && r->kind == u"friend") {
        pushPage("/contacts/detail", r->id);
        Q_EMIT opened();
        return;
    }
    // The task takes its own copy of the contact, as a rebuild may replace m_shown during the
    // wait.
    spawn(doOpenChat(m_shown.at(row)), QStringLiteral("[搜索]"), QStringLiteral("打开聊天失败"));
}

OwnedTask<> LocalSearchController::doOpenChat(Contact contact)
{
    // Taken before the contact is moved away; the chat page needs it afterwards.
    const QString id = contact.id();
    co_await m_services.conversations.ensureFromContact(std::move(contact));
    pushPage("/message/chat", id);
    Q_EMIT opened();
}

} // namespace vt
