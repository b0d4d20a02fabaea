// Offers as other WebRTC engines write them, answered by our engine: payload numbers other
// than ours, a track without a stream. Text offers of two browser engines' formats check the
// answer itself; an independent stack (aiortc) that numbers its codecs its own way checks that
// media then flow both ways. Run inside scripts/with-call-netns.
#include "await.h"
#include "core/audio/media_module.h"
#include "data/media/call_video_negotiation.h"
#include "data/media/webrtc_call_media_engine.h"
#include "test_main.h"
#include "waits.h"

#include <QJsonDocument>
#include <QProcess>
#include <QRegularExpression>
#include <QTest>

using namespace vt;
using namespace vt::test;

// Named: the test programs of this folder build as one unit.
namespace peer_offers {

// Feeds offers with foreign payload numbers to a WebrtcCallMediaEngine that runs on test sources
// and a fake sink, and checks what comes back. One test answers hand-written offer texts and reads
// the answer through sectionsOf. The other starts a Python peer, reads its offer as one JSON line,
// writes back the answer with our candidates put in by answerWithCandidates, and waits for
// pictures and sound here before it asks the peer for its own counts. Both open the engine before
// handing it the offer, and both end by closing it and waiting until no pipeline is left.
av::RtcDevices peerDevices()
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

// Gives the engine an empty list, so no STUN or TURN server is named and the candidates have to
// come from the machine's own network interfaces.
QJsonArray noOfferIceServers()
{
    return {};
}

// An absolute path, so PATH plays no part: the interpreter that is asked whether aiortc can be
// imported is the one that later runs the peer.
const QString kPython = QStringLiteral("/usr/bin/python3");

// The transport lines every section of a browser's offer carries.
QString sectionTransport(const QString& mid)
{
    return u"c=IN IP4 0.0.0.0\r\n"
           u"a=ice-ufrag:8f2c1e4a\r\n"
           u"a=ice-pwd:3b6e0d1c9a7f4e2b8d5c6a1f0e9b7d3c\r\n"
           u"a=setup:actpass\r\n"
           u"a=mid:%1\r\n"
           u"a=rtcp-mux\r\n"_qs.arg(mid);
}

// Ends with its own line break, so it can be joined in anywhere between whole lines. One offer
// puts it before the first m-line, where it holds for both sections; the other repeats it inside
// each section.
const QString kFingerprint = u"a=fingerprint:sha-256 "
                             u"6A:3B:1C:9D:2E:7F:40:81:52:A3:B4:C5:D6:E7:F8:09:1A:2B:3C:4D:5E:6F:"
                             u"70:81:92:A3:B4:C5:D6:E7:F8:09\r\n"_qs;

// An offer in the format of a browser engine that numbers Opus 109 and VP8 120 (with its
// retransmission at 124, VP9, H.264 at 126 and 97 beside it). `stream` "-" writes tracks
// without a stream.
QString numberedOffer(const QString& stream)
{
    // Each arg(stream) binds to the joined literal right before it, not to the whole sum, so the
    // audio and the video part each need their own call for their a=msid line. The audio literal
    // ends with the m=video line, which makes the sectionTransport lines after it belong to the
    // video section. Keep that order when adding lines, or they land in the wrong section.
    return u"v=0\r\n"
           u"o=mozilla...THIS_IS_SDPARTA-115.0 5091863925231185406 0 IN IP4 0.0.0.0\r\n"
           u"s=-\r\nt=0 0\r\n"_qs
        + kFingerprint
        + u"a=group:BUNDLE 0 1\r\n"
          u"a=ice-options:trickle\r\n"
          u"a=msid-semantic:WMS *\r\n"
          u"m=audio 9 UDP/TLS/RTP/SAVPF 109 9 0 8 101\r\n"_qs
        + sectionTransport(u"0"_qs)
        + u"a=sendrecv\r\n"
          u"a=extmap:1 urn:ietf:params:rtp-hdrext:ssrc-audio-level\r\n"
          u"a=extmap:2/recvonly urn:ietf:params:rtp-hdrext:csrc-audio-level\r\n"
          u"a=extmap:3 urn:ietf:params:rtp-hdrext:sdes:mid\r\n"
          u"a=fmtp:109 maxplaybackrate=48000;stereo=1;useinbandfec=1\r\n"
          u"a=fmtp:101 0-15\r\n"
          u"a=msid:%1 {1a2b3c4d-0000-4000-8000-00000000a001}\r\n"
          u"a=rtpmap:109 opus/48000/2\r\n"
          u"a=rtpmap:9 G722/8000/1\r\n"
          u"a=rtpmap:0 PCMU/8000\r\n"
          u"a=rtpmap:8 PCMA/8000\r\n"
          u"a=rtpmap:101 telephone-event/8000/1\r\n"
          u"a=ssrc:2231627014 cname:{7a1b2c3d-0000-4000-8000-00000000c001}\r\n"
          u"m=video 9 UDP/TLS/RTP/SAVPF 120 124 121 125 126 127 97 98\r\n"_qs.arg(stream)
        + sectionTransport(u"1"_qs)
        + u"a=sendrecv\r\n"
          u"a=extmap:3 urn:ietf:params:rtp-hdrext:sdes:mid\r\n"
          u"a=extmap:4 http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time\r\n"
          u"a=extmap:5 urn:ietf:params:rtp-hdrext:toffset\r\n"
          u"a=fmtp:126 profile-level-id=42e01f;level-asymmetry-allowed=1;packetization-mode=1\r\n"
          u"a=fmtp:97 profile-level-id=42e01f;level-asymmetry-allowed=1\r\n"
          u"a=fmtp:120 max-fs=12288;max-fr=60\r\n"
          u"a=fmtp:124 apt=120\r\n"
          u"a=fmtp:121 max-fs=12288;max-fr=60\r\n"
          u"a=fmtp:125 apt=121\r\n"
          u"a=fmtp:127 apt=126\r\n"
          u"a=fmtp:98 apt=97\r\n"
          u"a=msid:%1 {1a2b3c4d-0000-4000-8000-00000000a002}\r\n"
          u"a=rtcp-fb:120 nack\r\n"
          u"a=rtcp-fb:120 nack pli\r\n"
          u"a=rtcp-fb:120 ccm fir\r\n"
          u"a=rtcp-fb:120 goog-remb\r\n"
          u"a=rtcp-fb:120 transport-cc\r\n"
          u"a=rtcp-rsize\r\n"
          u"a=rtpmap:120 VP8/90000\r\n"
          u"a=rtpmap:124 rtx/90000\r\n"
          u"a=rtpmap:121 VP9/90000\r\n"
          u"a=rtpmap:125 rtx/90000\r\n"
          u"a=rtpmap:126 H264/90000\r\n"
          u"a=rtpmap:127 rtx/90000\r\n"
          u"a=rtpmap:97 H264/90000\r\n"
          u"a=rtpmap:98 rtx/90000\r\n"
          u"a=ssrc:1409752811 cname:{7a1b2c3d-0000-4000-8000-00000000c001}\r\n"_qs.arg(stream);
}

// An offer in the format of the other browser engine: Opus 111 and VP8 96 as ours, with its
// retransmission at 97 and H.264 at 102, and its own spare-less pair of sections.
QString ourNumbersOffer()
{
    // No placeholder is filled here, as both tracks name a fixed stream. The apt parameters tie
    // each retransmission format to its codec: 97 repeats 96 and 103 repeats 102. The FID group
    // does the same for the two video SSRCs.
    return u"v=0\r\n"
           u"o=- 4215775240449105457 2 IN IP4 127.0.0.1\r\n"
           u"s=-\r\nt=0 0\r\n"
           u"a=group:BUNDLE 0 1\r\n"
           u"a=extmap-allow-mixed\r\n"
           u"a=msid-semantic: WMS 5c4b3a29-aaaa-4bbb-8ccc-000000000001\r\n"
           u"m=audio 9 UDP/TLS/RTP/SAVPF 111 63 9 0 8 13 110 126\r\n"_qs
        + sectionTransport(u"0"_qs) + kFingerprint
        + u"a=rtcp:9 IN IP4 0.0.0.0\r\n"
          u"a=extmap:1 urn:ietf:params:rtp-hdrext:ssrc-audio-level\r\n"
          u"a=extmap:4 urn:ietf:params:rtp-hdrext:sdes:mid\r\n"
          u"a=sendrecv\r\n"
          u"a=msid:5c4b3a29-aaaa-4bbb-8ccc-000000000001 0d1e2f3a-aaaa-4bbb-8ccc-000000000002\r\n"
          u"a=rtpmap:111 opus/48000/2\r\n"
          u"a=rtcp-fb:111 transport-cc\r\n"
          u"a=fmtp:111 minptime=10;useinbandfec=1\r\n"
          u"a=rtpmap:63 red/48000/2\r\n"
          u"a=fmtp:63 111/111\r\n"
          u"a=rtpmap:9 G722/8000\r\n"
          u"a=rtpmap:0 PCMU/8000\r\n"
          u"a=rtpmap:8 PCMA/8000\r\n"
          u"a=rtpmap:13 CN/8000\r\n"
          u"a=rtpmap:110 telephone-event/48000\r\n"
          u"a=rtpmap:126 telephone-event/8000\r\n"
          u"a=ssrc:3942785010 cname:rT5w0Rk2bW5mL9xQ\r\n"
          u"m=video 9 UDP/TLS/RTP/SAVPF 96 97 102 103\r\n"_qs
        + sectionTransport(u"1"_qs) + kFingerprint
        + u"a=rtcp:9 IN IP4 0.0.0.0\r\n"
          u"a=extmap:2 http://www.webrtc.org/experiments/rtp-hdrext/abs-send-time\r\n"
          u"a=extmap:4 urn:ietf:params:rtp-hdrext:sdes:mid\r\n"
          u"a=sendrecv\r\n"
          u"a=msid:5c4b3a29-aaaa-4bbb-8ccc-000000000001 1e2f3a4b-aaaa-4bbb-8ccc-000000000003\r\n"
          u"a=rtcp-rsize\r\n"
          u"a=rtpmap:96 VP8/90000\r\n"
          u"a=rtcp-fb:96 goog-remb\r\n"
          u"a=rtcp-fb:96 transport-cc\r\n"
          u"a=rtcp-fb:96 ccm fir\r\n"
          u"a=rtcp-fb:96 nack\r\n"
          u"a=rtcp-fb:96 nack pli\r\n"
          u"a=rtpmap:97 rtx/90000\r\n"
          u"a=fmtp:97 apt=96\r\n"
          u"a=rtpmap:102 H264/90000\r\n"
          u"a=fmtp:102 level-asymmetry-allowed=1;packetization-mode=1;profile-level-id=42001f\r\n"
          u"a=rtpmap:103 rtx/90000\r\n"
          u"a=fmtp:103 apt=102\r\n"
          u"a=ssrc-group:FID 2862516235 1716342818\r\n"
          u"a=ssrc:2862516235 cname:rT5w0Rk2bW5mL9xQ\r\n"
          u"a=ssrc:1716342818 cname:rT5w0Rk2bW5mL9xQ\r\n"_qs;
}

// One section of a description: its m-line, direction and rtpmap lines.
struct Section {
    // First word of the m-line, such as "audio" or "video".
    QString media;
    // Payload numbers in the order of the m-line, which is the order of preference; the tests take
    // the first as the chosen codec.
    QStringList formats;
    // SDP treats a section without a direction line as sendrecv, so that is the starting value.
    QString direction = u"sendrecv"_qs;
    QStringList rtpmaps; // "109 OPUS/48000/2", upper case
};

// Walks the lines once. An m-line opens a new section, and the direction and rtpmap lines after it
// go to the last one opened. Lines before the first m-line are passed over, since they belong to
// the session; without the isEmpty checks, last() would be called on an empty list.
QList<Section> sectionsOf(const QString& sdp)
{
    QList<Section> out;
    // Accepts a bare line feed as well as CRLF. The empty string after the final line break
    // matches no branch.
    for (const QString& line : sdp.split(QRegularExpression(u"\\r?\\n"_qs))) {
        if (line.startsWith(u"m="_qs)) {
            // mid(2) drops "m=". From "m=audio 9 UDP/TLS/RTP/SAVPF 109 9" the words are audio, 9,
            // the profile, 109 and 9, so the formats start at index 3. value(0) gives an empty
            // string rather than an assertion on a short line.
            const QStringList words = line.mid(2).split(u' ');
            out << Section { words.value(0), words.mid(3) };
        } else if (!out.isEmpty()
            && (line == u"a=sendrecv"_qs || line == u"a=recvonly"_qs || line == u"a=sendonly"_qs
                || line == u"a=inactive"_qs)) {
            out.last().direction = line.mid(2);
        } else if (!out.isEmpty() && line.startsWith(u"a=rtpmap:"_qs)) {
            // The prefix "a=rtpmap:" is 9 characters long. Codec names in SDP are compared without
            // regard to case, so "opus" and "OPUS" have to look the same to the tests.
            out.last().rtpmaps << line.mid(9).toUpper();
        }
    }
    return out;
}

// `sdp` with the candidates gathered so far, each after its section's "a=mid" line: a peer
// that takes no candidates after the description gets them this way.
QString answerWithCandidates(const QString& sdp, const QList<QJsonObject>& candidates)
{
    QStringList out;
    // Starts below zero so that session lines belong to no section; the first m-line makes it 0,
    // the value sdpMLineIndex has for that section.
    int section = -1;
    for (const QString& line : sdp.split(u"\r\n"_qs)) {
        if (line.startsWith(u"m="_qs)) {
            ++section;
        }
        // Splitting text that ends in CRLF leaves an empty last string. Kept, it would become a
        // blank line at the end of the description.
        if (line.isEmpty()) {
            continue;
        }
        out << line;
        if (section >= 0 && line.startsWith(u"a=mid:"_qs)) {
            for (const QJsonObject& c : candidates) {
                // A candidate without an index counts as 0 and so goes to the first section.
                if (c.value(u"sdpMLineIndex"_qs).toInt() == section) {
                    // Adds just "a=", so the stored string has to begin with "candidate:" itself.
                    out << u"a="_qs + c.value(u"candidate"_qs).toString();
                }
            }
        }
    }
    // join puts breaks between lines only, and the last SDP line needs its own CRLF.
    return out.join(u"\r\n"_qs) + u"\r\n"_qs;
}

// Compact JSON holds no raw line break, since those inside an SDP string are written as escapes.
// The added line feed is therefore the one that ends the message, and a whole description travels
// as one line.
QByteArray jsonLine(const QJsonObject& o)
{
    return QJsonDocument(o).toJson(QJsonDocument::Compact) + '\n';
}

} // namespace peer_offers

