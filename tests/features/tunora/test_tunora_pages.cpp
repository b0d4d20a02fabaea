// The music screens on the real window with alice's composed engine and the demo backend's
// music plane: open music, search, play a result, open the player from the mini player and
// follow the lyric; the detail pages play all; the downloads page plays from a row and
// deletes after asking; the player page shares its song to the chats picked. Each at 1280 (the
// music window's layout) and 420 wide.
#include "screen_window.h"
#include "test_main.h"
#include "tunora_fixture.h"

#include "await.h"
#include "composition/services/services.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "core/ui/rpx.h"
#include "data/repo/tunora_home_repository.h"
#include "domain/window/desktop_window_args.h"
#include "features/chat/forward_picker.h"
#include "features/chat/forward_picker_model.h"
#include "features/tunora/tunora_player_page_controller.h"

#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

#include <cmath>

using namespace vt;
using namespace vt::test;

namespace {

const QString kSend = QStringLiteral("/enterprise/im/sendMessage");

void clickNamed(ScreenWindow& w, const QString& name, Qt::MouseButton button = Qt::LeftButton)
{
    const auto at = settledCentre([&] { return w.find(name); });
    QVERIFY2(at, qPrintable(name));
    QTest::mouseClick(&w.window, button, {}, at->toPoint());
}

// Found and fully shown: no item from it up is still fading in (a dialog's enter transition).
bool shown(QQuickItem* item)
{
    if (!item) {
        return false;
    }
    for (; item; item = item->parentItem()) {
        if (item->opacity() < 1.0) {
            return false;
        }
    }
    return true;
}

// The music window's layout at 1280 (phone-style pages in the shell), the phone at 420.
void layoutFor(TunoraFixture& f, int width)
{
    f.container->get<DesktopFlags>().setFeatures(false);
    f.container->get<DesktopFlags>().setShell(width > 900);
}

// Wide: the routed pages as the music window shows them once made wider than it opens (a
// centred column as wide as the window first opens); narrow: the main window's phone layout.
bool showPages(ScreenWindow& w, int width)
{
    if (width <= 900) {
        return w.showApp(width);
    }
    const QByteArray qml = "import QtQuick\nimport Vantorell.Router\nimport Vantorell.Shell\n"
                           "import Vantorell.Ui\n"
                           "Item { readonly property alias routerView: view\n"
                           " DesktopShell { anchors.fill: parent; maxWidth: "
        + QByteArray::number(windowSizeOf(DesktopWindowKind::tunora).width())
        + "\n  RouterView { id: view; anchors.fill: parent; router: AppRouter } }\n"
          " DialogLayer { anchors.fill: parent } }\n";
    return w.show(qml, width);
}

// The page is the music window's column when wide (centred, as wide as the window first
// opens, its layout unit from that width) and the whole window when narrow.
void checkFills(ScreenWindow& w, const QString& name, int width)
{
    QQuickItem* item = w.find(name);
    QVERIFY2(item, qPrintable(name));
    QQuickItem* page = w.page();
    QVERIFY(page);
    const qreal column = width > 900 ? windowSizeOf(DesktopWindowKind::tunora).width() : width;
    QCOMPARE(page->width(), column);
    QCOMPARE(page->mapToScene({}).x(), std::round((width - column) / 2));
    QCOMPARE(Rpx::of(item, 750), column);
}

void widths()
{
    QTest::addColumn<int>("width");
    QTest::newRow("wide") << 1280;
    QTest::newRow("narrow") << 420;
}

int rowOf(ForwardPickerModel& model, const QString& id)
{
    for (int i = 0; i < model.rowCount(); ++i) {
        if (model.data(model.index(i), ForwardPickerModel::IdRole) == id) {
            return i;
        }
    }
    return -1;
}

QJsonObject extendsOf(const QJsonObject& body)
{
    const QJsonValue value = body.value(u"extends");
    return value.isString() ? QJsonDocument::fromJson(value.toString().toUtf8()).object()
                            : value.toObject();
}

} // namespace

