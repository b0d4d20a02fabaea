// Calls between our WebRTC engine and browsers' WebRTC stacks (headless Chromium, and Firefox
// where it is installed), independent and strict implementations, in both directions. The page
// (browser_peer.html) talks to this test over a loopback websocket; media cross the
// namespace's veth pair. Run inside scripts/with-call-netns; skipped without Chromium.
#include "await.h"
#include "core/audio/media_module.h"
#include "data/media/call_video_negotiation.h"
#include "data/media/webrtc_call_media_engine.h"
#include "test_main.h"
#include "waits.h"

#include <QFile>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>
#include <QUrlQuery>
#include <QWebSocket>
#include <QWebSocketServer>

using namespace vt;

namespace {

const QString kChromium = QStringLiteral("/usr/bin/chromium");
const QString kFirefox = QStringLiteral("/usr/bin/firefox-esr");

av::RtcDevices testDevices()
{
    av::RtcDevices d;
    d.audioSource = QStringLiteral("audiotestsrc");
    d.videoSource = QStringLiteral("videotestsrc");
    d.audioSink = QStringLiteral("fakesink");
    d.width = 320;
    d.height = 240;
    d.framesPerSecond = 15;
    return d;
}

QJsonArray noServers()
{
    return {};
}

QStringList mediaLines(const QString& sdp)
{
    QStringList out;
    for (const QString& line : sdp.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(u"m="_qs)) {
            out << line;
        }
    }
    return out;
}

// The sections a description turns down (port 0).
int rejectedSections(const QString& sdp)
{
    int n = 0;
    for (const QString& line : mediaLines(sdp)) {
        n += line.section(u' ', 1, 1) == u"0" ? 1 : 0;
    }
    return n;
}

// Every Opus line reads "opus/48000/2" (any letter case).
bool opusStereo(const QString& sdp)
{
    int lines = 0;
    for (const QString& line : sdp.split(QStringLiteral("\r\n"))) {
        if (line.startsWith(u"a=rtpmap:"_qs) && line.contains(u"opus/"_qs, Qt::CaseInsensitive)) {
            ++lines;
            if (!line.endsWith(u"/48000/2"_qs, Qt::CaseInsensitive)) {
                return false;
            }
        }
    }
    return lines > 0;
}

// The Opus line of the last audio section as the engine once wrote it ("OPUS/48000", no
// channel count): a browser turns that section down, with ICE credentials of its own.
QString withOldSpareOpus(const QString& offer)
{
    QStringList lines = offer.split(QStringLiteral("\r\n"));
    qsizetype lastAudio = -1;
    for (qsizetype i = 0; i < lines.size(); ++i) {
        if (lines.at(i).startsWith(u"m=audio"_qs)) {
            lastAudio = i;
        }
    }
    for (qsizetype i = lastAudio + 1; lastAudio >= 0 && i < lines.size(); ++i) {
        if (lines.at(i).startsWith(u"m="_qs)) {
            break;
        }
        if (lines.at(i).startsWith(u"a=rtpmap:"_qs)) {
            lines[i] = lines.at(i).section(u' ', 0, 0) + u" OPUS/48000"_qs;
        }
    }
    return lines.join(QStringLiteral("\r\n"));
}

// Headless Chromium with the page, and the page's messages.
class BrowserPeer {
public:
    BrowserPeer()
    {
        QObject::connect(&m_server, &QWebSocketServer::newConnection, &m_server, [this] {
            m_page = m_server.nextPendingConnection();
            QObject::connect(
                m_page, &QWebSocket::textMessageReceived, &m_server, [this](const QString& text) {
                    const QJsonObject m = QJsonDocument::fromJson(text.toUtf8()).object();
                    if (m.value(u"type"_qs).toString() == u"error") {
                        qWarning() << "browser peer:" << text;
                    }
                    m_inbox << m;
                });
        });
    }
    ~BrowserPeer()
    {
        // Asked first, so that the browser ends its helper processes with it.
        if (m_browser.state() != QProcess::NotRunning) {
            m_browser.terminate();
            if (!m_browser.waitForFinished(10000)) {
                m_browser.kill();
                m_browser.waitForFinished(10000);
            }
        }
        // A helper may still write a file of the profile for a moment.
        static_cast<void>(QTest::qWaitFor([this] { return m_profile.remove(); }, 5000));
    }

