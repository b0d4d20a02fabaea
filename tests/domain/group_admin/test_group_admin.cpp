// Group administration against the demo backend: what each call posts, the server state it
// leaves, the local alignment afterwards, and what another member's client sees live.
#include "second_client.h"
#include "test_main.h"

#include "core/net/api_exception.h"
#include "data/db/contact_dao.h"
#include "data/repo/contact_repository.h"
#include "domain/group_admin/group_admin_repository.h"
#include "domain/group_admin/no_speak_choice.h"

namespace vt::test {

using Choice = std::optional<NoSpeakChoice>;

// Tests act as alice, who owns the product group at the start, with bob as manager and carol as
// plain member. Roles are numbers: 1 for the owner, 2 for a manager, 3 for a member. A test
// typically awaits a repository call, then looks at the posted body, the demo's store and the
// local database; state that comes over a connection is polled for instead.
class TestGroupAdmin : public QObject {
    Q_OBJECT

    static constexpr qint64 kHourMs = 3600 * 1000;
    static constexpr qint64 kDayMs = 24 * kHourMs;

    std::unique_ptr<ChatSyncFixture> f;
    // Read by the binder when a connection opens, so it must be set before a client starts.
    QString nextUser;

    GroupAdminRepository& repo() { return f->container->get<GroupAdminRepository>(); }
    // Dereferences the lookup, so the group has to exist; after a disband, ask the store for the
    // pointer instead.
    DemoGroup& group(const QString& id = productGroup) { return *f->demo.store().group(id); }
    // Gives the body of the latest request to the path, so check it before calling the same path
    // again. With no request it gives an empty object, which none of the expected bodies here
    // equals.
    QJsonObject lastBody(const char* path)
    {
        const auto list = f->demo.loopback().requestsTo(QString::fromLatin1(path));
        return list.isEmpty() ? QJsonObject() : list.constLast().json();
    }
    // Reads the contact table afresh on each call, so the result reflects what is stored at that
    // moment; nullopt means no row with this id.
    std::optional<Contact> contact(const QString& id)
    {
        for (const Contact& c : await(ContactDao(f->db()).allContacts())) {
            if (c.id() == id) {
                return c;
            }
        }
        return std::nullopt;
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ChatSyncFixture>();
        // Connections are bound in the order they open: alice first, then whoever is next.
        QObject::disconnect(f->binder);
        nextUser = alice;
        // Takes the place of the fixture's own binder, disconnected above; with both in place each
        // new connection would be bound twice. The demo is the context object, so the link ends
        // with it.
        f->binder = QObject::connect(&f->demo.loopback(), &LoopbackBackend::clientConnected,
            &f->demo, [this](int connection) { f->demo.bind(connection, nextUser); });
        // The binder must be ready by now, since this opens alice's connection.
        f->startSignedIn();
        // Fills the contact table, so later checks can tell an updated or deleted row from one
        // that was not there.
        await(f->container->get<ContactRepository>().syncFromServer());
    }
    void cleanup() { f.reset(); }

    void noSpeakChoice_data()
    {
        QTest::addColumn<Choice>("choice");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("day");
        QTest::addColumn<int>("timer");
        // A preset sends day 1 with its code as the timer; a custom length sends its days with
        // timer 0; lifting the mute sends 0 for both.
        QTest::newRow("ten minutes")
            << Choice(NoSpeakChoice::preset(1)) << "NoSpeakChoice.preset(1)" << 1 << 1;
        QTest::newRow("one hour") << Choice(NoSpeakChoice::preset(2)) << "NoSpeakChoice.preset(2)"
                                  << 1 << 2;
        QTest::newRow("one day") << Choice(NoSpeakChoice::preset(4)) << "NoSpeakChoice.preset(4)"
                                 << 1 << 4;
        QTest::newRow("7 days") << Choice(NoSpeakChoice::custom(7)) << "NoSpeakChoice.custom(7 天)"
                                << 7 << 0;
        // Custom days are held within 1 to 365, and the clamped value is what both the text and
        // the request show.
        QTest::newRow("0 days held at 1")
            << Choice(NoSpeakChoice::custom(0)) << "NoSpeakChoice.custom(1 天)" << 1 << 0;
        QTest::newRow("negative held at 1")
            << Choice(NoSpeakChoice::custom(-3)) << "NoSpeakChoice.custom(1 天)" << 1 << 0;
        QTest::newRow("400 held at 365")
            << Choice(NoSpeakChoice::custom(400)) << "NoSpeakChoice.custom(365 天)" << 365 << 0;
        QTest::newRow("lift") << Choice() << QString() << 0 << 0;
    }
    void noSpeakChoice()
    {
        QFETCH(Choice, choice);
        QFETCH(QString, text);
        QFETCH(int, day);
        QFETCH(int, timer);
        if (choice) {
            QCOMPARE(choice->toString(), text);
        }
        const QJsonObject body = noSpeakPayload(choice, productGroup, carol);
        QCOMPARE(body,
            (QJsonObject { { "id", productGroup }, { "user_id", carol }, { "noSpeakDay", day },
                { "noSpeakTimer", timer } }));
        // The same body reaches the server.
        await(repo().muteMember(choice, productGroup, carol));
        QCOMPARE(lastBody("/enterprise/group/setNoSpeak"), body);
    }

