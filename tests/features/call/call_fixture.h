#pragma once

#include "demo_people.h"

// Clients of the demo backend composed as the app composes its main window, each signed in
// as one seed user on its own store and clock, with a fake media engine and fake tones.
#include "data/db/conversation_dao.h"
#include "data/db/message_dao.h"

#include "await.h"
#include "composition/composition.h"
#include "core/audio/call_tones.h"
#include "core/audio/message_alerter.h"
#include "core/config/app_config.h"
#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/platform/app_foreground.h"
#include "core/store/credential_store.h"
#include "core/util/service_container.h"
#include "core/ws/ws_service.h"
#include "data/media/call_media_engine.h"
#include "data/model/user_info.h"
#include "data/store/session_store.h"
#include "demo_backend.h"
#include "domain/call/call_busy.h"
#include "domain/call/call_ticker.h"
#include "domain/call/one_to_one_call_controller.h"
#include "domain/chat_sync/chat_sync_service.h"
#include "domain/session/startup_hooks.h"
#include "manual_clock.h"
#include "prefs.h"
#include "time_scale.h"

#include <QCoroSignal>
#include <QJsonDocument>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <variant>

namespace vt::test {

// Media without devices: descriptions name their side, candidates come when the test says.
class FakeCallEngine final : public CallMediaEngine {
    Q_OBJECT
public:
    explicit FakeCallEngine(QString side)
        : m_side(std::move(side))
    {
    }
    int opens = 0;
    int closes = 0;
    bool hangOpen = false; // open never completes
    bool hangAccept = false; // acceptOffer never completes: the answer never leaves
    QString failOpen; // open fails with this text
    QStringList acceptedOffers;
    QStringList appliedAnswers;
    QList<QJsonObject> remoteCandidates;
    QList<bool> microphone;
    bool open_ = false;

    QString offerSdp; // what createOffer gives, when set
    QString answerSdp; // what acceptOffer gives, when set
    [[nodiscard]] QString offer() const
    {
        return offerSdp.isEmpty() ? QStringLiteral("v=0 offer of ") + m_side : offerSdp;
    }
    [[nodiscard]] QString answer() const
    {
        return answerSdp.isEmpty() ? QStringLiteral("v=0 answer of ") + m_side : answerSdp;
    }

    QCoro::Task<> open(bool) override
    {
        ++opens;
        if (!failOpen.isEmpty()) {
            throw std::runtime_error(failOpen.toStdString());
        }
        if (hangOpen) {
            CallPulse never;
            co_await qCoro(&never, &CallPulse::fired);
        }
        open_ = true;
    }
    QCoro::Task<QString> createOffer(bool) override { co_return offer(); }
    QCoro::Task<QString> acceptOffer(QString sdp, bool) override
    {
        acceptedOffers << sdp;
        if (hangAccept) {
            CallPulse never;
            co_await qCoro(&never, &CallPulse::fired);
        }
        co_return answer();
    }
    QCoro::Task<> applyAnswer(QString sdp) override
    {
        appliedAnswers << sdp;
        co_return;
    }
    QCoro::Task<> addIceCandidate(QJsonObject candidate) override
    {
        remoteCandidates << candidate;
        co_return;
    }
    void setMicrophoneEnabled(bool on) override { microphone << on; }
    void setCameraEnabled(bool) override { }
    QCoro::Task<> toggleCamera() override { co_return; }
    QCoro::Task<> setSpeakerEnabled(bool) override { co_return; }
    QCoro::Task<bool> requestScreenSharePermission() override { co_return true; }
    QCoro::Task<ScreenShareAudioRoute> startScreenShare(QString, bool) override
    {
        co_return ScreenShareAudioRoute::off;
    }
    QCoro::Task<> stopScreenShare() override { co_return; }
    QCoro::Task<CallMediaSample> sampleStats() override { co_return CallMediaSample {}; }
    QCoro::Task<> close() override
    {
        ++closes;
        open_ = false;
        co_return;
    }
    [[nodiscard]] bool supportsScreenShare() const override { return false; }
    [[nodiscard]] bool hasLocalVideo() const override { return false; }
    [[nodiscard]] QStringList iceServersDescription() const override
    {
        return { QStringLiteral("turn:127.0.0.1:3478（带账号）") };
    }
    [[nodiscard]] bool hasLocalStream() const override { return open_; }
    [[nodiscard]] bool hasRemoteStream() const override { return false; }