    // `firefox`: the second, independent browser engine instead of Chromium.
    bool start(bool firefox = false)
    {
        if (!m_server.listen(QHostAddress::LocalHost, 0) || !m_profile.isValid()) {
            return false;
        }
        QUrl page = QUrl::fromLocalFile(QStringLiteral(VT_BROWSER_PEER_PAGE));
        page.setQuery(QStringLiteral("port=%1").arg(m_server.serverPort()));
        m_browser.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        m_browser.setStandardOutputFile(QProcess::nullDevice());
        if (firefox) {
            // Media without devices, allowed without asking; host candidates by address.
            QFile prefs(m_profile.filePath(u"user.js"_qs));
            if (!prefs.open(QIODevice::WriteOnly)) {
                return false;
            }
            prefs.write("user_pref(\"media.navigator.streams.fake\", true);\n"
                        "user_pref(\"media.navigator.permission.disabled\", true);\n"
                        "user_pref(\"media.peerconnection.ice.obfuscate_host_addresses\", false);\n"
                        "user_pref(\"media.peerconnection.ice.default_address_only\", false);\n"
                        "user_pref(\"media.peerconnection.ice.no_host\", false);\n"
                        "user_pref(\"media.autoplay.default\", 0);\n"
                        "user_pref(\"browser.shell.checkDefaultBrowser\", false);\n"
                        "user_pref(\"datareporting.policy.dataSubmissionEnabled\", false);\n"
                        "user_pref(\"app.update.enabled\", false);\n");
            prefs.close();
            // Firefox gathers no candidate on a host without a default route: the namespace's
            // gets one into its own veth pair, which still reaches nothing outside.
            QProcess::execute(
                u"ip"_qs, { u"route"_qs, u"replace"_qs, u"default"_qs, u"dev"_qs, u"vtcall0"_qs });
            QProcessEnvironment env = QProcessEnvironment::systemEnvironment();
            env.insert(u"MOZ_HEADLESS"_qs, u"1"_qs);
            m_browser.setProcessEnvironment(env);
            m_browser.start(kFirefox,
                { u"--headless"_qs, u"--no-remote"_qs, u"--profile"_qs, m_profile.path(),
                    page.toString() });
            return m_browser.waitForStarted(10000) && next(u"ready"_qs, 60000).has_value();
        }
        m_browser.start(kChromium,
            { u"--no-sandbox"_qs, u"--headless"_qs, u"--disable-gpu"_qs, u"--no-first-run"_qs,
                u"--disable-background-networking"_qs, u"--disable-component-update"_qs,
                u"--disable-sync"_qs, u"--user-data-dir="_qs + m_profile.path(),
                // Media without devices, allowed without asking.
                u"--use-fake-device-for-media-stream"_qs, u"--use-fake-ui-for-media-stream"_qs,
                u"--autoplay-policy=no-user-gesture-required"_qs,
                // Host candidates by address: libnice resolves no mDNS names.
                u"--disable-features=WebRtcHideLocalIpsWithMdns"_qs, page.toString() });
        return m_browser.waitForStarted(10000) && next(u"ready"_qs, 30000).has_value();
    }

    void send(const QJsonObject& message)
    {
        m_page->sendTextMessage(
            QString::fromUtf8(QJsonDocument(message).toJson(QJsonDocument::Compact)));
    }

    // The first message of `type` not yet taken, waiting for it.
    std::optional<QJsonObject> next(const QString& type, int timeoutMs = 20000)
    {
        std::optional<QJsonObject> found;
        static_cast<void>(QTest::qWaitFor(
            [&] {
                for (qsizetype i = 0; i < m_inbox.size(); ++i) {
                    if (m_inbox.at(i).value(u"type"_qs).toString() == type) {
                        found = m_inbox.takeAt(i);
                        return true;
                    }
                }
                return false;
            },
            timeoutMs));
        return found;
    }