class TestTunoraPages : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qRegisterMetaType<ForwardPickerModel*>(); }

    void openSearchPlayAndFollowTheLyric_data() { widths(); }
    void openSearchPlayAndFollowTheLyric()
    {
        QFETCH(int, width);
        QTest::failOnWarning(QRegularExpression(u"Vantorell/Tunora/"_qs));
        TunoraFixture f;
        layoutFor(f, width);
        f.start();
        ScreenWindow w(*f.container);
        installNetImages(w.engine, *f.container);
        QVERIFY(showPages(w, width));
        const QString suffix = u"-"_qs + QString::number(width);

        f.router().push(u"/tunora/index"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(w.settled() && w.find(u"tunoraSong_hot_4"_qs), 15000);
        QTRY_VERIFY(f.container->get<TunoraHomeRepository>().state().pending.isEmpty());
        QVERIFY(w.find(u"tunoraBannerDots"_qs));
        QVERIFY(!w.find(u"tunoraMiniPlayer"_qs)); // nothing current: no strip
        checkFills(w, u"tunoraSearchPill"_qs, width);
        w.screenshot(u"tunora-home"_qs + suffix);

        clickNamed(w, u"tunoraSearchPill"_qs);
        QTRY_COMPARE(f.top(), u"/tunora/search"_qs);
        QTRY_VERIFY(w.settled() && w.find(u"tunoraSearchField"_qs));
        QTRY_VERIFY(w.find(u"tunoraSearchField"_qs)->hasActiveFocus());
        for (const char c : QByteArrayLiteral("Harbor")) {
            QTest::keyClick(&w.window, c);
        }
        QTest::keyClick(&w.window, Qt::Key_Return);
        QTRY_VERIFY_WITH_TIMEOUT(w.find(u"tunoraResultSong_0"_qs), 15000);
        QVERIFY(w.find(u"tunoraTab_song"_qs));
        w.screenshot(u"tunora-search"_qs + suffix);

        clickNamed(w, u"tunoraResultSong_0"_qs);
        QTRY_VERIFY(f.player().state().hasSong());
        QVERIFY(f.player().state().source.contains(u"Harbor"_qs));
        QTRY_VERIFY(w.find(u"tunoraMiniPlayer"_qs));
        QTRY_VERIFY(w.find(u"tunoraTilePlaying"_qs) || w.find(u"tunoraResultSong_0"_qs));
        clickNamed(w, u"tunoraMiniTitle"_qs);
        QTRY_COMPARE(f.top(), u"/tunora/player"_qs);
        QTRY_VERIFY(w.settled() && w.find(u"tunoraPlayerTitle"_qs));
        QCOMPARE(w.find(u"tunoraPlayerTitle"_qs)->property("text").toString(),
            f.player().state().current()->songName);
        checkFills(w, u"tunoraPlayerTitle"_qs, width);
        w.screenshot(u"tunora-player"_qs + suffix);

        // The lyric page keeps the active line in the middle.
        auto* page = w.controllerOf<TunoraPlayerPageController>(w.find(u"tunoraPlayerTitle"_qs));
        QVERIFY(page);
        // A song with a timed lyric.
        await(f.player().playSong(f.song(1001)));
        QTRY_VERIFY_WITH_TIMEOUT(page->lyricLines().size() > 3, 15000);
        clickNamed(w, u"tunoraPlayerTab_1"_qs);
        QTRY_VERIFY(w.find(u"tunoraLyricList"_qs));
        const qint64 at = page->lyricLines().at(3).toMap().value(u"time"_qs).toLongLong();
        f.engine->position(at);
        QTRY_COMPARE(page->activeLine(), 3);
        QQuickItem* list = w.find(u"tunoraLyricList"_qs);
        QTRY_VERIFY(w.find(u"tunoraLyricActive"_qs));
        const auto centred = [&] {
            QQuickItem* active = w.find(u"tunoraLyricActive"_qs)->parentItem();
            const QRectF r = active->mapRectToItem(list, active->boundingRect());
            return qAbs(r.center().y() - list->height() / 2) < 2;
        };
        QTRY_VERIFY(centred());
        w.screenshot(u"tunora-lyric"_qs + suffix);

        // Back on the song tab the title line shows the active lyric line.
        clickNamed(w, u"tunoraPlayerTab_0"_qs);
        QTRY_COMPARE(w.find(u"tunoraPlayerLyricLine"_qs)->property("text").toString(),
            page->lyricLines().at(3).toMap().value(u"text"_qs).toString());
    }

    // The sheet and singer rows below the fold are made when the list scrolls to them, in
    // the room kept for them from the start, and their cards open their pages.
    void homeCardsComeWhenScrolledTo_data() { widths(); }
    void homeCardsComeWhenScrolledTo()
    {
        QFETCH(int, width);
        QTest::failOnWarning(QRegularExpression(u"Vantorell/Tunora/"_qs));
        TunoraFixture f;
        layoutFor(f, width);
        f.start();
        ScreenWindow w(*f.container);
        installNetImages(w.engine, *f.container);
        QVERIFY(showPages(w, width));
        f.router().push(u"/tunora/index"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(w.settled() && w.find(u"tunoraSong_hot_0"_qs), 15000);
        QTRY_VERIFY_WITH_TIMEOUT(
            f.container->get<TunoraHomeRepository>().state().pending.isEmpty(), 15000);
        QVERIFY(!f.container->get<TunoraHomeRepository>().state().home.singers.isEmpty());
        QQuickItem* list = w.find(u"tunoraHomeList"_qs);
        QVERIFY(list);
        QVERIFY(!w.find(u"tunoraCard_singers_0"_qs));
        const qreal room = list->property("contentHeight").toReal();

        list->setProperty("contentY", room - list->height());
        QTRY_VERIFY(w.find(u"tunoraCard_singers_0"_qs) && w.find(u"tunoraCard_sheets_0"_qs));
        QCOMPARE(list->property("contentHeight").toReal(), room);
        w.screenshot(u"tunora-home-cards-"_qs + QString::number(width));
        clickNamed(w, u"tunoraCard_sheets_0"_qs);
        QTRY_VERIFY(f.top().startsWith(u"/tunora/sheet?id="_qs));
    }

    // On a 900 window the player opens in Discover's pane beside its 500-wide list, narrower
    // than the width the pane lays pages out for: every button of the control row stays inside
    // the pane and answers a click.
    void playerControlsInsideTheNarrowDiscoverPane()
    {
        QTest::failOnWarning(QRegularExpression(u"Vantorell/Tunora/"_qs));
        TunoraFixture f;
        f.container->get<DesktopFlags>().setFeatures(true);
        f.container->get<DesktopFlags>().setShell(true);
        f.start();
        f.router().go(u"/"_qs);
        ScreenWindow w(*f.container);
        installNetImages(w.engine, *f.container);
        QVERIFY(w.showApp(900));
        await(f.player().playSong(f.song(1001)));
        QTRY_VERIFY(f.player().state().playing);
        f.router().push(u"/tunora/player"_qs);
        QTRY_VERIFY(w.settled() && w.find(u"tunoraPlayerToggle"_qs));
        QQuickItem* pane = w.find(u"desktopPane"_qs);
        QVERIFY(pane);
        QVERIFY(pane->isAncestorOf(w.find(u"tunoraPlayerToggle"_qs)));
        QVERIFY(pane->width() < 500);
        const QRectF area = pane->mapRectToScene(pane->boundingRect());
        for (const QString& name : { u"tunoraPlayerMode"_qs, u"tunoraPlayerPrevious"_qs,
                 u"tunoraPlayerToggle"_qs, u"tunoraPlayerNext"_qs, u"tunoraPlayerQueue"_qs }) {
            QQuickItem* button = w.find(name);
            QVERIFY2(button, qPrintable(name));
            const QRectF at = button->mapRectToScene(button->boundingRect());
            QVERIFY2(area.contains(at), qPrintable(name));
        }
        w.screenshot(u"tunora-player-pane-900"_qs);

        clickNamed(w, u"tunoraPlayerToggle"_qs);
        QTRY_VERIFY(!f.player().state().playing);
        const TunoraPlayMode mode = f.player().state().mode;
        clickNamed(w, u"tunoraPlayerMode"_qs);
        QTRY_VERIFY(f.player().state().mode != mode);
    }

    void detailPagesPlayAll_data() { widths(); }
    void detailPagesPlayAll()
    {
        QFETCH(int, width);
        QTest::failOnWarning(QRegularExpression(u"Vantorell/Tunora/"_qs));
        TunoraFixture f;
        layoutFor(f, width);
        f.start();
        ScreenWindow w(*f.container);
        installNetImages(w.engine, *f.container);
        QVERIFY(showPages(w, width));
        const QString suffix = u"-"_qs + QString::number(width);

        f.router().push(u"/tunora/sheet?id=301"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(w.settled() && w.find(u"tunoraDetailSong_0"_qs), 15000);
        // The button says how many songs it plays.
        int rows = 0;
        while (w.find(u"tunoraDetailSong_"_qs + QString::number(rows))) {
            ++rows;
        }
        QVERIFY(rows > 1);
        const QString label = f.container->get<AppI18n>().t(
            u"tunora.playAllCount"_qs, { { u"count"_qs, QString::number(rows) } });
        QVERIFY2(label.contains(QString::number(rows)), qPrintable(label));
        QCOMPARE(w.find(u"tunoraDetailPlay"_qs)->property("text").toString(), label);
        clickNamed(w, u"tunoraDetailPlay"_qs);
        QTRY_VERIFY(f.player().state().hasSong());
        QCOMPARE(f.player().state().index, 0);
        QTRY_VERIFY(w.find(u"tunoraTilePlaying"_qs));
        w.screenshot(u"tunora-sheet"_qs + suffix);

        f.router().push(u"/tunora/singer?id=101"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(w.settled() && w.find(u"tunoraAlbumCard_0"_qs), 15000);
        w.screenshot(u"tunora-singer"_qs + suffix);
        clickNamed(w, u"tunoraAlbumCard_0"_qs);
        QTRY_VERIFY(f.top().startsWith(u"/tunora/album?id="_qs));
        QTRY_VERIFY_WITH_TIMEOUT(w.settled() && w.find(u"tunoraDetailExtra"_qs), 15000);
        w.screenshot(u"tunora-album"_qs + suffix);
        clickNamed(w, u"tunoraDetailExtra"_qs);
        QTRY_COMPARE(f.top(), u"/tunora/singer?id=101"_qs);
    }

    void downloadsPlayFromARowAndDeleteAfterAsking_data() { widths(); }
    void downloadsPlayFromARowAndDeleteAfterAsking()
    {
        QFETCH(int, width);
        QTest::failOnWarning(QRegularExpression(u"Vantorell/Tunora/"_qs));
        TunoraFixture f;
        layoutFor(f, width);
        f.start();
        auto& downloads = f.container->get<TunoraDownloadsService>();
        for (const qint64 id : { 1001, 1002, 1003, 1004 }) {
            await(downloads.download(f.song(id)));
        }
        ScreenWindow w(*f.container);
        installNetImages(w.engine, *f.container);
        QVERIFY(showPages(w, width));
        const QString suffix = u"-"_qs + QString::number(width);
        f.router().push(u"/tunora/downloads"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(w.settled() && w.find(u"tunoraDownload_3"_qs), 15000);

        // Row 3: the third song, the whole catalogue as the queue.
        clickNamed(w, u"tunoraDownload_2"_qs);
        QTRY_COMPARE(f.player().state().queue.size(), 4);
        QCOMPARE(f.player().state().index, 2);
        QCOMPARE(f.player().state().current()->songId, 1003);
        w.screenshot(u"tunora-downloads"_qs + suffix);

        // A right click asks; cancel keeps the entry and shows nothing.
        f.toasts.clear();
        clickNamed(w, u"tunoraDownload_0"_qs, Qt::RightButton);
        QTRY_VERIFY(shown(w.find(u"zavixDialogAction0"_qs)));
        clickNamed(w, u"zavixDialogAction0"_qs);
        QTRY_VERIFY(!w.find(u"zavixDialogAction0"_qs));
        QCOMPARE(downloads.state().items.size(), 4);
        QVERIFY(f.toasts.isEmpty());
        // Confirmed: the entry and its file go.
        const QString file = *downloads.state().pathOf(1001);
        clickNamed(w, u"tunoraDownload_0"_qs, Qt::RightButton);
        QTRY_VERIFY(shown(w.find(u"zavixDialogAction1"_qs)));
        clickNamed(w, u"zavixDialogAction1"_qs);
        QTRY_COMPARE(downloads.state().items.size(), 3);
        QVERIFY(!QFile::exists(file));
        QTRY_COMPARE(f.toasts, QStringList { f.tr("tunora.deletedDownload") });
        QTRY_VERIFY(!w.find(u"tunoraDownload_3"_qs));
    }

    // The player's share: one card per chat picked, in the picked order, each a "tunora"
    // message of the song; the toast counts the chats the card reached, and a cancelled
    // picker sends and says nothing.
    void shareSendsOneCardPerPickedChat_data()
    {
        QTest::addColumn<QStringList>("picked");
        QTest::addColumn<QStringList>("failing");
        QTest::addColumn<bool>("cancelFirst");
        QTest::addColumn<bool>("leave");
        QTest::newRow("one chat") << QStringList { bob } << QStringList {} << false << false;
        QTest::newRow("three chats, one fails")
            << QStringList { productGroup, bob, carol } << QStringList { carol } << false << false;
        QTest::newRow("the only chat fails")
            << QStringList { carol } << QStringList { carol } << false << false;
        // The later share's single card shows the cancelled one sent nothing.
        QTest::newRow("cancelled, then one chat")
            << QStringList { bob } << QStringList {} << true << false;
        // The page is left while the first card is on its way (its answer comes late): the
        // other chats still get theirs.
        QTest::newRow("page left while sending")
            << QStringList { bob, carol, productGroup } << QStringList { bob } << false << true;
    }
    void shareSendsOneCardPerPickedChat()
    {
        QFETCH(QStringList, picked);
        QFETCH(QStringList, failing);
        QFETCH(bool, cancelFirst);
        QFETCH(bool, leave);
        QTest::failOnWarning(QRegularExpression(u"Vantorell/Tunora/"_qs));
        TunoraFixture f;
        layoutFor(f, 420);
        f.start();
        ScreenWindow w(*f.container);
        installNetImages(w.engine, *f.container);
        QVERIFY(w.showApp(420));
        const TunoraSong song = f.song(1001);
        await(f.player().playSong(song));
        f.router().push(u"/tunora/player"_qs);
        QTRY_VERIFY_WITH_TIMEOUT(w.settled() && w.find(u"tunoraPlayerShare"_qs), 15000);

        auto* loopback = &f.demo.loopback();
        QObject guard;
        connect(loopback, &LoopbackBackend::requestReceived, &guard,
            [loopback, failing](const RecordedRequest& r) {
                if (r.path == kSend
                    && failing.contains(r.json().value(u"toContactId").toString())) {
                    ScriptedReply refused = ScriptedReply::envelope(500, {}, u"发不出去"_qs);
                    refused.delayMs = 1000;
                    loopback->queueReply(kSend, refused);
                }
            });
        const int sendsBefore = f.requests(kSend);
        f.toasts.clear();
        QSignalSpy opened(&f.container->get<ForwardPicker>(), &ForwardPicker::opened);
        Dialogs& dialogs = f.container->get<Dialogs>();
        // Picks `chats` in the sheet and confirms, or cancels when there are none.
        const auto share = [&](const QStringList& chats) {
            const qsizetype before = opened.size();
            clickNamed(w, u"tunoraPlayerShare"_qs);
            QTRY_COMPARE(opened.size(), before + 1);
            auto* model = opened.constLast().at(0).value<ForwardPickerModel*>();
            QTRY_VERIFY_WITH_TIMEOUT(!model->loading(), 15000);
            for (const QString& chat : chats) {
                QVERIFY2(rowOf(*model, chat) >= 0, qPrintable(chat));
                model->toggle(rowOf(*model, chat));
            }
            QObject* sheet = nullptr;
            QTRY_VERIFY((sheet = dialogs.currentPopup()) != nullptr);
            QMetaObject::invokeMethod(sheet, "done", Q_ARG(QVariant, !chats.isEmpty()));
            QTRY_VERIFY(!dialogs.currentPopup());
        };
        if (cancelFirst) {
            share({});
            QVERIFY(!QTest::currentTestFailed());
        }
        share(picked);
        QVERIFY(!QTest::currentTestFailed());
        if (leave) {
            f.router().pop();
            QTRY_VERIFY_WITH_TIMEOUT(f.requests(kSend) - sendsBefore == picked.size(), 15000);
            QVERIFY(!w.find(u"tunoraPlayerShare"_qs));
            return;
        }

        const int reached = int(picked.size() - failing.size());
        const QString toast = reached > 0 ? f.container->get<AppI18n>().t(u"tunora.sharedCount"_qs,
                                  { { u"count"_qs, QString::number(reached) } })
                                          : f.tr("tunora.shareFailed");
        QTRY_VERIFY_WITH_TIMEOUT(f.toasts.contains(toast), 15000);
        // Once; a failed send may add the sender's own notice.
        QCOMPARE(f.toasts.count(toast), 1);
        const auto sends = loopback->requestsTo(kSend).mid(sendsBefore);
        QCOMPARE(sends.size(), picked.size());
        QStringList order;
        for (const RecordedRequest& r : sends) {
            const QJsonObject body = r.json();
            order << body.value(u"toContactId").toString();
            QCOMPARE(body.value(u"type").toString(), u"tunora"_qs);
            QVERIFY(body.value(u"content").toString().contains(song.songName));
            const QJsonObject ext = extendsOf(body);
            QCOMPARE(ext.value(u"songId").toInteger(), song.songId);
            QCOMPARE(ext.value(u"name").toString(), song.songName);
        }
        QCOMPARE(order, picked);
    }
};

VT_TEST_MAIN(TestTunoraPages)
#include "test_tunora_pages.moc"
