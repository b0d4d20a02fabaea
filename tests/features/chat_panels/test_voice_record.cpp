// Hold to talk through the engine's own services: the real GStreamer recorder on the audio
// test source (clip lengths on the engine's ManualClock), the demo backend's speech-to-text
// stand-in, and sends through the real MessageSender to the demo backend.
#include "panels_fixture.h"
#include "test_main.h"

#include "composition/chat_panels_factory.h"
#include "core/audio/speech_to_text_service.h"
#include "core/audio/voice_recorder.h"
#include "features/chat_panels/voice_record_controller.h"

#include <QDir>
#include <QFileInfo>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QStandardPaths>

#include <gst/gst.h>
#include <unistd.h>

using namespace vt;
using namespace vt::test;

namespace {
using Zone = VoiceRecordController::Zone;
const QString kStt = QStringLiteral("/demo/stt");
} // namespace

class TestVoiceRecord : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ChatSyncFixture> f;
    std::unique_ptr<SendingTarget> target;
    ToastLog toasts;
    QString clip;

    [[nodiscard]] QString t(const char* key) const
    {
        return f->container->get<AppI18n>().t(QString::fromLatin1(key));
    }
    [[nodiscard]] std::unique_ptr<VoiceRecordController> controller()
    {
        return std::unique_ptr<VoiceRecordController>(
            ChatPanelsFactory::voiceRecord(*f->container, target.get(), nullptr));
    }
    [[nodiscard]] qsizetype uploads() const
    {
        return f->demo.loopback().requestsTo(QStringLiteral("/common/upload/uploadFile")).size();
    }
    [[nodiscard]] qsizetype transcriptions() const
    {
        return f->demo.loopback().requestsTo(kStt).size();
    }
    // Starts a clip and waits until the source delivers sound (levels arrive).
    void start(VoiceRecordController& c)
    {
        auto& recorder = static_cast<SystemVoiceRecorder&>(f->container->get<VoiceRecorder>());
        clip = recorder.clipPathFor(f->clock->nowMs());
        QSignalSpy levels(&recorder, &VoiceRecorder::amplitude);
        vt::test::await(c.pressNow());
        QVERIFY(c.recording());
        QVERIFY(c.overlayShown());
        QTRY_VERIFY_WITH_TIMEOUT(levels.count() >= 2, 10000);
        QVERIFY(QFileInfo::exists(clip));
        // The meter's 22 bars: the missing ones at the left are 0, the newest at the right.
        const QList<qreal> meter = c.levels();
        QCOMPARE(meter.size(), VoiceRecordController::kLevelBars);
        QVERIFY(meter.constFirst() == 0.0);
        QVERIFY(meter.constLast() > 0.5);
    }
    // Moves the engine's clock on one tick at a time.
    void hold(qint64 ms)
    {
        for (qint64 done = 0; done < ms; done += std::min<qint64>(ms - done, 1000)) {
            f->clock->advance(std::min<qint64>(ms - done, 1000));
        }
    }
    void pointTo(VoiceRecordController& c, Zone zone)
    {
        // A 1000 x 800 window with the phone form's band of 220 units at 750 units wide.
        const qreal band = 220.0 * 1000 / 750;
        const QPointF at = zone == Zone::send ? QPointF(500, 790)
            : zone == Zone::cancel            ? QPointF(100, 100)
                                              : QPointF(900, 100);
        c.moveTo(at.x(), at.y(), 1000, 800, band);
        QCOMPARE(c.zone(), zone);
    }
    void finish(VoiceRecordController& c)
    {
        QSignalSpy done(&c, &VoiceRecordController::finished);
        c.release();
        QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1, 15000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        qputenv("VANTORELL_AUDIO_SOURCE", "audiotestsrc");
        gst_init(nullptr, nullptr);
    }
    void init()
    {
        f = std::make_unique<ChatSyncFixture>();
        qputenv("VANTORELL_STT_URL", (f->demo.loopback().apiBase() + kStt).toUtf8());
        qputenv("VANTORELL_STT_KEY", DemoBackend::kSpeechKey.toUtf8());
        f->container->get<AppI18n>().loadNow(QStringLiteral("en"));
        toasts = {};
        toasts.follow(f->container->get<NoticeBus>(), this);
        f->startSignedIn();
        QVERIFY(f->conversation(bob));
        target = std::make_unique<SendingTarget>(*f, bob);
    }
    void cleanup()
    {
        target.reset();
        f.reset();
    }

    // Released in the send zone: one voice upload named "<uuid>.m4a" whose duration is the
    // clip's milliseconds rounded up to whole seconds; the pointer may wander through the
    // other zones first. The button's counter follows the ticks.
    void sendZoneUploadsTheClip_data()
    {
        QTest::addColumn<qint64>("heldMs");
        QTest::addColumn<int>("seconds");
        QTest::newRow("2.5 s") << qint64(2500) << 3;
        QTest::newRow("exactly 2 s") << qint64(2000) << 2;
    }
    void sendZoneUploadsTheClip()
    {
        QFETCH(qint64, heldMs);
        QFETCH(int, seconds);
        auto c = controller();
        start(*c);
        pointTo(*c, Zone::cancel);
        pointTo(*c, Zone::send);
        hold(heldMs);
        QCOMPARE(c->seconds(), int(heldMs / 1000));
        const qsizetype before = uploads();
        finish(*c);
        QTRY_COMPARE(target->finished.size(), 1);
        QCOMPARE(uploads(), before + 1);
        const QJsonObject sent = uploadedMessages(*f).constLast();
        QCOMPARE(sent.value(u"type").toString(), u"voice"_qs);
        QVERIFY(sent.value(u"_fileName").toString().endsWith(u".m4a"));
        QCOMPARE(sent.value(u"_fileName").toString().size(), 36 + 4);
        // Kept for a resend after a restart in the user's own data, which nobody else reads.
        QVERIFY(QFileInfo::exists(clip));
        const QString ownData
            = QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation);
        QVERIFY(ownData.startsWith(QDir::homePath() + u'/'));
        QVERIFY(clip.startsWith(ownData + u'/'));
        QCOMPARE(QFileInfo(QFileInfo(clip).absolutePath()).ownerId(), uint(::getuid()));
        QCOMPARE(QFileInfo(QFileInfo(clip).absolutePath()).permissions()
                & (QFile::ReadGroup | QFile::ReadOther | QFile::ExeGroup | QFile::ExeOther),
            QFile::Permissions());
        QCOMPARE(sent.value(u"extends").toObject().value(u"duration").toInt(), seconds);
        QVERIFY(target->results.constLast().ok);
        QVERIFY(!c->overlayShown());
        QVERIFY(!c->recording());
        QVERIFY(toasts.texts.isEmpty());
    }

    // Under a second: the too-short toast, the file deleted, nothing uploaded or transcribed,
    // in either zone.
    void shortPressIsRefused_data()
    {
        QTest::addColumn<Zone>("zone");
        QTest::newRow("send") << Zone::send;
        QTest::newRow("transcribe") << Zone::transcribe;
    }
    void shortPressIsRefused()
    {
        QFETCH(Zone, zone);
        auto c = controller();
        const qsizetype before = uploads();
        start(*c);
        pointTo(*c, zone);
        hold(999);
        finish(*c);
        QTRY_COMPARE(toasts.texts, QStringList { t("chat.recordToLow") });
        QTRY_VERIFY(!QFileInfo::exists(clip));
        QCOMPARE(uploads(), before);
        QCOMPARE(transcriptions(), 0);
        QVERIFY(target->inserted.isEmpty());
        QVERIFY(!c->overlayShown());
    }

    // The transcribe zone: the transcript goes to the field (voice mode left first), nothing
    // is sent, the clip is deleted; the stand-in got the audio with the service's key.
    void transcribeZoneFillsTheField()
    {
        auto c = controller();
        const qsizetype before = uploads();
        start(*c);
        pointTo(*c, Zone::transcribe);
        hold(1500);
        finish(*c);
        QCOMPARE(target->inserted, QStringList { f->demo.transcript() });
        QCOMPARE(target->voiceModeLeft, 1);
        QCOMPARE(uploads(), before);
        QCOMPARE(transcriptions(), 1);
        const RecordedRequest asked = f->demo.loopback().requestsTo(kStt).constFirst();
        QCOMPARE(asked.part(u"audio"_qs).contentType, QByteArray("audio/mp4"));
        QVERIFY(!asked.part(u"audio"_qs).data.isEmpty());
        QVERIFY(!QFileInfo::exists(clip));
        QVERIFY(!c->overlayShown());
        QVERIFY(!c->transcribing());
        QVERIFY(toasts.texts.isEmpty());
    }

    // An empty transcript or an unreachable service: their toasts, nothing in the field and
    // nothing sent; the clip is deleted either way.
    void transcriptionFailures_data()
    {
        QTest::addColumn<bool>("reachable");
        QTest::addColumn<QString>("toast");
        QTest::newRow("empty") << true << u"chat.transcribeEmpty"_qs;
        QTest::newRow("unreachable") << false << u"chat.transcribeFailed"_qs;
    }
    void transcriptionFailures()
    {
        QFETCH(bool, reachable);
        QFETCH(QString, toast);
        if (reachable) {
            f->demo.setTranscript(QString());
        } else {
            f->container->override<SpeechToTextService>(std::make_unique<SpeechToTextService>(
                u"https://127.0.0.1:1/stt"_qs, DemoBackend::kSpeechKey, *f->clock));
        }
        auto c = controller();
        const qsizetype before = uploads();
        start(*c);
        pointTo(*c, Zone::transcribe);
        hold(1200);
        finish(*c);
        QTRY_COMPARE(toasts.texts, QStringList { f->container->get<AppI18n>().t(toast) });
        QVERIFY(target->inserted.isEmpty());
        QCOMPARE(target->voiceModeLeft, 1);
        QCOMPARE(uploads(), before);
        QVERIFY(!QFileInfo::exists(clip));
        QVERIFY(!c->overlayShown());
    }

    // The cancel zone, and a pointer the system takes away: the file goes, nothing is said.
    void cancelDeletesTheClip_data()
    {
        QTest::addColumn<bool>("systemCancel");
        QTest::newRow("released in the cancel zone") << false;
        QTest::newRow("pointer cancelled") << true;
    }
    void cancelDeletesTheClip()
    {
        QFETCH(bool, systemCancel);
        auto c = controller();
        const qsizetype before = uploads();
        start(*c);
        hold(3000);
        QSignalSpy done(c.get(), &VoiceRecordController::finished);
        if (systemCancel) {
            c->pointerCancelled();
        } else {
            pointTo(*c, Zone::cancel);
            c->release();
        }
        QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1, 15000);
        QTRY_VERIFY(!QFileInfo::exists(clip));
        QCOMPARE(uploads(), before);
        QVERIFY(toasts.texts.isEmpty());
        QVERIFY(!c->overlayShown());
    }

    // Held past 60 s: the clip finishes at the 60th tick with the zone the pointer is in, and
    // the later release does nothing more.
    void capAtSixtySeconds_data()
    {
        QTest::addColumn<Zone>("zone");
        QTest::newRow("send") << Zone::send;
        QTest::newRow("transcribe") << Zone::transcribe;
    }
    void capAtSixtySeconds()
    {
        QFETCH(Zone, zone);
        auto c = controller();
        const qsizetype before = uploads();
        start(*c);
        pointTo(*c, zone);
        QSignalSpy done(c.get(), &VoiceRecordController::finished);
        hold(59'000);
        QVERIFY(c->recording());
        QCOMPARE(c->seconds(), 59);
        f->clock->advance(1000);
        QVERIFY(!c->recording());
        QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1, 15000);
        c->release();
        hold(5000);
        if (zone == Zone::send) {
            QTRY_COMPARE(target->finished.size(), 1);
            QCOMPARE(uploads(), before + 1);
            QCOMPARE(uploadedMessages(*f)
                         .constLast()
                         .value(u"extends")
                         .toObject()
                         .value(u"duration"_qs)
                         .toInt(),
                60);
        } else {
            QCOMPARE(target->inserted.size(), 1);
            QCOMPARE(transcriptions(), 1);
            QCOMPARE(uploads(), before);
        }
        QCOMPARE(done.count(), 1);
    }

    // Muted, the button records nothing; a composer that goes mid-clip deletes the file.
    void mutedAndDisposed()
    {
        {
            target->speak = false;
            auto c = controller();
            vt::test::await(c->pressNow());
            QVERIFY(!c->recording());
            QTRY_COMPARE(toasts.texts, QStringList { t("group.noSpeakNoSend") });
            QVERIFY(!f->container->get<VoiceRecorder>().isRecording());
            target->speak = true;
        }
        auto c = controller();
        start(*c);
        hold(2000);
        c.reset();
        QTRY_VERIFY(!QFileInfo::exists(clip));
        QTRY_VERIFY(!f->container->get<VoiceRecorder>().isRecording());
        QCOMPARE(target->started.size(), 0);
    }

    // The pointer path on screen: press the button, drag to the top right, release; the
    // transcript reaches the field. The overlay shows while held and lets the pointer through.
    void pointerPathOnScreen()
    {
        auto c = controller();
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        f->container->attachTo(&engine);
        QQmlComponent component(&engine);
        component.setData(
            QByteArrayLiteral(
                "import QtQuick\nimport Vantorell.ChatPanels\n"
                "Item { id: root; required property VoiceRecordController controller\n"
                " VoiceRecordOverlay { controller: root.controller; desktopCard: false }\n"
                " HoldToTalkButton { objectName: \"talk\"; controller: root.controller\n"
                "  width: 300; anchors.bottom: parent.bottom; anchors.bottomMargin: 40\n"
                "  anchors.horizontalCenter: parent.horizontalCenter } }"),
            QUrl(QStringLiteral("qrc:/test/TalkHarness.qml")));
        std::unique_ptr<QObject> made(component.createWithInitialProperties(
            { { QStringLiteral("controller"), QVariant::fromValue(c.get()) } }));
        auto* root = qobject_cast<QQuickItem*>(made.get());
        QVERIFY2(root, qPrintable(component.errorString()));
        QQuickWindow window;
        window.resize(420, 800);
        root->setParentItem(window.contentItem());
        root->setSize(QSizeF(420, 800));
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* talk = root->findChild<QQuickItem*>(u"talk"_qs);
        QVERIFY(talk);
        const QPoint centre
            = talk->mapToScene(QPointF(talk->width() / 2, talk->height() / 2)).toPoint();

        auto& recorder = static_cast<SystemVoiceRecorder&>(f->container->get<VoiceRecorder>());
        clip = recorder.clipPathFor(f->clock->nowMs());
        QTest::mousePress(&window, Qt::LeftButton, {}, centre);
        QTRY_VERIFY_WITH_TIMEOUT(c->recording(), 10000);
        QTRY_VERIFY(c->overlayShown());
        QCOMPARE(c->zone(), Zone::send);
        // The layer sits on the window's overlay, over the whole window.
        QQuickItem* top = window.contentItem();
        while (top->parentItem()) {
            top = top->parentItem();
        }
        QQuickItem* layer = nullptr;
        const std::function<void(QQuickItem*)> find = [&](QQuickItem* item) {
            if (item->objectName() == u"voice-record-layer") {
                layer = item;
            }
            for (QQuickItem* child : item->childItems()) {
                find(child);
            }
        };
        find(top);
        QVERIFY(layer);
        QTRY_VERIFY(layer->isVisible());
        QVERIFY(layer->parentItem() != root);
        QCOMPARE(layer->width(), 420.0);
        QTest::mouseMove(&window, QPoint(400, 100));
        QTRY_COMPARE(c->zone(), Zone::transcribe);
        QTest::mouseMove(&window, QPoint(20, 100));
        QTRY_COMPARE(c->zone(), Zone::cancel);
        QTest::mouseMove(&window, QPoint(400, 120));
        QTRY_COMPARE(c->zone(), Zone::transcribe);
        hold(1500);
        QSignalSpy done(c.get(), &VoiceRecordController::finished);
        QTest::mouseRelease(&window, Qt::LeftButton, {}, QPoint(400, 120));
        QTRY_VERIFY_WITH_TIMEOUT(done.count() == 1, 15000);
        QCOMPARE(target->inserted, QStringList { f->demo.transcript() });
        QVERIFY(!QFileInfo::exists(clip));
        QTRY_VERIFY(!c->overlayShown());

        // The keyboard: Space held on the focused button records, its release sends.
        talk->forceActiveFocus();
        QVERIFY(talk->hasActiveFocus());
        const qsizetype before = uploads();
        QTest::keyPress(&window, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(c->recording(), 10000);
        hold(2000);
        QSignalSpy sent(c.get(), &VoiceRecordController::finished);
        QTest::keyRelease(&window, Qt::Key_Space);
        QTRY_VERIFY_WITH_TIMEOUT(sent.count() == 1, 15000);
        QTRY_COMPARE(target->finished.size(), 1);
        QCOMPARE(uploads(), before + 1);
        QCOMPARE(uploadedMessages(*f)
                     .constLast()
                     .value(u"extends")
                     .toObject()
                     .value(u"duration"_qs)
                     .toInt(),
            2);
    }
};

VT_TEST_MAIN(TestVoiceRecord)
#include "test_voice_record.moc"