    void presetsInSheetOrder()
    {
        QStringList keys;
        QList<int> codes;
        for (const NoSpeakPreset& p : noSpeakPresets()) {
            keys << p.labelKey;
            codes << p.code;
        }
        QCOMPARE(keys,
            QStringList({ "common.tenM", "common.oneHour", "common.threeHour", "common.oneDay" }));
        QCOMPARE(codes, QList<int>({ 1, 2, 3, 4 }));
        QCOMPARE(NoSpeakChoice::preset(2), NoSpeakChoice::preset(2));
        // The kind counts as well as the number: two days is not preset 2.
        QVERIFY(!(NoSpeakChoice::custom(2) == NoSpeakChoice::preset(2)));
    }

    void memberTotals()
    {
        const auto rows = [](int n) {
            QJsonArray out;
            for (int i = 0; i < n; ++i) {
                out.append(QJsonObject { { "role", 3 },
                    { "userInfo", QJsonObject { { "id", QString::number(20000 + i) } } } });
            }
            return out;
        };
        const QString path = QStringLiteral("/enterprise/group/groupUserList");
        // A reported total of 0 with 5 rows gives a total of 5: the row count takes over. With 20
        // rows and a total of 40, the server's figure stands.
        f->demo.loopback().queueReply(path, ScriptedReply::page(rows(5), 0));
        GroupMemberList list = await(repo().members(productGroup));
        QCOMPARE(list.members.size(), 5);
        QCOMPARE(list.total, 5);
        f->demo.loopback().queueReply(path, ScriptedReply::page(rows(20), 40));
        list = await(repo().members(productGroup));
        QCOMPARE(list.members.size(), 20);
        QCOMPARE(list.total, 40);
        // The demo's own list: the owner, the manager and the member, in its order.
        list = await(repo().members(productGroup));
        // Both scripted replies are used up, so this answer comes from the demo itself; the
        // request names just the group.
        QCOMPARE(lastBody("/enterprise/group/groupUserList"),
            (QJsonObject { { "group_id", productGroup } }));
        QStringList ids;
        QList<qint64> roles;
        for (const GroupMember& m : list.members) {
            ids << m.id;
            roles << m.role;
        }
        QCOMPARE(ids, QStringList({ alice, bob, carol }));
        QCOMPARE(roles, QList<qint64>({ 1, 2, 3 }));
    }

    // The server keeps the mute with its end time, and the member list reports it.
    void muteKeepsItsEndTime()
    {
        const qint64 before = f->demo.store().now();
        await(repo().muteMember(NoSpeakChoice::custom(7), productGroup, carol));
        // Points into the demo's store, so later reads through it show what the following calls
        // left there.
        DemoMember* m = group().member(carol);
        QCOMPARE(m->noSpeakDay, 7);
        // The server stamps its own time a little after before was read, so a minute of slack is
        // allowed around 7 times 86,400,000 ms.
        QVERIFY(qAbs(m->noSpeakTime - (before + 7 * kDayMs)) < 60000);
        GroupMemberList list = await(repo().members(productGroup));
        QCOMPARE(list.members.at(2).muteDays, 7);
        QCOMPARE(list.members.at(2).muteEndTime, m->noSpeakTime);

        await(repo().muteMember(NoSpeakChoice::preset(2), productGroup, carol));
        // Still measured from the start of the test: the one-hour mute replaces the seven days and
        // is not added to them.
        QVERIFY(qAbs(m->noSpeakTime - (before + kHourMs)) < 60000);

        await(repo().muteMember(std::nullopt, productGroup, carol));
        QCOMPARE(m->noSpeakTime, 0);
        QCOMPARE(m->noSpeakDay, 0);
        list = await(repo().members(productGroup));
        QCOMPARE(list.members.at(2).muteEndTime, 0);
    }

