/*
 * Tests the two steps that follow a scan: sorting the scanned text into an internal, web or plain
 * text target, and turning the server's JSON answer into the page to open. Both run from tables
 * and compare text, so a wrong result can be read straight from the failure. The steps are tested
 * apart; no target from the first is passed to the second. A verdict that leads nowhere is written
 * as an empty route.
 */
#include "domain/scan/scan_target.h"
#include "test_main.h"

#include <QtTest>

using namespace vt;

namespace {

const QString kPrefix = QStringLiteral("https://im.example.test");

} // namespace

// What a scanned text is, what the server's verdict says, and the page it opens.
class TestScanTarget : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void targets_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<QString>("raw");
        QTest::addColumn<QString>("expected"); // the target's text form
        const QString p = kPrefix;
        QTest::newRow("only spaces") << p << "   "
                                     << "ScanTextTarget()";
        QTest::newRow("internal") << p << p + "/x/y/abc"
                                  << "ScanInternalTarget(/x/y/abc, token=abc)";
        // Spaces and line ends around the text are removed first. The token is the last part of
        // the path, here 10001.
        QTest::newRow("trimmed") << p << "  " + p + "/scan/user/10001\n"
                                 << "ScanInternalTarget(/scan/user/10001, token=10001)";
        // The prefix without a path, or with just a slash, gives no token, so it is treated as an
        // ordinary link.
        QTest::newRow("prefix alone") << p << p << "ScanUrlTarget(" + p + ")";
        QTest::newRow("prefix and a slash") << p << p + "/"
                                            << "ScanUrlTarget(" + p + "/)";
        // The empty part after the last slash is skipped, which makes the token "y", while the
        // path keeps its slash.
        QTest::newRow("trailing slash") << p << p + "/x/y/"
                                        << "ScanInternalTarget(/x/y/, token=y)";
        QTest::newRow("double slash") << p << p + "//abc"
                                      << "ScanInternalTarget(//abc, token=abc)";
        // The query is not split off: everything after the last slash is the token.
        QTest::newRow("query stays in the token") << p << p + "/a/b?x=1"
                                                  << "ScanInternalTarget(/a/b?x=1, token=b?x=1)";
        // The prefix counts only at the start of the text. A link further in does not make it a
        // web target either.
        QTest::newRow("prefix after a word") << p << "see " + p + "/a"
                                             << "ScanTextTarget(see " + p + "/a)";
        QTest::newRow("upper-case link") << p << "HTTP://Example.org/A"
                                         << "ScanUrlTarget(HTTP://Example.org/A)";
        // The scheme is recognised in any case, but the prefix is compared exactly, so this is a
        // web link and not an internal one.
        QTest::newRow("prefix in another case") << p << "HTTPS://IM.EXAMPLE.TEST/x/abc"
                                                << "ScanUrlTarget(HTTPS://IM.EXAMPLE.TEST/x/abc)";
        QTest::newRow("other host") << p << "https://evil.test/scan/user/1"
                                    << "ScanUrlTarget(https://evil.test/scan/user/1)";
        // Any text begins with an empty string, so an unset prefix needs its own check; otherwise
        // every scan would be internal.
        QTest::newRow("no prefix configured") << "" << p + "/x/abc"
                                              << "ScanUrlTarget(" + p + "/x/abc)";
        QTest::newRow("plain text") << p << "hello"
                                    << "ScanTextTarget(hello)";
    }
    void targets()
    {
        QFETCH(QString, prefix);
        QFETCH(QString, raw);
        QFETCH(QString, expected);
        QCOMPARE(scanTargetText(parseScanTarget(prefix, raw)), expected);
    }

    void verdicts_data()
    {
        QTest::addColumn<QJsonObject>("answer");
        QTest::addColumn<QString>("route"); // empty: none
        QTest::addColumn<bool>("hasGroup");
        QTest::newRow("group") << QJsonObject { { "action", "groupInfo" }, { "id", "group-3" },
            { "name", "产品小组" } }
                               << "/message/group/info?group_id=group-3" << true;
        // The group information is still filled in, but without an id there is no page to open.
        QTest::newRow("group without id")
            << QJsonObject { { "action", "groupInfo" }, { "name", "x" } } << "" << true;
        QTest::newRow("user by number") << QJsonObject { { "action", "userInfo" }, { "id", 42 } }
                                        << "/contacts/detail?id=42" << false;
        // The action decides, not the keys: a name in a user answer makes no group. The space in
        // the id is encoded as %20.
        QTest::newRow("user with group keys")
            << QJsonObject { { "action", "userInfo" }, { "id", "a b" }, { "name", "g" } }
            << "/contacts/detail?id=a%20b" << false;
        // Unencoded, the "&" would end the parameter and the page would get just "a/b=c".
        QTest::newRow("qr login encoded")
            << QJsonObject { { "action", "qrLogin" }, { "loginToken", "a/b=c&d" } }
            << "/login/qrlogin?token=a%2Fb%3Dc%26d" << false;
        // The id does not stand in for a missing loginToken.
        QTest::newRow("qr login without token")
            << QJsonObject { { "action", "qrLogin" }, { "id", "x" } } << "" << false;
        // Actions are matched with their exact case; an unknown one gives no route.
        QTest::newRow("action in another case")
            << QJsonObject { { "action", "UserInfo" }, { "id", "1" } } << "" << false;
        QTest::newRow("empty") << QJsonObject {} << "" << false;
    }
    void verdicts()
    {
        QFETCH(QJsonObject, answer);
        QFETCH(QString, route);
        QFETCH(bool, hasGroup);
        const ScanVerdict verdict = ScanVerdict::fromJson(answer);
        QCOMPARE(scanRouteOf(verdict).value_or(QString()), route);
        QCOMPARE(verdict.groupInfo.has_value(), hasGroup);
        // A mismatch in the line above has already left the slot, so groupInfo holds a value here.
        if (hasGroup) {
            QCOMPARE(verdict.groupInfo->name, answer.value(u"name").toString());
        }
        // Parsing the same answer twice must give equal verdicts, which exercises the comparison
        // operator.
        QCOMPARE(verdict, ScanVerdict::fromJson(answer));
    }
};

VT_TEST_MAIN(TestScanTarget)
#include "test_scan_target.moc"
