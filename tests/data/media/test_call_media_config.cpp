// ICE server lists, SDP summaries and the TURN credential cache (on a manual clock).
#include "await.h"
#include "data/media/call_media_config.h"
#include "data/media/call_video_negotiation.h"
#include "data/media/webrtc_call_media_engine.h"
#include "data/model/global_config.h"
#include "domain/call/turn_credential_service.h"
#include "log_capture.h"
#include "manual_clock.h"
#include "test_main.h"

#include <QCoroSignal>
#include <QTest>

using namespace vt;
using namespace vt::test;

namespace {

// A backend stand-in whose replies the test releases.
class TurnBackend : public QObject {
    Q_OBJECT
public:
    // Counted on entry, before any wait, so a test can read it while the reply is still held.
    int requests = 0;
    QJsonObject reply;
    QString failure; // fails with this text when set
    bool hold = false; // the reply waits for release()

    // Reads hold once, on entry: clearing hold later does not wake a fetch that already waits,
    // only release() does. The failure text and the reply are read after the wait, so what a test
    // sets meanwhile still counts. Failure wins over reply.
    QCoro::Task<QJsonObject> fetch()
    {
        ++requests;
        if (hold) {
            co_await qCoro(this, &TurnBackend::released);
        }
        if (!failure.isEmpty()) {
            throw std::runtime_error(failure.toStdString());
        }
        co_return QJsonObject(reply); // a copy: co_return would move the member
    }
    // Wakes a fetch that is waiting at this moment. A release with none waiting is not remembered
    // for the next one.
    void release() { Q_EMIT released(); }
Q_SIGNALS:
    void released();
};

// One TURN server with its account. "urls" is a plain string here, the other form besides the
// array that parseTurnReply feeds in.
QJsonObject turnReply(int expiresIn)
{
    QJsonObject r { { u"iceServers"_qs,
        QJsonArray { QJsonObject { { u"urls"_qs, u"turn:127.0.0.1:3478"_qs },
            { u"username"_qs, u"1700000000:alice"_qs },
            { u"credential"_qs, u"c2VjcmV0"_qs } } } } };
    // A negative lifetime leaves the key out, so -1 stands for "missing" while 0 is sent as a real
    // zero; turnLifetime has a row for each.
    if (expiresIn >= 0) {
        r.insert(u"expiresIn"_qs, expiresIn);
    }
    return r;
}

} // namespace

