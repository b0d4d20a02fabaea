// The panels' pages on screen with the engine's services: clicks reach their controllers,
// the sheet opens over the dialog layer, and (with VT_SCREENSHOT_DIR set) pictures of each
// at 1280 and 420 wide in Chinese and English.
#include "composition/services/services.h"
#include "panels_fixture.h"
#include "screen_window.h"
#include "test_main.h"

#include "composition/chat_panels_factory.h"
#include "core/i18n/locale_choice.h"
#include "core/media/net_image_provider.h"
#include "core/ui/desktop_flags.h"
#include "data/repo/emoji_repository.h"
#include "features/chat_panels/emoji_manage_controller.h"
#include "features/chat_panels/emoji_panel_controller.h"
#include "features/chat_panels/more_panel_controller.h"
#include "features/chat_panels/voice_record_controller.h"
#include "waits.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>

using namespace vt;
using namespace vt::test;

namespace {

// The scene position of the item's middle, rounded to whole pixels, which is the window coordinate
// QTest::mouseClick expects. An 80 by 40 item whose corner is at (10, 100) gives (50, 120). The
// item must not be null, so callers check the lookup first.
QPoint centreOf(QQuickItem* item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

// Each data row gets its own fixture and target from init, and each page is shown by show() in a
// fresh engine and window. The tests then drive the page by mouse clicks or through its
// controller, and read the result back from the item tree, the controller or the target.
class TestPanelsScreen : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ChatSyncFixture> f;
    std::unique_ptr<SendingTarget> target;
    std::unique_ptr<QQmlEngine> engine;
    std::unique_ptr<QQuickWindow> window;
    // Owns the harness item. Hanging it under the window's content item sets only its visual
    // parent, so the window never deletes it.
    std::unique_ptr<QQuickItem> root;
    QString language;
    // Set together with the language before show(), which sizes the window from it. Both also go
    // into the screenshot's file name.
    int width = 420;

    // A harness with the composer's panel area at the bottom of the window, the recording
    // overlay over it and the dialog layer on top.
    void show(const QByteArray& body, const QVariantMap& properties)
    {
        // A sheet closed just before still hands its result to the old engine's script: let
        // it land before that engine goes.
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        // This destroys the previous engine, so a test that shows several pages resets root first:
        // its items and their bindings still depend on that engine.
        engine = std::make_unique<QQmlEngine>();
        engine->addImportPath(QStringLiteral("qrc:/qt/qml"));
        // The services and the image provider are attached before any QML is built, so that the
        // first bindings already run against a prepared engine.
        f->container->attachTo(engine.get());
        vt::installNetImages(*engine, *f->container);
        QQmlComponent component(engine.get());
        component.setData(
            "import QtQuick\nimport Vantorell.Ui\nimport Vantorell.ChatPanels\n" + body,
            QUrl(QStringLiteral("qrc:/test/PanelsHarness.qml")));
        // Readiness is tested once, without waiting, so the imports have to load synchronously; a
        // component still loading counts as a failure.
        if (!component.isReady()) {
            QFAIL(qPrintable(component.errorString()));
        }
        // The controllers are passed at creation because the harness declares them as required
        // properties, which cannot be filled in afterwards. The cast gives null if creation fails
        // or the body's outermost object is not an Item.
        root.reset(qobject_cast<QQuickItem*>(component.createWithInitialProperties(properties)));
        QVERIFY2(root, qPrintable(component.errorString()));
        window = std::make_unique<QQuickWindow>();
        window->resize(width, 800);
        root->setParentItem(window->contentItem());
        // The harness Item has no size of its own and does not follow its parent. Left at 0 by 0,
        // the panels that take their width and bottom edge from it would have no room.
        root->setSize(QSizeF(width, 800));
        window->show();
        QVERIFY(QTest::qWaitForWindowExposed(window.get()));
    }
    // Does nothing unless the directory is set, so the checks around it run the same either way.
    // With "emoji", language "en" and width 420 the file is panels-emoji-en-420.png.
    void shot(const QString& name)
    {
        const QString dir = qEnvironmentVariable("VT_SCREENSHOT_DIR");
        if (dir.isEmpty()) {
            return;
        }
        settledGrab(*window).save(
            QStringLiteral("%1/panels-%2-%3-%4.png").arg(dir, name, language).arg(width));
    }

private Q_SLOTS:
    void init()
    {
        f = std::make_unique<ChatSyncFixture>();
        f->startSignedIn();
        target = std::make_unique<SendingTarget>(*f, bob);
    }
    // Users go before what they use: the items before the window and the engine that runs their
    // bindings, and the target before the fixture it was built from.
    void cleanup()
    {
        root.reset();
        window.reset();
        engine.reset();
        target.reset();
        f.reset();
    }

    // The more panel's labels on a 420 window, one-to-one and group, in every language: a
    // label may use its whole column, not only its tile.
    void moreLabelsWhole_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<bool>("group");
        // Two rows for each language, named like "en one-to-one" and "en group".
        for (const LocaleOption& option : locale_codes::options()) {
            for (const bool group : { false, true }) {
                QTest::addRow("%s %s", qPrintable(option.code), group ? "group" : "one-to-one")
                    << option.code << group;
            }
        }
    }
    void moreLabelsWhole()
    {
        QFETCH(QString, code);
        QFETCH(bool, group);
        language = code;
        width = 420;
        f->container->get<AppI18n>().loadNow(code);
        // Phone mode with calls allowed gives a one-to-one chat its longest row of tiles: album,
        // capture, videoCall, voiceCall, video, file and card. Both are set before the controller
        // is created.
        f->container->get<DesktopFlags>().setFeatures(false);
        target->call = true;
        auto* more = ChatPanelsFactory::morePanel(*f->container, target.get(), group, this);
        show("Item { id: r; required property MorePanelController more\n"
             " MorePanel { anchors.bottom: parent.bottom; width: parent.width\n"
             "  height: implicitHeight; controller: r.more } }",
            { { u"more"_qs, QVariant::fromValue(more) } });
        // A failed check inside show() returns only from show(), so the caller has to stop here
        // itself before it touches root or the window.
        if (QTest::currentTestFailed()) {
            return;
        }
        QQuickItem* panel = findItem(root.get(), u"morePanel"_qs);
        QVERIFY(panel);
        // The card is the last tile, so waiting for it keeps the text check from passing on a
        // panel that has no labels yet.
        QTRY_VERIFY(findItem(panel, u"moreTile_card"_qs));
        const QStringList cut = cutTexts(panel);
        QVERIFY2(cut.isEmpty(), qPrintable(cut.join(u" | "_qs)));
    }

