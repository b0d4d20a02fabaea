// The members page's rules as tables: rights before and after the list loads, profile taps,
// role tags, the options sheet's entries, and the mute sheet's working choice.
#include "features/group_members/group_member_sheets.h"
#include "features/group_members/member_rules.h"
#include "features/group_members/no_speak_sheet_state.h"
#include "test_main.h"

#include <QtTest>

using namespace vt;

namespace {

// Checks rule functions on plain values, with no page, server or signed-in session behind them.
// Each slot ending in _data declares columns and rows, and Qt Test runs the slot of the same name
// once for every row, so column names and types must match the QFETCH lines there. Roles travel as
// numbers: in these tables 1 gives owner rights, 2 manager rights and 3 neither. The user's own id
// is "1" throughout and the other member is "2", so a rule about one's own row depends on the id
// alone.
const QString me = QStringLiteral("1");

// Sets only the id, a name derived from it ("2" becomes "M2") and the role; the other fields keep
// their defaults.
GroupMember member(const QString& id, qint64 role)
{
    GroupMember m;
    m.id = id;
    m.displayName = QStringLiteral("M") + id;
    m.role = role;
    return m;
}

// Joins answer and label into one string per entry, such as "manager=group.setManage", and keeps
// the order, so a single list comparison covers answers, labels and sequence.
QStringList answers(const QList<MemberSheetEntry>& entries)
{
    QStringList out;
    for (const MemberSheetEntry& e : entries) {
        out << e.answer + QLatin1Char('=') + e.labelKey;
    }
    return out;
}

} // namespace

