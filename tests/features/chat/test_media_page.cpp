// Media and card bubbles, voice playback and the viewers through the real composition: the
// engine's services and routes against the demo backend (whose seed holds one message of
// every kind between bob and alice), the chat page in a window, real pictures through the
// image cache, real voice and video playback through GStreamer with null sinks.
#include "chat_screen.h"
#include "composition/services/services.h"
#include "signed_in_fixture.h"
#include "test_main.h"

#include "composition/chat_pages.h"
#include "core/audio/voice_player.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_downloader.h"
#include "core/media/media_saver.h"
#include "core/media/net_image_provider.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "data/model/news_card.h"
#include "domain/tunora/tunora_player.h"
#include "features/chat/bubble_layout.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_conversation.h"
#include "features/chat/chat_header_controller.h"
#include "features/chat/chat_sending.h"
#include "features/chat/chat_window_controller.h"
#include "features/media_viewer/image_preview_controller.h"
#include "features/media_viewer/video_preview_controller.h"

#include <QDir>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QTemporaryDir>

using namespace vt;
using namespace vt::test;

namespace {

QStringList textsOf(QQuickItem* root, const QString& name)
{
    QStringList out;
    for (QQuickItem* item : visibleItems(root, name)) {
        out << item->property("text").toString();
    }
    return out;
}

void click(QQuickWindow& window, QQuickItem* item)
{
    const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
    QTest::mouseClick(&window, Qt::LeftButton, {}, centre.toPoint());
}

// A click on the first visible item of that name once it holds still (a sheet slides in).
void clickSettled(QQuickWindow& window, const QString& name)
{
    const auto at
        = settledCentre([&] { return visibleItems(window.contentItem(), name).value(0); });
    QVERIFY2(at, qPrintable(name));
    QTest::mouseClick(&window, Qt::LeftButton, {}, at->toPoint());
}

} // namespace

class TestMediaPage : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ComposedFixture> f;
    std::unique_ptr<QTemporaryDir> saves;
    std::unique_ptr<ScreenWindow> w;

    [[nodiscard]] QString base() const { return f->demo.loopback().apiBase(); }
    [[nodiscard]] AppRouter& router() const { return f->router(); }
    [[nodiscard]] QQuickItem* root() const { return w ? w->root : nullptr; }
    [[nodiscard]] QQuickWindow* window() const { return &w->window; }
    [[nodiscard]] ChatController* controller() const
    {
        return root() ? shownChat(root()) : nullptr;
    }

    // The chat with bob on screen, tall enough for the whole seeded history.
    void showChat(int width = 1280, int height = 3200)
    {
        w = std::make_unique<ScreenWindow>(*f->container);
        vt::installNetImages(w->engine, *f->container);
        QVERIFY(showChatPage(*w, bob, width, height));
        QTRY_VERIFY(controller() && controller()->window()->entered());
        QTRY_VERIFY(visibleItems(root(), u"unsupportedText"_qs).size() == 1);
    }

    // The routed page on top of the router's stack, built as the shell builds it.
    std::unique_ptr<QQuickItem> routedPage()
    {
        const QVariantList prepared = router().preparePage(router().depth() - 1);
        if (prepared.size() != 2) {
            return {};
        }
        QQmlComponent component(&w->engine, prepared.at(0).toUrl());
        auto* page = qobject_cast<QQuickItem*>(
            component.createWithInitialProperties(prepared.at(1).toMap()));
        if (!page) {
            qWarning() << component.errorString();
            return {};
        }
        router().adoptPage(page, prepared.at(1).toMap());
        page->setParentItem(window()->contentItem());
        page->setSize(QSizeF(window()->width(), 800));
        page->setZ(10);
        return std::unique_ptr<QQuickItem>(page);
    }

