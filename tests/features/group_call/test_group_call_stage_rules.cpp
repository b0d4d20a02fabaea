// The rules behind the group-call screens: which layout the stage takes, the wall's grid,
// the speaker strip, the members' names and statuses, and the diagnostics sheet's lines.
#include "core/i18n/app_i18n.h"
#include "domain/group_call/sfu_trace.h"
#include "features/group_call/group_call_diagnostics_model.h"
#include "features/group_call/group_call_member_model.h"
#include "features/group_call/group_call_stage.h"
#include "hostile_name.h"
#include "test_main.h"

#include "manual_clock.h"

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QTest>

using namespace vt;
using namespace vt::test;

namespace {

// "id:flags" with I in the call, M me, S sharing.
GroupCallMember member(const QString& text)
{
    // Splitting gives at least one part, so at(0) is valid for any text, and value(1) is empty
    // where no colon follows. "1:MI" becomes user 1, me and in the call; "3:" becomes a known
    // member who is outside it. The name stays unset and the microphone is on for everyone made
    // here.
    const QStringList parts = text.split(u':');
    GroupCallMember m;
    m.userId = parts.at(0);
    const QString flags = parts.value(1);
    m.inCall = flags.contains(u'I');
    m.isMe = flags.contains(u'M');
    m.sharing = flags.contains(u'S');
    m.micOn = true;
    return m;
}

} // namespace

// The data tables carry the speaker as an optional column, and addColumn and QFETCH go through
// Qt's meta-type system. The macro has to stand at global scope, ahead of the first use of the
// type.
Q_DECLARE_METATYPE(std::optional<QString>)

class TestGroupCallStageRules : public QObject {
    Q_OBJECT

    AppI18n m_i18n;

private Q_SLOTS:
    // Expected texts are looked up in this same object, so the tests pin the keys and the layout
    // of a line, not the English wording.
    void initTestCase() { m_i18n.loadNow(u"en"_qs); }

    // The rows walk down the order of precedence: a remote share with its stream, then my own
    // share, then the speaker, and the wall when none of these holds.
    void layoutChoice_data()
    {
        QTest::addColumn<QStringList>("members");
        QTest::addColumn<std::optional<QString>>("speaker");
        QTest::addColumn<QString>("screenStream"); // "-": no remote share
        QTest::addColumn<bool>("mySharing");
        QTest::addColumn<QString>("layout");
        QTest::addColumn<QString>("shownSpeaker");

        const QStringList three { u"1:MI"_qs, u"2:I"_qs, u"3:I"_qs };
        const std::optional<QString> none;
        QTest::newRow("remote share beats everything")
            << three << std::optional<QString>(u"2"_qs) << u"stream-7"_qs << true << u"screen"_qs
            << QString();
        // An empty stream differs from "-": the test still builds a screenMedia for it, only
        // without a stream. The choice must then fall through to my own share, which is on in this
        // row.
        QTest::newRow("a share without a stream is not shown")
            << three << none << QString() << true << u"myScreen"_qs << QString();
        QTest::newRow("my share beats the speaker")
            << three << std::optional<QString>(u"2"_qs) << u"-"_qs << true << u"myScreen"_qs
            << QString();
        QTest::newRow("speaker with two in the call")
            << QStringList { u"1:MI"_qs, u"2:I"_qs, u"3:"_qs } << std::optional<QString>(u"2"_qs)
            << u"-"_qs << false << u"speaker"_qs << u"2"_qs;
        // User 1 is the active speaker and a known member, but is the only one in the call. The
        // speaker layout needs a second member in the call, so the wall stays.
        QTest::newRow("speaker alone in the call: wall")
            << QStringList { u"1:MI"_qs, u"2:"_qs } << std::optional<QString>(u"1"_qs) << u"-"_qs
            << false << u"wall"_qs << QString();
        QTest::newRow("speaker nobody knows: wall") << three << std::optional<QString>(u"9"_qs)
                                                    << u"-"_qs << false << u"wall"_qs << QString();
        QTest::newRow("nobody speaks: wall")
            << three << none << u"-"_qs << false << u"wall"_qs << QString();
        // Users 1 and 2 make the two in the call that the speaker layout needs. User 3 is outside
        // it, yet is looked up among all the members and is therefore shown.
        QTest::newRow("a speaker not in the call still counts as found")
            << QStringList { u"1:MI"_qs, u"2:I"_qs, u"3:"_qs } << std::optional<QString>(u"3"_qs)
            << u"-"_qs << false << u"speaker"_qs << u"3"_qs;
    }
    void layoutChoice()
    {
        QFETCH(QStringList, members);
        QFETCH(std::optional<QString>, speaker);
        QFETCH(QString, screenStream);
        QFETCH(bool, mySharing);
        QFETCH(QString, layout);
        QFETCH(QString, shownSpeaker);

        GroupCallView view;
        view.phase = SfuRoomPhase::joined;
        for (const QString& m : members) {
            view.members << member(m);
        }
        view.activeSpeaker = speaker;
        // Only "-" leaves screenMedia unset. Testing for an empty text here instead would lose the
        // row about a share without a stream.
        if (screenStream != u"-") {
            view.screenMedia
                = SfuIncomingMedia { u"2"_qs, u"screen"_qs, u"4"_qs, u"video"_qs, screenStream };
        }
        view.screenSharing = mySharing;
        const GroupCallStageChoice choice = chooseGroupCallStage(view);
        QCOMPARE(groupCallStageName(choice.layout), layout);
        // The choice has no speaker outside the speaker layout, so the fallback to an empty id
        // lets one column cover both cases without reading through an unset value.
        QCOMPARE(choice.speaker ? choice.speaker->userId : QString(), shownSpeaker);
    }