class TestMemberRules : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void permissions_data()
    {
        QTest::addColumn<QList<GroupMember>>("members");
        QTest::addColumn<bool>("loaded");
        QTest::addColumn<QString>("user");
        QTest::addColumn<qint64>("storedRole");
        QTest::addColumn<bool>("owner");
        QTest::addColumn<bool>("manager");
        // The user is a manager here, while the row using this list passes stored role 1. The
        // sources disagree on purpose, so the result shows which one was used.
        const QList<GroupMember> list { member(me, 2), member("2", 1) };
        QTest::newRow("before the list: stored owner")
            << QList<GroupMember>() << false << me << qint64(1) << true << false;
        QTest::newRow("before the list: stored manager")
            << QList<GroupMember>() << false << me << qint64(2) << false << true;
        QTest::newRow("before the list: member")
            << QList<GroupMember>() << false << me << qint64(3) << false << false;
        // An empty user id gets no rights, even with a stored role of 1.
        QTest::newRow("before the list: nobody signed in")
            << QList<GroupMember>() << false << QString() << qint64(1) << false << false;
        QTest::newRow("the list wins over the stored role")
            << list << true << me << qint64(1) << false << true;
        // Once the list is loaded, a user missing from it has no rights; the stored role 1 is no
        // longer a fallback.
        QTest::newRow("loaded without the user")
            << QList<GroupMember> { member("2", 1) } << true << me << qint64(1) << false << false;
    }
    void permissions()
    {
        QFETCH(QList<GroupMember>, members);
        QFETCH(bool, loaded);
        QFETCH(QString, user);
        QFETCH(qint64, storedRole);
        QFETCH(bool, owner);
        QFETCH(bool, manager);
        // The extra parentheses keep the comma inside the braces from splitting the macro's
        // arguments.
        QCOMPARE(effectivePermissions(members, loaded, user, storedRole),
            (GroupPermissions { owner, manager }));
    }

    void profileTaps_data()
    {
        QTest::addColumn<QString>("memberId");
        QTest::addColumn<int>("myRole");
        QTest::addColumn<QJsonObject>("setting");
        QTest::addColumn<bool>("isFriend");
        QTest::addColumn<int>("tap");
        const QJsonObject closed { { "profile", "0" } };
        // The setting may hold the string "0" or the number 0, and both must close the profiles.
        const QJsonObject closedNumber { { "profile", 0 } };
        const auto open = int(ProfileTap::open);
        const auto denied = int(ProfileTap::denied);
        QTest::newRow("own row") << me << 3 << QJsonObject() << false << int(ProfileTap::nothing);
        QTest::newRow("no setting: open") << "2" << 3 << QJsonObject() << false << open;
        QTest::newRow("closed, stranger") << "2" << 3 << closed << false << denied;
        QTest::newRow("closed as a number") << "2" << 3 << closedNumber << false << denied;
        QTest::newRow("closed, friend") << "2" << 3 << closed << true << open;
        QTest::newRow("closed, owner") << "2" << 1 << closed << false << open;
        QTest::newRow("closed, manager") << "2" << 2 << closed << false << open;
        QTest::newRow("profile 1")
            << "2" << 3 << QJsonObject { { "profile", "1" } } << false << open;
    }
    void profileTaps()
    {
        QFETCH(QString, memberId);
        QFETCH(int, myRole);
        QFETCH(QJsonObject, setting);
        QFETCH(bool, isFriend);
        QFETCH(int, tap);
        // Role 3 leaves both flags false, which makes the user a plain member.
        const GroupPermissions p { myRole == 1, myRole == 2 };
        QCOMPARE(
            int(profileTapOf(member(memberId, 3), me, p, profilesOpen(setting), isFriend)), tap);
    }

    void roleTags()
    {
        QCOMPARE(roleTagOf(1), (RoleTag { "group.owner", "#E54D42" }));
        QCOMPARE(roleTagOf(2), (RoleTag { "group.manage", "#F37B1D" }));
        // Role 0 still gets a tag, in the manager's colour, whereas role 3 gets an empty one, so
        // the two can't be treated alike.
        QCOMPARE(roleTagOf(0), (RoleTag { "group.user", "#F37B1D" }));
        QCOMPARE(roleTagOf(3), RoleTag {});
    }

    void sheetEntries_data()
    {
        QTest::addColumn<int>("myRole");
        QTest::addColumn<QString>("memberId");
        QTest::addColumn<int>("memberRole");
        QTest::addColumn<QStringList>("entries");
        QTest::newRow("owner on a manager")
            << 1 << "2" << 2
            << QStringList { "owner=group.moveManage", "manager=group.cancelManage",
                   "nospeak=group.setNoSpeak", "remove=group.moveUser" };
        // The answer stays "manager" in both directions; only the label follows the member's role,
        // cancelManage for 2 and setManage for 3.
        QTest::newRow("owner on a member")
            << 1 << "2" << 3
            << QStringList { "owner=group.moveManage", "manager=group.setManage",
                   "nospeak=group.setNoSpeak", "remove=group.moveUser" };
        QTest::newRow("manager on a member")
            << 2 << "2" << 3 << QStringList { "remove=group.moveUser" };
        QTest::newRow("manager on a manager")
            << 2 << "2" << 2 << QStringList { "remove=group.moveUser" };
        QTest::newRow("manager on the owner") << 2 << "2" << 1 << QStringList {};
        // A role of 0 yields no entries, even for the owner.
        QTest::newRow("owner on a member of unknown role") << 1 << "2" << 0 << QStringList {};
        QTest::newRow("owner on himself") << 1 << me << 1 << QStringList {};
        QTest::newRow("member on a member") << 3 << "2" << 3 << QStringList {};
    }
    void sheetEntries()
    {
        QFETCH(int, myRole);
        QFETCH(QString, memberId);
        QFETCH(int, memberRole);
        QFETCH(QStringList, entries);
        const GroupMember m = member(memberId, memberRole);
        const GroupPermissions p { myRole == 1, myRole == 2 };
        // Runs both steps together: first which actions the user has on this member, then the
        // entries made from them.
        QCOMPARE(answers(memberSheetEntries(m, memberActionsOf(m, me, p))), entries);
    }

    // The mute sheet's working choice: where it starts and what each tap makes of it.
    void noSpeakSheet_data()
    {
        QTest::addColumn<int>("muteDays");
        QTest::addColumn<QStringList>("taps");
        QTest::addColumn<QString>("choice");
        QTest::newRow("not muted starts at 1 day")
            << 0 << QStringList {} << "NoSpeakChoice.custom(1 天)";
        QTest::newRow("7 days starts at 7") << 7 << QStringList {} << "NoSpeakChoice.custom(7 天)";
        // The starting value is capped: 400 becomes 365, just as 0 is raised to 1.
        QTest::newRow("400 days starts at 365")
            << 400 << QStringList {} << "NoSpeakChoice.custom(365 天)";
        QTest::newRow("minus at 1 stays 1")
            << 1 << QStringList { "minus" } << "NoSpeakChoice.custom(1 天)";
        QTest::newRow("plus at 365 stays 365")
            << 365 << QStringList { "plus" } << "NoSpeakChoice.custom(365 天)";
        QTest::newRow("one hour") << 7 << QStringList { "preset2" } << "NoSpeakChoice.preset(2)";
        // Picking a preset drops the earlier 7 days, so plus counts from 1 and gives 2, not 8, and
        // the choice is custom again.
        QTest::newRow("one hour, then plus")
            << 7 << QStringList { "preset2", "plus" } << "NoSpeakChoice.custom(2 天)";
        QTest::newRow("a preset, then custom")
            << 7 << QStringList { "preset4", "custom" } << "NoSpeakChoice.custom(1 天)";
        // Six taps from the starting 1 day make 7.
        QTest::newRow("custom up to 7")
            << 0 << QStringList(6, "plus") << "NoSpeakChoice.custom(7 天)";
    }
    void noSpeakSheet()
    {
        QFETCH(int, muteDays);
        QFETCH(QStringList, taps);
        QFETCH(QString, choice);
        NoSpeakSheetState state(muteDays, false);
        for (const QString& tap : taps) {
            if (tap == u"minus") {
                state.minus();
            } else if (tap == u"plus") {
                state.plus();
            } else if (tap == u"custom") {
                state.pickCustom();
            } else {
                // Skips the six letters of "preset", so "preset2" passes 2. Every name not matched
                // above ends up here, so a new kind of tap needs its own branch.
                state.pickPreset(tap.mid(6).toInt());
            }
        }
        QCOMPARE(state.choice().toString(), choice);
        // Whatever the taps, custom must hold exactly when the preset code is 0.
        QCOMPARE(state.custom(), state.presetCode() == 0);
    }

    void sheetResultText()
    {
        QCOMPARE(NoSpeakSheetResult { NoSpeakChoice::custom(7) }.toString(),
            "NoSpeakSheetResult.apply(NoSpeakChoice.custom(7 天))");
        // A default-constructed result means lifting the mute, not an absent choice.
        QCOMPARE(NoSpeakSheetResult {}.toString(), "NoSpeakSheetResult.cancelMute()");
    }
};

// The class with Q_OBJECT lives in this .cpp, so its moc output has to be included after it, or
// the meta-object code would be missing at link time.
VT_TEST_GUILESS_MAIN(TestMemberRules)
#include "test_member_rules.moc"