private Q_SLOTS:
    void initTestCase() { qputenv("VANTORELL_AUDIO_SINK", "null"); }

    void init()
    {
        saves = std::make_unique<QTemporaryDir>();
        // Launches succeed, and saves land in a folder of the test's own.
        f = std::make_unique<ComposedFixture>([this](ComposedFixture& g) {
            g.launcher->answer = true;
            g.container->override<MediaSaver>(std::make_unique<SystemMediaSaver>(
                g.container->get<MediaDownloader>(), *g.launcher, saves->path()));
        });
        // Started up and signed in: the router goes where it is sent.
        f->start();
    }
    void cleanup()
    {
        w.reset();
        f.reset();
    }

    // Every seeded kind shows as itself; pictures arrive through the image cache.
    void everyKindShows()
    {
        const QString language = qEnvironmentVariable("VT_SCREENSHOT_LANG");
        if (!language.isEmpty()) {
            f->container->get<AppI18n>().loadNow(language);
        }
        const int width = qEnvironmentVariableIntValue("VT_SCREENSHOT_WIDTH");
        showChat(width > 0 ? width : 1280);
        AppI18n& i18n = f->container->get<AppI18n>();

        QList<QQuickItem*> pictures = visibleItems(root(), u"bubblePicture"_qs);
        QCOMPARE(pictures.size(), 1);
        // 800 × 600 without fixMode: the 200 × 150 box, the real JPEG decoded into it.
        const BubbleLayout::Box box = BubbleLayout::imageBox(0, 800, 600, window()->width());
        QCOMPARE(pictures.at(0)->size(), QSizeF(box.width, box.height));
        if (window()->width() == 1280) {
            QCOMPARE(pictures.at(0)->size(), QSizeF(200, 150));
        }
        QTRY_VERIFY_WITH_TIMEOUT(pictures.at(0)->property("ready").toBool(), 10000);
        QTRY_VERIFY(visibleItems(root(), u"stickerPicture"_qs).value(0)
            && visibleItems(root(), u"stickerPicture"_qs).at(0)->property("ready").toBool());

        QCOMPARE(textsOf(root(), u"videoDuration"_qs), QStringList { u"00:02"_qs });
        QCOMPARE(textsOf(root(), u"voiceSeconds"_qs), QStringList { u"3 \""_qs });
        QCOMPARE(textsOf(root(), u"fileBadgeText"_qs), QStringList { u"PDF"_qs });
        QCOMPARE(visibleItems(root(), u"fileBadge"_qs).at(0)->property("color").value<QColor>(),
            QColor(u"#e5483c"_qs));
        QCOMPARE(textsOf(root(), u"unsupportedText"_qs),
            QStringList { i18n.t(u"common.nonsupportMsg"_qs) });
        QCOMPARE(visibleItems(root(), u"callIcon"_qs).size(), 1);
        // The record's text beside its icon.
        QCOMPARE(textsOf(root(), u"callText"_qs), QStringList { u"通话时长 01:05"_qs });
        const QStringList titles = textsOf(root(), u"cardTitle"_qs);
        QVERIFY(titles.contains(u"晴天"_qs));
        QVERIFY(titles.contains(u"开源桌面客户端的一年"_qs));
        // The article's meta line: its feed's name, then its time.
        QVERIFY(
            textsOf(root(), u"cardSubtitle"_qs)
                .filter(QRegularExpression(u"^"_qs + i18n.t(u"news.source.ithome"_qs) + u" · "_qs))
                .size()
            == 1);
        QVERIFY(visibleItems(root(), u"mediaBroken"_qs).isEmpty());

        const QString dir = qEnvironmentVariable("VT_SCREENSHOT_DIR");
        if (!dir.isEmpty()) {
            vt::test::settledGrab(*window()).save(
                QStringLiteral("%1/media-all-%2-%3.png")
                    .arg(dir, language.isEmpty() ? u"en"_qs : language)
                    .arg(window()->width()));
            window()->resize(window()->width(), 800);
            root()->setSize(QSizeF(window()->width(), 800));
            vt::test::settledGrab(*window()).save(
                QStringLiteral("%1/media-%2-%3.png")
                    .arg(dir, language.isEmpty() ? u"en"_qs : language)
                    .arg(window()->width()));
        }
    }

    // One clip plays at a time: a tap on a second clip stops the first one's wave and
    // sound; a clip played to its end returns to three still arcs.
    void voiceOneAtATime()
    {
        const QString first = base() + u"/demo/media/voice.mp3"_qs;
        const QString second = base() + u"/demo/media/voice.mp3?second"_qs;
        DemoMessage clip;
        clip.from = bob;
        clip.to = alice;
        clip.type = u"voice"_qs;
        clip.content = second;
        clip.ext = { { u"duration"_qs, 3 } };
        f->deliver(f->demo.store().addMessage(clip));
        showChat();
        QTRY_COMPARE(visibleItems(root(), u"voiceWave"_qs).size(), 2);
        QList<QQuickItem*> waves = visibleItems(root(), u"voiceWave"_qs);
        // Newest first in the list's order of items is not guaranteed: tell them by place.
        std::sort(waves.begin(), waves.end(), [](QQuickItem* a, QQuickItem* b) {
            return a->mapToScene({}).y() < b->mapToScene({}).y();
        });
        QQuickItem* older = waves.at(0);
        QQuickItem* newer = waves.at(1);
        ChatContentActions* content = controller()->window()->content();
        VoicePlayerNotifier& player = f->container->get<VoicePlayerNotifier>();

        click(*window(), older);
        QTRY_COMPARE(content->playingVoice(), first);
        // The wave moves: fewer than three arcs at some point of its cycle.
        QTRY_VERIFY(older->property("arcs").toInt() < 3);
        QCOMPARE(newer->property("arcs").toInt(), 3);

        click(*window(), newer);
        QTRY_COMPARE(content->playingVoice(), second);
        QTRY_VERIFY(newer->property("arcs").toInt() < 3);
        QCOMPARE(older->property("arcs").toInt(), 3);
        QCOMPARE(player.playingUrl(), second);

        // Played to its end: still arcs again, without a tap.
        QTRY_COMPARE_WITH_TIMEOUT(content->playingVoice(), QString(), 20000);
        QTRY_COMPARE(newer->property("arcs").toInt(), 3);
    }

    // A picture opens the viewer over the window's pictures; arrow keys page, the wheel
    // zooms around the pointer, saving lands in Downloads and says so, Esc closes.
    void imageViewer()
    {
        showChat();
        const QString chatPath = router().path();
        click(*window(), visibleItems(root(), u"bubblePicture"_qs).at(0));
        QTRY_COMPARE(router().path(), u"/media/image"_qs);
        std::unique_ptr<QQuickItem> page = routedPage();
        QVERIFY(page);
        auto* viewer = page->property("controller").value<ImagePreviewController*>();
        QVERIFY(viewer);
        QCOMPARE(viewer->images(),
            (QStringList {
                base() + u"/demo/media/photo.jpg"_qs, base() + u"/demo/media/sticker.png"_qs }));
        QCOMPARE(textsOf(page.get(), u"imagePosition"_qs), QStringList { u"1 / 2"_qs });

        page->forceActiveFocus();
        QTest::keyClick(window(), Qt::Key_Right);
        QTRY_COMPARE(viewer->current(), 1);
        QCOMPARE(textsOf(page.get(), u"imagePosition"_qs), QStringList { u"2 / 2"_qs });
        QTest::keyClick(window(), Qt::Key_Left);
        QTRY_COMPARE(viewer->current(), 0);

        // The wheel zooms around the pointer: the picture's point under it stays put.
        QQuickItem* view = visibleItems(page.get(), u"imagePage0"_qs).value(0);
        QVERIFY(view);
        QTRY_VERIFY(view->property("contentWidth").toReal() > 0);
        const QPointF pointer(300, 200);
        const auto contentAt = [&] {
            return QPointF(view->property("contentX").toReal() + pointer.x(),
                       view->property("contentY").toReal() + pointer.y())
                / (view->property("contentWidth").toReal() / view->width());
        };
        // The pages have stopped sliding: the wheel lands on this one.
        QVERIFY(settledCentre([&] { return view; }));
        const QPointF before = contentAt();
        QWheelEvent wheel(pointer, window()->mapToGlobal(pointer.toPoint()), {}, QPoint(0, 360),
            Qt::NoButton, {}, Qt::NoScrollPhase, false, Qt::MouseEventNotSynthesized,
            QPointingDevice::primaryPointingDevice());
        QCoreApplication::sendEvent(window(), &wheel);
        QTRY_VERIFY(view->property("contentWidth").toReal() > view->width() * 1.5);
        const QPointF after = contentAt();
        QVERIFY2(qAbs(after.x() - before.x()) < 2 && qAbs(after.y() - before.y()) < 2,
            qPrintable(QStringLiteral("%1,%2 -> %3,%4")
                           .arg(before.x())
                           .arg(before.y())
                           .arg(after.x())
                           .arg(after.y())));

        // Saved under its own name, never over an earlier copy.
        click(*window(), visibleItems(page.get(), u"imageSave"_qs).at(0));
        QTRY_COMPARE(f->toasts,
            QStringList { f->container->get<AppI18n>().t(u"common.savedToDownloads"_qs) });
        vt::test::await(viewer->saveNow());
        QVERIFY(QFileInfo::exists(saves->filePath(u"photo.jpg"_qs)));
        QVERIFY(QFileInfo::exists(saves->filePath(u"photo (1).jpg"_qs)));

        QTest::keyClick(window(), Qt::Key_Escape);
        QTRY_COMPARE(router().path(), chatPath);
    }

    // Addresses whose last segment has no dot are saved as "image.jpg", each to a file of
    // its own; a second tap during a save is ignored.
    void savingNamesAndRepeats()
    {
        const QByteArray photo = demoMediaFile(u"photo.jpg"_qs);
        f->demo.loopback().serveFile(u"/pics/a/view"_qs, photo, "image/jpeg");
        f->demo.loopback().serveFile(u"/pics/b/view"_qs, photo, "image/jpeg");
        ImagePreviewController viewer({ base() + u"/pics/a/view"_qs, base() + u"/pics/b/view"_qs },
            0,
            { f->container->get<MediaSaver>(), f->container->get<NoticeBus>(),
                f->container->get<AppI18n>(), router() });
        viewer.save();
        QVERIFY(viewer.saving());
        viewer.save();
        QTRY_VERIFY(!viewer.saving());
        viewer.setCurrent(1);
        vt::test::await(viewer.saveNow());
        QCOMPARE(QDir(saves->path()).entryList(QDir::Files),
            (QStringList { u"image (1).jpg"_qs, u"image.jpg"_qs }));
        QVERIFY(!f->toasts.isEmpty());
        QCOMPARE(f->toasts.filter(f->container->get<AppI18n>().t(u"common.savedToDownloads"_qs)),
            f->toasts);
    }

    // An empty address opens straight into the error box, and a tap retries; a real clip
    // plays, pauses and plays again on taps.
    void videoViewer()
    {
        showChat();
        router().push(u"/media/video?url=&fileName="_qs);
        std::unique_ptr<QQuickItem> page = routedPage();
        QVERIFY(page);
        auto* video = page->property("controller").value<VideoPreviewController*>();
        QVERIFY(video);
        QTRY_COMPARE(video->state(), VideoPreviewController::Failed);
        QQuickItem* error = visibleItems(page.get(), u"videoError"_qs).value(0);
        QVERIFY(error);
        QSignalSpy states(video, &VideoPreviewController::stateChanged);
        click(*window(), error);
        vt::test::negativeCheckPause(100); // no retry starts
        QCOMPARE(video->state(), VideoPreviewController::Failed);
        QVERIFY(visibleItems(page.get(), u"videoProgress"_qs).isEmpty());
        QCOMPARE(visibleItems(page.get(), u"videoSave"_qs).size(), 1);
        page->setVisible(false);

        // The seeded clip, opened by a tap on its bubble, plays without a picture sink.
        QQuickItem* duration = visibleItems(root(), u"videoDuration"_qs).at(0);
        click(*window(), duration->parentItem());
        QTRY_COMPARE(router().path(), u"/media/video"_qs);
        const QVariantMap args = router().current().args;
        QCOMPARE(args.value(u"url"_qs).toString(), base() + u"/demo/media/clip.webm"_qs);
        QCOMPARE(args.value(u"fileName"_qs).toString(), u"clip.webm"_qs);
        VideoPreviewController clip(args.value(u"url"_qs).toString(),
            args.value(u"fileName"_qs).toString(),
            { f->container->get<MediaSaver>(), f->container->get<NoticeBus>(),
                f->container->get<AppI18n>(), router() });
        clip.open();
        QTRY_COMPARE_WITH_TIMEOUT(clip.state(), VideoPreviewController::Ready, 10000);
        QTRY_VERIFY_WITH_TIMEOUT(clip.playing(), 10000);
        QTRY_VERIFY(clip.duration() > 0);
        // Played from the downloaded copy.
        QVERIFY(QFileInfo::exists(f->container->get<MediaDownloader>().cachePathFor(
            args.value(u"url"_qs).toString(), u"clip.webm"_qs)));
        clip.toggle();
        QTRY_VERIFY(!clip.playing());
        clip.toggle();
        QTRY_VERIFY(clip.playing());
        // Saved under the message's file name.
        vt::test::await(clip.saveNow());
        QVERIFY(QFileInfo::exists(saves->filePath(u"clip.webm"_qs)));
    }

    // Closing while the video is still being fetched leaves no player behind.
    void videoClosedWhileOpening()
    {
        ScriptedReply slow;
        slow.body = demoMediaFile(u"clip.webm"_qs);
        slow.contentType = "video/webm";
        slow.delayMs = 500;
        f->demo.loopback().setReply(u"/slow/clip.webm"_qs, slow);
        // Downloads are kept by address in the shared temporary folder: an earlier run on the
        // same port would have left this clip there, and it would open at once.
        const QString url = base() + u"/slow/clip.webm"_qs;
        QFile::remove(f->container->get<MediaDownloader>().cachePathFor(url, u"clip.webm"_qs));
        {
            auto* video = new VideoPreviewController(url, {},
                { f->container->get<MediaSaver>(), f->container->get<NoticeBus>(),
                    f->container->get<AppI18n>(), router() });
            video->open();
            QCOMPARE(video->state(), VideoPreviewController::Opening);
            delete video;
        }
        vt::test::negativeCheckPause(900); // the dropped preview fetches nothing more
        QCOMPARE(f->demo.loopback().requestsTo(u"/slow/clip.webm"_qs).size(), 1);
    }

    // A name with dots before its extension is still opened as that type: the saved copy keeps
    // the extension the preview check read, so the opener never guesses from the content.
    void fileWithDotsBeforeItsExtension()
    {
        f = std::make_unique<ComposedFixture>([this](ComposedFixture& g) {
            g.launcher->answer = true;
            g.container->override<MediaSaver>(std::make_unique<SystemMediaSaver>(
                g.container->get<MediaDownloader>(), *g.launcher, saves->path()));
            for (DemoMessage& m : g.demo.store().messages()) {
                if (m.ext.value(u"name"_qs).toString() == u"Report.PDF"_qs) {
                    m.ext.insert(u"name"_qs, u"Report..PDF"_qs);
                }
            }
        });
        f->start();
        showChat();
        click(*window(), visibleItems(root(), u"fileBadge"_qs).at(0));
        QTRY_COMPARE(textsOf(window()->contentItem(), u"fileSheetTitle"_qs),
            QStringList { u"Report..PDF"_qs });
        clickSettled(*window(), u"fileOption_local"_qs);
        QTRY_COMPARE(f->launcher->launched.size(), 1);
        QVERIFY(f->launcher->launched.at(0).isLocalFile());
        QCOMPARE(
            QFileInfo(f->launcher->launched.at(0).toLocalFile()).fileName(), u"Report_.PDF"_qs);
    }

    // The file sheet offers both ways for a PDF; the online pick opens the address, the
    // local one downloads it and opens the file. Cards without their screens yet say so.
    void fileSheetAndCards()
    {
        showChat();
        QSignalSpy asked(
            controller()->window()->content(), &ChatContentActions::filePreviewRequested);
        click(*window(), visibleItems(root(), u"fileBadge"_qs).at(0));
        QTRY_COMPARE(asked.size(), 1);
        QTRY_COMPARE(textsOf(window()->contentItem(), u"fileSheetTitle"_qs),
            QStringList { u"Report.PDF"_qs });
        QCOMPARE(visibleItems(window()->contentItem(), u"fileOption_local"_qs).size(), 1);
        clickSettled(*window(), u"fileOption_online"_qs);
        QTRY_COMPARE(f->launcher->launched.size(), 1);
        QCOMPARE(f->launcher->launched.at(0).toString(), base() + u"/demo/media/report.pdf"_qs);
        QTRY_VERIFY(visibleItems(window()->contentItem(), u"fileSheetTitle"_qs).isEmpty());

        click(*window(), visibleItems(root(), u"fileBadge"_qs).at(0));
        QTRY_COMPARE(visibleItems(window()->contentItem(), u"fileOption_local"_qs).size(), 1);
        clickSettled(*window(), u"fileOption_local"_qs);
        QTRY_COMPARE(f->launcher->launched.size(), 2);
        QVERIFY(f->launcher->launched.at(1).isLocalFile());
        QVERIFY(f->launcher->launched.at(1).toLocalFile().endsWith(u"Report.PDF"_qs));

        // "Close" picks nothing.
        click(*window(), visibleItems(root(), u"fileBadge"_qs).at(0));
        QTRY_COMPARE(visibleItems(window()->contentItem(), u"fileSheetClose"_qs).size(), 1);
        clickSettled(*window(), u"fileSheetClose"_qs);
        QTRY_VERIFY(visibleItems(window()->contentItem(), u"fileSheetTitle"_qs).isEmpty());
        QCOMPARE(f->launcher->launched.size(), 2);

        f->toasts.clear();
        const QString chatLocation = router().location();
        // The music card plays its song and opens the player; the news card opens its article
        // with the card. One at a time: each opens a page over the chat. This window shows the
        // chat alone (no router view), so the chat stays in view: each card is clicked once it
        // stands still.
        const QList<QQuickItem*> titles = visibleItems(root(), u"cardTitle"_qs);
        QCOMPARE(titles.size(), 2);
        QList<QPointer<QQuickItem>> pending { titles.at(0), titles.at(1) };
        QStringList opened;
        for (const QPointer<QQuickItem>& title : pending) {
            QVERIFY(title);
            const auto at = settledCentre([&] { return title.data(); });
            QVERIFY(at);
            QTest::mouseClick(window(), Qt::LeftButton, {}, at->toPoint());
            QTRY_VERIFY(router().location() != chatLocation);
            opened << router().path();
            if (router().path() == u"/news/detail") {
                QVERIFY(router().current().args.value(u"card"_qs).value<NewsCard>().id.size() > 0);
            }
            router().pop();
            QTRY_COMPARE(router().location(), chatLocation);
        }
        opened.sort();
        QCOMPARE(opened, (QStringList { u"/news/detail"_qs, u"/tunora/player"_qs }));
        TunoraPlayerService& player = f->container->get<TunoraPlayerService>();
        QTRY_COMPARE(player.state().queue.size(), 1);
        QCOMPARE(player.state().current()->songId, 186016);
        QVERIFY(f->toasts.isEmpty());
    }
};

VT_TEST_MAIN(TestMediaPage)
#include "test_media_page.moc"
