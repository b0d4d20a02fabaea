/*
 * Plays one-to-one calls for tests: signals posted by a client go to the other party, and a party
 * without a connection is acted by a script. relay() checks a posted signal, updates the shared
 * call list and the stored record, pushes the signal on, and then queues react(), which answers as
 * the scripted peer. The call(), answer(), refuse() and hangup() methods start that peer's own
 * signals, which leave through the same push(). When the WebRTC module loads, answerWithMedia()
 * and offerWithMedia() run a chain of asynchronous steps whose results go out by call id. The
 * record's text has to be rewritten before a closing signal is pushed, because push() reads it
 * from the store.
 */
#include "demo_backend.h"
#include "demo_calls.h"

#include "core/audio/rtc_backend.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QJsonDocument>
#include <QLibrary>
#include <QMessageAuthenticationCode>
#include <QPointer>
#include <QTimer>
#include <QUuid>

#include <algorithm>

namespace vt::test {

namespace {

// Session lines with no "m=" line, so it describes a call without streams. send() uses it for the
// scripted offer and answer when no media runs.
const QString kEmptyDescription
    = QStringLiteral("v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n");

// A key missing from the posted body reads as undefined; it becomes an empty string, so the
// relayed signal still has the field. Other values, 0 and false among them, pass unchanged.
QJsonValue orEmpty(const QJsonValue& v)
{
    return v.isUndefined() || v.isNull() ? QJsonValue(QString()) : v;
}

// Builds the "extends" block for signals the backend itself makes. A code or status of 0 or less
// turns into an empty string, while type stays a number: an offer with code 0 and type 1 carries
// "" and 1.
QJsonObject signalExtends(const QString& event, int code, int status, int type,
    const QString& sdp = {}, const QJsonValue& callTime = QString())
{
    return QJsonObject {
        { QStringLiteral("event"), event },
        { QStringLiteral("code"), code > 0 ? QJsonValue(code) : QJsonValue(QString()) },
        { QStringLiteral("status"), status > 0 ? QJsonValue(status) : QJsonValue(QString()) },
        { QStringLiteral("type"), type },
        { QStringLiteral("sdp"), sdp },
        { QStringLiteral("iceCandidate"), QString() },
        { QStringLiteral("callTime"), callTime },
        { QStringLiteral("isbtn"), 0 },
    };
}

// The record's text while the call rings: the kind of call.
QString ringingText(int type)
{
    // Type 1 is video and any other value counts as voice, the same split offerWithMedia() makes
    // when it opens its sources.
    return type == 1 ? QStringLiteral("视频通话") : QStringLiteral("语音通话");
}

// The record's text once the call is over, as the server writes it: the talk time, or why
// nobody talked.
QString endedText(bool answered, qint64 seconds, const QString& event, bool byCaller)
{
    // Once the call was answered, the talk time wins, whatever event ended it and whoever sent it.
    if (answered) {
        // The difference of two clock readings, or a posted number, may be negative; it then
        // counts as no talk time.
        const qint64 s = std::max<qint64>(seconds, 0);
        // Minutes are not carried into hours: 125 seconds give 02:05 and 3700 seconds give 61:40.
        return QStringLiteral("通话时长 %1:%2")
            .arg(s / 60, 2, 10, QLatin1Char('0'))
            .arg(s % 60, 2, 10, QLatin1Char('0'));
    }
    if (event == u"busy") {
        return QStringLiteral("对方忙线");
    }
    // Unanswered and not busy: the caller hanging up is a cancelled call, the callee hanging up a
    // declined one.
    return byCaller ? QStringLiteral("已取消") : QStringLiteral("已拒绝");
}

// The calls' WebRTC module beside the program, or where the build put it; none when the
// scripted peer plays signalling only.
av::RtcBackend* rtcModule()
{
    // Runs once, on the first call that wants media. The environment is read only then, and a
    // failed search is remembered as null too.
    static av::RtcBackend* const backend = []() -> av::RtcBackend* {
        if (qEnvironmentVariableIsEmpty("VANTORELL_DEMO_CALL_MEDIA")) {
            return nullptr;
        }
        for (const QString& dir :
            { QCoreApplication::applicationDirPath(), QStringLiteral(VT_RTC_MODULE_DIR) }) {
            // Destroying a QLibrary does not unload what it loaded, so the backend stays usable
            // after this local object is gone.
            QLibrary library(dir + u'/' + QLatin1StringView(av::kRtcModule));
            if (!library.load()) {
                continue;
            }
            // A library that loads but lacks the entry point is passed over, and the next
            // directory gets its turn.
            if (auto entry = reinterpret_cast<av::RtcEntry>(library.resolve(av::kRtcEntry))) {
                return entry();
            }
        }
        qWarning("demo calls: the WebRTC module does not load; signalling only");
        return nullptr;
    }();
    return backend;
}

} // namespace

// One scripted peer's connection, with the candidates that came before its remote
// description.
struct DemoCalls::Media {
    std::unique_ptr<av::RtcPeerConnection> pc;
    // Turns true in remoteDescribed() and is not reset; a new negotiation through startMedia()
    // gets a new Media instead.
    bool remoteSet = false;
    // Each pair is the media line index and the candidate text, in order of arrival.
    QList<QPair<int, QString>> pending;