    void rolesAndOwnership()
    {
        await(repo().setManager(productGroup, 2, carol));
        QCOMPARE(lastBody("/enterprise/group/setManager"),
            (QJsonObject { { "id", productGroup }, { "user_id", carol }, { "role", 2 } }));
        QCOMPARE(group().member(carol)->role, 2);
        await(repo().setManager(productGroup, 3, bob));
        QCOMPARE(group().member(bob)->role, 3);

        // Bob is a plain member again by now, so ownership can go to someone who is not a manager.
        // Alice drops to role 3, not 2.
        await(repo().changeOwner(productGroup, bob));
        QCOMPARE(lastBody("/enterprise/group/changeOwner"),
            (QJsonObject { { "id", productGroup }, { "user_id", bob } }));
        QCOMPARE(group().member(bob)->role, 1);
        QCOMPARE(group().member(alice)->role, 3);
        // No longer the owner: the server refuses, and the failure reaches the caller.
        QVERIFY_THROWS_EXCEPTION(ApiException, await(repo().setManager(productGroup, 2, carol)));
    }

    void addAndRemoveMembers()
    {
        await(repo().addMembers(productGroup, { dave, QStringLiteral("10005") }));
        QCOMPARE(lastBody("/enterprise/group/addGroupUser"),
            (QJsonObject { { "id", productGroup }, { "user_ids", QJsonArray { dave, "10005" } } }));
        QVERIFY(group().member(dave));

        // The flag travels as is_black: 1 for true, 0 for false.
        await(repo().removeMember(productGroup, true, dave));
        QCOMPARE(lastBody("/enterprise/group/removeUser"),
            (QJsonObject { { "id", productGroup }, { "user_id", dave }, { "is_black", 1 } }));
        QVERIFY(!group().member(dave));
        await(repo().removeMember(productGroup, false, QStringLiteral("10005")));
        QCOMPARE(lastBody("/enterprise/group/removeUser").value("is_black"), 0);
    }

    // Carol's own client follows the owner's changes as they happen.
    void anotherMemberSeesItLive()
    {
        // Set before carol's client starts; otherwise her connection would be bound to alice and
        // the changes would not reach her as carol.
        nextUser = carol;
        SecondClient carolClient(f->demo, carol, QStringLiteral("demo-token-carol"));
        carolClient.start();
        QVERIFY(carolClient.conversation(productGroup));

        await(repo().rename(productGroup, QStringLiteral("新名字")));
        // Polled because the new name reaches carol over her own connection, at a time the awaited
        // call says nothing about.
        QTRY_COMPARE(carolClient.conversation(productGroup)->displayName(), "新名字");

        await(repo().removeMember(productGroup, false, carol));
        QTRY_VERIFY(!carolClient.conversation(productGroup));
        QVERIFY(f->conversation(productGroup));
    }

    void renameNoticeAndSettingsAlignLocally()
    {
        QVERIFY(contact(productGroup));
        await(repo().rename(productGroup, QStringLiteral("产品组")));
        QCOMPARE(lastBody("/enterprise/group/editGroupName"),
            (QJsonObject { { "id", productGroup }, { "displayName", "产品组" } }));
        // No polling: the local rows are already aligned when rename() completes.
        QCOMPARE(contact(productGroup)->displayName(), "产品组");
        QCOMPARE(f->conversation(productGroup)->displayName(), "产品组");
        QCOMPARE(group().name, "产品组");

        // The values mix numbers and a string, and the comparisons below require each to pass
        // through with its type unchanged.
        const QJsonObject setting { { "invite", 0 }, { "nospeak", 1 }, { "profile", "0" } };
        await(repo().saveSettings(productGroup, setting));
        QCOMPARE(lastBody("/enterprise/group/groupSetting"),
            (QJsonObject { { "id", productGroup }, { "setting", setting } }));
        QCOMPARE(f->conversation(productGroup)->extra().value("setting").toObject(), setting);

        await(repo().setNotice(productGroup, QStringLiteral("下周一停会")));
        QCOMPARE(group().notice, "下周一停会");
        const QJsonObject extra = f->conversation(productGroup)->extra();
        QCOMPARE(extra.value("notice").toString(), "下周一停会");
        // The notice is merged into extra; writing it must not drop the setting saved before.
        QCOMPARE(extra.value("setting").toObject(), setting);

        // Without a stored conversation the server still takes it, and nothing local appears.
        await(ConversationDao(f->db()).deleteConversation(productGroup));
        await(repo().setNotice(productGroup, QStringLiteral("只在服务端")));
        QCOMPARE(group().notice, "只在服务端");
        QVERIFY(!f->conversation(productGroup));
    }