    // A local candidate, as the stack would report one.
    void emitCandidate(int n)
    {
        onIceCandidate(QJsonObject {
            { QStringLiteral("candidate"),
                QStringLiteral("candidate:%1 1 udp 2122 10.0.0.%1 5000 typ host").arg(n) },
            { QStringLiteral("sdpMid"), QStringLiteral("0") },
            { QStringLiteral("sdpMLineIndex"), 0 } });
    }

private:
    QString m_side;
};

class FakeTones final : public CallTones {
    Q_OBJECT
public:
    bool ringing = false;
    int rings = 0;
    int hangups = 0;
    QCoro::Task<> startRing() override
    {
        if (!ringing) {
            ++rings;
        }
        ringing = true;
        co_return;
    }
    QCoro::Task<> stopRing() override
    {
        ringing = false;
        co_return;
    }
    QCoro::Task<> playHangup() override
    {
        ++hangups;
        co_return;
    }
    QCoro::Task<> dispose() override { co_return; }
};

class QuietAlerter final : public MessageAlerter {
    Q_OBJECT
public:
    int alerts = 0;
    QCoro::Task<> alert(bool, bool) override
    {
        ++alerts;
        co_return;
    }
    void dispose() override { }
    [[nodiscard]] bool isPlaying() const override { return false; }
};

// One signed-in client.
struct CallClient {
    QString id;
    QString account;
    QTemporaryDir dir;
    std::unique_ptr<CredentialStore> prefs;
    std::unique_ptr<ServiceContainer> c;
    ManualClock* clock = nullptr;
    FakeCallEngine* engine = nullptr; // the fake, unless the fixture makes real engines
    CallMediaEngine* media = nullptr; // the engine in use, fake or real
    FakeTones* tones = nullptr;
    QuietAlerter* alerter = nullptr;
    QStringList toasts;

    [[nodiscard]] OneToOneCallController& calls() const
    {
        return *qobject_cast<OneToOneCallController*>(&c->get<CallController>());
    }
    [[nodiscard]] const CallSession& session() const { return calls().session(); }
    [[nodiscard]] CallPhase phase() const { return session().phase; }
    [[nodiscard]] QList<Message> messages(const QString& conversation) const
    {
        return vt::test::await(MessageDao(c->get<AppDatabase>()).messagesFor(conversation, 1000));
    }
    [[nodiscard]] QString tr(const char* key) const
    {
        return c->get<AppI18n>().t(QString::fromLatin1(key));
    }
    // Every notice posted so far has reached `toasts`. The bus delivers later than the state
    // its poster publishes, in posting order: once a mark posted now has come, so have they.
    [[nodiscard]] bool noticesDelivered()
    {
        const QString mark = QStringLiteral("(delivered mark)");
        c->get<NoticeBus>().toast(mark);
        const bool came = QTest::qWaitFor([&] { return toasts.contains(mark); }, scaledMs(5000));
        toasts.removeAll(mark);
        return came;
    }
    // Moves this client's time on, one second at a time (the call clock ticks each second).
    void seconds(int n) const
    {
        for (int i = 0; i < n; ++i) {
            clock->advance(1000);
            QCoreApplication::processEvents();
        }
    }
};

// The backend and its clients; each binds its own connection as it starts.
struct CallFixture {
    DemoBackend demo;
    QString binding; // the user the next connection belongs to
    QMetaObject::Connection binder;
    QList<std::shared_ptr<CallClient>> clients;
    // When set, each client gets this engine instead of the fake.
    std::function<std::unique_ptr<CallMediaEngine>(ServiceContainer&)> engineFactory;

    CallFixture()
    {
        QStandardPaths::setTestModeEnabled(true);
        QVERIFY(demo.loadDefaultSeed());
        QVERIFY(demo.start());
        qputenv("VANTORELL_CA_FILE", demo.loopback().caFile().toUtf8());
        binder = QObject::connect(&demo.loopback(), &LoopbackBackend::clientConnected, &demo,
            [this](int connection) { demo.bind(connection, binding); });
    }
    ~CallFixture()
    {
        QObject::disconnect(binder);
        clients.clear();
    }

