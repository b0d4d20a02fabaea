/*
 * Drives the speech-to-text service against a local HTTP backend and checks both what the caller
 * gets back and what went over the wire. The backend scripts one reply for the /stt path and
 * records incoming requests, while a hand-moved clock decides when a transfer times out. Backend,
 * temporary folder and audio clip are created once and shared by the tests, so scripts and
 * recorded requests are cleared before each of them. Every test builds its own service and clock,
 * and failures surface as an exception carrying a reason, an optional HTTP status and an optional
 * body.
 */
#include "await.h"
#include "core/audio/speech_to_text_service.h"
#include "loopback_backend.h"
#include "manual_clock.h"
#include "test_main.h"

#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vt;
using vt::test::LoopbackBackend;
using vt::test::ManualClock;
using vt::test::ScriptedReply;

namespace {

// 64 hex digits, passed to the services built here. The replies() test expects the same text back,
// unchanged, in the x-api-key header.
constexpr auto kKey = "0123456789abcdef0123456789abcdef0123456789abcdef0123456789abcdef";

// Sets status and body only. The timeout test adds a delay to the returned value before handing it
// to the backend.
ScriptedReply reply(int status, const QByteArray& body)
{
    ScriptedReply r;
    r.status = status;
    r.body = body;
    return r;
}

} // namespace

