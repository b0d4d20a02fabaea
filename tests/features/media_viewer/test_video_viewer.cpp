// The video viewer as the app shows it: routed through the router view of a real window on a
// real X display, the seeded clip fetched from the demo backend and played by GStreamer into
// the page's video output, then closed while it is still being fetched, on its first picture
// and while it plays, several times over.
#include "../../domain/chat_sync/chat_sync_fixture.h"
#include "child_guard.h"

#include "composition/composition.h"
#include "core/audio/media_playback.h"
#include "core/i18n/app_i18n.h"
#include "core/net/network_access.h"
#include "core/router/app_router.h"
#include "core/router/session_guard.h"
#include "features/media_viewer/video_preview_controller.h"
#include "waits.h"

#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QVideoFrame>
#include <QVideoSink>

#include <memory>
#include <optional>

using namespace vt;
using namespace vt::test;

namespace {

QQuickItem* findVisible(QQuickItem* item, const QString& name)
{
    if (item->objectName() == name && item->isVisible()) {
        return item;
    }
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findVisible(child, name)) {
            return found;
        }
    }
    return nullptr;
}

QQuickItem* outputOf(QQuickItem* page)
{
    for (QQuickItem* item : page->findChildren<QQuickItem*>()) {
        if (item->property("videoSink").value<QVideoSink*>()) {
            return item;
        }
    }
    return nullptr;
}

QVideoSink* sinkOf(QQuickItem* page)
{
    QQuickItem* output = outputOf(page);
    return output ? output->property("videoSink").value<QVideoSink*>() : nullptr;
}

// Whether the player had let the output's sink go by the time the output was destroyed.
std::shared_ptr<std::optional<bool>> watchRelease(QQuickItem* page, QObject* player)
{
    auto released = std::make_shared<std::optional<bool>>();
    QPointer<QObject> watched(player);
    QObject::connect(outputOf(page), &QObject::destroyed, [released, watched] {
        *released = !watched || watched->property("videoSink").value<QObject*>() == nullptr;
    });
    return released;
}

// Whether the preview's player (its own object, a child of the playback) has played to the end.
bool ended(QObject* player)
{
    const auto* playback = player ? qobject_cast<MediaPlayback*>(player->parent()) : nullptr;
    return playback && playback->status() == MediaPlayback::Status::Ended;
}

} // namespace