    // Every message of `type` so far.
    QList<QJsonObject> take(const QString& type)
    {
        QList<QJsonObject> out;
        for (qsizetype i = 0; i < m_inbox.size();) {
            if (m_inbox.at(i).value(u"type"_qs).toString() == type) {
                out << m_inbox.takeAt(i);
            } else {
                ++i;
            }
        }
        return out;
    }

    QJsonObject stats()
    {
        send({ { u"type"_qs, u"stats"_qs } });
        return next(u"stats"_qs).value_or(QJsonObject {});
    }

    [[nodiscard]] bool errors() const
    {
        return std::any_of(m_inbox.begin(), m_inbox.end(),
            [](const QJsonObject& m) { return m.value(u"type"_qs).toString() == u"error"; });
    }

private:
    QWebSocketServer m_server { u"browser-peer"_qs, QWebSocketServer::NonSecureMode };
    QWebSocket* m_page = nullptr; // owned by the server
    QProcess m_browser;
    QTemporaryDir m_profile;
    QList<QJsonObject> m_inbox;
};

// Our engine and the browser on one call: candidates cross until both are connected.
struct Call {
    WebrtcCallMediaEngine engine { &noServers, {}, testDevices() };
    BrowserPeer browser;
    QList<QJsonObject> ours; // our candidates, held until the page has a description
    bool pageDescribed = false;
    int connected = 0;
    int theirs = 0; // the browser's candidates handed to our engine
    QStringList theirLines; // their candidate lines, as they came
    QStringList ourLines; // every candidate line we gathered

    Call()
    {
        engine.onIceCandidate = [this](const QJsonObject& c) {
            ours << c;
            ourLines << c.value(u"candidate"_qs).toString();
        };
        engine.onConnected = [this] { ++connected; };
    }
    void exchange()
    {
        if (pageDescribed) {
            for (const QJsonObject& c : std::exchange(ours, {})) {
                QJsonObject m = c;
                m.insert(u"type"_qs, u"candidate"_qs);
                if (m.value(u"sdpMid"_qs).toString().isEmpty()) {
                    m.remove(u"sdpMid"_qs);
                }
                browser.send(m);
            }
        }
        for (const QJsonObject& c : browser.take(u"candidate"_qs)) {
            QJsonObject candidate { { u"candidate"_qs, c.value(u"candidate"_qs) },
                { u"sdpMLineIndex"_qs, c.value(u"sdpMLineIndex"_qs).toInt() } };
            vt::test::await(engine.addIceCandidate(candidate));
            ++theirs;
            theirLines << c.value(u"candidate"_qs).toString();
        }
    }
    // Connected on both sides, then media flowing both ways: the browser's inbound counters
    // rise between two reads, and our side decodes the browser's pictures.
    bool mediaBothWays(bool video, QString* said)
    {
        const bool up = QTest::qWaitFor(
            [&] {
                exchange();
                return connected > 0;
            },
            30000);
        if (!up) {
            *said = u"our side never connected"_qs;
            return false;
        }
        QJsonObject first;
        const bool flowing = QTest::qWaitFor(
            [&] {
                exchange();
                first = browser.stats();
                return first.value(u"audioIn"_qs).toDouble() > 0
                    && (!video || first.value(u"framesDecoded"_qs).toDouble() > 0);
            },
            30000);
        *said = QString::fromUtf8(QJsonDocument(first).toJson(QJsonDocument::Compact));
        if (!flowing) {
            return false;
        }
        QJsonObject later;
        const bool rising = QTest::qWaitFor(
            [&] {
                later = browser.stats();
                return later.value(u"audioIn"_qs).toDouble() > first.value(u"audioIn"_qs).toDouble()
                    && (!video
                        || later.value(u"videoIn"_qs).toDouble()
                            > first.value(u"videoIn"_qs).toDouble());
            },
            20000);
        *said = QString::fromUtf8(QJsonDocument(later).toJson(QJsonDocument::Compact));
        if (!rising) {
            return false;
        }
        if (video && !QTest::qWaitFor([&] { return engine.remoteFramesDecoded() > 10; }, 20000)) {
            *said += u" / our side decoded %1 pictures"_qs.arg(engine.remoteFramesDecoded());
            return false;
        }
        const bool heard = QTest::qWaitFor(
            [&] {
                const CallMediaSample s = vt::test::await(engine.sampleStats());
                return s.bytesReceived - s.videoBytesReceived > 1000;
            },
            20000);
        if (!heard) {
            *said += u" / our side received no sound"_qs;
        }
        return heard;
    }
};

} // namespace