    void wallColumns_data()
    {
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("columns");
        // The counts sit on the edges of the steps: 4 still gives two columns and 5 gives three, 9
        // still three and 10 four. 0 checks the empty wall and 25 that the columns stop growing.
        // Only the first pair spells out its type; the other braces take theirs from it.
        for (const auto& [n, c] :
            { std::pair { 0, 2 }, { 1, 2 }, { 4, 2 }, { 5, 3 }, { 9, 3 }, { 10, 4 }, { 25, 4 } }) {
            QTest::addRow("%d members", n) << n << c;
        }
    }
    void wallColumns()
    {
        QFETCH(int, members);
        QFETCH(int, columns);
        QCOMPARE(groupCallWallColumns(members), columns);
    }

    // w = width - 56; c = ceil(w / 240) when w > 220, else 1; fewer members than columns
    // are centred by the side padding.
    void desktopWall_data()
    {
        QTest::addColumn<double>("width");
        QTest::addColumn<int>("members");
        QTest::addColumn<int>("columns");
        QTest::addColumn<double>("side");
        // Here w is 250 - 56 = 194, not above 220, so there is one column. Three members fill it,
        // which leaves the plain side padding of 28.
        QTest::newRow("narrow stage, one column") << 250.0 << 3 << 1 << 28.0;
        // Here w is 221, just past the limit, so the division applies: ceil(221 / 240) is still 1.
        // One member fills the one column and nothing is centred.
        QTest::newRow("just over a cell") << 277.0 << 1 << 1 << 28.0;
        // Here w is 960 and 960 / 240 is exactly 4, so rounding up adds no column. Five members
        // are more than one row holds, so the padding stays at 28.
        QTest::newRow("wide, full row") << 1016.0 << 5 << 4 << 28.0;
        // w 960, c 4, cell (960 - 60) / 4 = 225, two cells 470: (960 - 470) / 2 + 28.
        QTest::newRow("wide, two members centred") << 1016.0 << 2 << 4 << 273.0;
        // w 1224, c 6, cell (1224 - 100) / 6 = 187.33, one cell: (1224 - 187.33) / 2 + 28.
        QTest::newRow("wider, one member centred") << 1280.0 << 1 << 6 << 546.333;
    }
    void desktopWall()
    {
        QFETCH(double, width);
        QFETCH(int, members);
        QFETCH(int, columns);
        QFETCH(double, side);
        const GroupCallDesktopWall wall = groupCallDesktopWall(width, members);
        QCOMPARE(wall.columns, columns);
        // The expected 546.333 is a rounded third, so an exact comparison, or QCOMPARE's very
        // tight one for doubles, would fail. The message prints the padding that was computed.
        QVERIFY2(std::abs(wall.sidePadding - side) < 0.01,
            qPrintable(QString::number(wall.sidePadding)));
    }

