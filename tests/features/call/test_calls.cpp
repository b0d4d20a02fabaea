// One-to-one calls between clients of the demo backend, composed as the app composes its main
// window, with fake media engines and tones and each client on its own clock.
#include "call_fixture.h"
#include "test_main.h"

#include "core/util/memory_release.h"
#include "demo_calls.h"
#include "domain/session/session_hooks.h"
#include "log_capture.h"
#include "waits.h"

using namespace vt;
using namespace vt::test;

class TestCalls : public QObject {
    Q_OBJECT

    std::unique_ptr<CallFixture> f;
    std::shared_ptr<CallClient> a; // alice
    std::shared_ptr<CallClient> b; // bob

    // The call records stored in a conversation.
    static int records(const CallClient& client, const QString& conversation)
    {
        int n = 0;
        for (const Message& m : client.messages(conversation)) {
            n += m.type() == u"webrtc" && m.msgId() == client.session().serverId ? 1 : 0;
        }
        return n;
    }

    // The text of the call's record in a conversation ("" when none).
    static QString recordText(const CallClient& client, const QString& conversation)
    {
        for (const Message& m : client.messages(conversation)) {
            if (m.type() == u"webrtc" && m.msgId() == client.session().serverId) {
                return m.content();
            }
        }
        return {};
    }

    // A calls B and B's client rings.
    void ring(int type = 0)
    {
        vt::test::await(a->calls().start({}, bob, u"Bob"_qs, true, type, true));
        QCOMPARE(a->phase(), CallPhase::outgoing);
        QTRY_COMPARE(b->phase(), CallPhase::incoming);
    }
    // ... and B answers: both sides exchange offer and answer.
    void talk(int type = 0)
    {
        ring(type);
        vt::test::await(b->calls().accept());
        QTRY_COMPARE(a->phase(), CallPhase::connecting);
        QTRY_COMPARE(a->engine->appliedAnswers, QStringList { b->engine->answer() });
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<CallFixture>();
        a = f->client(alice, u"alice"_qs);
        b = f->client(bob, u"bob"_qs);
    }
    void cleanup()
    {
        a.reset();
        b.reset();
        f.reset();
    }

    // A calls, B rings with one call record and no alert, B answers, the descriptions cross,
    // A hangs up: both end, B with 906 and the call's time.
    void callAnswerHangUp()
    {
        LogCapture log;
        const int alerts = b->alerter->alerts;
        ring();
        QCOMPARE(a->engine->opens, 1);
        QVERIFY(a->tones->ringing); // the ring-back tone
        QVERIFY(b->tones->ringing);
        QCOMPARE(b->session().peerId, alice);
        QCOMPARE(b->session().id, a->session().id);
        QTRY_VERIFY(!a->session().serverId.isEmpty());
        QCOMPARE(b->session().serverId, a->session().serverId);
        QVERIFY(b->c->get<CallBusy>().busy());
        QVERIFY(a->c->get<CallBusy>().busy());
        QTRY_COMPARE(records(*b, alice), 1);
        QCOMPARE(b->alerter->alerts, alerts);

        vt::test::await(b->calls().accept());
        QCOMPARE(b->phase(), CallPhase::connecting);
        QVERIFY(!b->tones->ringing);
        QTRY_COMPARE(a->phase(), CallPhase::connecting);
        QTRY_COMPARE(b->engine->acceptedOffers, QStringList { a->engine->offer() });
        QTRY_COMPARE(a->engine->appliedAnswers, QStringList { b->engine->answer() });
        QVERIFY(!a->tones->ringing);

        // Candidates go over, in order, one request at a time.
        for (int n = 1; n <= 3; ++n) {
            a->engine->emitCandidate(n);
        }
        QTRY_COMPARE(b->engine->remoteCandidates.size(), 3);
        QCOMPARE(b->engine->remoteCandidates.at(2).value(u"candidate").toString().left(12),
            u"candidate:3 "_qs);

        b->seconds(3);
        QCOMPARE(b->session().callTime, 3);
        vt::test::await(a->calls().hangup());
        QCOMPARE(a->phase(), CallPhase::ended);
        QCOMPARE(a->session().code, 906);
        QCOMPARE(a->tones->hangups, 1);
        QTRY_COMPARE(b->phase(), CallPhase::ended);
        QCOMPARE(b->session().code, 906);
        QCOMPARE(b->tones->hangups, 1);
        QVERIFY(!b->c->get<CallBusy>().busy());
        const CallDiagnostics& d = b->calls().diagnostics();
        QCOMPARE(d.events.first().text, u"收到来电"_qs);
        QCOMPARE(d.events.last().text, u"通话结束（时长 00:00:03）"_qs);
        QVERIFY(d.events.at(d.events.size() - 2).text.startsWith(u"通话结束：906"_qs));
        QCOMPARE(records(*b, alice), 1); // only "calling" makes a record
        QTRY_COMPARE(f->posted(*a, u"hangup"_qs).size(), 1);
        QCOMPARE(f->posted(*a, u"hangup"_qs).constFirst().value(u"callTime").toInt(), 0);

        // Nothing secret in the log or the report: no token, SDP or TURN account.
        const QString all = log.lines().join(u'\n') + buildCallSummary(d)
            + buildCallSummary(a->calls().diagnostics());
        for (const QString& secret :
            { u"demo-token"_qs, u"v=0 offer"_qs, u"v=0 answer"_qs, u"alice-demo-1"_qs }) {
            QVERIFY2(!all.contains(secret), qPrintable(secret));
        }
    }