// Its names are its own: no other program of this folder defines them.
using namespace peer_offers;

// Qt Test runs each test slot once per row of the slot with the same name and the ending _data.
// The engine is a local of the test, so no state passes from one row to the next.
class TestCallPeerOffers : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs before the tests; a failure here stops the whole class, with the names of the missing
    // parts in the message.
    void initTestCase()
    {
        QStringList missing;
        QVERIFY2(av::rtcBackend().available(&missing), qPrintable(missing.join(u", ")));
    }

    // The answer takes the offer's payload numbers, clock rates and parameters for what we
    // send, sends on both sections, and finds the picture format it has in common.
    void answerTakesOfferedNumbers_data()
    {
        QTest::addColumn<QString>("offer");
        QTest::addColumn<QString>("opus");
        QTest::addColumn<QString>("vp8");
        QTest::newRow("Opus 109, VP8 120")
            << numberedOffer(u"{5d6e7f80-0000-4000-8000-0000000000b1}"_qs) << u"109"_qs
            << u"120"_qs;
        // Same text apart from the msid lines, where "-" says that the track belongs to no stream.
        // The answer has to meet the same expectations as in the row above.
        QTest::newRow("Opus 109, VP8 120, no stream")
            << numberedOffer(u"-"_qs) << u"109"_qs << u"120"_qs;
        QTest::newRow("Opus 111, VP8 96") << ourNumbersOffer() << u"111"_qs << u"96"_qs;
    }
    // Answers one text offer and checks the answer section by section, then has
    // readVideoNegotiation judge the same pair of texts.
    void answerTakesOfferedNumbers()
    {
        QFETCH(QString, offer);
        QFETCH(QString, opus);
        QFETCH(QString, vp8);
        WebrtcCallMediaEngine e(&noOfferIceServers, {}, peerDevices());
        vt::test::await(e.open(true));
        const QString answer = vt::test::await(e.acceptOffer(offer, true));
        const QList<Section> sections = sectionsOf(answer);
        // A failed check returns from the test, so the at() calls below are reached only with two
        // sections present.
        QCOMPARE(sections.size(), 2);
        QCOMPARE(sections.at(0).media, u"audio"_qs);
        QCOMPARE(sections.at(0).direction, u"sendrecv"_qs);
        QCOMPARE(sections.at(0).formats.value(0), opus);
        QVERIFY2(sections.at(0).rtpmaps.contains(opus + u" OPUS/48000/2"_qs),
            qPrintable(sections.at(0).rtpmaps.join(u" | ")));
        QCOMPARE(sections.at(1).media, u"video"_qs);
        QCOMPARE(sections.at(1).direction, u"sendrecv"_qs);
        QCOMPARE(sections.at(1).formats.value(0), vp8);
        QVERIFY2(sections.at(1).rtpmaps.contains(vp8 + u" VP8/90000"_qs),
            qPrintable(sections.at(1).rtpmaps.join(u" | ")));
        // Nothing of ours is numbered otherwise than the offer numbers it.
        for (const Section& s : sections) {
            for (const QString& format : s.formats) {
                // Stricter than the checks on the first format: no other number may follow. With
                // VP8 at 120, an answer that also listed the retransmission format 124 would fail
                // here.
                QVERIFY2(s.media == u"audio"_qs ? format == opus : format == vp8,
                    qPrintable(s.media + u" answers "_qs + format));
            }
        }
        const CallVideoNegotiation video = readVideoNegotiation(offer, answer, false);
        QVERIFY(video.weSend);
        QVERIFY(video.peerSends);
        QVERIFY(!video.noCommonFormat);
        vt::test::await(e.close());
        // Polls, because the count may reach 0 some time after close() has been awaited. It also
        // keeps pipelines of this row from running on into the next one.
        QTRY_COMPARE(e.livePipelines(), 0);
    }

    // An independent stack calls us with its codecs numbered its own way (aiortc's: Opus 96,
    // which is our VP8's number, and VP8 97; another engine's: Opus 109, VP8 120), once with
    // tracks that name no stream: pictures and sound cross both ways.
    void peerNumbersItsOwnWay_data()
    {
        QTest::addColumn<QJsonObject>("options");
        QTest::addColumn<QString>("opus");
        QTest::addColumn<QString>("vp8");
        // Empty options leave the peer's own numbers in place. Opus then sits on 96, so an engine
        // that went by its own table would take sound for VP8.
        QTest::newRow("Opus 96, VP8 97") << QJsonObject {} << u"96"_qs << u"97"_qs;
        // Maps the peer's own numbers to the wanted ones: 96 becomes 109 for Opus and 97 becomes
        // 120 for VP8. 97 and 98 occur both as old and as new numbers, so the map has to be read
        // as one step: 101 becomes 97, and going on from there would end at 120.
        const QJsonObject moved { { u"96"_qs, 109 }, { u"97"_qs, 120 }, { u"98"_qs, 124 },
            { u"99"_qs, 126 }, { u"100"_qs, 127 }, { u"101"_qs, 97 }, { u"102"_qs, 98 } };
        QTest::newRow("Opus 109, VP8 120")
            << QJsonObject { { u"payloads"_qs, moved } } << u"109"_qs << u"120"_qs;
        QTest::newRow("Opus 109, VP8 120, no stream") << QJsonObject { { u"payloads"_qs, moved },
            { u"noStream"_qs, true } } << u"109"_qs << u"120"_qs;
    }
    // Talks to the peer process in a fixed order: its offer, our answer, our "report" request, its
    // report. Each message is one line, and each wait has its own limit, so a silent peer fails
    // the test instead of hanging it.
    void peerNumbersItsOwnWay()
    {
        QFETCH(QJsonObject, options);
        QFETCH(QString, opus);
        QFETCH(QString, vp8);
        // execute() returns a non-zero code when the import fails and a negative one when Python
        // cannot be started or crashes. Either way the row is skipped, not failed.
        if (QProcess::execute(kPython, { u"-c"_qs, u"import aiortc"_qs }) != 0) {
            QSKIP("python3-aiortc is not installed");
        }
        WebrtcCallMediaEngine e(&noOfferIceServers, {}, peerDevices());
        QList<QJsonObject> candidates;
        int connected = 0;
        // Set before open(), so that whatever the engine reports from then on is collected.
        e.onIceCandidate = [&candidates](const QJsonObject& c) { candidates << c; };
        e.onConnected = [&connected] { ++connected; };

        QProcess peer;
        // Error output goes straight to the test's own, which keeps the peer's standard output
        // free for the JSON lines read below.
        peer.setProcessChannelMode(QProcess::ForwardedErrorChannel);
        peer.start(kPython,
            { QStringLiteral(VT_AIORTC_PEER), u"offer"_qs,
                QString::fromUtf8(QJsonDocument(options).toJson(QJsonDocument::Compact)) });
        QVERIFY(peer.waitForStarted(5000));
        // Waits for a whole line, since readLine() on a half-received one would give broken JSON.
        // qWaitFor keeps the event loop running, which is how new output gets in.
        QVERIFY(QTest::qWaitFor([&] { return peer.canReadLine(); }, 20000));
        const QString offer
            = QJsonDocument::fromJson(peer.readLine()).object().value(u"sdp"_qs).toString();
        const QList<Section> offered = sectionsOf(offer);
        QCOMPARE(offered.size(), 2);
        // Checks the peer, not us: if the renumbering had not taken effect, the rest would pass
        // without testing the numbers this row is about.
        QCOMPARE(offered.at(0).formats.value(0), opus);
        QCOMPARE(offered.at(1).formats.value(0), vp8);

        vt::test::await(e.open(true));
        const QString answer = vt::test::await(e.acceptOffer(offer, true));
        const QList<Section> answered = sectionsOf(answer);
        QCOMPARE(answered.size(), 2);
        // Compares the whole list, so a second format in the answer fails as well as a wrong first
        // one.
        QCOMPARE(answered.at(0).formats, QStringList { opus });
        QCOMPARE(answered.at(0).direction, u"sendrecv"_qs);
        QCOMPARE(answered.at(1).formats, QStringList { vp8 });
        QCOMPARE(answered.at(1).direction, u"sendrecv"_qs);
        // The peer takes no candidates after the description: they go with the answer.
        QVERIFY(QTest::qWaitFor(
            [&] {
                // One candidate with an address from this range is the least the peer needs;
                // others may still follow, which the next wait covers.
                return std::any_of(candidates.begin(), candidates.end(), [](const QJsonObject& c) {
                    return c.value(u"candidate"_qs).toString().contains(u"10.77.0."_qs);
                });
            },
            10000));
        // The answer is written once, so a candidate that came later would be lost. The count has
        // to stay still for a while before the list is taken as complete.
        QVERIFY(untilQuiet([&] { return qint64(candidates.size()); }, 150, 10000));
        peer.write(jsonLine({ { u"sdp"_qs, answerWithCandidates(answer, candidates) } }));

        // Asks for at least one call, so a repeated notice does no harm.
        QTRY_VERIFY_WITH_TIMEOUT(connected > 0, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(e.remoteFramesDecoded() > 10, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(
            [&] {
                // What is left after the video bytes is the sound: 50,000 received with 48,500 of
                // video leaves 1,500, which passes. The macro evaluates the lambda anew on each
                // try, so each try takes a fresh sample.
                const CallMediaSample s = vt::test::await(e.sampleStats());
                return s.bytesReceived - s.videoBytesReceived > 1000;
            }(),
            10000);
        // Sent after pictures and sound have arrived here, so the report covers the other
        // direction of a call that is already running.
        peer.write("report\n");
        QVERIFY(QTest::qWaitFor([&] { return peer.canReadLine(); }, 30000));
        const QJsonObject report = QJsonDocument::fromJson(peer.readLine()).object();
        // A named variable, because the failure messages below point into its bytes.
        const QByteArray said = QJsonDocument(report).toJson(QJsonDocument::Compact);
        QVERIFY2(report.value(u"audio"_qs).toInt() > 10, said.constData());
        QVERIFY2(report.value(u"video"_qs).toInt() > 10, said.constData());
        // The size set in peerDevices, so the peer has decoded the picture our source made. Change
        // both together.
        QCOMPARE(report.value(u"videoSize"_qs).toString(), u"320x240"_qs);
        // Nothing stops the peer from here; it has to end by itself once it has reported.
        QVERIFY(peer.waitForFinished(10000));
        vt::test::await(e.close());
        QTRY_COMPARE(e.livePipelines(), 0);
    }
};

// The class with Q_OBJECT is declared in a .cpp, so its generated code has to be included after
// it; without the line below the program would not link.
VT_TEST_MAIN(TestCallPeerOffers)
#include "test_call_peer_offers.moc"
