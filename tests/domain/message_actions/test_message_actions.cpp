/*
 * Checks what a user may do with a chat message and how its raw fields become typed payloads.
 * Tables drive the action menu and the time separators; several other slots build one Sample and
 * change it step by step, so a check there depends on the assignments above it. make() turns a
 * Sample into the Message under test. initTestCase has to run first, as it sets the time zone and
 * loads the translations used for separator labels. The current time is passed in as kNow, so ages
 * do not depend on the machine's clock.
 */
#include "core/format/time_format.h"
#include "core/i18n/app_i18n.h"
#include "domain/message_actions/message_actions.h"
#include "domain/message_actions/message_payloads.h"
#include "test_main.h"
#include "test_text.h"

#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

#include <ctime>

using namespace vt;

namespace {

const QString kMe = QStringLiteral("me");
constexpr qint64 kNow = 1767600000000LL; // a fixed "now"

// initTestCase writes this out as en.json. Only the time patterns are needed, because separator
// labels are the one thing here that reads the table.
constexpr auto kTable = R"({"time": {"am": "AM", "pm": "PM", "chatToday": "{H}:{mm}",
            "chatDay": "{m}-{d} {H}:{mm}", "chatYear": "{y}-{m}-{d} {H}:{mm}"}})";

// Of these four rows only id 7 may become a forward target: the user's own row, the row with an
// empty id and the one with is_group 2 are left out. The numeric id has to come out as text.
constexpr auto kFriends = R"([
            {"id":"me","displayName":"Me"},
            {"id":"","displayName":"Empty"},
            {"id":7,"displayName":"Zhang San","name_py":"zhangsan","avatar":"a.png"},
            {"id":"8","displayName":"Li","is_group":2}])";

// is_group is text here and must still be read as the number 1.
constexpr auto kGroups = R"([
            {"id":"g1","displayName":"Team","is_group":"1","name_py":"tuandui"}])";

// The defaults describe an own text, sent 10 s ago and not recalled, so a slot sets just the
// fields its rule looks at.
struct Sample {
    QString type = QStringLiteral("text");
    QString content = QStringLiteral("hi");
    QString from = QStringLiteral("me");
    qint64 sendTime = kNow - 10000;
    qint64 isUndo = 0;
    QString status = QStringLiteral("sent");
    QJsonObject ext;
    QJsonObject extra;
};

// The constructor takes its arguments by position, so a new Message field has to be added here in
// the right place. All messages get the id m1; the separator test tells them apart by sendTime.
Message make(const Sample& s)
{
    return Message(std::nullopt, 1, QStringLiteral("m1"), std::nullopt, QStringLiteral("c1"),
        s.from, QStringLiteral("name"), {}, {}, {}, s.type, s.content, s.sendTime, {}, s.ext, 0, 0,
        s.isUndo, 0, s.status, s.extra);
}

using vt::test::obj;

// Cuts the "MessageAction." prefix and joins the rest with spaces. Comparing the joined string
// checks the order of the menu as well as its content, and a failure prints the whole menu.
QString names(const QList<MessageAction>& actions)
{
    QStringList out;
    for (auto a : actions) {
        out << toString(a).mid(QStringLiteral("MessageAction.").size());
    }
    return out.join(u' ');
}

} // namespace