    // Both chats keep the call's record, the caller's own too, and once the call is over
    // the record reads how it went on both sides, whichever side ended it.
    void recordOnBothSides_data()
    {
        QTest::addColumn<bool>("answered");
        QTest::addColumn<bool>("callerEnds");
        QTest::addColumn<int>("seconds");
        QTest::addColumn<QString>("text");
        QTest::newRow("callee hangs up") << true << false << 3 << u"通话时长 00:03"_qs;
        QTest::newRow("caller hangs up") << true << true << 7 << u"通话时长 00:07"_qs;
        QTest::newRow("caller cancels") << false << true << 0 << u"已取消"_qs;
        QTest::newRow("callee refuses") << false << false << 0 << u"已拒绝"_qs;
    }
    void recordOnBothSides()
    {
        QFETCH(bool, answered);
        QFETCH(bool, callerEnds);
        QFETCH(int, seconds);
        QFETCH(QString, text);
        const auto unreadWithBob = [this] {
            const std::optional<Conversation> withBob
                = vt::test::await(ConversationDao(a->c->get<AppDatabase>()).findConversation(bob));
            return withBob ? withBob->unread() : -1;
        };
        const qint64 unread = unreadWithBob();
        if (answered) {
            talk();
        } else {
            ring();
        }
        QTRY_VERIFY(!a->session().serverId.isEmpty());
        QTRY_COMPARE(records(*a, bob), 1);
        QTRY_COMPARE(records(*b, alice), 1);
        QCOMPARE(recordText(*a, bob), u"语音通话"_qs);
        QCOMPARE(recordText(*b, alice), u"语音通话"_qs);
        // The caller's record is its own message: nothing more unread for it.
        QCOMPARE(unreadWithBob(), unread);

        const CallClient& ender = callerEnds ? *a : *b;
        ender.seconds(seconds);
        QCOMPARE(ender.session().callTime, qint64(seconds));
        vt::test::await(ender.calls().hangup());
        QTRY_COMPARE(a->phase(), CallPhase::ended);
        QTRY_COMPARE(b->phase(), CallPhase::ended);
        QTRY_COMPARE(recordText(*a, bob), text);
        QTRY_COMPARE(recordText(*b, alice), text);
        QCOMPARE(records(*a, bob), 1);
        QCOMPARE(records(*b, alice), 1);
        // The end reached each side once: one hang-up tone each.
        QCOMPARE(a->tones->hangups, 1);
        QCOMPARE(b->tones->hangups, 1);
    }