    void refusedCallChangesNothingLocal()
    {
        // Counted from what the group already holds, plus the one message sent next, so the check
        // does not depend on the demo's starting data.
        const qsizetype stored = f->messages(productGroup).size() + 1;
        f->send(bob, productGroup, QStringLiteral("留着"));
        QTRY_COMPARE(f->messages(productGroup).size(), stored);
        // The owner cannot leave before handing the group over.
        QVERIFY_THROWS_EXCEPTION(ApiException, await(repo().quit(productGroup, alice)));
        // Local data may go only once the server has agreed, so a refusal leaves conversation,
        // contact and messages in place.
        QVERIFY(f->conversation(productGroup));
        QVERIFY(contact(productGroup));
        QCOMPARE(f->messages(productGroup).size(), stored);
    }

    void quitForgetsTheGroup()
    {
        const QString reading = group(QStringLiteral("group-2")).conversationId();
        await(repo().join(reading,
            QJsonObject { { "id", reading }, { "displayName", "读书会" }, { "avatar", "" } },
            QString()));
        QVERIFY(f->conversation(reading));
        f->send(dave, reading, QStringLiteral("欢迎"));
        // Waits for the message so that quitting has something to delete.
        QTRY_COMPARE(f->messages(reading).size(), 1);

        await(repo().quit(reading, alice));
        // Leaving goes through the same endpoint as removing a member, with one's own id and
        // is_black 0.
        QCOMPARE(lastBody("/enterprise/group/removeUser"),
            (QJsonObject { { "id", reading }, { "user_id", alice }, { "is_black", 0 } }));
        QVERIFY(!group(reading).member(alice));
        QVERIFY(!f->conversation(reading));
        QVERIFY(!contact(reading));
        QCOMPARE(f->messages(reading).size(), 0);
    }

    void disbandForgetsTheGroup()
    {
        const qsizetype stored = f->messages(productGroup).size() + 1;
        f->send(bob, productGroup, QStringLiteral("最后一条"));
        QTRY_COMPARE(f->messages(productGroup).size(), stored);
        await(repo().disband(productGroup));
        QCOMPARE(
            lastBody("/enterprise/group/removeGroup"), (QJsonObject { { "id", productGroup } }));
        // Asks the store directly, as group() would dereference null here.
        QVERIFY(!f->demo.store().group(productGroup));
        QVERIFY(!f->conversation(productGroup));
        QVERIFY(!contact(productGroup));
        QCOMPARE(f->messages(productGroup).size(), 0);
    }

    void clearRemovesLocalMessages()
    {
        const qsizetype stored = f->messages(productGroup).size() + 2;
        f->send(bob, productGroup, QStringLiteral("一"));
        f->send(carol, productGroup, QStringLiteral("二"));
        QTRY_COMPARE(f->messages(productGroup).size(), stored);
        await(repo().clearMessages(productGroup));
        QCOMPARE(
            lastBody("/enterprise/group/clearMessage"), (QJsonObject { { "id", productGroup } }));
        QCOMPARE(f->messages(productGroup).size(), 0);
        // Unlike quitting or disbanding, clearing keeps the conversation.
        QVERIFY(f->conversation(productGroup));
        // The server's copies must be gone too, not just the local ones.
        for (const DemoMessage& m : f->demo.store().messages()) {
            QVERIFY(m.to != productGroup);
        }
    }
};

} // namespace vt::test

VT_TEST_GUILESS_MAIN(vt::test::TestGroupAdmin)
#include "test_group_admin.moc"