    void screens_data()
    {
        QTest::addColumn<QString>("code");
        QTest::addColumn<int>("windowWidth");
        for (const QString& code : screenshotLanguages()) {
            for (const int windowWidth : { 1280, 420 }) {
                QTest::addRow("%s %d", qPrintable(code), windowWidth) << code << windowWidth;
            }
        }
    }
    // Emoji panel: a click on a cell goes to the caret; the sticker page shows the manage
    // tile and the stickers. More panel: the card tile opens the picker sheet. The overlay
    // in both forms. The sticker page.
    void screens()
    {
        QFETCH(QString, code);
        QFETCH(int, windowWidth);
        language = code;
        width = windowWidth;
        f->container->get<AppI18n>().loadNow(code);
        EmojiRepository& repo = f->container->get<EmojiRepository>();
        QTemporaryDir files;
        QFile pic(files.filePath(u"sticker.png"_qs));
        QVERIFY(pic.open(QIODevice::WriteOnly));
        QImage(64, 64, QImage::Format_ARGB32).save(&pic, "PNG");
        // Closing flushes the picture to disk before the upload is given its path. It is a real
        // PNG because the sticker page below must decode it.
        pic.close();
        vt::test::await(repo.upload(pic.fileName()));

        auto* emoji = ChatPanelsFactory::emojiPanel(*f->container, target.get(), this);
        show("Item { id: r; required property EmojiPanelController emoji\n"
             " EmojiPanel { anchors.bottom: parent.bottom; width: parent.width\n"
             "  height: implicitHeight; controller: r.emoji } }",
            { { u"emoji"_qs, QVariant::fromValue(emoji) } });
        if (QTest::currentTestFailed()) {
            return;
        }
        QQuickItem* cell = nullptr;
        // The assignment sits inside the retried condition, so cell holds the item found by the
        // last, successful try.
        QTRY_VERIFY((cell = findItem(root.get(), u"emojiCell3"_qs)));
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreOf(cell));
        QTRY_COMPARE(target->inserted.size(), 1);
        // Cell names count from 0, so emojiCell3 is the fourth glyph of the page the panel opened
        // on.
        QCOMPARE(target->inserted.constFirst(), emoji->page()->glyphs().at(3));
        shot(u"emoji"_qs);
        QQuickItem* flagsTab = findItem(root.get(), u"emojiTab9"_qs);
        QVERIFY(flagsTab);
        emoji->selectTab(9);
        shot(u"emoji-flags"_qs);
        emoji->selectTab(EmojiPanelController::kStickerTab);
        QTRY_VERIFY(findItem(root.get(), u"stickerTile0"_qs));
        // The picture comes through the engine's image cache.
        QQuickItem* picture
            = findItem(findItem(root.get(), u"stickerTile0"_qs), u"stickerPicture"_qs);
        QVERIFY(picture);
        QTRY_COMPARE(picture->property("status").toInt(), 1); // Image.Ready
        shot(u"stickers"_qs);
        root.reset();