    // The peer accepts but its answer never comes: the call ends by the same deadline,
    // counted from the accept, with a reason that names the missing answer, and the peer is
    // told. A callee whose answer never leaves ends by its own deadline.
    void missingAnswerEnds()
    {
        LogCapture log;
        ring();
        // Bob's accept reaches Alice; his answer is lost on the way.
        f->inject(alice, bob, a->session().id, u"acceptRtc"_qs, 904);
        QTRY_COMPARE(a->phase(), CallPhase::connecting);
        a->clock->advance(OneToOneCallController::kSecureDeadlineMs - 1);
        QCOMPARE(a->phase(), CallPhase::connecting);
        QVERIFY(a->engine->appliedAnswers.isEmpty());
        a->clock->advance(1);
        QTRY_COMPARE(a->phase(), CallPhase::ended);
        QCOMPARE(a->session().code, 906);
        QTRY_VERIFY(a->toasts.contains(a->tr("call.notSecured")));
        const CallDiagnostics& d = a->calls().diagnostics();
        QVERIFY2(d.hint.contains(u"offer/answer 在时限内没有交换完"_qs), qPrintable(d.hint));
        QVERIFY(std::any_of(d.events.begin(), d.events.end(), [](const CallDiagnosticsEvent& e) {
            return e.text.startsWith(u"连接失败：CallMediaException(连接没能建立（对方接听后"_qs);
        }));
        QVERIFY(
            log.lines().join(u'\n').contains(u"[通话] 连接失败：CallMediaException(连接没能建立"
                                             u"（对方接听后 30 秒内没有收到对方的 answer）)"_qs));
        QTRY_COMPARE(f->posted(*a, u"hangup"_qs).size(), 1);
        QTRY_COMPARE(b->phase(), CallPhase::ended);
        QCOMPARE(a->engine->closes, 1);

        // Bob accepts, and making his answer never ends.
        b->engine->hangAccept = true;
        ring();
        vt::test::await(b->calls().accept());
        QCOMPARE(b->phase(), CallPhase::connecting);
        b->clock->advance(OneToOneCallController::kSecureDeadlineMs);
        QTRY_COMPARE(b->phase(), CallPhase::ended);
        QVERIFY(log.lines().join(u'\n').contains(
            u"连接没能建立（接听后 30 秒内 offer/answer 没有交换完）"_qs));
        QTRY_COMPARE(a->phase(), CallPhase::ended);
    }

    // A call still connecting 30 s after the answer (ICE or DTLS never came up) ends with
    // its reason on screen and in the diagnostics, and the peer is told; the callee, whose
    // deadline also runs from the answer, ends with it. A connected call is left alone.
    void stuckConnectingEnds()
    {
        LogCapture log;
        talk();
        a->clock->advance(OneToOneCallController::kSecureDeadlineMs - 1);
        QCOMPARE(a->phase(), CallPhase::connecting);
        a->clock->advance(1);
        QTRY_COMPARE(a->phase(), CallPhase::ended);
        QCOMPARE(a->session().code, 906);
        QTRY_VERIFY(a->toasts.contains(a->tr("call.notSecured")));
        QVERIFY(!a->toasts.contains(a->tr("network.disconnect")));
        const CallDiagnostics& d = a->calls().diagnostics();
        QVERIFY2(d.hint.startsWith(u"连接没能安全建立"_qs), qPrintable(d.hint));
        QVERIFY(!d.hint.contains(u"STUN 没起作用"_qs));
        QVERIFY(std::any_of(d.events.begin(), d.events.end(), [](const CallDiagnosticsEvent& e) {
            return e.text.startsWith(u"连接失败：CallMediaException(连接没能安全建立"_qs);
        }));
        QVERIFY(log.lines().join(u'\n').contains(
            u"[通话] 连接失败：CallMediaException(连接没能安全建立"_qs));
        QTRY_COMPARE(f->posted(*a, u"hangup"_qs).size(), 1);
        QTRY_COMPARE(b->phase(), CallPhase::ended);
        QCOMPARE(a->engine->closes, 1);

        // Connected within the time: nothing ends it.
        talk();
        a->engine->onConnected();
        b->engine->onConnected();
        QTRY_COMPARE(a->phase(), CallPhase::connected);
        a->clock->advance(OneToOneCallController::kSecureDeadlineMs * 2);
        b->clock->advance(OneToOneCallController::kSecureDeadlineMs * 2);
        QCOMPARE(a->phase(), CallPhase::connected);
        QCOMPARE(b->phase(), CallPhase::connected);
        QVERIFY(!a->calls().diagnostics().hint.startsWith(u"连接没能安全建立"_qs));
        vt::test::await(a->calls().hangup());
        QTRY_COMPARE(b->phase(), CallPhase::ended);
    }