class TestSpeechToText : public QObject {
    Q_OBJECT
private Q_SLOTS:
    // QtTest runs this once before the other tests. The clip's name and its nine bytes are fixed
    // because replies() compares the uploaded part with both. The file is flushed and closed when
    // f goes out of scope, so later tests read complete content.
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        QVERIFY(m_backend.start());
        qputenv("VANTORELL_CA_FILE", m_backend.caFile().toUtf8());
        m_clip = m_dir.path() + QStringLiteral("/vt_voice_1.m4a");
        QFile f(m_clip);
        QVERIFY(f.open(QIODevice::WriteOnly));
        f.write("m4a-bytes");
    }

    // Runs before each test function and before each data row. Without it the request count in
    // replies() would be 2 on the second row, and the zero count in notConfiguredOrMissingFile()
    // would depend on earlier tests.
    void init()
    {
        m_backend.clearScripts();
        m_backend.clearRequests();
    }

    // An empty reason marks a row that must yield a transcript, since an empty text is itself a
    // valid result, as in the "empty transcript" row. Status 200 can still fail: a JSON object
    // without a string under "text" and a body that is no object give different reasons, and both
    // carry the 200 along.
    void replies_data()
    {
        QTest::addColumn<int>("status");
        QTest::addColumn<QByteArray>("body");
        QTest::addColumn<QString>("text"); // expected transcript, or
        QTest::addColumn<QString>("reason"); // expected failure
        QTest::addColumn<int>("failStatus"); // -1: none
        // Blanks around the transcript are trimmed, so " word " becomes "word".
        QTest::newRow("word with blanks") << 200 << QByteArray(R"({"text":" word "})") << "word"
                                          << "" << -1;
        QTest::newRow("empty transcript") << 200 << QByteArray(R"({"text":""})") << ""
                                          << "" << -1;
        QTest::newRow("number text") << 200 << QByteArray(R"({"text":5})") << ""
                                     << "missing text field" << 200;
        QTest::newRow("no text") << 200 << QByteArray(R"({"x":1})") << ""
                                 << "missing text field" << 200;
        QTest::newRow("list") << 200 << QByteArray("[1]") << ""
                              << "unexpected response shape" << 200;
        QTest::newRow("not json") << 200 << QByteArray("hello") << ""
                                  << "unexpected response shape" << 200;
        QTest::newRow("401") << 401 << QByteArray(R"({"error":"bad key"})") << ""
                             << "HTTP 401" << 401;
        QTest::newRow("404") << 404 << QByteArray("nope") << ""
                             << "HTTP 404" << 404;
    }
    // Each row sends the clip once and ends either in the transcript or in the exception. A row
    // that should succeed but throws fails as well, because the caught reason is then compared
    // with an empty string.
    void replies()
    {
        QFETCH(int, status);
        QFETCH(QByteArray, body);
        QFETCH(QString, text);
        QFETCH(QString, reason);
        QFETCH(int, failStatus);
        m_backend.setReply(QStringLiteral("/stt"), reply(status, body));
        ManualClock clock;
        SpeechToTextService service(
            m_backend.apiBase() + QStringLiteral("/stt"), QLatin1String(kKey), clock);
        try {
            const QString transcript = vt::test::await(service.transcribe(m_clip));
            // Reached only when await() returned normally. If the row names a reason, the macro
            // fails the test and leaves the function here.
            QVERIFY2(reason.isEmpty(), "expected a failure");
            QCOMPARE(transcript, text);
        } catch (const SpeechToTextException& e) {
            QCOMPARE(e.reason(), reason);
            QCOMPARE(e.status(), failStatus < 0 ? std::nullopt : std::optional<int>(failStatus));
            // These bodies are short, so the exception repeats them whole. The cut for long ones
            // is checked in serverErrorIsTransportFailure().
            QCOMPARE(e.body(), std::optional<QString>(QString::fromUtf8(body)));
        }
        // Checked for successes and failures alike: even a 401 or an unreadable body leaves
        // exactly one request, so the service does not retry these replies.
        const auto requests = m_backend.requestsTo(QStringLiteral("/stt"));
        QCOMPARE(requests.size(), 1);
        QCOMPARE(requests[0].method, QByteArray("POST"));
        QCOMPARE(requests[0].headers.value("x-api-key"), QByteArray(kKey));
        const auto parts = requests[0].parts();
        QCOMPARE(parts.size(), 1);
        QCOMPARE(parts[0].name, QStringLiteral("audio"));
        QCOMPARE(parts[0].fileName, QStringLiteral("vt_voice_1.m4a"));
        // The type follows from the .m4a extension of the clip, by the same mapping that
        // contentTypes() checks directly.
        QCOMPARE(parts[0].contentType, QByteArray("audio/mp4"));
        QCOMPARE(parts[0].data, QByteArray("m4a-bytes"));
    }

    // A 503 is reported with the "network error: " prefix, unlike 401 and 404, whose reason is
    // just "HTTP 401" or "HTTP 404". The status and body are still kept, because the server did
    // answer.
    void serverErrorIsTransportFailure()
    {
        m_backend.setReply(QStringLiteral("/stt"), reply(503, QByteArray(1000, 'x')));
        ManualClock clock;
        SpeechToTextService service(
            m_backend.apiBase() + QStringLiteral("/stt"), QLatin1String(kKey), clock);
        try {
            vt::test::await(service.transcribe(m_clip));
            QFAIL("expected a failure");
        } catch (const SpeechToTextException& e) {
            QVERIFY2(
                e.reason().startsWith(QStringLiteral("network error: ")), qPrintable(e.reason()));
            QCOMPARE(e.status(), std::optional<int>(503));
            // Of the 1000 characters sent, 300 are kept and the ellipsis is added, which makes 301
            // in total.
            QCOMPARE(e.body(), std::optional<QString>(QString(300, u'x') + QStringLiteral("…")));
            QVERIFY(e.toString().endsWith(QStringLiteral(" (HTTP 503)")));
        }
    }

    // The reply is held back for 60 seconds of real time, yet the test finishes quickly because
    // the service's limit runs on the manual clock, which is moved by hand.
    void timesOutOnTheClock()
    {
        ScriptedReply slow = reply(200, R"({"text":"late"})");
        slow.delayMs = 60'000;
        m_backend.setReply(QStringLiteral("/stt"), slow);
        ManualClock clock;
        SpeechToTextService service(
            m_backend.apiBase() + QStringLiteral("/stt"), QLatin1String(kKey), clock);
        bool done = false;
        QString reason;
        // The call runs as a coroutine beside the test, since awaiting it here would block before
        // the clock could be moved. The lambda captures nothing on purpose: its closure object
        // dies at the end of this statement, while parameters live on in the coroutine frame. The
        // two references stay valid because the test waits for done before it returns.
        [](SpeechToTextService& s, QString clip, bool& done, QString& reason) -> QCoro::Task<> {
            try {
                co_await s.transcribe(clip);
            } catch (const SpeechToTextException& e) {
                reason = e.reason();
            }
            done = true;
        }(service, m_clip, done, reason);
        // Waits until the request has reached the backend, so the clock moves while a transfer is
        // under way and not before it has begun.
        QTRY_COMPARE(m_backend.requestsTo(QStringLiteral("/stt")).size(), 1);
        clock.advance(SpeechToTextService::kTransferLimitMs);
        QTRY_VERIFY(done);
        QCOMPARE(reason, QStringLiteral("request timed out"));
    }

    // With no server answering on that port there is no HTTP status, so the status is empty and
    // toString() ends after the reason, without the " (HTTP 503)" kind of suffix.
    void transportFailure()
    {
        ManualClock clock;
        SpeechToTextService service(
            QStringLiteral("https://127.0.0.1:1/stt"), QLatin1String(kKey), clock);
        try {
            vt::test::await(service.transcribe(m_clip));
            QFAIL("expected a failure");
        } catch (const SpeechToTextException& e) {
            QVERIFY(e.reason().startsWith(QStringLiteral("network error: ")));
            QCOMPARE(e.status(), std::nullopt);
            QCOMPARE(e.toString(), QStringLiteral("SpeechToTextException: ") + e.reason());
        }
    }

    void notConfiguredOrMissingFile()
    {
        ManualClock clock;
        // Cleared before the service is built with an empty URL and key, so settings in the
        // surrounding environment cannot take part in the result. The change lasts for the rest of
        // the process.
        qunsetenv("VANTORELL_STT_URL");
        qunsetenv("VANTORELL_STT_KEY");
        SpeechToTextService unset(QString(), QString(), clock);
        QVERIFY(!unset.isConfigured());
        QVERIFY_THROWS_EXCEPTION(SpeechToTextException, vt::test::await(unset.transcribe(m_clip)));
        try {
            vt::test::await(unset.transcribe(m_clip));
        } catch (const SpeechToTextException& e) {
            QCOMPARE(e.reason(), QStringLiteral("speech-to-text not configured"));
        }
        SpeechToTextService plain(QStringLiteral("http://a.com/stt"), QLatin1String(kKey), clock);
        QVERIFY(!plain.isConfigured());

        SpeechToTextService service(
            m_backend.apiBase() + QStringLiteral("/stt"), QLatin1String(kKey), clock);
        try {
            vt::test::await(service.transcribe(m_dir.path() + QStringLiteral("/none.m4a")));
            QFAIL("expected a failure");
        } catch (const SpeechToTextException& e) {
            QCOMPARE(e.reason(), QStringLiteral("audio file missing"));
        }
        // None of the calls above got as far as the network: a service without configuration and a
        // missing file both fail before a request is made.
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/stt")).size(), 0);
    }

    // The extension is matched without regard to case, while the file name keeps its own. Both
    // slashes and backslashes separate folders, so c:\v\x.aac gives x.aac. A path without an
    // extension, such as "clip", falls back to audio/mp4.
    void contentTypes_data()
    {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("type");
        QTest::addColumn<QString>("name");
        QTest::newRow("wav upper") << "/a/B.WAV"
                                   << "audio/wav"
                                   << "B.WAV";
        QTest::newRow("mp3") << "x.mp3"
                             << "audio/mpeg"
                             << "x.mp3";
        QTest::newRow("aac") << "c:\\v\\x.aac"
                             << "audio/aac"
                             << "x.aac";
        QTest::newRow("amr") << "/x.amr"
                             << "audio/amr"
                             << "x.amr";
        QTest::newRow("m4a upper") << "/t/vt_voice_1.M4A"
                                   << "audio/mp4"
                                   << "vt_voice_1.M4A";
        QTest::newRow("no separator") << "clip"
                                      << "audio/mp4"
                                      << "clip";
    }
    void contentTypes()
    {
        QFETCH(QString, path);
        QFETCH(QString, type);
        QFETCH(QString, name);
        QCOMPARE(SpeechToTextService::contentTypeFor(path), type);
        QCOMPARE(SpeechToTextService::fileNameOf(path), name);
    }

    // The limit is inclusive: 300 characters pass unchanged, and the 301st is replaced by the
    // ellipsis.
    void cutting()
    {
        QCOMPARE(SpeechToTextService::truncated(QString(300, u'a')), QString(300, u'a'));
        QCOMPARE(SpeechToTextService::truncated(QString(301, u'a')),
            QString(300, u'a') + QStringLiteral("…"));
    }

private:
    QTemporaryDir m_dir;
    LoopbackBackend m_backend;
    QString m_clip;
};

VT_TEST_GUILESS_MAIN(TestSpeechToText)
#include "test_speech_to_text.moc"