class TestCallBrowserPeer : public QObject {
    Q_OBJECT

    // Rows for each browser engine: Chromium, and the second engine (Firefox) where present.
    static void engines()
    {
        QTest::addColumn<bool>("firefox");
        QTest::newRow("Chromium") << false;
        QTest::newRow("Firefox") << true;
    }
    static bool skipMissing(bool firefox) { return firefox && !QFile::exists(kFirefox); }

private Q_SLOTS:
    void initTestCase()
    {
        if (!QFile::exists(kChromium)) {
            QSKIP("chromium is not installed");
        }
        QStringList missing;
        QVERIFY2(av::rtcBackend().available(&missing), qPrintable(missing.join(u", ")));
    }

    // We call the browser: our offer is accepted whole (no section turned down), and
    // pictures and sound cross both ways; a voice call as well.
    void weCallTheBrowser_data()
    {
        QTest::addColumn<bool>("video");
        QTest::addColumn<bool>("firefox");
        QTest::newRow("video") << true << false;
        QTest::newRow("voice") << false << false;
        QTest::newRow("Firefox, video") << true << true;
    }
    void weCallTheBrowser()
    {
        QFETCH(bool, video);
        QFETCH(bool, firefox);
        if (skipMissing(firefox)) {
            QSKIP("firefox-esr is not installed");
        }
        Call call;
        QVERIFY(call.browser.start(firefox));
        vt::test::await(call.engine.open(video));
        const QString offer = vt::test::await(call.engine.createOffer(video));
        QVERIFY(opusStereo(offer));
        call.browser.send({ { u"type"_qs, u"offer"_qs }, { u"sdp"_qs, offer } });
        const auto answer = call.browser.next(u"answer"_qs);
        QVERIFY2(answer.has_value() && !call.browser.errors(), "the browser did not answer");
        const QString sdp = answer->value(u"sdp"_qs).toString();
        QCOMPARE(mediaLines(sdp).size(), video ? 3 : 2);
        QVERIFY2(rejectedSections(sdp) == 0, qPrintable(mediaLines(sdp).join(u" | ")));
        vt::test::await(call.engine.applyAnswer(sdp));
        call.pageDescribed = true;
        QString said;
        QVERIFY2(call.mediaBothWays(video, &said), qPrintable(said));
        vt::test::await(call.engine.close());
        QTRY_COMPARE(call.engine.livePipelines(), 0);
    }