    // Video as the offer and the answer settle it, seen from both sides of one video call:
    // a picture we cannot send is said so and the camera switch stays off; a peer that sends
    // no picture shows its avatar.
    void videoFallbacks()
    {
        const auto sdp = [](const QStringList& sections) {
            return u"v=0\r\no=- 1 1 IN IP4 0.0.0.0\r\ns=-\r\nt=0 0\r\n"_qs
                + sections.join(QString()) + u"\r\n"_qs;
        };
        const QString opus = u"m=audio 9 UDP/TLS/RTP/SAVPF 111\r\na=rtpmap:111 opus/48000/2\r\n"
                             u"a=sendrecv\r\n"_qs;
        const auto video = [](const QString& port, const QString& codec, const QString& dir) {
            return u"m=video %1 UDP/TLS/RTP/SAVPF 96\r\na=rtpmap:96 %2/90000\r\na=%3\r\n"_qs.arg(
                port, codec, dir);
        };
        struct Case {
            const char* name;
            QString offer; // A's
            QString answer; // B's
            bool aBlocked;
            bool aPeerVideo;
            bool bBlocked;
            bool bPeerVideo;
        };
        const QList<Case> cases {
            { "VP8 both ways", sdp({ opus, video(u"9"_qs, u"VP8"_qs, u"sendrecv"_qs) }),
                sdp({ opus, video(u"9"_qs, u"VP8"_qs, u"sendrecv"_qs) }), false, true, false,
                true },
            // An H.264-only offer: the answer takes the picture and sends none.
            { "H.264 only", sdp({ opus, video(u"9"_qs, u"H264"_qs, u"sendrecv"_qs) }),
                sdp({ opus, video(u"9"_qs, u"H264"_qs, u"recvonly"_qs) }), true, false, true,
                true },
            // The video section turned down whole.
            { "video rejected", sdp({ opus, video(u"9"_qs, u"VP8"_qs, u"sendrecv"_qs) }),
                sdp({ opus, video(u"0"_qs, u"VP8"_qs, u"inactive"_qs) }), true, false, true,
                false },
            // A video call offered with sound only.
            { "audio only", sdp({ opus }), sdp({ opus }), true, false, true, false },
        };
        for (const Case& c : cases) {
            a->engine->offerSdp = c.offer;
            b->engine->answerSdp = c.answer;
            a->toasts.clear();
            b->toasts.clear();
            talk(1);
            QTRY_COMPARE(b->engine->acceptedOffers.size(), 1);
            b->engine->acceptedOffers.clear();
            a->engine->appliedAnswers.clear();
            for (const auto& [client, blocked, peerVideo] :
                { std::tuple { a.get(), c.aBlocked, c.aPeerVideo },
                    std::tuple { b.get(), c.bBlocked, c.bPeerVideo } }) {
                const QString side = QString::fromLatin1(c.name) + u" / "_qs + client->account;
                const CallViewState& v = client->calls().viewState();
                const QString notSent = client->tr("call.cameraNotSent");
                QTRY_VERIFY2(v.cameraBlocked == blocked, qPrintable(side));
                QVERIFY2(v.peerVideo == peerVideo, qPrintable(side));
                QVERIFY2(v.cameraEnabled == !blocked, qPrintable(side));
                // The toast comes after the state: said once, and only when blocked.
                QVERIFY2(client->noticesDelivered(), qPrintable(side));
                QVERIFY2(client->toasts.count(notSent) == (blocked ? 1 : 0), qPrintable(side));
                // The switch cannot turn a camera on that nobody can take, and says so again.
                client->calls().toggleCamera();
                QVERIFY2(!client->calls().viewState().cameraEnabled, qPrintable(side));
                QVERIFY2(client->noticesDelivered(), qPrintable(side));
                QVERIFY2(client->toasts.count(notSent) == (blocked ? 2 : 0), qPrintable(side));
            }
            vt::test::await(a->calls().hangup());
            QTRY_COMPARE(b->phase(), CallPhase::ended);
            // The next call starts with the camera free again.
            QVERIFY(!a->calls().viewState().cameraBlocked);
        }
    }