    void addCandidate(int index, const QString& line)
    {
        // Signals may overtake the asynchronous setRemoteDescription, and WebRTC refuses
        // candidates while there is no remote description, so early ones wait.
        if (!remoteSet) {
            pending.append({ index, line });
            return;
        }
        pc->addIceCandidate(index, line, [](const QString&) {});
    }
    void remoteDescribed()
    {
        remoteSet = true;
        // The exchange empties the queue before the loop, so each waiting candidate is handed over
        // once.
        for (const auto& [index, line] : std::exchange(pending, {})) {
            pc->addIceCandidate(index, line, [](const QString&) {});
        }
    }
};

// Being a child of the backend ties its lifetime to it and is what lets of() find it.
DemoCalls::DemoCalls(DemoBackend& demo)
    : QObject(&demo)
    , m_demo(demo)
{
}

DemoCalls* DemoCalls::of(DemoBackend& demo)
{
    return demo.findChild<DemoCalls*>(QString(), Qt::FindDirectChildrenOnly);
}

bool DemoCalls::scripted(const QString& userId) const
{
    // Looked up afresh each time: a user who connects during a call is no longer played by the
    // script from then on.
    return m_demo.connectionsOf(userId).isEmpty();
}

// Calls are appended, so the search runs from the back. With ringingOnly the user must be the
// callee of an unanswered call; without it either side of any unfinished call will do. The pointer
// goes into m_calls and holds only until the next append.
DemoCalls::Call* DemoCalls::newest(const QString& userId, bool ringingOnly)
{
    for (auto it = m_calls.rbegin(); it != m_calls.rend(); ++it) {
        if (it->over) {
            continue;
        }
        if (ringingOnly && (it->answered || it->callee != userId)) {
            continue;
        }
        if (it->caller == userId || it->callee == userId) {
            return &*it;
        }
    }
    return nullptr;
}

// Empty when the store no longer finds the record.
QString DemoCalls::recordOf(const Call& call)
{
    const DemoMessage* record = m_demo.store().messageByMsgId(call.msgId);
    return record ? record->content : QString();
}

// Changes the stored message in place, so the chat's history shows the closing text as well.
void DemoCalls::finishRecord(const Call& call, const QString& text)
{
    if (DemoMessage* record = m_demo.store().messageByMsgId(call.msgId)) {
        record->content = text;
    }
}

// Sends one signal to the other party and to the sender's own connections, leaving out the
// connection numbered by except; 0 leaves out none.
void DemoCalls::push(const Call& call, const QString& from, const QJsonObject& extends, int except)
{
    DemoStore& store = m_demo.store();
    const QString to = from == call.caller ? call.callee : call.caller;
    // In this frame "toContactId" is the receiver while "toUser" repeats the sender's id. The
    // content is the record's text at this moment, so finishRecord() has to come first.
    QJsonObject data {
        { QStringLiteral("id"), call.id },
        { QStringLiteral("msg_id"), call.msgId },
        { QStringLiteral("fromUser"), store.userBlockJson(from) },
        { QStringLiteral("from_user"), from },
        { QStringLiteral("toContactId"), to },
        { QStringLiteral("toUser"), from },
        { QStringLiteral("type"), QStringLiteral("webrtc") },
        { QStringLiteral("content"), recordOf(call) },
        { QStringLiteral("sendTime"), QDateTime::currentMSecsSinceEpoch() },
        { QStringLiteral("is_group"), 0 },
        { QStringLiteral("extends"), extends },
    };
    const QJsonObject frame { { QStringLiteral("type"), QStringLiteral("webrtc") },
        { QStringLiteral("data"), data } };
    m_demo.pushToUser(to, frame);
    m_demo.pushToUser(from, frame, except); // the sender's other devices
}

// A signal from the scripted side. It takes the call itself rather than its id, because refuse()
// and hangup() have already marked it over and find() would skip it.
void DemoCalls::send(Call& call, const QString& from, const QString& event, int code)
{
    QJsonValue callTime = QString();
    // Only an answered call has a talk time, in whole seconds; otherwise the field stays an empty
    // string, which toInteger() below reads as 0.
    if (event == u"hangup" && call.answered) {
        callTime = (QDateTime::currentMSecsSinceEpoch() - call.answeredAt) / 1000;
    }
    const QString sdp = (event == u"offer" || event == u"answer") ? kEmptyDescription : QString();
    if (event == u"hangup" || event == u"busy") {
        finishRecord(
            call, endedText(call.answered, callTime.toInteger(), event, from == call.caller));
        // The pending steps of a negotiation hold only weak pointers, so dropping the connection
        // here makes them stop at their next check.
        m_media.remove(call.id);
    }
    push(call, from, signalExtends(event, code, 0, call.type, sdp, callTime), 0);
}

// Skips finished calls, so late candidates, descriptions and script steps come to nothing after a
// hangup.
DemoCalls::Call* DemoCalls::find(const QString& callId)
{
    for (Call& call : m_calls) {
        if (call.id == callId && !call.over) {
            return &call;
        }
    }
    return nullptr;
}

void DemoCalls::sendDescription(
    const QString& callId, const QString& from, const QString& event, const QString& sdp)
{
    // Looked up by id because the description is ready only some time later, when the call may be
    // over or the list may have moved.
    if (const Call* call = find(callId)) {
        push(*call, from, signalExtends(event, 0, 0, call->type, sdp), 0);
    }
}

// Creates the scripted peer's connection and stores it under the call id; null means the caller
// should fall back to signalling only.
std::shared_ptr<DemoCalls::Media> DemoCalls::startMedia(const Call& call, const QString& peer)
{
    av::RtcBackend* backend = rtcModule();
    if (!backend) {
        return nullptr;
    }
    // Generated sound and picture stand in for microphone and camera, and received audio is thrown
    // away, so no real device is opened.
    av::RtcDevices devices;
    devices.audioSource = QStringLiteral("audiotestsrc");
    devices.videoSource = QStringLiteral("videotestsrc");
    devices.audioSink = QStringLiteral("fakesink");
    av::RtcConfig config;
    QString error;
    auto media = std::make_shared<Media>();
    media->pc = backend->createPeerConnection(config, devices, error);
    if (!media->pc) {
        qWarning("demo calls: no peer connection: %s", qPrintable(error));
        return nullptr;
    }
    av::RtcPeerConnection::Listener listener;
    // The listener may fire after this object is gone, so it keeps a guarded pointer and the
    // call's id instead of a pointer into m_calls.
    QPointer<DemoCalls> self(this);
    listener.candidate
        = [self, id = call.id, peer](int index, const QString&, const QString& line) {
              const Call* c = self ? self->find(id) : nullptr;
              if (!c || line.isEmpty()) {
                  return;
              }
              const QJsonObject candidate { { QStringLiteral("candidate"), line },
                  { QStringLiteral("sdpMLineIndex"), index },
                  { QStringLiteral("sdpMid"), QJsonValue() } };
              // The candidate travels as JSON text inside a string field; remoteCandidate() can
              // read that form back.
              QJsonObject extends = signalExtends(QStringLiteral("iceCandidate"), 0, 0, c->type);
              extends.insert(QStringLiteral("iceCandidate"),
                  QString::fromUtf8(QJsonDocument(candidate).toJson(QJsonDocument::Compact)));
              self->push(*c, peer, extends, 0);
          };
    // Set before any negotiation step, since candidates start to come once a local description is
    // set.
    media->pc->setListener(std::move(listener));
    // A second negotiation for the same call replaces the connection, and the steps of the earlier
    // one then find nothing to lock.
    m_media.insert(call.id, media);
    return media;
}

// Returns false when no media answer is possible, and react() then sends the empty description.
// True only says that the chain has started; the answer follows later through sendDescription().
bool DemoCalls::answerWithMedia(const Call& call, const QString& peer, const QString& offer)
{
    if (!offer.contains(u"\nm=")) {
        return false;
    }
    std::shared_ptr<Media> media = startMedia(call, peer);
    if (!media) {
        return false;
    }
    // Each step goes on only while this call's connection is the one alive.
    std::weak_ptr<Media> weak = media;
    QPointer<DemoCalls> self(this);
    const QString id = call.id;
    const bool video = offer.contains(u"\nm=video");
    // The lambdas copy peer, offer and id, whose originals may be gone by the time they run.
    // Capturing media itself would let the connection's own callbacks keep it alive, hence the
    // weak pointer.
    media->pc->acquireLocalMedia(video, [=](const QString& error) {
        auto m = weak.lock();
        if (!m || !self) {
            return;
        }
        if (!error.isEmpty() || !m->pc->addLocalTracks().isEmpty()) {
            qWarning("demo calls: the test sources do not open: %s", qPrintable(error));
            return;
        }
        m->pc->setRemoteDescription(QStringLiteral("offer"), offer, [=](const QString& error) {
            auto m = weak.lock();
            if (!m || !error.isEmpty()) {
                return;
            }
            // The remote description is in place now, so candidates that arrived during the
            // earlier steps can go in.
            m->remoteDescribed();
            QString sender;
            QString spareError;
            // Comes before createAnswer, as an answer describes the connection as it is when made.
            // The outcome is not looked at; the answer is made either way.
            m->pc->adoptSpareAudio(&sender, &spareError);
            m->pc->createAnswer([=](const QString& sdp, const QString& error) {
                auto m = weak.lock();
                if (!m || !error.isEmpty()) {
                    return;
                }
                m->pc->setLocalDescription(QStringLiteral("answer"), sdp, [=](const QString& e) {
                    // Checked once more, because the call may have ended or been renegotiated
                    // while the description was being set.
                    if (weak.lock() && self && e.isEmpty()) {
                        self->sendDescription(id, peer, QStringLiteral("answer"), sdp);
                    }
                });
            });
        });
    });
    return true;
}

// The scripted caller's part after "acceptRtc", with the same return rule and the same
// weak-pointer checks as answerWithMedia().
bool DemoCalls::offerWithMedia(const Call& call, const QString& peer)
{
    std::shared_ptr<Media> media = startMedia(call, peer);
    if (!media) {
        return false;
    }
    std::weak_ptr<Media> weak = media;
    QPointer<DemoCalls> self(this);
    const QString id = call.id;
    media->pc->acquireLocalMedia(call.type == 1, [=](const QString& error) {
        auto m = weak.lock();
        if (!m || !self) {
            return;
        }
        if (!error.isEmpty() || !m->pc->addLocalTracks().isEmpty()) {
            qWarning("demo calls: the test sources do not open: %s", qPrintable(error));
            return;
        }
        QString sender;
        // Added before createOffer so that the offer contains a media line for it.
        m->pc->addSpareAudioTransceiver(&sender);
        m->pc->createOffer([=](const QString& sdp, const QString& error) {
            auto m = weak.lock();
            if (!m || !error.isEmpty()) {
                return;
            }
            m->pc->setLocalDescription(QStringLiteral("offer"), sdp, [=](const QString& e) {
                if (weak.lock() && self && e.isEmpty()) {
                    self->sendDescription(id, peer, QStringLiteral("offer"), sdp);
                }
            });
        });
    });
    return true;
}

void DemoCalls::remoteAnswer(const QString& callId, const QString& answer)
{
    // No connection is stored when the call runs on signalling only, and the answer then needs no
    // work.
    const std::shared_ptr<Media> media = m_media.value(callId);
    if (!media) {
        return;
    }
    std::weak_ptr<Media> weak = media;
    media->pc->setRemoteDescription(QStringLiteral("answer"), answer, [weak](const QString& e) {
        // On failure the waiting candidates stay queued, as there is still no description to
        // attach them to.
        if (auto m = weak.lock(); m && e.isEmpty()) {
            m->remoteDescribed();
        }
    });
}

void DemoCalls::remoteCandidate(const QString& callId, const QJsonValue& value)
{
    const std::shared_ptr<Media> media = m_media.value(callId);
    if (!media) {
        return;
    }
    QJsonObject candidate = value.toObject();
    // Accepts both an object and its JSON text. Text that does not parse yields an empty object,
    // so the line is empty and the candidate is ignored.
    if (value.isString()) {
        candidate = QJsonDocument::fromJson(value.toString().toUtf8()).object();
    }
    const QString line = candidate.value(u"candidate").toString();
    if (!line.isEmpty()) {
        media->addCandidate(candidate.value(u"sdpMLineIndex").toInt(0), line);
    }
}

ScriptedReply DemoCalls::relay(const QJsonObject& body, const DemoCaller& caller)
{
    DemoStore& store = m_demo.store();
    const QString from = caller.id();
    const QString to = demoText(body.value(u"toContactId"));
    const QString event = demoText(body.value(u"event"));
    const QString callId = demoText(body.value(u"id"));
    if (!store.user(to) || to == from) {
        return demoFail(QStringLiteral("用户不存在"));
    }
    if (event.isEmpty() || callId.isEmpty()) {
        return demoFail(QStringLiteral("信令不完整"));
    }
    Call* call = nullptr;
    // Unlike find(), this also matches finished calls, so a repeated "calling" with a used id does
    // not store a second record.
    for (Call& c : m_calls) {
        if (c.id == callId) {
            call = &c;
        }
    }
    if (!call && event == u"calling") {
        DemoMessage record;
        record.from = from;
        record.to = to;
        record.type = QStringLiteral("webrtc");
        record.content = ringingText(int(demoInt(body.value(u"type"))));
        record.ext = signalExtends(event, 901, 3, int(demoInt(body.value(u"type"))));
        // The stored message's id links the call to its record; recordOf() and finishRecord() look
        // it up by that id.
        const DemoMessage& stored = store.addMessage(record);
        m_calls.append(Call { callId, stored.msgId, from, to, int(demoInt(body.value(u"type"))) });
        call = &m_calls.last();
    }
    // Any signal but the first needs a known call, and its sender must be one of the two people in
    // it.
    if (!call || (call->caller != from && call->callee != from)) {
        return demoFail(QStringLiteral("通话不存在"));
    }
    QJsonObject extends {
        { QStringLiteral("event"), event },
        { QStringLiteral("code"), orEmpty(body.value(u"code")) },
        { QStringLiteral("status"), orEmpty(body.value(u"status")) },
        { QStringLiteral("type"), orEmpty(body.value(u"type")) },
        { QStringLiteral("sdp"), orEmpty(body.value(u"sdp")) },
        { QStringLiteral("iceCandidate"), orEmpty(body.value(u"iceCandidate")) },
        { QStringLiteral("callTime"), orEmpty(body.value(u"callTime")) },
        { QStringLiteral("isbtn"), 0 },
    };
    if (event == u"acceptRtc") {
        call->answered = true;
        call->answeredAt = QDateTime::currentMSecsSinceEpoch();
    } else if (event == u"hangup" || event == u"busy") {
        // The talk time the hanging-up side counted, else the time since the answer.
        const QJsonValue posted = body.value(u"callTime");
        const qint64 seconds = !call->answered ? 0
            : posted.isDouble()                ? posted.toInteger()
                                : (QDateTime::currentMSecsSinceEpoch() - call->answeredAt) / 1000;
        finishRecord(*call, endedText(call->answered, seconds, event, from == call->caller));
        call->over = true;
        m_media.remove(call->id);
    }
    // A copy, because call points into m_calls, whose elements may move when another call is
    // appended.
    const Call relayed = *call;
    // The signals that open and close the call's record reach every device of both people,
    // the sending one too: its chat shows the record as well. The rest (a busy reply among
    // them) skip the sender.
    const bool record = event == u"calling" || event == u"hangup";
    push(relayed, from, extends, record ? 0 : caller.connection);
    const QString receiver = from == relayed.caller ? relayed.callee : relayed.caller;
    // The script acts only for a receiver with no connection. The queued step keeps the id, not
    // the call, and is dropped if this object is destroyed first.
    if (scripted(receiver)) {
        // After the reply: the script answers as the peer would.
        QTimer::singleShot(0, this,
            [this, id = relayed.id, receiver, event, body]() { react(id, receiver, event, body); });
    }
    return demoOk(QJsonObject {
        { QStringLiteral("msg_id"), relayed.msgId }, { QStringLiteral("id"), relayed.id } });
}

void DemoCalls::react(
    const QString& callId, const QString& receiver, const QString& event, const QJsonObject& body)
{
    // Searched again since the call may have ended in between; after a hangup or busy signal
    // nothing is found and the script stays silent.
    Call* call = find(callId);
    if (!call) {
        return;
    }
    // The role is checked with the event: only the callee answers an offer, and only the caller
    // offers after "acceptRtc" or takes an answer. A "calling" gets no reaction here; the test
    // decides through answer() or refuse().
    if (event == u"offer" && call->callee == receiver) {
        if (!answerWithMedia(*call, receiver, demoText(body.value(u"sdp")))) {
            send(*call, receiver, QStringLiteral("answer"), 0);
        }
    } else if (event == u"acceptRtc" && call->caller == receiver) {
        if (!offerWithMedia(*call, receiver)) {
            send(*call, receiver, QStringLiteral("offer"), 0);
        }
    } else if (event == u"answer" && call->caller == receiver) {
        remoteAnswer(callId, demoText(body.value(u"sdp")));
    } else if (event == u"iceCandidate") {
        remoteCandidate(callId, body.value(u"iceCandidate"));
    }
}

bool DemoCalls::call(const QString& from, const QString& to, int type)
{
    const DemoUser* caller = m_demo.store().findUser(from);
    const DemoUser* callee = m_demo.store().findUser(to);
    // Compares the resolved ids, so naming one person by id and by account does not start a call
    // to oneself.
    if (!caller || !callee || caller->id == callee->id) {
        return false;
    }
    DemoMessage record;
    record.from = caller->id;
    record.to = callee->id;
    record.type = QStringLiteral("webrtc");
    record.content = ringingText(type);
    record.ext = signalExtends(QStringLiteral("calling"), 901, 3, type);
    const DemoMessage& stored = m_demo.store().addMessage(record);
    // Makes up the id that a client would otherwise post, then keeps the record's id beside it.
    m_calls.append(Call { QUuid::createUuid().toString(QUuid::WithoutBraces), stored.msgId,
        caller->id, callee->id, type });
    Call& call = m_calls.last();
    push(call, call.caller, signalExtends(QStringLiteral("calling"), 901, 3, type), 0);
    return true;
}

bool DemoCalls::answer(const QString& user)
{
    const DemoUser* u = m_demo.store().findUser(user);
    Call* call = u ? newest(u->id, true) : nullptr;
    if (!call) {
        return false;
    }
    // Set before the signal goes out, so the talk time counts from here and newest() no longer
    // takes the call as ringing.
    call->answered = true;
    call->answeredAt = QDateTime::currentMSecsSinceEpoch();
    send(*call, u->id, QStringLiteral("acceptRtc"), 904);
    return true;
}

bool DemoCalls::refuse(const QString& user)
{
    const DemoUser* u = m_demo.store().findUser(user);
    Call* call = u ? newest(u->id, true) : nullptr;
    if (!call) {
        return false;
    }
    // Marked over first, so a candidate that arrives while the signal is sent finds no open call.
    call->over = true;
    send(*call, u->id, QStringLiteral("hangup"), 903);
    return true;
}

bool DemoCalls::hangup(const QString& user)
{
    const DemoUser* u = m_demo.store().findUser(user);
    Call* call = u ? newest(u->id, false) : nullptr;
    if (!call) {
        return false;
    }
    call->over = true;
    // An answered call ends with 906. An unanswered one ends with 902 from the caller and 903 from
    // the callee, the code refuse() uses too.
    const int code = call->answered ? 906 : (call->caller == u->id ? 902 : 903);
    send(*call, u->id, QStringLiteral("hangup"), code);
    return true;
}

bool DemoCalls::inCall(const QString& user)
{
    const DemoUser* u = m_demo.store().findUser(user);
    return u && newest(u->id, false); // calls that are over are passed by
}

qint64 DemoCalls::framesDecodedBy(const QString& user)
{
    const DemoUser* u = m_demo.store().findUser(user);
    const Call* call = u ? newest(u->id, false) : nullptr;
    const std::shared_ptr<Media> media = call ? m_media.value(call->id) : nullptr;
    // Reads 0 both when there is no open call with media and when nothing has been decoded yet.
    return media && media->pc ? media->pc->remoteFramesDecoded() : 0;
}

// TURN REST credentials for a coturn with "use-auth-secret": the user name is the expiry
// time and the user, the password the HMAC-SHA1 of that name under the shared secret. The
// servers and the secret are settings of the run (VANTORELL_DEMO_TURN_URLS, comma-separated,
// and VANTORELL_DEMO_TURN_SECRET); without them the reply names no server.
ScriptedReply turnCredentials(const DemoCaller& caller)
{
    const QStringList urls
        = qEnvironmentVariable("VANTORELL_DEMO_TURN_URLS").split(u',', Qt::SkipEmptyParts);
    const QByteArray secret = qgetenv("VANTORELL_DEMO_TURN_SECRET");
    if (urls.isEmpty() || secret.isEmpty()) {
        return ScriptedReply::envelope(0, QJsonObject {});
    }
    constexpr qint64 kLifetime = 3600;
    // The expiry comes first, then a colon and the user's id: at second 1000 user 7 gets "4600:7".
    const QString user
        = QString::number(QDateTime::currentSecsSinceEpoch() + kLifetime) + u':' + caller.id();
    // The shared secret is the key and the user name the message, so the server can compute the
    // same password without storing it.
    const QByteArray password
        = QMessageAuthenticationCode::hash(user.toUtf8(), secret, QCryptographicHash::Sha1)
              .toBase64();
    return ScriptedReply::envelope(0,
        QJsonObject { { QStringLiteral("iceServers"),
                          QJsonArray { QJsonObject {
                              { QStringLiteral("urls"), QJsonArray::fromStringList(urls) },
                              { QStringLiteral("username"), user },
                              { QStringLiteral("credential"), QString::fromLatin1(password) } } } },
            { QStringLiteral("expiresIn"), kLifetime } });
}

void installCallRoutes(DemoBackend& demo)
{
    // The backend owns the object as its child, so the raw pointer held by the route stays valid
    // while the backend lives.
    auto* calls = new DemoCalls(demo);
    demo.route(QStringLiteral("/enterprise/im/sendToMsg"),
        [calls](const RecordedRequest& request, const DemoCaller& caller) {
            return calls->relay(request.json(), caller);
        });
    demo.route(QStringLiteral("/enterprise/im/turnCredentials"),
        [](const RecordedRequest&, const DemoCaller& caller) { return turnCredentials(caller); });
}

} // namespace vt::test
