// The contact book's shared live lists and the pending-request count, over a real SQLite file
// and the loopback backend.
#include "../../data/repo/repo_fixture.h"
#include "test_main.h"

#include "data/repo/contact_repository.h"
#include "domain/contacts/contact_lists.h"
#include "domain/contacts/pending_apply_count.h"

#include <QAbstractItemModelTester>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

QJsonObject entry(const QString& id, const QString& name, int isGroup)
{
    // The is_group value picks the list: 0 for friends, 1 for groups, 2 for systems. The
    // lower-cased name serves as name_py.
    return { { u"id"_qs, id }, { u"displayName"_qs, name }, { u"is_group"_qs, isGroup },
        { u"name_py"_qs, name.toLower() } };
}

QStringList idsOf(const ContactListModel& model)
{
    QStringList ids;
    for (int row = 0; row < model.rowCount(); ++row) {
        ids << model.data(model.index(row), ContactListModel::IdRole).toString();
    }
    return ids;
}

} // namespace

class TestContactLists : public QObject {
    Q_OBJECT
private:
    // Rebuilt for each test, so each starts with an empty contact table.
    std::unique_ptr<RepoEnv> m_env;

private Q_SLOTS:
    void init() { m_env = std::make_unique<RepoEnv>(); }
    void cleanup() { m_env.reset(); }

    void listsFollowTheTable()
    {
        auto& repo = m_env->c.get<ContactRepository>();
        ContactLists lists(repo);
        ContactListModel& friends = lists.friends();
        // Attached before the first insert, so the tester checks the model's signals and indexes
        // through each later change.
        QAbstractItemModelTester tester(&friends);
        QCOMPARE(&lists.friends(), &friends); // one list, shared
        // The first load is asynchronous; a count of 0 means an empty table only once loaded() is
        // true.
        QTRY_VERIFY(friends.loaded());
        QCOMPARE(friends.count(), 0);

        finish(repo.upsertFromServer(entry(u"u2"_qs, u"Bo"_qs, 0)));
        finish(repo.upsertFromServer(entry(u"u1"_qs, u"Al"_qs, 0)));
        finish(repo.upsertFromServer(entry(u"group-1"_qs, u"Team"_qs, 1)));
        finish(repo.upsertFromServer(entry(u"system"_qs, u"Notices"_qs, 2)));
        // Bo was stored first, yet Al leads, so the list is sorted and not in insertion order. The
        // lists catch up through the event loop, hence the polling.
        QTRY_COMPARE(idsOf(friends), (QStringList { u"u1"_qs, u"u2"_qs }));
        QTRY_COMPARE(idsOf(lists.groups()), QStringList { u"group-1"_qs });
        QTRY_COMPARE(idsOf(lists.systems()), QStringList { u"system"_qs });
        QCOMPARE(
            friends.data(friends.index(0), ContactListModel::DisplayNameRole).toString(), u"Al"_qs);

        finish(repo.remove(u"u1"_qs));
        QTRY_COMPARE(idsOf(friends), QStringList { u"u2"_qs });
    }

    void pendingCountRefreshes()
    {
        auto& env = *m_env;
        const auto page = [](int pending) {
            QJsonArray rows;
            for (int i = 0; i < pending; ++i) {
                rows << QJsonObject { { u"id"_qs, i + 1 }, { u"status"_qs, 2 } };
            }
            return ScriptedReply::page(rows, pending);
        };
        // Replies are served in the order queued: 3 for reload(), then 1 for refresh().
        env.backend.queueReply(u"/enterprise/friend/index"_qs, page(3));
        env.backend.queueReply(u"/enterprise/friend/index"_qs, page(1));
        PendingApplyCount count(env.c.get<ContactRepository>());
        // The spy is in place before the first load so that it sees the change to 3 as well as the
        // one to 1.
        QSignalSpy changed(&count, &PendingApplyCount::countChanged);
        QCOMPARE(finish(count.reload()), 3);
        QCOMPARE(count.count(), 3);
        // The call is not awaited here, so the new count is polled for.
        count.refresh(); // after answering a request
        QTRY_COMPARE(count.count(), 1);
        QVERIFY(!count.loading());
        QCOMPARE(changed.count(), 2);
    }
};

VT_TEST_GUILESS_MAIN(TestContactLists)
#include "test_contact_lists.moc"
