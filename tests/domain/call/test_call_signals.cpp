// The call signal wire format both ways, and incoming calls read from pushes.
#include "core/platform/message_notification_presenter.h"
#include "domain/call/call_signal.h"
#include "domain/call/incoming_call_push.h"
#include "hostile_name.h"
#include "test_main.h"

#include <QJsonDocument>
#include <QTest>

using namespace vt;

namespace {

// Builds the "data" object that both the parsing and the push tests read. The call id, message id
// and type are fixed, so a test passes just the sender and the "extends" part, which holds the
// event and its details.
QJsonObject callData(const QJsonObject& from, const QJsonObject& extends, qint64 sendTime = 0)
{
    QJsonObject data { { u"id"_qs, u"call-1"_qs }, { u"msg_id"_qs, u"m-1"_qs },
        { u"type"_qs, u"webrtc"_qs }, { u"fromUser"_qs, from }, { u"extends"_qs, extends } };
    // Without a time the key is left out rather than written as 0. pushes() relies on this when it
    // checks that sentAt stays empty.
    if (sendTime > 0) {
        data.insert(u"sendTime"_qs, sendTime);
    }
    return data;
}

} // namespace

// Qt Test runs each private slot as a test of its own, and the class holds no state, so the slots
// do not depend on their order. A failing check returns from its slot, so the later checks there
// are skipped.
class TestCallSignals : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void requestBodies()
    {
        // The empty fourth argument is the message id; it has to arrive as an empty "msg_id",
        // while 901 and 3 land in "code" and "status".
        const QJsonObject calling
            = buildSignalRequest(901, u"calling"_qs, u"c1"_qs, {}, 3, u"10002"_qs, 1);
        QCOMPARE(calling.value(u"status").toInt(), 3);
        QCOMPARE(calling.value(u"code").toInt(), 901);
        QCOMPARE(calling.value(u"msg_id").toString(), QString());
        // A value that was not given is sent as an empty string. Comparing whole QJsonValues
        // matters here: toString() would also give an empty text for a missing key or a null.
        for (const char* empty : { "callTime", "sdp", "iceCandidate" }) {
            QCOMPARE(calling.value(QLatin1String(empty)), QJsonValue(QString()));
        }
        // The key count stays at 10 even with most values absent, so a key added or dropped by
        // accident shows up here.
        QCOMPARE(calling.keys().size(), 10);

        // This candidate has one key too many and lacks "sdpMLineIndex". The request carries the
        // candidate as JSON text with three fixed keys, so "extra" is dropped and the missing one
        // becomes null.
        const QJsonObject candidate { { u"sdpMid"_qs, u"0"_qs }, { u"candidate"_qs, u"c"_qs },
            { u"extra"_qs, 1 } };
        const QJsonObject ice = buildSignalRequest(
            {}, u"iceCandidate"_qs, u"c1"_qs, u"m"_qs, {}, u"10002"_qs, 0, {}, {}, candidate);
        QCOMPARE(ice.value(u"iceCandidate").toString(),
            u"{\"candidate\":\"c\",\"sdpMLineIndex\":null,\"sdpMid\":\"0\"}"_qs);
        // A code that was not given is an empty string too, not 0.
        QCOMPARE(ice.value(u"code"), QJsonValue(QString()));
        // An empty candidate object counts as no candidate: the field is an empty string, not an
        // object text full of nulls.
        QCOMPARE(buildSignalRequest(
                     {}, u"iceCandidate"_qs, u"c1"_qs, {}, {}, u"2"_qs, 0, {}, {}, QJsonObject())
                     .value(u"iceCandidate"),
            QJsonValue(QString()));
        QCOMPARE(buildSignalRequest(906, u"hangup"_qs, u"c1"_qs, {}, {}, u"2"_qs, 0, 42)
                     .value(u"callTime")
                     .toInt(),
            42);
    }

    void parsing()
    {
        // The same candidate is parsed twice, once as a JSON object and once as JSON text, and
        // both must decode to the same value.
        const QJsonObject candidate { { u"candidate"_qs, u"candidate:1 typ host"_qs },
            { u"sdpMLineIndex"_qs, 0 }, { u"sdpMid"_qs, u"0"_qs } };
        // Numbers and flags may come as text: "906" must read as 906, and "TRUE" as true despite
        // the capitals.
        const CallSignal asObject = parseCallSignal(
            callData({ { u"user_id"_qs, u"7"_qs }, { u"realname"_qs, u"Seven"_qs } },
                { { u"event"_qs, u"iceCandidate"_qs }, { u"iceCandidate"_qs, candidate },
                    { u"isMobile"_qs, u"TRUE"_qs }, { u"code"_qs, u"906"_qs } }));
        QCOMPARE(asObject.fromUserId, u"7"_qs);
        QCOMPARE(asObject.fromUserName, u"Seven"_qs);
        QVERIFY(asObject.isMobile);
        QCOMPARE(asObject.code, 906);
        QCOMPARE(asObject.id, u"call-1"_qs);
        QCOMPARE(asObject.msgId, u"m-1"_qs);
        const CallSignal asText
            = parseCallSignal(callData({ { u"id"_qs, u"8"_qs }, { u"user_id"_qs, u"7"_qs } },
                { { u"event"_qs, u"iceCandidate"_qs },
                    { u"iceCandidate"_qs,
                        QString::fromUtf8(
                            QJsonDocument(candidate).toJson(QJsonDocument::Compact)) } }));
        QCOMPARE(asText.iceCandidate, asObject.iceCandidate);
        QCOMPARE(asText.fromUserId, u"8"_qs); // "id" wins over "user_id"
        QVERIFY(!asText.isMobile);
        // Broken JSON, a JSON array and a bare number all decode to an empty candidate, so the
        // caller has one case to test for.
        QVERIFY(decodeIceCandidate(u"{not json"_qs).isEmpty());
        QVERIFY(decodeIceCandidate(u"[1]"_qs).isEmpty());
        QVERIFY(decodeIceCandidate(QJsonValue(5)).isEmpty());
        QVERIFY(parseCallSignal({}).event.isEmpty());
        // A signal is an echo when its sender is the given user. An empty own id matches nobody,
        // so a call is not taken for an echo while the user is unknown.
        QVERIFY(asObject.isEchoOf(u"7"_qs));
        QVERIFY(!asObject.isEchoOf(QString()));
    }

    void pushes()
    {
        // Builds the outer fields of a push. They are separate from the signal itself, which
        // travels as JSON text under "payload".
        const auto push = [](const QString& type, const QString& event) {
            return CallPushData { { u"type"_qs, type }, { u"event"_qs, event } };
        };
        // Both fields have to fit: "calling" under the type "text" is no incoming call, and
        // "calling" under "webrtc" is no cancellation.
        QVERIFY(isIncomingCallPush(push(u"webrtc"_qs, u"calling"_qs)));
        QVERIFY(isCallCancelPush(push(u"webrtc"_qs, u"callCanceled"_qs)));
        QVERIFY(!isIncomingCallPush(push(u"text"_qs, u"calling"_qs)));
        QVERIFY(!isCallCancelPush(push(u"webrtc"_qs, u"calling"_qs)));

        // A fixed time keeps the freshness checks independent of the clock. The call is sent 50
        // seconds earlier, so it is 50 seconds old at now and still fresh, and 51 seconds old one
        // second later and no longer fresh.
        const QDateTime now = QDateTime::fromMSecsSinceEpoch(1'700'000'100'000);
        const QJsonObject data
            = callData({ { u"id"_qs, u"10002"_qs }, { u"displayName"_qs, u" Bob "_qs } },
                { { u"event"_qs, u"calling"_qs }, { u"type"_qs, 1 } },
                now.toMSecsSinceEpoch() - 50'000);
        CallPushData full = push(u"webrtc"_qs, u"calling"_qs);
        full.insert(u"payload"_qs, QString::fromUtf8(QJsonDocument(data).toJson()));
        const auto call = incomingCallFromPush(full, u"10001"_qs);
        // The optional is tested first, since the checks below dereference it.
        QVERIFY(call && call->canRebuildSession());
        QCOMPARE(call->peerName, u"Bob"_qs);
        QVERIFY(call->isVideo);
        QVERIFY(call->isFresh(now));
        QVERIFY(!call->isFresh(now.addSecs(1)));
        QVERIFY(!incomingCallFromPush(full, u"10002"_qs)); // my own call, echoed

        // No sender in the payload: the push's own fields; no payload: nothing to rebuild.
        const QJsonObject anonymous = callData({}, { { u"event"_qs, u"calling"_qs } });
        CallPushData bare = push(u"webrtc"_qs, u"calling"_qs);
        bare.insert(u"payload"_qs, QString::fromUtf8(QJsonDocument(anonymous).toJson()));
        bare.insert(u"contact_id"_qs, u" 10003 "_qs);
        bare.insert(u"title"_qs, u"Carol"_qs);
        const auto fromPush = incomingCallFromPush(bare, u"10001"_qs);
        QVERIFY(fromPush);
        QCOMPARE(fromPush->peerId, u"10003"_qs);
        QCOMPARE(fromPush->peerName, u"Carol"_qs);
        QVERIFY(!fromPush->sentAt);
        // The contact id and title are still set here, but they do not make up for a payload that
        // cannot be read.
        bare.insert(u"payload"_qs, u"not json"_qs);
        QVERIFY(!incomingCallFromPush(bare, u"10001"_qs));
        // A readable signal with another event, here "hangup", gives no incoming call either.
        QVERIFY(!incomingCallFromSignal(callData({}, { { u"event"_qs, u"hangup"_qs } }), {}));

        // A caller's name as every screen shows it, from the payload or the push's title.
        const QJsonObject hostile = callData(
            { { u"id"_qs, u"10004"_qs }, { u"displayName"_qs, vt::test::hostileName() } },
            { { u"event"_qs, u"calling"_qs } });
        full.insert(u"payload"_qs, QString::fromUtf8(QJsonDocument(hostile).toJson()));
        const auto named = incomingCallFromPush(full, u"10001"_qs);
        QVERIFY(named);
        QCOMPARE(named->peerName, vt::test::hostileNameShown());
        // Puts back a readable payload after the broken one above. Without it incomingCallFromPush
        // would return nothing, and the line that reads peerName would dereference an empty
        // optional.
        bare.insert(u"payload"_qs, QString::fromUtf8(QJsonDocument(anonymous).toJson()));
        bare.insert(u"title"_qs, vt::test::hostileName());
        QCOMPARE(incomingCallFromPush(bare, u"10001"_qs)->peerName, vt::test::hostileNameShown());

        // Stands in for the translator: it returns the key in angle brackets, so the expected
        // texts show which key was looked up.
        const auto t = [](const QString& key) { return QStringLiteral("<%1>").arg(key); };
        QCOMPARE(named->toNotification(t).title, vt::test::hostileNameShown());
        // Just the peer id is set. The title falls back to the unknown caller text, the body to
        // the voice call label because isVideo is not set, and the peer id becomes the
        // conversation id.
        IncomingCallPush unknown;
        unknown.peerId = u"10003"_qs;
        const MessageNotification n = unknown.toNotification(t);
        QCOMPARE(n.title, u"<call.incomingUnknown>"_qs);
        QCOMPARE(n.body, u"[<common.voiceCalling>]"_qs);
        QCOMPARE(n.conversationId, u"10003"_qs);
    }
};

VT_TEST_GUILESS_MAIN(TestCallSignals)
#include "test_call_signals.moc"
