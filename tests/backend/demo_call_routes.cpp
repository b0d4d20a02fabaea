#include "demo_backend.h"
#include "demo_calls.h"

#include <QDateTime>
#include <QMessageAuthenticationCode>
#include <QTimer>
#include <QUuid>

namespace vt::test {

namespace {

const QString kEmptyDescription
    = QStringLiteral("v=0\r\no=- 0 0 IN IP4 127.0.0.1\r\ns=-\r\nt=0 0\r\n");

QJsonValue orEmpty(const QJsonValue& v)
{
    return v.isUndefined() || v.isNull() ? QJsonValue(QString()) : v;
}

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

} // namespace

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
    return m_demo.connectionsOf(userId).isEmpty();
}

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

void DemoCalls::push(const Call& call, const QString& from, const QJsonObject& extends, int except)
{
    DemoStore& store = m_demo.store();
    const QString to = from == call.caller ? call.callee : call.caller;
    QJsonObject data {
        { QStringLiteral("id"), call.id },
        { QStringLiteral("msg_id"), call.msgId },
        { QStringLiteral("fromUser"), store.userBlockJson(from) },
        { QStringLiteral("from_user"), from },
        { QStringLiteral("toContactId"), to },
        { QStringLiteral("toUser"), from },
        { QStringLiteral("type"), QStringLiteral("webrtc") },
        { QStringLiteral("content"), QString() },
        { QStringLiteral("sendTime"), QDateTime::currentMSecsSinceEpoch() },
        { QStringLiteral("is_group"), 0 },
        { QStringLiteral("extends"), extends },
    };
    const QJsonObject frame { { QStringLiteral("type"), QStringLiteral("webrtc") },
        { QStringLiteral("data"), data } };
    m_demo.pushToUser(to, frame);
    m_demo.pushToUser(from, frame, except); // the sender's other devices
}

void DemoCalls::send(Call& call, const QString& from, const QString& event, int code)
{
    QJsonValue callTime = QString();
    if (event == u"hangup" && call.answered) {
        callTime = (QDateTime::currentMSecsSinceEpoch() - call.answeredAt) / 1000;
    }
    const QString sdp = (event == u"offer" || event == u"answer") ? kEmptyDescription : QString();
    push(call, from, signalExtends(event, code, 0, call.type, sdp, callTime), 0);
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
        record.ext = signalExtends(event, 901, 3, int(demoInt(body.value(u"type"))));
        const DemoMessage& stored = store.addMessage(record);
        m_calls.append(Call { callId, stored.msgId, from, to, int(demoInt(body.value(u"type"))) });
        call = &m_calls.last();
    }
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
        call->over = true;
    }
    const Call relayed = *call;
    push(relayed, from, extends, caller.connection);
    const QString receiver = from == relayed.caller ? relayed.callee : relayed.caller;
    if (scripted(receiver)) {
        // After the reply: the script answers as the peer would.
        QTimer::singleShot(
            0, this, [this, id = relayed.id, receiver, event]() { react(id, receiver, event); });
    }
    return demoOk(QJsonObject {
        { QStringLiteral("msg_id"), relayed.msgId }, { QStringLiteral("id"), relayed.id } });
}

void DemoCalls::react(const QString& callId, const QString& receiver, const QString& event)
{
    for (Call& call : m_calls) {
        if (call.id != callId || call.over) {
            continue;
        }
        if (event == u"offer" && call.callee == receiver) {
            send(call, receiver, QStringLiteral("answer"), 0);
        } else if (event == u"acceptRtc" && call.caller == receiver) {
            send(call, receiver, QStringLiteral("offer"), 0);
        }
    }
}

bool DemoCalls::call(const QString& from, const QString& to, int type)
{
    const DemoUser* caller = m_demo.store().findUser(from);
    const DemoUser* callee = m_demo.store().findUser(to);
    if (!caller || !callee || caller->id == callee->id) {
        return false;
    }
    DemoMessage record;
    record.from = caller->id;
    record.to = callee->id;
    record.type = QStringLiteral("webrtc");
    record.ext = signalExtends(QStringLiteral("calling"), 901, 3, type);
    const DemoMessage& stored = m_demo.store().addMessage(record);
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
    const int code = call->answered ? 906 : (call->caller == u->id ? 902 : 903);
    send(*call, u->id, QStringLiteral("hangup"), code);
    return true;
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
    const QString user
        = QString::number(QDateTime::currentSecsSinceEpoch() + kLifetime) + u':' + caller.id();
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
    auto* calls = new DemoCalls(demo);
    demo.route(QStringLiteral("/enterprise/im/sendToMsg"),
        [calls](const RecordedRequest& request, const DemoCaller& caller) {
            return calls->relay(request.json(), caller);
        });
    demo.route(QStringLiteral("/enterprise/im/turnCredentials"),
        [](const RecordedRequest&, const DemoCaller& caller) { return turnCredentials(caller); });
}

} // namespace vt::test