// Qt Test runs each private slot as a test, with init() before every one and before every data
// row. A slot ending in _data fills the table for the slot of the same name and is no test itself.
class TestCallMediaConfig : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void init()
    {
        // The second entry has a leading blank and no scheme on purpose: iceServerList expects it
        // trimmed and prefixed with "stun:". Its expected lists depend on these exact values.
        qputenv("VANTORELL_STUN_SERVERS", "stun:127.0.0.1:3478, 127.0.0.1:3479");
        qputenv("VANTORELL_STUN_FALLBACK", "127.0.0.1:3480");
    }

    // The result has two entries: first the servers from the environment, then the ones in
    // ChatInfo, whose URLs share a single username and credential. In the second, "turn@host"
    // turns into "turn:host" and a bare host gets "stun:".
    void iceServerList()
    {
        ChatInfo info;
        info.stun = u"turn@turn.example.org:3478, stun.example.org:19302"_qs;
        info.stunUser = u"u"_qs;
        info.stunPass = u"p"_qs;
        const QJsonArray list = CallMediaConfig::iceServers(info);
        QCOMPARE(list.size(), 2);
        QCOMPARE(list.at(0).toObject().value(u"urls").toArray(),
            (QJsonArray { u"stun:127.0.0.1:3478"_qs, u"stun:127.0.0.1:3479"_qs }));
        const QJsonObject configured = list.at(1).toObject();
        QCOMPARE(configured.value(u"urls").toArray(),
            (QJsonArray { u"turn:turn.example.org:3478"_qs, u"stun:stun.example.org:19302"_qs }));
        QCOMPARE(configured.value(u"username").toString(), u"u"_qs);
        QCOMPARE(configured.value(u"credential").toString(), u"p"_qs);

        // Nothing configured: the fallback; a password alone brings both account keys.
        info.stun = u" ,, "_qs;
        info.stunUser.clear();
        // The blank list still yields a second entry, now holding the fallback URL. The user name
        // is empty but the password is still "p", so the username key has to be there even without
        // a value.
        const QJsonObject fallback = CallMediaConfig::iceServers(info).at(1).toObject();
        QCOMPARE(fallback.value(u"urls").toArray(), QJsonArray { u"stun:127.0.0.1:3480"_qs });
        QVERIFY(fallback.contains(u"username"));
        QCOMPARE(fallback.value(u"credential").toString(), u"p"_qs);
        // With both halves of the account empty, the entry must leave the username key out
        // altogether rather than carry an empty one.
        info.stunPass.clear();
        QVERIFY(!CallMediaConfig::iceServers(info).at(1).toObject().contains(u"username"));
    }

    void normalizeIceUrl_data()
    {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("url");
        QTest::newRow("blank") << u"   "_qs << u""_qs;
        QTest::newRow("stuns kept") << u"stuns:h:5349"_qs << u"stuns:h:5349"_qs;
        // A scheme followed by a colon is recognised in any case and kept letter for letter. The
        // "@" form below is rewritten instead, so "TuRnS@h:5349" comes out in lower case as
        // "turns:h:5349".
        QTest::newRow("scheme any case") << u"TURN:h:3478"_qs << u"TURN:h:3478"_qs;
        QTest::newRow("turns@") << u"TuRnS@h:5349"_qs << u"turns:h:5349"_qs;
        QTest::newRow("turn@") << u"turn@h:3478"_qs << u"turn:h:3478"_qs;
        QTest::newRow("bare") << u" h:3478 "_qs << u"stun:h:3478"_qs;
    }
    void normalizeIceUrl()
    {
        QFETCH(QString, text);
        QFETCH(QString, url);
        QCOMPARE(CallMediaConfig::normalizeIceUrl(text), url);
    }

    void constraintsAndHelpers()
    {
        // The whole object is compared, so a voice call must have no "video" key at all, not even
        // one set to false.
        QCOMPARE(
            CallMediaConfig::localMediaConstraints(false), (QJsonObject { { u"audio"_qs, true } }));
        QCOMPARE(CallMediaConfig::localMediaConstraints(true).value(u"video").toObject(),
            (QJsonObject { { u"facingMode"_qs, u"user"_qs } }));
        // Here the key must be present and false: a missing key reads as an undefined QJsonValue,
        // which does not equal false.
        QCOMPARE(CallMediaConfig::sdpConstraints(false)
                     .value(u"mandatory")
                     .toObject()
                     .value(u"OfferToReceiveVideo"),
            QJsonValue(false));
        // Unknown keys are dropped and absent ones are not filled in, so an object with no known
        // key gives an empty one.
        QCOMPARE(pickIceCandidateFields(
                     QJsonObject { { u"candidate"_qs, u"c"_qs }, { u"other"_qs, 1 } }),
            (QJsonObject { { u"candidate"_qs, u"c"_qs } }));
        QCOMPARE(pickIceCandidateFields(QJsonObject { { u"x"_qs, 1 } }), QJsonObject {});

        QCOMPARE(describeSdpDirections({}), u"（空 SDP）"_qs);
        QCOMPARE(describeSdpDirections(u"v=0\r\ns=-\r\n"_qs), u"认不出（没有 m= 行）"_qs);
        // A direction counts only inside its own section. The "a=sendonly" stands before the first
        // m= line and is not passed down, so the audio section, which has none itself, shows "?".
        QCOMPARE(describeSdpDirections(
                     u"v=0\r\na=sendonly\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=mid:0\r\n"
                     "m=video 9 UDP/TLS/RTP/SAVPF 96\r\na=recvonly\r\n"_qs),
            u"2 条：audio/?, video/recvonly"_qs);
    }

    void remoteStreamAction_data()
    {
        QTest::addColumn<bool>("hasVideo");
        QTest::addColumn<bool>("streams");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("action");
        // Provided streams decide first: this row has a video already and an audio track, and
        // without streams either would lead to ignore.
        QTest::newRow("streams") << true << true << u"audio"_qs
                                 << int(RemoteStreamAction::adoptProvided);
        QTest::newRow("audio alone")
            << false << false << u"audio"_qs << int(RemoteStreamAction::ignore);
        QTest::newRow("first video")
            << false << false << u"video"_qs << int(RemoteStreamAction::wrapTrack);
        QTest::newRow("second video")
            << true << false << u"video"_qs << int(RemoteStreamAction::ignore);
    }
    // The enum travels as int through the column and the comparison, so a mismatch prints as two
    // numbers.
    void remoteStreamAction()
    {
        QFETCH(bool, hasVideo);
        QFETCH(bool, streams);
        QFETCH(QString, kind);
        QFETCH(int, action);
        QCOMPARE(int(chooseRemoteStreamAction(hasVideo, streams, kind)), action);
    }

    void parseTurnReply()
    {
        // Three servers shrink to one. The first loses its port 53 URL and the repeated one, the
        // text entry is skipped, and the last vanishes because port 53 was all it had.
        const QJsonObject reply { { u"iceServers"_qs,
            QJsonArray { QJsonObject { { u"urls"_qs,
                             QJsonArray { u"turn:h:53?transport=udp"_qs, u"turn:h:3478"_qs,
                                 u"turn:h:3478"_qs } } },
                u"not a map"_qs, QJsonObject { { u"urls"_qs, u"turn:h:53"_qs } } } } };
        QCOMPARE(parseTurnIceServers(reply),
            (QJsonArray { QJsonObject { { u"urls"_qs, QJsonArray { u"turn:h:3478"_qs } } } }));
        // A reply of the wrong type gives an empty list, not an exception.
        QCOMPARE(parseTurnIceServers(QJsonValue(u"text"_qs)), QJsonArray {});
    }

    // How long a reply is kept: 80 % of its lifetime, at least 30 s, never past the lifetime.
    void turnLifetime_data()
    {
        QTest::addColumn<int>("expiresIn");
        QTest::addColumn<qint64>("keptMs");
        // 80 % of 3600 s is 2880 s.
        QTest::newRow("3600") << 3600 << qint64(2'880'000);
        // Without a usable lifetime, missing or zero, the reply is kept for a flat 1800 s.
        QTest::newRow("missing") << -1 << qint64(1'800'000);
        QTest::newRow("zero") << 0 << qint64(1'800'000);
        // 80 % of 30 s is 24 s, which the minimum lifts to 30 s, just the full lifetime.
        QTest::newRow("30 raised to 30 s") << 30 << qint64(30'000);
        // 80 % of 20 s is 16 s; the minimum would make it 30 s, but the lifetime caps it at 20 s.
        QTest::newRow("20 never past its life") << 20 << qint64(20'000);
    }
    // Probes both sides of the limit: one millisecond before keptMs the cached list still answers,
    // and at exactly keptMs a second request goes out.
    void turnLifetime()
    {
        QFETCH(int, expiresIn);
        QFETCH(qint64, keptMs);
        ManualClock clock;
        TurnBackend backend;
        backend.reply = turnReply(expiresIn);
        // The service's reader holds a reference to the backend, so the backend is declared first
        // and outlives it.
        TurnCredentialService turn([&backend] { return backend.fetch(); }, clock);
        QCOMPARE(vt::test::await(turn.iceServers()).size(), 1);
        clock.advance(keptMs - 1);
        QCOMPARE(vt::test::await(turn.iceServers()).size(), 1);
        QCOMPARE(backend.requests, 1);
        clock.advance(1);
        QCOMPARE(vt::test::await(turn.iceServers()).size(), 1);
        QCOMPARE(backend.requests, 2);
    }

    // Two callers while a fetch runs share it; a timed-out fetch backs off for 300 s.
    void turnSharingAndBackoff()
    {
        LogCapture log;
        ManualClock clock;
        TurnBackend backend;
        backend.reply = turnReply(600);
        // Keeps the first fetch open, so that the second caller meets a running request and not a
        // filled cache.
        backend.hold = true;
        TurnCredentialService turn([&backend] { return backend.fetch(); }, clock);
        QJsonArray first;
        QJsonArray second;
        // The captured reference lives in the lambda object, not in the coroutine, so ask must
        // outlive the tasks it starts, and so must the arrays they write to.
        auto ask
            = [&turn](QJsonArray& into) -> QCoro::Task<> { into = co_await turn.iceServers(); };
        // A task runs at once up to its first real wait. Both callers have therefore asked before
        // anything is awaited, and the count below can already be checked.
        QCoro::Task<> a = ask(first);
        QCoro::Task<> b = ask(second);
        QCOMPARE(backend.requests, 1);
        backend.release();
        vt::test::await(std::move(a));
        vt::test::await(std::move(b));
        QCOMPARE(first.size(), 1);
        QCOMPARE(second, first);
        QCOMPARE(first.at(0).toObject().value(u"username").toString(), u"1700000000:alice"_qs);

        // Expired; the next request never answers: after 4 s the callers get nothing.
        clock.advance(600'000);
        // Starts out non-empty, so that the empty list compared below proves the caller got an
        // answer and not that nothing was written.
        QJsonArray late { 1 };
        QCoro::Task<> c = ask(late);
        QCOMPARE(backend.requests, 2);
        // The backend is still holding its reply, so only the manual clock can end this request.
        clock.advance(TurnCredentialService::kRequestTimeoutMs);
        vt::test::await(std::move(c));
        QCOMPARE(late, QJsonArray {});
        QVERIFY(log.lines().join(u'\n').contains(
            u"[通话] 取 TURN 凭据失败（改用只有 STUN 的列表）：请求超时"_qs));
        backend.release(); // the late reply changes nothing
        // Gives the late reply its chance to run before the checks. Had it been cached, the next
        // call would return one server instead of none.
        QCoreApplication::processEvents();

        // The back-off counts from the timeout. One millisecond before its end a caller gets an
        // empty list at once and no request is made.
        clock.advance(TurnCredentialService::kFailureBackoffMs - 1);
        QCOMPARE(vt::test::await(turn.iceServers()), QJsonArray {});
        QCOMPARE(backend.requests, 2);
        clock.advance(1);
        // Must be cleared before the next call, or the third fetch would wait for a release that
        // never comes.
        backend.hold = false;
        QCOMPARE(vt::test::await(turn.iceServers()).size(), 1);
        QCOMPARE(backend.requests, 3);
        // The credentials themselves never reach the log.
        QVERIFY(!log.lines().join(u'\n').contains(u"c2VjcmV0"_qs));
    }

    // Who sends a picture, as an offer and its answer settle it, from either side; only a
    // picture the peer asked for and cannot take counts as "no common format".
    void videoNegotiation()
    {
        // Every description begins with the same audio section; the video text is appended, so an
        // empty string makes a voice-only one.
        const auto sdp = [](const QString& video) {
            return u"v=0\r\nm=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=rtpmap:111 opus/48000/2\r\n"_qs
                + video;
        };
        // The port is a parameter because zero means different things: a rejected section in an
        // answer, but still a usable one in a bundle-only offer.
        const auto vp8 = [](const QString& port, const QString& dir) {
            return u"m=video %1 UDP/TLS/RTP/SAVPF 96\r\na=rtpmap:96 VP8/90000\r\na=%2\r\n"_qs.arg(
                port, dir);
        };
        struct Case {
            const char* name;
            QString offer;
            QString answer;
            bool weOffered;
            // The flags are listed as readable, video, weSend, peerSends, noCommonFormat, the
            // order the failure message prints them in.
            CallVideoNegotiation expected;
        };
        // A direction is written from the view of the side that sends the description, so
        // weOffered decides how it reads. Take offer sendrecv and answer recvonly: if we offered,
        // we send and the peer does not. If we answered, the peer sends and we do not, and since
        // its sendrecv asked for our picture, noCommonFormat is set.
        const QList<Case> cases {
            { "both ways", sdp(vp8(u"9"_qs, u"sendrecv"_qs)), sdp(vp8(u"9"_qs, u"sendrecv"_qs)),
                true, { true, true, true, true, false } },
            // A peer without a camera takes ours and sends nothing.
            { "peer receives only", sdp(vp8(u"9"_qs, u"sendrecv"_qs)),
                sdp(vp8(u"9"_qs, u"recvonly"_qs)), true, { true, true, true, false, false } },
            // A peer that wants no picture from us: not a format question.
            { "peer sends only", sdp(vp8(u"9"_qs, u"sendrecv"_qs)),
                sdp(vp8(u"9"_qs, u"sendonly"_qs)), true, { true, true, false, true, false } },
            { "rejected", sdp(vp8(u"9"_qs, u"sendrecv"_qs)), sdp(vp8(u"0"_qs, u"inactive"_qs)),
                true, { true, true, false, false, true } },
            // We answer an offer that only sends: nothing of ours was asked for.
            { "offer sends only", sdp(vp8(u"9"_qs, u"sendonly"_qs)),
                sdp(vp8(u"9"_qs, u"recvonly"_qs)), false, { true, true, false, true, false } },
            { "we answer receive only", sdp(vp8(u"9"_qs, u"sendrecv"_qs)),
                sdp(vp8(u"9"_qs, u"recvonly"_qs)), false, { true, true, false, true, true } },
            { "no video", sdp({}), sdp({}), false, { true, false, false, false, false } },
            // Port 0 with "bundle-only" (how webrtcbin offers every section after the first)
            // is a section like any other.
            { "bundle-only offer", sdp(vp8(u"0"_qs, u"sendrecv"_qs) + u"a=bundle-only\r\n"_qs),
                sdp(vp8(u"9"_qs, u"sendrecv"_qs)), false, { true, true, true, true, false } },
            { "not a description", u"v=0 offer"_qs, u"v=0 answer"_qs, true, {} },
            // Bare line feeds, a codec name in lower case and a direction before the codecs
            // read the same.
            { "bare line feeds",
                u"v=0\nm=audio 9 RTP/SAVPF 111\nm=video 9 RTP/SAVPF 96\na=sendrecv\n"
                "a=rtpmap:96 vp8/90000\n"_qs,
                u"v=0\nm=audio 9 RTP/SAVPF 111\nm=video 9 RTP/SAVPF 96\na=recvonly\n"
                "a=rtpmap:96 vp8/90000\n"_qs,
                true, { true, true, true, false, false } },
        };
        for (const Case& c : cases) {
            const CallVideoNegotiation got = readVideoNegotiation(c.offer, c.answer, c.weOffered);
            // A failed check returns from the whole test, so the cases after it do not run; the
            // message names the case and prints all five flags.
            QVERIFY2(got == c.expected,
                qPrintable(u"%1: readable=%2 video=%3 weSend=%4 peerSends=%5 noCommon=%6"_qs
                               .arg(QString::fromLatin1(c.name))
                               .arg(got.readable)
                               .arg(got.video)
                               .arg(got.weSend)
                               .arg(got.peerSends)
                               .arg(got.noCommonFormat)));
        }
    }
};

// The moc include after it is needed because classes with Q_OBJECT are defined in this .cpp;
// without it their meta-object code would be missing at link time.
VT_TEST_MAIN(TestCallMediaConfig)
#include "test_call_media_config.moc"