    // In the narrow rows the avatar is 60 less than the strip (126 and 66, 210 and 150). In the
    // desktop rows it stays 56 while the strip grows from 120 to 140.
    void speakerStrip_data()
    {
        QTest::addColumn<bool>("desktop");
        QTest::addColumn<double>("height");
        QTest::addColumn<int>("others");
        QTest::addColumn<double>("strip"); // 0: none
        QTest::addColumn<double>("avatar");
        QTest::newRow("narrow too low") << false << 280.0 << 2 << 0.0 << 0.0;
        QTest::newRow("narrow just enough") << false << 300.0 << 2 << 126.0 << 66.0;
        QTest::newRow("narrow capped") << false << 1000.0 << 2 << 210.0 << 150.0;
        QTest::newRow("desktop too low") << true << 290.0 << 2 << 0.0 << 0.0;
        // The stage is high enough here; having nobody else to show is what removes the strip.
        QTest::newRow("desktop no others") << true << 600.0 << 0 << 0.0 << 0.0;
        QTest::newRow("desktop") << true << 400.0 << 1 << 120.0 << 56.0;
        QTest::newRow("desktop capped") << true << 700.0 << 3 << 140.0 << 56.0;
    }
    void speakerStrip()
    {
        QFETCH(bool, desktop);
        QFETCH(double, height);
        QFETCH(int, others);
        QFETCH(double, strip);
        QFETCH(double, avatar);
        // The narrow rule takes the height alone, so the "others" column has no effect in the
        // narrow rows.
        const std::optional<GroupCallSpeakerStrip> s
            = desktop ? groupCallDesktopStrip(height, others) : groupCallNarrowStrip(height);
        // A strip of 0 in the table stands for an empty optional. Presence is compared first and
        // the sizes are read only when there is a strip, so the avatar column is not checked in
        // the rows without one.
        QCOMPARE(s.has_value(), strip > 0);
        if (s) {
            QCOMPARE(s->height, strip);
            QCOMPARE(s->avatar, avatar);
        }
    }