    // The browser's candidates and connectivity checks reach us before its answer does (the
    // signals overtake each other): we hold them until the answer is applied, and the call
    // connects with media both ways, every time.
    void candidatesBeforeTheAnswer_data() { engines(); }
    void candidatesBeforeTheAnswer()
    {
        QFETCH(bool, firefox);
        if (skipMissing(firefox)) {
            QSKIP("firefox-esr is not installed");
        }
        for (int round = 0; round < 3; ++round) {
            Call call;
            QVERIFY(call.browser.start(firefox));
            vt::test::await(call.engine.open(true));
            const QString offer = vt::test::await(call.engine.createOffer(true));
            call.browser.send({ { u"type"_qs, u"offer"_qs }, { u"sdp"_qs, offer } });
            const auto answer = call.browser.next(u"answer"_qs);
            QVERIFY2(answer.has_value(), "the browser did not answer");
            // Our candidates go at once: the browser checks them while its answer is away, and
            // its own candidates come before the answer.
            call.pageDescribed = true;
            QVERIFY(QTest::qWaitFor(
                [&] {
                    call.exchange();
                    return call.theirs > 0;
                },
                10000));
            // We offer no candidate over TCP (see the connection's ICE settings).
            QVERIFY(!call.ourLines.isEmpty());
            for (const QString& line : std::as_const(call.ourLines)) {
                QVERIFY2(!line.contains(u" TCP "_qs, Qt::CaseInsensitive), qPrintable(line));
            }
            // The browser's checks come in meanwhile: the held answer is the point here.
            call.exchange();
            vt::test::negativeCheckPause(1500);
            call.exchange();
            // Every other round the answer carries them too, as an engine writes an answer
            // made after its gathering: each candidate then reaches us twice.
            QString sdp = answer->value(u"sdp"_qs).toString();
            if (round % 2 == 1) {
                QStringList lines = sdp.split(u"\r\n"_qs);
                qsizetype mid = -1;
                for (qsizetype i = 0; i < lines.size() && mid < 0; ++i) {
                    mid = lines.at(i).startsWith(u"a=mid:"_qs) ? i : -1;
                }
                QVERIFY(mid > 0);
                for (const QString& line : std::as_const(call.theirLines)) {
                    lines.insert(mid + 1, line.startsWith(u"a="_qs) ? line : u"a="_qs + line);
                }
                sdp = lines.join(u"\r\n"_qs);
            }
            vt::test::await(call.engine.applyAnswer(sdp));
            QString said;
            QVERIFY2(call.mediaBothWays(true, &said), qPrintable(said));
            vt::test::await(call.engine.close());
        }
    }

    // We called; the browser adds a picture and a sound and offers again. The new offer is
    // left unanswered (a call never renegotiates): the call carries on with its media, and the
    // engine goes on being sampled and closes cleanly.
    void reofferDuringTheCall_data() { engines(); }
    void reofferDuringTheCall()
    {
        QFETCH(bool, firefox);
        if (skipMissing(firefox)) {
            QSKIP("firefox-esr is not installed");
        }
        for (int round = 0; round < 3; ++round) {
            Call call;
            QVERIFY(call.browser.start(firefox));
            vt::test::await(call.engine.open(true));
            const QString offer = vt::test::await(call.engine.createOffer(true));
            call.browser.send({ { u"type"_qs, u"offer"_qs }, { u"sdp"_qs, offer } });
            const auto answer = call.browser.next(u"answer"_qs);
            QVERIFY2(answer.has_value(), "the browser did not answer");
            vt::test::await(call.engine.applyAnswer(answer->value(u"sdp"_qs).toString()));
            call.pageDescribed = true;
            QString said;
            QVERIFY2(call.mediaBothWays(true, &said), qPrintable(said));
            call.browser.send({ { u"type"_qs, u"reoffer"_qs } });
            QVERIFY2(call.browser.next(u"offer"_qs).has_value(), "the browser made no new offer");
            const qint64 before = call.engine.remoteFramesDecoded();
            for (int i = 0; i < 10; ++i) {
                call.exchange();
                static_cast<void>(vt::test::await(call.engine.sampleStats()));
                vt::test::negativeCheckPause(300);
            }
            QVERIFY(call.engine.remoteFramesDecoded() > before);
            QVERIFY(!call.browser.errors());
            vt::test::await(call.engine.close());
            QTRY_COMPARE(call.engine.livePipelines(), 0);
        }
    }

    // The browser calls us: its offer answered, media both ways, our answer's Opus standard.
    void theBrowserCallsUs_data() { engines(); }
    void theBrowserCallsUs()
    {
        QFETCH(bool, firefox);
        if (skipMissing(firefox)) {
            QSKIP("firefox-esr is not installed");
        }
        Call call;
        QVERIFY(call.browser.start(firefox));
        call.browser.send({ { u"type"_qs, u"call"_qs } });
        const auto offer = call.browser.next(u"offer"_qs);
        QVERIFY2(offer.has_value(), "the browser made no offer");
        vt::test::await(call.engine.open(true));
        const QString offered = offer->value(u"sdp"_qs).toString();
        const QString answer = vt::test::await(call.engine.acceptOffer(offered, true));
        QVERIFY(opusStereo(answer));
        QCOMPARE(rejectedSections(answer), 0);
        // Both sections send, each codec under the number the browser gave it.
        const CallVideoNegotiation video = readVideoNegotiation(offered, answer, false);
        QVERIFY(video.weSend && video.peerSends && !video.noCommonFormat);
        QCOMPARE(mediaLines(answer).value(0).section(u' ', 3, 3),
            mediaLines(offered).value(0).section(u' ', 3, 3));
        call.browser.send({ { u"type"_qs, u"answer"_qs }, { u"sdp"_qs, answer } });
        call.pageDescribed = true;
        QString said;
        QVERIFY2(call.mediaBothWays(true, &said), qPrintable(said));
        QVERIFY(!call.browser.errors());
        vt::test::await(call.engine.close());
        QTRY_COMPARE(call.engine.livePipelines(), 0);
    }