    // The memory a call's media held goes back once they are closed.
    void memoryBackAfterCall()
    {
        MemoryRelease& memory = a->c->get<MemoryRelease>();
        const int before = memory.releases();
        talk();
        vt::test::await(a->calls().hangup());
        QCOMPARE(a->engine->closes, 1);
        a->clock->advance(MemoryRelease::kQuietMs);
        QTRY_COMPARE(memory.releases(), before + 1);
    }

    // Refused while ringing: the caller ends on the callee's 903.
    void refused()
    {
        ring();
        vt::test::await(b->calls().hangup());
        QCOMPARE(b->session().code, 903);
        QTRY_COMPARE(a->phase(), CallPhase::ended);
        QCOMPARE(a->session().code, 903);
        QVERIFY(!a->tones->ringing);
    }

    // The call clock: an unanswered call ends after 60 ticks with a 902 hang-up; an
    // unanswered incoming call ends after 45 s and tells nobody.
    void timers()
    {
        ring();
        b->seconds(44);
        QCOMPARE(b->phase(), CallPhase::incoming);
        b->seconds(1);
        QCOMPARE(b->phase(), CallPhase::ended);
        QCOMPARE(b->session().code, 902);
        QVERIFY(!b->tones->ringing);
        QCOMPARE(f->posted(*b, u"hangup"_qs).size(), 0);
        QCOMPARE(a->phase(), CallPhase::outgoing);

        a->seconds(59);
        QCOMPARE(a->phase(), CallPhase::outgoing);
        QCOMPARE(f->posted(*a, u"hangup"_qs).size(), 0);
        a->seconds(1);
        QCOMPARE(a->phase(), CallPhase::ended);
        QCOMPARE(a->session().code, 902);
        QTRY_COMPARE(f->posted(*a, u"hangup"_qs).size(), 1);
        QCOMPARE(f->posted(*a, u"hangup"_qs).constFirst().value(u"code").toInt(), 902);
    }