    std::shared_ptr<CallClient> client(const QString& id, const QString& account)
    {
        auto cl = std::make_shared<CallClient>();
        cl->id = id;
        cl->account = account;
        cl->prefs = openPrefs(cl->dir.filePath(QStringLiteral("prefs.ini")));
        cl->c = std::make_unique<ServiceContainer>();
        ServiceContainer& c = *cl->c;
        c.provide<CredentialStore>(cl->prefs.get());
        cl->clock = &c.override<Clock, ManualClock>(std::make_unique<ManualClock>());
        c.override<AppConfig>(std::make_unique<AppConfig>(demo.loopback().host(), QString()));
        c.override<AppDatabase>(std::make_unique<AppDatabase>(cl->dir.path()));
        cl->alerter = &c.override<MessageAlerter, QuietAlerter>(std::make_unique<QuietAlerter>());
        c.override<AppForeground>(std::make_unique<AppForeground>(true));
        if (engineFactory) {
            cl->media = &c.override<CallMediaEngine>(engineFactory(c));
        } else {
            cl->engine = &c.override<CallMediaEngine, FakeCallEngine>(
                std::make_unique<FakeCallEngine>(account));
            cl->media = cl->engine;
        }
        cl->tones = &c.override<CallTones, FakeTones>(std::make_unique<FakeTones>());
        c.get<AppI18n>().loadNow(QStringLiteral("en"));
        QObject::connect(&c.get<NoticeBus>(), &NoticeBus::noticePosted, &c.get<NoticeBus>(),
            [raw = cl.get()](const AppNotice& n) {
                if (const auto* t = std::get_if<ToastNotice>(&n)) {
                    raw->toasts << t->text;
                }
            });
        composeMainWindow(c);
        c.get<SessionStore>().applyLogin(
            UserInfo::fromJson(QJsonObject {
                { QStringLiteral("user_id"), id }, { QStringLiteral("account"), account } }),
            QStringLiteral("demo-token-") + account);
        c.get<ChatSyncService>().start();
        // The start-up step the app runs once the session stands.
        for (const StartupHooks::Step& step :
            c.get<StartupHooks>().steps(StartupHooks::Stage::Running)) {
            if (step.name == u"callSync") {
                vt::test::await(step.run());
            }
        }
        binding = id;
        QSignalSpy caughtUp(&c.get<ChatSyncService>(), &ChatSyncService::missedMessagesSynced);
        c.get<WsService>().start();
        const QString user = id;
        [&]() { QTRY_VERIFY_WITH_TIMEOUT(!demo.connectionsOf(user).isEmpty(), 10000); }();
        [&]() { QTRY_VERIFY(c.get<WsService>().isConnected()); }();
        // The catch-up of the new connection has ended: a test that moves this client's clock
        // past a request's time limit times out none of its requests (and shows no toast).
        [&]() { QTRY_VERIFY_WITH_TIMEOUT(caughtUp.count() >= 1, 20000); }();
        clients << cl;
        return cl;
    }

    // What one user posted to the signal path, by event.
    [[nodiscard]] QList<QJsonObject> posted(const CallClient& from, const QString& event)
    {
        QList<QJsonObject> out;
        const QByteArray token = "demo-token-" + from.account.toUtf8();
        for (const RecordedRequest& r :
            demo.loopback().requestsTo(QStringLiteral("/enterprise/im/sendToMsg"))) {
            const QJsonObject body = r.json();
            if (r.headers.value("authorization") == token
                && body.value(u"event").toString() == event) {
                out << body;
            }
        }
        return out;
    }

    // A "webrtc" frame as a sender would have it relayed, pushed to `to` only.
    void inject(const QString& to, const QString& from, const QString& callId, const QString& event,
        int code = 0, const QJsonObject& more = {})
    {
        QJsonObject extends { { QStringLiteral("event"), event }, { QStringLiteral("code"), code },
            { QStringLiteral("type"), 0 } };
        for (auto it = more.begin(); it != more.end(); ++it) {
            extends.insert(it.key(), it.value());
        }
        demo.pushToUser(to,
            QJsonObject { { QStringLiteral("type"), QStringLiteral("webrtc") },
                { QStringLiteral("data"),
                    QJsonObject { { QStringLiteral("id"), callId },
                        { QStringLiteral("msg_id"), QStringLiteral("m-") + callId.left(6) },
                        { QStringLiteral("type"), QStringLiteral("webrtc") },
                        { QStringLiteral("fromUser"), demo.store().userBlockJson(from) },
                        { QStringLiteral("toContactId"), to },
                        { QStringLiteral("extends"), extends } } } });
    }
};

} // namespace vt::test