class TestVideoViewer : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ChatSyncFixture> f;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    std::unique_ptr<QQuickItem> view;

    [[nodiscard]] AppRouter& router() const { return f->container->get<AppRouter>(); }
    [[nodiscard]] QString clipUrl() const
    {
        return f->demo.loopback().apiBase() + u"/demo/media/clip.webm"_qs;
    }

    // The router view's page on top; null while a transition has not settled.
    [[nodiscard]] QQuickItem* top() const
    {
        return view ? view->property("currentItem").value<QQuickItem*>() : nullptr;
    }

    // Opens the viewer as a bubble does and answers its page once the view shows it.
    QPointer<QQuickItem> openVideo(const QString& url)
    {
        router().push(u"/media/video?url=%1&fileName=clip.webm"_qs.arg(url));
        if (!QTest::qWaitFor([this] {
                return !view->property("busy").toBool() && top()
                    && top()->property("controller").value<VideoPreviewController*>();
            })) {
            return {};
        }
        return top();
    }

    // Closes through the page's own button and waits until the view has destroyed it.
    static bool closeAndWait(QQuickWindow& window, const QPointer<QQuickItem>& page)
    {
        QQuickItem* button = findVisible(page, u"videoClose"_qs);
        if (!button) {
            return false;
        }
        const QPointF centre
            = button->mapToScene(QPointF(button->width() / 2, button->height() / 2));
        QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
        return QTest::qWaitFor([&page] { return page.isNull(); }, 10000);
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QGuiApplication::platformName() != u"xcb"_qs) {
            QSKIP("needs a display (runs under xvfb-run)");
        }
        qputenv("VANTORELL_AUDIO_SINK", "null");
    }

    void init()
    {
        f = std::make_unique<ChatSyncFixture>();
        composeMainWindow(*f->container);
        f->container->get<AppI18n>().loadNow(QStringLiteral("en"));
        f->startSignedIn();
        f->container->get<SessionGuard>().update(true, true);

        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        f->container->attachTo(engine.get());
        QQmlComponent component(engine.get());
        component.setData(QByteArrayLiteral("import QtQuick\nimport Vantorell.Router\n"
                                            "import Vantorell.Shell\n"
                                            "RouterView { router: AppRouter }"),
            QUrl(QStringLiteral("qrc:/test/VideoHarness.qml")));
        view.reset(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(view, qPrintable(component.errorString()));
        window = std::make_unique<QQuickWindow>();
        window->resize(1280, 800);
        view->setParentItem(window->contentItem());
        view->setSize(QSizeF(1280, 800));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }

    void cleanup()
    {
        view.reset();
        window.reset();
        engine.reset();
        f.reset();
    }

    // Each time: a picture reaches the page's output and the window draws it, then the close
    // button pops the route, the page goes and its player with it.
    void playsWithPictureAndCloses()
    {
        const QString home = router().path();
        for (int round = 0; round < 4; ++round) {
            QPointer<QQuickItem> page = openVideo(clipUrl());
            QVERIFY2(page, qPrintable(u"round %1"_qs.arg(round)));
            auto* video = page->property("controller").value<VideoPreviewController*>();
            QVideoSink* sink = sinkOf(page);
            QVERIFY(sink);
            QTRY_COMPARE_WITH_TIMEOUT(video->state(), VideoPreviewController::Ready, 10000);
            QTRY_VERIFY_WITH_TIMEOUT(video->playing(), 10000);
            QPointer<QObject> player = video->player();
            QTRY_VERIFY_WITH_TIMEOUT(sink->videoFrame().isValid(), 10000);
            QVERIFY(sink->videoFrame().size().width() > 0);
            // Drawn, and left playing for a while in the later rounds: more frames each round,
            // or to the clip's end, which a busy machine reaches with fewer frames drawn.
            QSignalSpy swapped(window.get(), &QQuickWindow::frameSwapped);
            window->update(); // a frame even when the clip has ended already
            QTRY_VERIFY(swapped.size() >= 2 + round * 10 || (!swapped.isEmpty() && ended(player)));
            // The clip lasts two seconds: on a slow machine it may have ended by now.
            QVERIFY(video->playing() || ended(player));
            const auto released = watchRelease(page, player);

            QVERIFY2(closeAndWait(*window, page), qPrintable(u"round %1"_qs.arg(round)));
            QCOMPARE(*released, std::optional<bool>(true));
            QTRY_VERIFY(player.isNull());
            QCOMPARE(router().path(), home);
        }
    }

    // A page destroyed at once while it plays (as when its window goes) lets its player go
    // before its output is torn down.
    void destroyedWhilePlaying()
    {
        for (int round = 0; round < 3; ++round) {
            QPointer<QQuickItem> page = openVideo(clipUrl());
            QVERIFY(page);
            auto* video = page->property("controller").value<VideoPreviewController*>();
            QTRY_VERIFY_WITH_TIMEOUT(sinkOf(page)->videoFrame().isValid(), 10000);
            QPointer<QObject> player = video->player();
            QVERIFY(player);
            // Longer into the clip each round.
            QTRY_VERIFY_WITH_TIMEOUT(video->position() >= 200 * round, 10000);
            const auto released = watchRelease(page, player);
            delete page.data();
            QCOMPARE(*released, std::optional<bool>(true));
            QTRY_VERIFY(player.isNull());
            router().pop();
            QTRY_VERIFY(!view->property("busy").toBool());
        }
    }

    // Closed while the clip is still being fetched, and at once once it starts: nothing is
    // left playing, and the viewer opens and plays again afterwards.
    void closedWhileLoading()
    {
        ScriptedReply slow;
        slow.body = demoMediaFile(u"clip.webm"_qs);
        slow.contentType = "video/webm";
        slow.delayMs = 1500;
        int late = 0;
        QObject watch;
        QObject::connect(&f->container->get<NetworkAccess>().manager(),
            &QNetworkAccessManager::finished, &watch, [&late](QNetworkReply* reply) {
                late += reply->url().path().startsWith(u"/slow/") ? 1 : 0;
            });
        for (int round = 0; round < 3; ++round) {
            const QString path = u"/slow/%1/clip.webm"_qs.arg(round);
            f->demo.loopback().setReply(path, slow);
            QPointer<QQuickItem> page = openVideo(f->demo.loopback().apiBase() + path);
            QVERIFY(page);
            auto* video = page->property("controller").value<VideoPreviewController*>();
            QCOMPARE(video->state(), VideoPreviewController::Opening);
            QVERIFY(closeAndWait(*window, page));
        }
        for (int round = 0; round < 3; ++round) {
            QPointer<QQuickItem> page = openVideo(clipUrl());
            QVERIFY(page);
            auto* video = page->property("controller").value<VideoPreviewController*>();
            QTRY_VERIFY_WITH_TIMEOUT(video->player(), 10000);
            QPointer<QObject> player = video->player();
            QVERIFY(closeAndWait(*window, page));
            QTRY_VERIFY(player.isNull());
        }
        // The late replies find no page: no player is made for them.
        QTRY_COMPARE_WITH_TIMEOUT(late, 3, 20000);
        negativeCheckPause(); // proves no player follows from them

        QPointer<QQuickItem> page = openVideo(clipUrl());
        QVERIFY(page);
        auto* video = page->property("controller").value<VideoPreviewController*>();
        QTRY_VERIFY_WITH_TIMEOUT(sinkOf(page)->videoFrame().isValid(), 10000);
        QVERIFY(video->playing());
        QVERIFY(closeAndWait(*window, page));
    }
};

int main(int argc, char* argv[])
{
    vt::test::guardChildren();
    // Run under xvfb-run: a real X display and OpenGL, where the video output draws.
    if (!qEnvironmentVariableIsEmpty("DISPLAY")) {
        qputenv("QT_QPA_PLATFORM", "xcb");
    }
    QGuiApplication app(argc, argv);
    TestVideoViewer test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_video_viewer.moc"