    // A video call the browser offers without a picture we can send: with sound alone, or
    // with its picture in H.264 only. Sound crosses both ways; in H.264 we show its picture;
    // the descriptions say our camera has no common format, or no section at all.
    void theBrowserCallsUsWithoutCommonVideo_data()
    {
        QTest::addColumn<bool>("audioOnly");
        QTest::newRow("sound only") << true;
        QTest::newRow("H.264 only") << false;
    }
    void theBrowserCallsUsWithoutCommonVideo()
    {
        QFETCH(bool, audioOnly);
        Call call;
        QVERIFY(call.browser.start());
        call.browser.send({ { u"type"_qs, u"call"_qs }, { u"audioOnly"_qs, audioOnly },
            { u"h264Only"_qs, !audioOnly } });
        const auto offer = call.browser.next(u"offer"_qs);
        QVERIFY2(offer.has_value(), "the browser made no offer");
        if (!audioOnly && !offer->value(u"h264"_qs).toBool()) {
            QSKIP("this browser has no H.264");
        }
        const QString offered = offer->value(u"sdp"_qs).toString();
        vt::test::await(call.engine.open(true));
        const QString answer = vt::test::await(call.engine.acceptOffer(offered, true));
        const CallVideoNegotiation video = readVideoNegotiation(offered, answer, false);
        QVERIFY(video.readable);
        QVERIFY(!video.weSend);
        QCOMPARE(video.video, !audioOnly);
        QCOMPARE(video.peerSends, !audioOnly);
        QCOMPARE(video.noCommonFormat, !audioOnly);
        call.browser.send({ { u"type"_qs, u"answer"_qs }, { u"sdp"_qs, answer } });
        call.pageDescribed = true;
        QString said;
        QVERIFY2(call.mediaBothWays(false, &said), qPrintable(said));
        if (!audioOnly) {
            QTRY_VERIFY_WITH_TIMEOUT(call.engine.remoteFramesDecoded() > 10, 20000);
        }
        QVERIFY(!call.browser.errors());
        vt::test::await(call.engine.close());
        QTRY_COMPARE(call.engine.livePipelines(), 0);
    }

    // A browser that turns one section down (the spare audio section, given the Opus line
    // the engine once wrote): the call still connects on the bundle and carries media.
    void rejectedSectionTolerated()
    {
        Call call;
        QVERIFY(call.browser.start());
        vt::test::await(call.engine.open(true));
        const QString offer = withOldSpareOpus(vt::test::await(call.engine.createOffer(true)));
        call.browser.send({ { u"type"_qs, u"offer"_qs }, { u"sdp"_qs, offer } });
        const auto answer = call.browser.next(u"answer"_qs);
        QVERIFY2(answer.has_value(), "the browser did not answer");
        const QString sdp = answer->value(u"sdp"_qs).toString();
        QVERIFY2(rejectedSections(sdp) == 1, qPrintable(mediaLines(sdp).join(u" | ")));
        vt::test::await(call.engine.applyAnswer(sdp));
        call.pageDescribed = true;
        QString said;
        QVERIFY2(call.mediaBothWays(true, &said), qPrintable(said));
        vt::test::await(call.engine.close());
        QTRY_COMPARE(call.engine.livePipelines(), 0);
    }
};

VT_TEST_MAIN(TestCallBrowserPeer)
#include "test_call_browser_peer.moc"
