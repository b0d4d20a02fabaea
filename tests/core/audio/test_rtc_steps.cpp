// The ICE server list both kinds of call build: the configured servers, then the TURN servers
// the engine's credential cache reads, and the configured alone when that read fails.
#include "await.h"
#include "core/audio/rtc_steps.h"
#include "test_main.h"

#include <QJsonObject>
#include <QtTest>

#include <stdexcept>

using namespace vt;

namespace {

QJsonObject server(const QString& url)
{
    return QJsonObject { { QStringLiteral("urls"), url } };
}

// Passed through the test table as an int and cast back. "none" means no reader at all, while
// "nothing" is a reader that succeeds with an empty array.
enum class Turn { none, relays, nothing, fails };

} // namespace

class TestRtcSteps : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void iceServersWithTurn_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QStringList>("urls");
        QTest::addColumn<bool>("heardFailure");
        const QString stun = QStringLiteral("stun:10.77.0.1:3478");
        const QString relay = QStringLiteral("turn:10.77.0.1:3478?transport=udp");
        QTest::newRow("no reader") << int(Turn::none) << QStringList { stun } << false;
        QTest::newRow("relays after the configured")
            << int(Turn::relays) << QStringList { stun, relay } << false;
        QTest::newRow("no relays") << int(Turn::nothing) << QStringList { stun } << false;
        QTest::newRow("read fails: configured alone")
            << int(Turn::fails) << QStringList { stun } << true;
    }
    void iceServersWithTurn()
    {
        QFETCH(int, kind);
        const auto turn = Turn(kind);
        QFETCH(QStringList, urls);
        QFETCH(bool, heardFailure);
        const QJsonArray configured { server(QStringLiteral("stun:10.77.0.1:3478")) };
        std::function<QCoro::Task<QJsonArray>()> reader;
        // For Turn::none the std::function stays empty; calling it would throw
        // std::bad_function_call, so the code under test has to check it first.
        if (turn != Turn::none) {
            reader = [turn]() -> QCoro::Task<QJsonArray> {
                // The co_return below makes this lambda a coroutine, so the exception is held in
                // the task and surfaces when that is awaited, not at the call.
                if (turn == Turn::fails) {
                    throw std::runtime_error("backend down");
                }
                co_return turn == Turn::relays
                    ? QJsonArray { server(QStringLiteral("turn:10.77.0.1:3478?transport=udp")) }
                    : QJsonArray {};
            };
        }
        QString heard;
        const std::function<void(const std::exception&)> failed
            = [&heard](const std::exception& e) { heard = QString::fromUtf8(e.what()); };
        // Waits for the task to finish, so "heard", which the callback writes by reference, is
        // settled before it is compared.
        const QJsonArray servers
            = vt::test::await(av::iceServersWithTurn(configured, reader, failed));
        QStringList got;
        for (const QJsonValue& s : servers) {
            got << s.toObject().value(u"urls").toString();
        }
        QCOMPARE(got, urls);
        QCOMPARE(heard, heardFailure ? QStringLiteral("backend down") : QString());
    }
};

VT_TEST_GUILESS_MAIN(TestRtcSteps)
#include "test_rtc_steps.moc"