class TestMessageActions : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        // Separator labels show local time, so the zone is fixed before anything is formatted.
        // Changing the variable is not enough by itself; tzset makes the C library read it again.
        qputenv("TZ", "Europe/Berlin");
        tzset();
        QVERIFY(m_dir.isValid());
        QFile table(m_dir.path() + QStringLiteral("/en.json"));
        QVERIFY(table.open(QIODevice::WriteOnly));
        table.write(kTable);
        // Closing flushes the table to disk, which has to happen before loadNow reads it.
        table.close();
        m_i18n = std::make_unique<AppI18n>(m_dir.path());
        m_i18n->loadNow(QStringLiteral("en"));
    }

    // The menu by type, age, sender, role and status.
    void actions_data()
    {
        // expected lists the actions in menu order; an empty string means that no action is
        // offered.
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("from");
        QTest::addColumn<qint64>("ageMs");
        QTest::addColumn<qint64>("isUndo");
        QTest::addColumn<QString>("status");
        QTest::addColumn<bool>("group");
        QTest::addColumn<qint64>("role");
        QTest::addColumn<bool>("deleteEnabled");
        QTest::addColumn<QString>("expected");
        const QString me = kMe;
        const QString other = QStringLiteral("u2");
        QTest::newRow("my fresh text") << "text" << me << 10000LL << 0LL << "sent" << false << 0LL
                                       << true << "undo copy forward quote delete";
        QTest::newRow("my fresh text, no delete")
            << "text" << me << 10000LL << 0LL << "sent" << false << 0LL << false
            << "undo copy forward quote";
        // The undo window is open at its end: at 120000 ms undo is gone, at 119999 ms it is still
        // there.
        QTest::newRow("my text at the window's end")
            << "text" << me << 120000LL << 0LL << "sent" << false << 0LL << false
            << "copy forward quote";
        QTest::newRow("my text just inside") << "text" << me << 119999LL << 0LL << "sent" << false
                                             << 0LL << false << "undo copy forward quote";
        // deleteEnabled is true here and delete is still missing, because the message is someone
        // else's. Report is the reverse: it is offered here and not for own messages.
        QTest::newRow("other's text") << "text" << other << 10000LL << 0LL << "sent" << false << 0LL
                                      << true << "copy forward quote report";
        // Roles 1 and 2 may undo other people's messages in a group without the time window:
        // 86400000 ms is a whole day, against a window of 120 s.
        QTest::newRow("group owner, old message")
            << "text" << other << 86400000LL << 0LL << "sent" << true << 1LL << false
            << "undo copy forward quote report";
        QTest::newRow("group manager") << "image" << other << 86400000LL << 0LL << "sent" << true
                                       << 2LL << false << "undo copy forward quote report";
        QTest::newRow("group member") << "text" << other << 1000LL << 0LL << "sent" << true << 0LL
                                      << false << "copy forward quote report";
        // The same role 1 gives nothing when the chat is not a group.
        QTest::newRow("owner role outside a group")
            << "text" << other << 1000LL << 0LL << "sent" << false << 1LL << false
            << "copy forward quote report";
        // A call record offers delete at most. Neither the role nor the fresh age brings undo
        // back.
        QTest::newRow("call record")
            << "webrtc" << me << 1000LL << 0LL << "sent" << true << 1LL << true << "delete";
        QTest::newRow("other's call record")
            << "webrtc" << other << 1000LL << 0LL << "sent" << false << 0LL << false << "";
        QTest::newRow("voice") << "voice" << other << 1000LL << 0LL << "sent" << false << 0LL
                               << false << "quote report";
        // A sticker has saveEmoji where a text has copy.
        QTest::newRow("sticker") << "emoji" << other << 1000LL << 0LL << "sent" << false << 0LL
                                 << false << "saveEmoji forward quote report";
        // No action at all, not even report, although the message comes from someone else.
        QTest::newRow("money") << "money" << other << 1000LL << 0LL << "sent" << false << 0LL
                               << false << "";
        QTest::newRow("event") << "event" << other << 1000LL << 0LL << "sent" << false << 0LL
                               << false << "forward quote";
        // A recalled message can be neither undone again nor reported, even by role 1 in a group.
        QTest::newRow("recalled by other") << "text" << other << 1000LL << 1LL << "sent" << true
                                           << 1LL << false << "copy forward quote";
        // A message whose status is not sent keeps copy and delete only. The file below shows the
        // same for a failed one, where a text's type and the role make no difference.
        QTest::newRow("my going text")
            << "text" << me << 1000LL << 0LL << "going" << false << 0LL << true << "copy delete";
        QTest::newRow("my failed file")
            << "file" << me << 1000LL << 0LL << "failed" << true << 1LL << true << "copy delete";
    }
    void actions()
    {
        QFETCH(QString, type);
        QFETCH(QString, from);
        QFETCH(qint64, ageMs);
        QFETCH(qint64, isUndo);
        QFETCH(QString, status);
        QFETCH(bool, group);
        QFETCH(qint64, role);
        QFETCH(bool, deleteEnabled);
        QFETCH(QString, expected);
        Sample s;
        s.type = type;
        s.from = from;
        s.sendTime = kNow - ageMs;
        s.isUndo = isUndo;
        s.status = status;
        // The window of 120 is in seconds while the ages are in milliseconds, so it ends at 120000
        // ms.
        const auto actions
            = MessageActions::availableActions(deleteEnabled, group, make(s), kMe, kNow, 120, role);
        QCOMPARE(names(actions), expected);
    }

    void reportRules()
    {
        Sample s;
        s.from = QStringLiteral("u2");
        QVERIFY(MessageActions::canReport(make(s), kMe));
        // With an empty own id nothing can be reported, although the sender differs from it.
        QVERIFY(!MessageActions::canReport(make(s), QString()));
        // This type is excluded even when someone else sent it.
        s.type = QStringLiteral("admin_notice");
        QVERIFY(!MessageActions::canReport(make(s), kMe));
    }

    void reedit()
    {
        // Editing again needs a recalled, own, non-empty text inside the window. Each check below
        // breaks one of these and the next puts it back, so a refusal has a single cause.
        Sample s;
        s.isUndo = 1;
        QVERIFY(MessageActions::canReedit(make(s), kMe, kNow, 120));
        s.sendTime = kNow - 120000;
        QVERIFY(!MessageActions::canReedit(make(s), kMe, kNow, 120));
        // Back inside the window, so that the empty content is the only reason left to refuse.
        s.sendTime = kNow - 1;
        s.content.clear();
        QVERIFY(!MessageActions::canReedit(make(s), kMe, kNow, 120));
        s.content = QStringLiteral("x");
        s.type = QStringLiteral("image");
        QVERIFY(!MessageActions::canReedit(make(s), kMe, kNow, 120));
        s.type = QStringLiteral("text");
        s.isUndo = 0;
        QVERIFY(!MessageActions::canReedit(make(s), kMe, kNow, 120));
        s.isUndo = 1;
        s.from = QStringLiteral("u2");
        QVERIFY(!MessageActions::canReedit(make(s), kMe, kNow, 120));
    }

    void copyAndReport()
    {
        Sample s;
        // Tags are removed, the paragraph break becomes one space, and [!1f600] becomes the
        // character with that hexadecimal code point.
        s.content = QStringLiteral("<p>a</p><p>b [!1f600]</p>");
        QCOMPARE(MessageActions::copyText(make(s)), QStringLiteral("a b \U0001F600"));
        // A text needs no translated label, so an empty Translate will do.
        QCOMPARE(MessageActions::reportPreview(make(s), {}), QStringLiteral("a b \U0001F600"));
        s.type = QStringLiteral("image");
        s.content = QStringLiteral("https://a.com/x.png");
        QCOMPARE(MessageActions::copyText(make(s)), s.content);
        // Echoes the key in angle brackets, so the result shows which key was looked up.
        const ConversationRules::Translate t = [](const QString& key) { return u'<' + key + u'>'; };
        // An image is previewed by its label, while copyText above gives its address.
        QCOMPARE(MessageActions::reportPreview(make(s), t), QStringLiteral("[<common.image>]"));
    }

    void separators_data()
    {
        QTest::addColumn<QList<qint64>>("gaps"); // between consecutive messages, oldest first
        QTest::addColumn<bool>("morePending");
        QTest::addColumn<QString>("expected"); // newest first: M for a message, T for a time
        QTest::newRow("four minutes") << QList<qint64> { 240000 } << true << "M T M";
        QTest::newRow("two minutes") << QList<qint64> { 120000 } << true << "M M";
        // A gap must be longer than three minutes: 180000 ms gives no separator, 180001 ms does.
        QTest::newRow("exactly three minutes") << QList<qint64> { 180000 } << true << "M M";
        QTest::newRow("three minutes and 1 ms") << QList<qint64> { 180001 } << true << "M T M";
        // Read from the newest end: the 600000 ms gap puts a T after the first M, the 1000 ms gap
        // adds none, and the oldest message gets the last T because nothing older is pending.
        QTest::newRow("oldest shown") << QList<qint64> { 1000, 600000 } << false << "M T M M T";
        QTest::newRow("one message, nothing older") << QList<qint64> {} << false << "M T";
    }
    void separators()
    {
        QFETCH(QList<qint64>, gaps);
        QFETCH(bool, morePending);
        QFETCH(QString, expected);
        QList<Message> messages;
        Sample s;
        // Starting an hour back keeps all messages before kNow; the longest row adds 601 s.
        s.sendTime = kNow - 3600000;
        messages << make(s);
        for (qint64 gap : gaps) {
            s.sendTime += gap;
            messages << make(s);
        }
        const auto items = MessageActions::buildChatItems(messages, morePending, *m_i18n, kNow);
        QStringList shape;
        for (const auto& item : items) {
            shape << (item.isTime() ? QStringLiteral("T") : QStringLiteral("M"));
        }
        QCOMPARE(shape.join(u' '), expected);
        // Newest first, and a separator carries the newer message's time.
        QCOMPARE(items.first().message.sendTime(), messages.last().sendTime());
        // A separator follows the message it belongs to, hence i - 1, and starting at 1 keeps that
        // index valid. The expected label comes from the same formatter, so this checks which time
        // is used, not how it is written.
        for (qsizetype i = 1; i < items.size(); ++i) {
            if (items[i].isTime()) {
                QCOMPARE(items[i].label,
                    format::hoursTimeFormat(items[i - 1].message.sendTime(), *m_i18n, kNow));
            }
        }
        // Without messages there is no separator either, even though nothing older is pending.
        QVERIFY(MessageActions::buildChatItems({}, false, *m_i18n, kNow).isEmpty());
    }

    void filePayloads()
    {
        Sample s;
        s.type = QStringLiteral("file");
        s.from = QStringLiteral("u2");
        s.content = QStringLiteral("https://cdn.a.com/files/Report.PDF?sig=1/2");
        // A fileSize of "0" counts as missing, so the size falls back to the 2048 in ext.
        s.extra = obj(R"({"fileSize":"0"})");
        s.ext = obj(R"({"size":2048})");
        const FilePayload p = filePayloadOf(make(s), kMe);
        QCOMPARE(p.size, 2048);
        // The query has to be cut off before the last slash is looked for; otherwise "?sig=1/2"
        // would give the name "2".
        QCOMPARE(p.name, QStringLiteral("Report.PDF"));
        QCOMPARE(p.extension, QStringLiteral("pdf"));
        QCOMPARE(p.url, s.content);

        // extra goes before ext for both name and size. The extension is what follows the last
        // dot, in lower case: "a.tar.GZ" gives "gz".
        s.extra = obj(R"({"fileName":"a.tar.GZ","fileSize":10})");
        s.ext = obj(R"({"name":"ignored.txt","size":99,"fileName":"ext.doc"})");
        const FilePayload q = filePayloadOf(make(s), kMe);
        QCOMPARE(q.name, QStringLiteral("a.tar.GZ"));
        QCOMPARE(q.size, 10);
        QCOMPARE(q.extension, QStringLiteral("gz"));
        QCOMPARE(messageFileNameOf(make(s)), QStringLiteral("a.tar.GZ"));
        // Without extra the two functions differ: messageFileNameOf takes fileName from ext, while
        // filePayloadOf takes name.
        s.extra = {};
        QCOMPARE(messageFileNameOf(make(s)), QStringLiteral("ext.doc"));
        QCOMPARE(filePayloadOf(make(s), kMe).name, QStringLiteral("ignored.txt"));

        s.ext = {};
        // A path that ends in a slash has no file name, and a name that ends in a dot has no
        // extension; both come out empty.
        s.content = QStringLiteral("https://a.com/dir/");
        QCOMPARE(filePayloadOf(make(s), kMe).name, QString());
        QCOMPARE(filePayloadOf(make(s), kMe).extension, QString());
        s.content = QStringLiteral("https://a.com/name.");
        QCOMPARE(filePayloadOf(make(s), kMe).extension, QString());
        QCOMPARE(fileNameOfUrl(QString()), QString());
    }

    // Peer media is used only from web addresses; a local path only from our own rows.
    void mediaAddresses()
    {
        QTemporaryDir dir;
        const QString local = dir.path() + QStringLiteral("/clip.m4a");
        // The file has to exist, because a local path that leads nowhere is refused further down.
        QFile f(local);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("x");
        f.close();

        Sample s;
        s.type = QStringLiteral("voice");
        s.from = QStringLiteral("u2");
        // The scheme is matched without regard to case and the address is returned as written.
        s.content = QStringLiteral("HTTPS://cdn.a.com/v.m4a");
        // Numbers may arrive as text; "7" is read as 7.
        s.ext = obj(R"({"duration":"7"})");
        QCOMPARE(voicePayloadOf(make(s), kMe).url, s.content);
        QCOMPARE(voicePayloadOf(make(s), kMe).duration, 7);
        s.content = QStringLiteral("file:///etc/passwd");
        QCOMPARE(voicePayloadOf(make(s), kMe).url, QString());
        // A bare path in the content is refused just like the file address above.
        s.content = local;
        QCOMPARE(imagePayloadOf(make(s), kMe).url, QString());
        // A peer's row that claims a local path does not get it.
        s.extra = QJsonObject { { QStringLiteral("localPath"), local } };
        QCOMPARE(videoPayloadOf(make(s), kMe).url, QString());
        // Our own row does.
        s.from = kMe;
        QCOMPARE(videoPayloadOf(make(s), kMe).url, local);
        // The content still names the existing clip, but it is not used in its place: when the
        // file in localPath is gone, the url is empty even for our own row.
        s.extra = QJsonObject { { QStringLiteral("localPath"),
            dir.path() + QStringLiteral("/gone.m4a") } };
        QCOMPARE(videoPayloadOf(make(s), kMe).url, QString());

        // The poster passes the same address check, so a script address is dropped. Width is text
        // and height a fraction, and both must be read as numbers.
        s.ext = obj(R"({"poster":"javascript:x","duration":3,"width":"640","height":480.5})");
        s.content = QStringLiteral("http://a.com/v.mp4");
        const VideoPayload v = videoPayloadOf(make(s), kMe);
        QCOMPARE(v.poster, QString());
        QCOMPARE(v.duration, 3);
        QCOMPARE(v.width, 640.0);
        QCOMPARE(v.height, 480.5);
        s.ext = obj(R"({"fixMode":2,"width":10})");
        QCOMPARE(imagePayloadOf(make(s), kMe).fixMode, 2);
    }

    void otherPayloads()
    {
        Sample s;
        // The numeric id becomes text, and realname is used because displayName is missing.
        s.ext = obj("{\"id\":42,\"realname\":\"Real\",\"avatar\":\"https://a.com/p.png\"}");
        ContactPayload c = contactPayloadOf(make(s));
        QCOMPARE(c.id, QStringLiteral("42"));
        QCOMPARE(c.displayName, QStringLiteral("Real"));
        QCOMPARE(c.avatar, QStringLiteral("https://a.com/p.png"));
        QCOMPARE(contactCardTargetId(make(s)), QStringLiteral("42"));
        // With both names present displayName wins. The avatar is dropped because it is not a web
        // address.
        s.ext = obj(R"({"displayName":"Shown","realname":"Real","avatar":"data:x"})");
        c = contactPayloadOf(make(s));
        QCOMPARE(c.displayName, QStringLiteral("Shown"));
        QCOMPARE(c.avatar, QString());

        s.content = QStringLiteral("Somewhere");
        // One coordinate is text and the other a whole number; both are read as doubles.
        s.ext = obj(R"({"address":"Street 1","latitude":"39.9","longitude":116})");
        const LocationPayload l = locationPayloadOf(make(s));
        QCOMPARE(l.text, QStringLiteral("Somewhere"));
        QCOMPARE(l.address, QStringLiteral("Street 1"));
        QCOMPARE(l.latitude, 39.9);
        QCOMPARE(l.longitude, 116.0);

        // The flag is the text "1" and counts as true; without the key it is false, as the last
        // check shows.
        s.ext = obj(R"({"type":1,"group_call":"1","callTime":65,"participants":3})");
        const CallPayload call = callPayloadOf(make(s));
        QCOMPARE(call.type, 1);
        QVERIFY(call.groupCall);
        QCOMPARE(call.callTime, 65);
        QCOMPARE(call.participants, 3);
        s.ext = {};
        QVERIFY(!callPayloadOf(make(s)).groupCall);
    }

    void fileRules()
    {
        QCOMPARE(
            MessageActions::unsupportedKeyOf(QStringLiteral("diy")), QStringLiteral("common.diy"));
        // A type without a label of its own gets the general "not supported" key.
        QCOMPARE(MessageActions::unsupportedKeyOf(QStringLiteral("x")),
            QStringLiteral("common.nonsupportMsg"));
        QVERIFY(MessageActions::supportsLocalPreview(QStringLiteral("PDF")));
        QVERIFY(MessageActions::supportsLocalPreview(QStringLiteral("pptx")));
        QVERIFY(!MessageActions::supportsLocalPreview(QStringLiteral("txt")));
        // Case is ignored, and "acc" is accepted beside "aac".
        for (const char* ext : { "mp3", "WAV", "acc", "aac" }) {
            QVERIFY(MessageActions::isAudioFile(QLatin1String(ext)));
        }
        QVERIFY(!MessageActions::isAudioFile(QStringLiteral("m4a")));
    }

    void mapLinks()
    {
        // The base ends in a slash and the path begins with one; the result must hold just one.
        // The label does not enter the link, and whole numbers keep a decimal, so 116 becomes
        // 116.0.
        qputenv("VANTORELL_MAP_BASE", "https://maps.example.com/");
        QCOMPARE(MessageActions::mapUrlOf(QStringLiteral("ignored"), 39.9042, 116),
            QStringLiteral("https://maps.example.com/maps/search/?api=1&query=39.9042,116.0"));
        QCOMPARE(MessageActions::realText(-0.5), QStringLiteral("-0.5"));
        QCOMPARE(MessageActions::realText(0), QStringLiteral("0.0"));
        // Without the variable the built-in base is used, so only the end of the link is compared.
        qunsetenv("VANTORELL_MAP_BASE");
        QVERIFY(MessageActions::mapUrlOf({}, 1, 2).endsWith(
            QStringLiteral("/maps/search/?api=1&query=1.0,2.0")));
    }

    void forwardTargets()
    {
        const QJsonArray friends = QJsonDocument::fromJson(kFriends).array();
        const QJsonArray groups = QJsonDocument::fromJson(kGroups).array();
        const auto targets = MessageActions::parseForwardTargets(kMe, friends, groups);
        // Friends come before groups, and the checks below rely on that order.
        QCOMPARE(targets.size(), 2);
        QCOMPARE(targets[0].toString(), QStringLiteral("ForwardTarget(7, Zhang San, isGroup=0)"));
        QCOMPARE(targets[0].namePy, QStringLiteral("zhangsan"));
        QCOMPARE(targets[1].isGroup, 1);

        // A blank search returns the whole list.
        QCOMPARE(MessageActions::searchForwardTargets(targets, QStringLiteral("  ")), targets);
        QCOMPARE(
            MessageActions::searchForwardTargets(targets, QStringLiteral(" ZHANG ")).size(), 1);
        // "tuan" is not in the name Team; the match comes from namePy.
        QCOMPARE(MessageActions::searchForwardTargets(targets, QStringLiteral("tuan")).first().id,
            QStringLiteral("g1"));
        QVERIFY(MessageActions::searchForwardTargets(targets, QStringLiteral("nobody")).isEmpty());

        // The suffix is added for groups only.
        QCOMPARE(MessageActions::forwardTargetLabel(targets[1], QStringLiteral("（Group）")),
            QStringLiteral("Team（Group）"));
        QCOMPARE(MessageActions::forwardTargetLabel(targets[0], QStringLiteral("（Group）")),
            QStringLiteral("Zhang San"));

        ForwardTarget a = targets[0];
        ForwardTarget b = a;
        // namePy takes no part in equality, so it must stay out of the hash as well: equal targets
        // with different hashes would break hash lookups. isGroup does count.
        b.namePy = QStringLiteral("other");
        QCOMPARE(a, b);
        QCOMPARE(qHash(a), qHash(b));
        b.isGroup = 1;
        QVERIFY(!(a == b));
    }

    void actionNames()
    {
        // The enumerator cannot be called delete, which is a C++ keyword, so its text differs from
        // its name.
        QCOMPARE(toString(MessageAction::remove), QStringLiteral("MessageAction.delete"));
        QCOMPARE(toString(MessageAction::saveEmoji), QStringLiteral("MessageAction.saveEmoji"));
    }

private:
    // Declared before m_i18n and so destroyed after it, which keeps the directory in place as long
    // as the translations exist.
    QTemporaryDir m_dir;
    std::unique_ptr<AppI18n> m_i18n;
};

VT_TEST_GUILESS_MAIN(TestMessageActions)
#include "test_message_actions.moc"
