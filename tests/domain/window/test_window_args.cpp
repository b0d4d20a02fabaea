/*
 * Checks the text that tells a child window what to show: values encoded into one URI must decode
 * to the same values, and text of another shape must give no result at all. The slots ending in
 * `_data` fill rows that the slot of the same name fetches by column name, so a column's name and
 * type must agree in both. Further slots pin the exact encoded text, the tolerance for bad JSON
 * inside a valid URI, and the helpers that find the argument in a list, size the window and title
 * a web page.
 */
#include "log_capture.h"
#include "test_main.h"

#include "domain/window/desktop_window_args.h"

#include <QtTest>

using namespace vt;
using namespace vt::test;

// Makes the type known to Qt's meta-type system, which `addColumn` and `QFETCH` rely on. The macro
// belongs at global scope, outside any namespace.
Q_DECLARE_METATYPE(vt::DesktopWindowArgs)

namespace {

DesktopWindowArgs web(QString url, QString title = {})
{
    DesktopWindowArgs a;
    a.kind = DesktopWindowKind::web;
    a.url = std::move(url);
    a.title = std::move(title);
    return a;
}

} // namespace

// The launch argument: the one text a child window is told at start.
class TestWindowArgs : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void roundTrip_data()
    {
        QTest::addColumn<DesktopWindowArgs>("args");
        // Mixes characters that mean something in a query with non-ASCII text: & and = split
        // pairs, + can stand for a space, # starts a fragment, % starts an escape. One left
        // unescaped would cut or change the title on its way back.
        const QString awkward = QStringLiteral("a b&c=d+e#f%g/h?i 文章 “引号”");
        QTest::newRow("web, query and fragment in the address")
            << web(QStringLiteral("https://example.org/p?q=1&r=a+b#top"), awkward);
        QTest::newRow("empty fields") << web(QString());
        DesktopWindowArgs article;
        article.kind = DesktopWindowKind::article;
        article.id = QStringLiteral("id&=+# 1");
        article.title = QStringLiteral("新闻：标题 + 副标题");
        NewsCard card { QStringLiteral("n1"), QStringLiteral("标题&=#+"), QStringLiteral("src"),
            QStringLiteral("a b\nc"), QStringLiteral("https://img.example/x.png?a=1&b=2"),
            QStringLiteral("https://example.org/n1"),
            QDateTime(QDate(2026, 3, 4), QTime(5, 6, 7), Qt::UTC) };
        article.card = card;
        QTest::newRow("article with a card") << article;
        // Each row and `article.card` hold their own copies, so the row added above keeps its
        // time, and the changed card has to be assigned again.
        card.published.reset();
        article.card = card;
        QTest::newRow("card without a time") << article;
        DesktopWindowArgs call;
        call.kind = DesktopWindowKind::call;
        call.id = QStringLiteral("u-42");
        call.avatar = QStringLiteral("https://img.example/a.png?s=1&t=2");
        call.video = true;
        call.caller = true;
        // `urls` is a QVariantList because JSON arrays come back as one, and the comparison after
        // decoding looks at the variants.
        call.ice = { QVariantMap {
            { QStringLiteral("urls"), QVariantList { QStringLiteral("turn:t.example:3478") } },
            { QStringLiteral("username"), QStringLiteral("u&=+") },
            { QStringLiteral("credential"), QStringLiteral("c #") } } };
        QTest::newRow("call with ice") << call;
        DesktopWindowArgs news;
        news.kind = DesktopWindowKind::news;
        QTest::newRow("news, nothing else") << news;
        DesktopWindowArgs tunora;
        tunora.kind = DesktopWindowKind::tunora;
        tunora.title = QStringLiteral("音乐");
        QTest::newRow("tunora") << tunora;
    }
    void roundTrip()
    {
        QFETCH(DesktopWindowArgs, args);
        const QString text = args.encode();
        QVERIFY(text.startsWith(QStringLiteral("vantorell://") + nameOf(args.kind) + u'?'));
        // Nothing of the values leaks into the URI's structure.
        QVERIFY(!text.contains(u' '));
        QVERIFY(!text.contains(u'#'));
        const std::optional<DesktopWindowArgs> back = DesktopWindowArgs::decode(text);
        // A failed check leaves the slot here, so the lines below can dereference `back`.
        QVERIFY(back);
        QCOMPARE(back->kind, args.kind);
        QCOMPARE(back->id, args.id);
        QCOMPARE(back->title, args.title);
        QCOMPARE(back->url, args.url);
        QCOMPARE(back->avatar, args.avatar);
        QCOMPARE(back->video, args.video);
        QCOMPARE(back->caller, args.caller);
        QCOMPARE(back->ice, args.ice);
        QCOMPARE(back->card.has_value(), args.card.has_value());
        if (args.card) {
            QCOMPARE(back->card->toExt(), args.card->toExt());
        }
        // The field checks above name the field that differs; this one also exercises the type's
        // own equality.
        QVERIFY(*back == args);
    }

    void keysOnlyWhenSet()
    {
        DesktopWindowArgs call;
        call.kind = DesktopWindowKind::call;
        call.id = QStringLiteral("u1");
        // The exact text shows that empty fields and false flags add no key.
        QCOMPARE(call.encode(), QStringLiteral("vantorell://call?id=u1"));
        const auto back = DesktopWindowArgs::decode(call.encode());
        QVERIFY(back && !back->video && !back->caller);
        // Pins the key order, title before url, and the escaping: ":" becomes %3A, "/" becomes %2F
        // and a space becomes "+".
        QCOMPARE(web(u"https://a.example/x y"_qs, u"t"_qs).encode(),
            QStringLiteral("vantorell://web?title=t&url=https%3A%2F%2Fa.example%2Fx+y"));
        // Only "1" is true.
        QVERIFY(!DesktopWindowArgs::decode(u"vantorell://call?video=true&caller=yes"_qs)->video);
    }

    // Each row must decode to an empty optional. The scheme is matched by case, and the kind must
    // be a known one.
    void notALaunchArgument_data()
    {
        QTest::addColumn<QString>("text");
        QTest::newRow("empty") << QString();
        QTest::newRow("capital scheme") << QStringLiteral("VANTORELL://web?url=x");
        QTest::newRow("other scheme") << QStringLiteral("https://web?url=x");
        QTest::newRow("unknown kind") << QStringLiteral("vantorell://browser?url=x");
        QTest::newRow("no kind") << QStringLiteral("vantorell://?url=x");
        QTest::newRow("does not parse") << QStringLiteral("vantorell://we b?url=x");
        QTest::newRow("a switch") << QStringLiteral("--enable-logging");
    }
    void notALaunchArgument()
    {
        QFETCH(QString, text);
        QVERIFY(!DesktopWindowArgs::decode(text));
    }

    void badJsonIsLoggedAndEmpty_data()
    {
        QTest::addColumn<QString>("query");
        QTest::addColumn<int>("iceEntries");
        QTest::addColumn<bool>("card");
        // The log text expected exactly once; empty means that nothing at all may be logged.
        QTest::addColumn<QString>("logged");
        const QString iceLine = QStringLiteral("[窗口] ICE 参数解析失败，当空：");
        const QString cardLine = QStringLiteral("[窗口] 卡片参数解析失败，当没有：");
        QTest::newRow("ice not JSON") << u"ice=%5Bnope"_qs << 0 << false << iceLine;
        // Decodes to [1,{"urls":"stun:x"}]: the number is dropped without a log line and the
        // object stays, hence one entry.
        QTest::newRow("ice a number and an object")
            << u"ice=%5B1%2C%7B%22urls%22%3A%22stun%3Ax%22%7D%5D"_qs << 1 << false << QString();
        // Valid JSON of the wrong shape counts as empty silently; only text that fails to parse is
        // logged.
        QTest::newRow("ice an object, not a list") << u"ice=%7B%7D"_qs << 0 << false << QString();
        QTest::newRow("card not JSON") << u"card=%7Bx"_qs << 0 << false << cardLine;
        QTest::newRow("card a list") << u"card=%5B%5D"_qs << 0 << false << QString();
        QTest::newRow("card an object")
            << u"card=%7B%22id%22%3A%22n%22%7D"_qs << 0 << true << QString();
    }
    void badJsonIsLoggedAndEmpty()
    {
        QFETCH(QString, query);
        QFETCH(int, iceEntries);
        QFETCH(bool, card);
        QFETCH(QString, logged);
        LogCapture log;
        // The row's query is already percent-encoded and is appended as it stands. The id in front
        // shows that the other fields survive a bad one.
        const auto args = DesktopWindowArgs::decode(u"vantorell://article?id=a1&"_qs + query);
        QVERIFY(args); // bad JSON never makes the argument invalid
        QCOMPARE(args->id, u"a1"_qs);
        QCOMPARE(args->ice.size(), iceEntries);
        QCOMPARE(args->card.has_value(), card);
        if (!logged.isEmpty()) {
            QCOMPARE(log.count(logged), 1);
        } else {
            QCOMPARE(log.lines().size(), 0);
        }
    }

    void entryArguments()
    {
        const QString launch = web(u"https://example.org"_qs).encode();
        // Arguments that are not launch text are passed over, so the flag in front does not hide
        // the one behind it.
        QCOMPARE(windowArgsOf({ u"--flag"_qs, launch })->url, u"https://example.org"_qs);
        QVERIFY(!windowArgsOf({}));
        QVERIFY(!windowArgsOf({ u"--flag"_qs, u"VANTORELL://web"_qs }));
    }

    void sizesAndTitles()
    {
        QCOMPARE(windowSizeOf(DesktopWindowKind::article), QSize(560, 720));
        QCOMPARE(windowSizeOf(DesktopWindowKind::tunora), QSize(520, 700));
        QCOMPARE(windowSizeOf(DesktopWindowKind::news), QSize(560, 760));
        QCOMPARE(windowSizeOf(DesktopWindowKind::web), QSize(1000, 720));
        // For a call the second argument chooses between two sizes; the other kinds are asked
        // without it.
        QCOMPARE(windowSizeOf(DesktopWindowKind::call, true), QSize(600, 700));
        QCOMPARE(windowSizeOf(DesktopWindowKind::call, false), QSize(420, 620));
        // The title is the address's host. An empty address, one that does not parse and one
        // without a host all give an empty title.
        QCOMPARE(webWindowTitleOf(u"https://docs.example.org/a?b"_qs), u"docs.example.org"_qs);
        QCOMPARE(webWindowTitleOf(QString()), QString());
        QCOMPARE(webWindowTitleOf(u"http://exa mple.org"_qs), QString());
        QCOMPARE(webWindowTitleOf(u"just words"_qs), QString());
    }
};

// The Q_OBJECT class is defined in this source file, so its moc output has to be included after
// it.
VT_TEST_GUILESS_MAIN(TestWindowArgs)
#include "test_window_args.moc"