        // 1280 wide shows the desktop tiles, 420 the phone ones.
        f->container->get<DesktopFlags>().setFeatures(windowWidth >= 900);
        target->call = true;
        auto* more = ChatPanelsFactory::morePanel(*f->container, target.get(), false, this);
        show("Item { id: r; required property MorePanelController more\n"
             " MorePanel { anchors.bottom: parent.bottom; width: parent.width\n"
             "  height: implicitHeight; controller: r.more }\n"
             " DialogLayer { anchors.fill: parent } }",
            { { u"more"_qs, QVariant::fromValue(more) } });
        if (QTest::currentTestFailed()) {
            return;
        }
        shot(u"more"_qs);
        QQuickItem* card = findItem(root.get(), u"moreTile_card"_qs);
        QVERIFY(card);
        QTest::mouseClick(window.get(), Qt::LeftButton, {}, centreOf(card));
        // The click only starts the action, so the picker and its friend rows are waited for.
        QTRY_VERIFY(more->picker());
        QTRY_COMPARE(more->picker()->rows()->count(), 2);
        QQuickItem* top = window->contentItem();
        // Searched from the window's content item, which also reaches a sheet placed outside the
        // harness item.
        QTRY_VERIFY(findItem(top, u"contactCardPicker"_qs));
        more->picker()->select(0);
        shot(u"contact-picker"_qs);
        more->picker()->cancel();
        // The sheet must have left the scene before the harness is torn down for the next page.
        QTRY_VERIFY(!findItem(top, u"contactCardPicker"_qs));
        root.reset();

        auto* voice = ChatPanelsFactory::voiceRecord(*f->container, target.get(), this);
        // One controller serves both forms. The overlay is forced visible by its shown property,
        // so nothing has to be recorded; the flag is written into the QML text as true or false.
        for (const bool desktopCard : { false, true }) {
            show(QByteArray("Item { id: r; required property VoiceRecordController voice\n"
                            " Rectangle { anchors.fill: parent; color: \"#EDEDED\" }\n"
                            " HoldToTalkButton { width: parent.width - 40; x: 20\n"
                            "  anchors.bottom: parent.bottom; anchors.bottomMargin: 20;\n"
                            "  controller: r.voice }\n"
                            " VoiceRecordOverlay { id: o; controller: r.voice;\n"
                            "  shown: true; desktopCard: ")
                    + (desktopCard ? "true" : "false") + " } }",
                { { u"voice"_qs, QVariant::fromValue(voice) } });
            if (QTest::currentTestFailed()) {
                return;
            }
            shot(desktopCard ? u"voice-card"_qs : u"voice-phone"_qs);
            root.reset();
        }

        auto* manage = ChatPanelsFactory::emojiManage(*f->container, this);
        show("Item { id: r; required property EmojiManageController manage\n"
             " EmojiManagePage { anchors.fill: parent; controller: r.manage } }",
            { { u"manage"_qs, QVariant::fromValue(manage) } });
        if (QTest::currentTestFailed()) {
            return;
        }
        // Tile 0 is the sticker uploaded at the start of the test.
        QTRY_VERIFY(findItem(root.get(), u"manageTile0"_qs));
        manage->toggleManage();
        manage->toggleSelected(manage->stickers()->stickers().at(0).id);
        // The actions are looked up without a null check, so the item has to exist even while it
        // is hidden.
        QTRY_VERIFY(findItem(root.get(), u"emojiManageActions"_qs)->isVisible());
        QCOMPARE(findItem(root.get(), u"emojiManageTitle"_qs)->property("text").toString(),
            manage->title());
        shot(u"manage"_qs);
    }
};

VT_TEST_MAIN(TestPanelsScreen)
#include "test_panels_screen.moc"