    // Two choices are covered: the name shown, with its fallbacks, and the status. For the status,
    // being outside the call comes before speaking, and speaking comes before the microphone's
    // state.
    void memberRows_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("isMe");
        QTest::addColumn<bool>("inCall");
        QTest::addColumn<bool>("micOn");
        QTest::addColumn<bool>("speaking");
        QTest::addColumn<QString>("shown");
        QTest::addColumn<QString>("statusKey");
        QTest::newRow("named, speaking")
            << u"Bob"_qs << false << true << true << true << u"Bob"_qs << u"group.callSpeaking"_qs;
        QTest::newRow("me without a name, mic on") << QString() << true << true << true << false
                                                   << u"group.callMe"_qs << u"call.micOnState"_qs;
        QTest::newRow("stranger, muted") << QString() << false << true << false << false
                                         << u"group.user"_qs << u"group.callMuted"_qs;
        // The speaking flag is still set from the last level, but membership decides first;
        // otherwise someone who has left would go on being shown as speaking.
        QTest::newRow("not in the call, though the last level said speaking")
            << u"Carol"_qs << false << false << false << true << u"Carol"_qs
            << u"group.callNotJoined"_qs;
        QTest::newRow("a hostile name, as every screen shows it")
            << hostileName() << false << true << true << false << hostileNameShown()
            << u"call.micOnState"_qs;
        // The raw name is not empty: it holds a right-to-left override and a space. The fallback
        // therefore has to be decided on what is left after the name is cleaned, not on the text
        // as it came.
        QTest::newRow("only an override: the generic user")
            << QStringLiteral("\u202E ") << false << true << true << false << u"group.user"_qs
            << u"call.micOnState"_qs;
    }
    void memberRows()
    {
        QFETCH(QString, name);
        QFETCH(bool, isMe);
        QFETCH(bool, inCall);
        QFETCH(bool, micOn);
        QFETCH(bool, speaking);
        QFETCH(QString, shown);
        QFETCH(QString, statusKey);
        GroupCallMember m;
        m.userId = u"7"_qs;
        m.name = name;
        m.isMe = isMe;
        m.inCall = inCall;
        m.micOn = micOn;
        m.speaking = speaking;
        const GroupCallMemberRow row = groupCallMemberRow(m, m_i18n);
        // The column holds either a literal name or a text key, told apart by the "group." prefix:
        // "group.callMe" is looked up, "Bob" is compared as it is. A literal name with that prefix
        // would be taken for a key.
        const QString expectedName = shown.startsWith(u"group.") ? m_i18n.t(shown) : shown;
        QCOMPARE(row.displayName, expectedName);
        QCOMPARE(row.status, m_i18n.t(statusKey));
    }

    // The model keeps its rows when only flags change, and resets when members come or go.
    void memberModel()
    {
        GroupCallMemberModel model;
        // The tester checks the model's signals and indexes through every change below and reports
        // a breach as a test failure. It is attached before the first rows go in so that this fill
        // is checked too.
        QAbstractItemModelTester tester(
            &model, QAbstractItemModelTester::FailureReportingMode::QtTest);
        // Builds rows from the short member texts and marks the one whose id equals `speaking`;
        // passing {} marks nobody.
        const auto rows = [this](const QStringList& texts, const QString& speaking) {
            QList<GroupCallMemberRow> out;
            for (const QString& s : texts) {
                GroupCallMember m = member(s);
                m.speaking = m.userId == speaking;
                out << groupCallMemberRow(m, m_i18n);
            }
            return out;
        };
        model.setRows(rows({ u"1:MI"_qs, u"2:I"_qs }, {}));
        QCOMPARE(model.count(), 2);
        // The spies start after the first fill, so its signals are not in the counts below.
        QSignalSpy resets(&model, &QAbstractItemModel::modelReset);
        QSignalSpy changes(&model, &QAbstractItemModel::dataChanged);
        // The ids and their order are the same and only user 2 starts speaking. One dataChanged
        // that begins at row 1 is expected, with row 0 left out of it.
        model.setRows(rows({ u"1:MI"_qs, u"2:I"_qs }, u"2"_qs));
        QCOMPARE(resets.size(), 0);
        QCOMPARE(changes.size(), 1);
        QCOMPARE(changes.at(0).at(0).toModelIndex().row(), 1);
        QCOMPARE(model.data(model.index(1), GroupCallMemberModel::SpeakingRole).toBool(), true);
        // The number of rows is still two, but user 3 has taken user 2's place. The model has to
        // compare ids, not counts, to see that a reset is due.
        model.setRows(rows({ u"1:MI"_qs, u"3:I"_qs }, {}));
        QCOMPARE(resets.size(), 1);
        QCOMPARE(model.data(model.index(1), GroupCallMemberModel::UserIdRole).toString(), u"3"_qs);
    }

    // Missing sessions and empty lists read "none"; the timeline keeps failures apart.
    void diagnosticsLines()
    {
        ManualClock clock;
        SfuTrace trace(clock);
        SfuRoomDiagnostics d;
        d.roomId = u"1"_qs;
        d.epoch = 3;
        d.phase = SfuRoomPhase::joining;
        // The diagnostics only point at the trace, so entries recorded later are seen without
        // setting it again. The trace is declared before them and so outlives them.
        d.trace = &trace;
        const QString none = m_i18n.t(u"call.diagNone"_qs);

        // The lines are worked out at the time of the call, which is why they are built again
        // after the fields and the trace change.
        GroupCallDiagnosticsLines lines = groupCallDiagnosticsLines(d, m_i18n);
        QCOMPARE(lines.room.size(), 4);
        QCOMPARE(
            lines.room.at(0), m_i18n.t(u"group.diagRoomId"_qs) + u"：1（epoch 3，joining）"_qs);
        QCOMPARE(lines.room.at(1),
            m_i18n.t(u"group.diagSessions"_qs) + u"："_qs + none + u" ｜ "_qs + none);
        QCOMPARE(lines.room.at(2), m_i18n.t(u"group.diagPublished"_qs) + u"："_qs + none);
        QCOMPARE(lines.room.at(3), m_i18n.t(u"group.diagSpeaker"_qs) + u"："_qs + none);
        QCOMPARE(lines.subscriptions, QStringList { none });
        // An empty timeline still yields one entry, the placeholder text, so the sheet has a line
        // to show.
        QCOMPARE(lines.timeline.size(), 1);
        QCOMPARE(lines.timeline.at(0).first, m_i18n.t(u"call.diagEmpty"_qs));
        QCOMPARE(lines.counters, trace.counters());

        d.publishSession = u"pub-1"_qs;
        d.receiveSession = u"rec-1"_qs;
        d.published = QStringList { u"mic → 0"_qs, u"screen → 1"_qs };
        d.subscriptions = QStringList { u"2|mic → 100（发布者会话 pub-9）"_qs };
        d.activeSpeaker = u"2"_qs;
        trace.record(u"发布 mic"_qs);
        // The clock moves 1500 ms between the two records, which is where the +0.0s and +1.5s
        // below come from.
        clock.advance(1500);
        trace.record(u"订阅失败"_qs, true);
        lines = groupCallDiagnosticsLines(d, m_i18n);
        QCOMPARE(lines.room.at(1), m_i18n.t(u"group.diagSessions"_qs) + u"：pub-1 ｜ rec-1"_qs);
        QCOMPARE(
            lines.room.at(2), m_i18n.t(u"group.diagPublished"_qs) + u"：mic → 0、screen → 1"_qs);
        QCOMPARE(lines.room.at(3), m_i18n.t(u"group.diagSpeaker"_qs) + u"：2"_qs);
        QCOMPARE(lines.subscriptions, d.subscriptions);
        QCOMPARE(lines.timeline.size(), 2);
        QCOMPARE(lines.timeline.at(0), qMakePair(u"+0.0s 发布 mic"_qs, false));
        // A failure is marked twice: by the suffix in the text and by the flag in the pair.
        QCOMPARE(lines.timeline.at(1), qMakePair(u"+1.5s 订阅失败  ← 失败"_qs, true));
    }
};

// The Q_OBJECT class is defined in this .cpp, so moc's output is included below it, where the full
// class is already known.
VT_TEST_MAIN(TestGroupCallStageRules)
#include "test_group_call_stage_rules.moc"