    // Local media that do not answer within 12 s end the call with 908 and two toasts.
    void openMediaTimeout()
    {
        ring();
        b->engine->hangOpen = true;
        auto accepting = b->calls().accept(); // waits on the devices
        QCOMPARE(b->phase(), CallPhase::connecting);
        b->clock->advance(11'999);
        QCOMPARE(b->phase(), CallPhase::connecting);
        b->clock->advance(1);
        QTRY_COMPARE(b->phase(), CallPhase::ended);
        vt::test::await(std::move(accepting));
        QCOMPARE(b->session().code, 908);
        QTRY_VERIFY(b->toasts.size() >= 2);
        QCOMPARE(b->toasts.mid(b->toasts.size() - 2),
            (QStringList { b->tr("message.checkWebtc"), b->tr("call.mediaTimeout") }));
        QTRY_COMPARE(a->phase(), CallPhase::ended);
        QCOMPARE(a->session().code, 908);
        QTRY_COMPARE(a->toasts, QStringList { a->tr("call.peerNoMedia") });
    }

    // A refused microphone: the settings toast; the caller never told the peer.
    void microphoneRefused()
    {
        a->engine->failOpen = u"NotAllowedError: audio permission denied"_qs;
        vt::test::await(a->calls().start({}, bob, u"Bob"_qs, true, 0, true));
        QCOMPARE(a->phase(), CallPhase::ended);
        QCOMPARE(a->session().code, 908);
        QTRY_COMPARE(
            a->toasts, (QStringList { a->tr("message.checkWebtc"), a->tr("call.micAuth") }));
        QCOMPARE(f->posted(*a, u"calling"_qs).size(), 0);
        QCOMPARE(f->posted(*a, u"hangup"_qs).size(), 0);
    }

    // Answering while the websocket is down waits 5 s, notes it and answers anyway.
    void answerWithoutWebsocket()
    {
        ring();
        f->demo.loopback().refuseWebSockets = true;
        f->demo.loopback().dropAllConnections();
        QTRY_VERIFY(!b->c->get<WsService>().isConnected());
        auto accepting = b->calls().accept();
        b->clock->advance(4'999);
        QCOMPARE(b->phase(), CallPhase::incoming);
        b->clock->advance(1);
        QTRY_COMPARE(b->phase(), CallPhase::connecting);
        vt::test::await(std::move(accepting));
        bool noted = false;
        for (const CallDiagnosticsEvent& e : b->calls().diagnostics().events) {
            noted = noted || e.text == u"接听时信令通道还没就绪，仍然继续";
        }
        QVERIFY(noted);
    }

    // Signals of another sender with A's call id change nothing; its offer does not lock.
    void thirdClientIgnored()
    {
        talk();
        const QString id = a->session().id;
        const CallSession before = a->session();
        f->inject(alice, carol, id, u"hangup"_qs, 906);
        f->inject(alice, carol, id, u"answer"_qs, 0, { { u"sdp"_qs, u"v=0 carol"_qs } });
        f->inject(alice, carol, id, u"iceCandidate"_qs, 0,
            { { u"iceCandidate"_qs,
                u"{\"candidate\":\"candidate:9 1 udp 1 6.6.6.6 9 typ host\",\"sdpMLineIndex\":0,\"sdpMid\":\"0\"}"_qs } });
        f->inject(alice, bob, id, u"iceCandidate"_qs, 0,
            { { u"iceCandidate"_qs,
                u"{\"candidate\":\"candidate:1 1 udp 1 10.1.1.1 9 typ host\",\"sdpMLineIndex\":0,\"sdpMid\":\"0\"}"_qs } });
        // The peer's own candidate arrives after the three: they were handled before it.
        QTRY_COMPARE(a->engine->remoteCandidates.size(), 1);
        QCOMPARE(a->engine->remoteCandidates.first().value(u"candidate").toString().left(12),
            u"candidate:1 "_qs);
        QCOMPARE(a->session(), before);
        QCOMPARE(a->engine->appliedAnswers.size(), 1);

        vt::test::await(a->calls().hangup());
        QTRY_COMPARE(b->phase(), CallPhase::ended);
        QVERIFY(!a->calls().machine().lock().isLocked());
        f->inject(alice, carol, u"cccccccc-0000-4000-8000-000000000000"_qs, u"offer"_qs, 0,
            { { u"sdp"_qs, u"v=0 carol"_qs } });
        f->inject(alice, bob, id, u"busy"_qs, 907); // settles the order: after the offer
        QTRY_VERIFY(a->calls().diagnostics().events.constLast().text.contains(u"busy"));
        QVERIFY(!a->calls().machine().lock().isLocked());
        vt::test::await(a->calls().start({}, bob, u"Bob"_qs, true, 0, true));
        QCOMPARE(a->phase(), CallPhase::outgoing);
    }

    // Busy: a third call is answered busy and its caller ends with 907; every later signal of
    // it is answered again, but a "busy" of another call never is; a 907 reply after the end
    // changes nothing.
    void busyRules()
    {
        auto c = f->client(carol, u"carol"_qs);
        talk();
        vt::test::await(c->calls().start({}, alice, u"Alice"_qs, true, 0, true));
        QTRY_COMPARE(c->phase(), CallPhase::ended);
        QCOMPARE(c->session().code, 907);
        QTRY_COMPARE(c->toasts, QStringList { c->tr("message.toBusy") });
        QCOMPARE(f->posted(*a, u"busy"_qs).size(), 1);
        QCOMPARE(a->phase(), CallPhase::connecting);
        // The same call's "calling" again is answered again; another call's "busy" is not.
        f->inject(alice, carol, c->session().id, u"calling"_qs, 901);
        f->inject(alice, carol, u"dddddddd-0000-4000-8000-000000000000"_qs, u"busy"_qs, 907);
        f->inject(alice, bob, a->session().id, u"iceCandidate"_qs, 0,
            { { u"iceCandidate"_qs,
                u"{\"candidate\":\"candidate:1 1 udp 1 10.1.1.1 9 typ host\",\"sdpMLineIndex\":0,\"sdpMid\":\"0\"}"_qs } });
        QTRY_COMPARE(a->engine->remoteCandidates.size(), 1);
        // A "calling" is stored as a call record before the call sees it, so it can come after
        // the other call's signals: both are seen while A's call runs, before the hang-up (a
        // "calling" after the call ended would ring as a new call).
        const auto seen = [this](const QString& text) {
            qsizetype n = 0;
            for (const CallDiagnosticsEvent& e : a->calls().diagnostics().events) {
                n += e.text == text ? 1 : 0;
            }
            return n;
        };
        QTRY_COMPARE(seen(u"收到信令：calling（code=901）"_qs), 2);
        QTRY_COMPARE(seen(u"收到信令：busy（code=907）"_qs), 1);
        QCOMPARE(a->phase(), CallPhase::connecting);
        QTRY_COMPARE(f->posted(*a, u"busy"_qs).size(), 2);

        // The reply to A's hang-up says 907: the call has ended already.
        f->demo.loopback().queueReply(u"/enterprise/im/sendToMsg"_qs,
            demoOk(QJsonObject { { u"msg_id"_qs, a->session().serverId },
                { u"extends"_qs, QJsonObject { { u"code"_qs, 907 } } } }));
        const int toasts = a->toasts.size();
        vt::test::await(a->calls().hangup());
        QTRY_COMPARE(f->posted(*a, u"hangup"_qs).size(), 1);
        // Proves an absence: the late reply, once here, changes nothing.
        negativeCheckPause();
        QCOMPARE(a->session().code, 906);
        QCOMPARE(a->toasts.size(), toasts);
        QCOMPARE(a->tones->hangups, 1);
    }

    // A 907 reply to "calling": the peer cannot be reached.
    void unreachable()
    {
        f->demo.loopback().queueReply(u"/enterprise/im/sendToMsg"_qs,
            demoOk(QJsonObject { { u"extends"_qs, QJsonObject { { u"code"_qs, 907 } } } }));
        vt::test::await(a->calls().start({}, bob, u"Bob"_qs, true, 0, true));
        QTRY_COMPARE(a->phase(), CallPhase::ended);
        QCOMPARE(a->session().code, 907);
        QTRY_COMPARE(a->toasts, QStringList { a->tr("message.notOnline") });
    }

    // A quick hang-up right behind its "calling" is handled after it: the ring stops.
    void signalsInOrder()
    {
        const QString id = u"eeeeeeee-0000-4000-8000-000000000000"_qs;
        f->inject(bob, carol, id, u"calling"_qs, 901, { { u"status"_qs, 3 } });
        f->inject(bob, carol, id, u"hangup"_qs, 902);
        QTRY_COMPARE(b->phase(), CallPhase::ended);
        QCOMPARE(b->session().id, id);
        QCOMPARE(b->session().code, 902);
        QVERIFY(!b->tones->ringing);
    }

    // Every new call starts with its switches on, and the engine follows them.
    void switchesOnForEveryCall()
    {
        talk();
        a->calls().toggleMicrophone();
        a->calls().toggleCamera();
        QVERIFY(!a->calls().viewState().microphoneEnabled);
        QCOMPARE(a->engine->microphone.constLast(), false);
        vt::test::await(a->calls().hangup());
        QTRY_COMPARE(b->phase(), CallPhase::ended);
        vt::test::await(a->calls().start({}, bob, u"Bob"_qs, true, 1, true));
        QVERIFY(a->calls().viewState().microphoneEnabled);
        QVERIFY(a->calls().viewState().cameraEnabled);
        QCOMPARE(a->engine->microphone.constLast(), true);
    }

    // Signing out during a call hangs up first, while the session still holds.
    void signOutHangsUp()
    {
        talk();
        vt::test::await(a->c->get<SessionHooks>().run(SessionHooks::Point::BeforeLeaving));
        QCOMPARE(f->posted(*a, u"hangup"_qs).size(), 1);
        QCOMPARE(a->phase(), CallPhase::ended);
        QTRY_COMPARE(b->phase(), CallPhase::ended);
        QCOMPARE(b->session().code, 906);
    }

    // The lock another device of A set goes after two minutes without a signal of its call,
    // and on a reconnect.
    void lockReleased()
    {
        const QString other = u"ffffffff-0000-4000-8000-000000000000"_qs;
        f->inject(alice, alice, other, u"offer"_qs, 0, { { u"sdp"_qs, u"v=0"_qs } });
        QTRY_VERIFY(a->calls().machine().lock().isLocked());
        vt::test::await(a->calls().start({}, bob, u"Bob"_qs, true, 0, true));
        QTRY_COMPARE(a->toasts.value(0), a->tr("message.otherCalling"));
        QCOMPARE(a->phase(), CallPhase::idle);

        // Offline, so the connection's own timers stay out of it.
        WsService& ws = a->c->get<WsService>();
        ws.stop();
        QTRY_VERIFY(!ws.isConnected());
        a->clock->advance(119'000);
        QVERIFY(a->calls().machine().lock().isLocked());
        a->clock->advance(1'000);
        QVERIFY(!a->calls().machine().lock().isLocked());

        CallSignal echo;
        echo.event = u"answer"_qs;
        echo.fromUserId = alice;
        echo.id = other;
        vt::test::await(a->calls().remote(echo, false));
        QVERIFY(a->calls().machine().lock().isLocked());
        f->binding = alice;
        ws.start();
        QTRY_VERIFY(ws.isConnected());
        QVERIFY(!a->calls().machine().lock().isLocked());
    }

    // The backend's scripted peer (carol has no client): answered and refused through the
    // command pipe's calls, it offers and answers with descriptions of its own.
    void scriptedPeer()
    {
        DemoCalls& script = *DemoCalls::of(f->demo);
        QVERIFY(!script.answer(u"carol"_qs)); // no call yet
        vt::test::await(a->calls().start({}, carol, u"Carol"_qs, true, 0, true));
        QVERIFY(script.answer(u"carol"_qs));
        QTRY_COMPARE(a->phase(), CallPhase::connecting);
        QTRY_COMPARE(a->engine->appliedAnswers.size(), 1);
        QVERIFY(a->engine->appliedAnswers.first().startsWith(u"v=0"_qs));
        QVERIFY(script.hangup(u"carol"_qs));
        QTRY_COMPARE(a->phase(), CallPhase::ended);
        QCOMPARE(a->session().code, 906);

        vt::test::await(a->calls().start({}, carol, u"Carol"_qs, true, 0, true));
        QVERIFY(script.refuse(u"carol"_qs));
        QTRY_COMPARE(a->phase(), CallPhase::ended);
        QCOMPARE(a->session().code, 903);

        QVERIFY(script.call(u"carol"_qs, u"alice"_qs));
        QTRY_COMPARE(a->phase(), CallPhase::incoming);
        QCOMPARE(a->session().peerId, carol);
        QTRY_COMPARE(records(*a, carol), 1);
        vt::test::await(a->calls().accept());
        QTRY_COMPARE(a->engine->acceptedOffers.size(), 1);
        QTRY_COMPARE(f->posted(*a, u"answer"_qs).size(), 1);
        QVERIFY(script.hangup(u"carol"_qs));
        QTRY_COMPARE(a->phase(), CallPhase::ended);
        QCOMPARE(a->session().code, 906);
    }
};

VT_TEST_MAIN(TestCalls)
#include "test_calls.moc"
