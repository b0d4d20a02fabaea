#include "log_capture.h"
#include "screen_window.h"
#include "scripted_chooser.h"
#include "signed_in_fixture.h"
#include "test_main.h"
#include "waits.h"

#include "core/audio/media_module.h"
#include "core/media/media_picker.h"
#include "core/media/media_saver.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "features/mine/qr_code_controller.h"
#include "features/mine/scan_controller.h"

#include <QBuffer>
#include <QClipboard>
#include <QGuiApplication>
#include <QPainter>

#include <QProcess>
#include <QScopeGuard>
#include <QStandardPaths>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;
using namespace vt::test;

namespace {

// The texts of the QR codes zbarimg reads in a picture, "" when it reads none.
QString decoded(const QString& path)
{
    QProcess zbar;
    zbar.start(QStringLiteral("zbarimg"),
        { QStringLiteral("--quiet"), QStringLiteral("--raw"), QStringLiteral("-Sdisable"),
            QStringLiteral("-Sqrcode.enable"), path });
    if (!zbar.waitForFinished(20000)) {
        return {};
    }
    return QString::fromUtf8(zbar.readAllStandardOutput()).trimmed();
}

// A photo-like picture of the QR code of `text`: a quiet zone, `module` pixels a module,
// turned by `degrees` on a grey background.
QImage codePicture(const QString& text, int module, int degrees)
{
    const QImage modules = av::qrEncoder().modules(text);
    const int side = (modules.width() + 8) * module;
    QImage code(side, side, QImage::Format_RGB32);
    code.fill(Qt::white);
    QPainter p(&code);
    p.drawImage(QRect(4 * module, 4 * module, modules.width() * module, modules.height() * module),
        modules);
    p.end();
    QImage photo(side * 2, side * 2, QImage::Format_RGB32);
    photo.fill(QColor(0x80, 0x80, 0x80));
    QPainter q(&photo);
    q.translate(side, side);
    q.rotate(degrees);
    q.drawImage(QPointF(-side / 2.0, -side / 2.0), code);
    q.end();
    return photo;
}

// The avatar box's centre on a card saved at twice the logical size.
const QPoint kAvatarCentre(360, 187);

QByteArray bytesOf(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

} // namespace

// The QR code page through the engine as the app composes it, against the demo backend: the
// own and a group's code, the picture saved into the downloads folder (never over an earlier
// one) that decodes back to the code's address, and the entries that open the page.
class TestQrCode : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<ComposedFixture> f;
    QTemporaryDir downloads;
    QTemporaryDir pictures;
    ScriptedChooser* chooser = nullptr;

    void makeFixture()
    {
        f = std::make_unique<ComposedFixture>([this](ComposedFixture& c) {
            // The real saver, saving into this test's own downloads folder.
            c.container->override<MediaSaver, SystemMediaSaver>(
                std::make_unique<SystemMediaSaver>(c.container->get<MediaDownloader>(),
                    c.container->get<UrlLauncher>(), downloads.path()));
            chooser = &c.container->override<FileChooser, ScriptedChooser>(
                std::make_unique<ScriptedChooser>());
        });
        f->start();
        // Alice's code as the server issues it at sign-in.
        setQrUrl(f->demo.loopback().apiBase() + u"/scan/user/"_qs + alice);
    }
    [[nodiscard]] QString lastToast() const
    {
        return f->toasts.isEmpty() ? QString() : f->toasts.constLast();
    }
    // Saves and answers the saved file's path ("" when nothing was saved).
    QString saveOnce(QrCodeController* c)
    {
        QSignalSpy saved(c, &QrCodeController::saved);
        c->save();
        // A local copy may finish before save() returns.
        if (saved.isEmpty() && !saved.wait(20000)) {
            return {};
        }
        return saved.constFirst().constFirst().toString();
    }
    void setQrUrl(const QString& url)
    {
        QJsonObject json = f->session().state().user->toJson();
        json.insert(u"qrUrl"_qs, url);
        f->session().applyLogin(UserInfo::fromJson(json));
    }

private Q_SLOTS:
    void initTestCase()
    {
        if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) {
            QSKIP("zbarimg (zbar-tools) is not installed");
        }
    }
    void init()
    {
        QVERIFY(downloads.isValid());
        QDir dir(downloads.path());
        for (const QString& name : dir.entryList(QDir::Files)) {
            dir.remove(name);
        }
    }
    void cleanup()
    {
        f.reset();
        chooser = nullptr;
    }

    // The own code: alice's address from the session, her name and the friend hint; the
    // saved picture decodes back to that address.
    void ownCodeSavedDecodes()
    {
        makeFixture();
        // An avatar that is not a picture leaves the placeholder in the saved card.
        {
            QJsonObject json = f->session().state().user->toJson();
            json.insert(u"avatar"_qs, f->demo.loopback().apiBase() + u"/avatars/missing.png"_qs);
            f->session().applyLogin(UserInfo::fromJson(json));
        }
        auto* c = f->open<QrCodeController>(u"/index/qrcode"_qs);
        QVERIFY(c);
        QVERIFY(!c->isGroup());
        const QString address = f->session().state().user->qrUrl;
        QVERIFY(address.endsWith(u"/scan/user/"_qs + alice));
        QCOMPARE(c->content(), address);
        QCOMPARE(c->name(), f->session().state().user->name());
        QCOMPARE(c->hint(), f->tr("user.scanToFriend"));
        const QString path = saveOnce(c);
        QCOMPARE(QFileInfo(path).fileName(), u"qrcode-me.png"_qs);
        QCOMPARE(QFileInfo(path).absolutePath(), QDir(downloads.path()).absolutePath());
        QCOMPARE(decoded(path), address);
        QTRY_COMPARE(lastToast(), f->tr(savedMediaToastKey()));
        const QColor placeholder = QImage(path).pixelColor(kAvatarCentre);
        QVERIFY2(
            placeholder.red() == placeholder.green() && placeholder.green() == placeholder.blue(),
            qPrintable(placeholder.name()));
        QVERIFY(!c->saving());
        // A changed profile shows at once.
        setQrUrl(address + u"?v=2"_qs);
        QCOMPARE(c->content(), address + u"?v=2"_qs);
    }

    // A group's code: its address from the group information; a second save keeps the first
    // file and both decode to the group's address; a second tap while saving writes nothing.
    void groupSaveKeepsFirst()
    {
        makeFixture();
        // The group's avatar comes slowly: a save is still running when the second tap comes.
        QImage red(64, 64, QImage::Format_RGB32);
        red.fill(Qt::red);
        QByteArray png;
        QBuffer buffer(&png);
        QVERIFY(buffer.open(QIODevice::WriteOnly) && red.save(&buffer, "PNG"));
        ScriptedReply slow;
        slow.body = png;
        slow.contentType = "image/png";
        slow.delayMs = 300;
        f->demo.loopback().setReply(u"/avatars/group-1.png"_qs, slow);
        f->demo.store().group(u"1"_qs)->avatar
            = f->demo.loopback().apiBase() + u"/avatars/group-1.png"_qs;
        auto* c = f->open<QrCodeController>(u"/index/qrcode?group_id=group-1"_qs);
        QVERIFY(c);
        QVERIFY(c->isGroup());
        c->start();
        QVERIFY(c->loading());
        QTRY_VERIFY(!c->loading());
        const QString address = c->content();
        QVERIFY(address.endsWith(u"/scan/group/1"_qs));
        QCOMPARE(c->name(), f->tr("user.group") + u" "_qs + f->demo.store().group(u"1"_qs)->name);
        // The demo's codes carry no expiry: the date is left empty.
        QCOMPARE(c->hint(),
            f->tr("user.sevenLimit")
                + f->container->get<AppI18n>().t(
                    u"group.qrExpire"_qs, { { u"date"_qs, QString() } }));

        // Two taps while the avatar is on its way: one file.
        QSignalSpy saved(c, &QrCodeController::saved);
        c->save();
        QVERIFY(c->saving());
        c->save();
        QTRY_VERIFY(!saved.isEmpty());
        QTRY_VERIFY(!c->saving());
        QCOMPARE(saved.size(), 1);
        const QString first = saved.constFirst().constFirst().toString();
        QCOMPARE(QFileInfo(first).fileName(), u"qrcode-group.png"_qs);
        QCOMPARE(QDir(downloads.path()).entryList(QDir::Files).size(), 1);
        const QByteArray firstBytes = bytesOf(first);
        QVERIFY(!firstBytes.isEmpty());
        QCOMPARE(QImage(first).pixelColor(kAvatarCentre), QColor(Qt::red));

        // A second save keeps the first file.
        const QString second = saveOnce(c);
        QVERIFY(!second.isEmpty());
        QVERIFY(second != first);
        QCOMPARE(QDir(downloads.path()).entryList(QDir::Files).size(), 2);
        QCOMPARE(bytesOf(first), firstBytes);
        QCOMPARE(decoded(first), address);
        QCOMPARE(decoded(second), address);
    }

    // Nothing to draw: the empty view's text, and a save that does nothing.
    void nothingToDraw_data()
    {
        QTest::addColumn<QString>("location");
        QTest::addColumn<QString>("emptyKey");
        QTest::newRow("own code without a URL") << "/index/qrcode"
                                                << "user.qcxdlhzscewm";
        QTest::newRow("unknown group") << "/index/qrcode?group_id=group-999"
                                       << "common.noData";
        QTest::newRow("group without a URL") << "/index/qrcode?group_id=group-1"
                                             << "common.noData";
    }
    void nothingToDraw()
    {
        QFETCH(QString, location);
        QFETCH(QString, emptyKey);
        makeFixture();
        if (QTest::currentDataTag() == QLatin1String("group without a URL")) {
            // The server answers the group without a code.
            QJsonObject info
                = f->demo.store().groupInfoJson(*f->demo.store().group(u"1"_qs), alice);
            info.insert(u"qrUrl"_qs, QString());
            f->demo.loopback().setReply(
                u"/enterprise/group/groupInfo"_qs, ScriptedReply::envelope(0, info));
        } else if (!location.contains(u'?')) {
            setQrUrl(QString());
        }
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->router().go(u"/"_qs);
        f->router().push(location);
        QQuickItem* empty = nullptr;
        QTRY_VERIFY((empty = w.find(u"qrcodeEmpty"_qs)) != nullptr);
        QCOMPARE(empty->property("text").toString(), f->tr(emptyKey));
        QVERIFY(!w.find(u"qrcodeSave"_qs));
        auto* c = w.controllerOf<QrCodeController>(empty);
        QVERIFY(c);
        c->save();
        QVERIFY(!c->saving());
        QCOMPARE(QDir(downloads.path()).entryList(QDir::Files).size(), 0);
    }

    // The scan action only where the desktop features are off; it opens the scan route.
    void scanActionWhereDesktopIsOff()
    {
        makeFixture();
        auto& flags = f->container->get<DesktopFlags>();
        auto* c = f->open<QrCodeController>(u"/index/qrcode"_qs);
        flags.setFeatures(true);
        QVERIFY(!c->canScan());
        flags.setFeatures(false);
        QVERIFY(c->canScan());
        c->scan();
        QCOMPARE(f->top(), u"/index/scan"_qs);
    }

    // Album pictures made here: each code's text comes back; a picture without a code, a
    // damaged file and a cancelled picker each end as they should, and the page is free again.
    void albumScan_data()
    {
        // "code", "blank", "damaged", "" (cancelled) or a picture file from another encoder
        QTest::addColumn<QString>("picture");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("module");
        QTest::addColumn<int>("degrees");
        QTest::addColumn<QString>("toastKey");
        QTest::newRow("plain text") << "code"
                                    << "hello, 世界" << 6 << 0 << "";
        QTest::newRow("small and turned") << "code"
                                          << "plain words" << 3 << 30 << "";
        // Made by another encoder (qrencode): a clean 8-bit code, and a photographed-looking
        // one (turned, skewed, blurred, noisy JPEG on a coloured ground).
        QTest::newRow("outside plain") << "outside_plain.png"
                                       << "Poster 2026 — 海报，欢迎光临" << 0 << 0 << "";
        QTest::newRow("outside photo") << "outside_photo.jpg"
                                       << "扫一扫，加入产品小组 · Scan to join" << 0 << 0 << "";
        QTest::newRow("no code") << "blank"
                                 << "" << 0 << 0 << "scan.noQr";
        QTest::newRow("damaged file") << "damaged"
                                      << "" << 0 << 0 << "scan.albumError";
        QTest::newRow("cancelled") << ""
                                   << "" << 0 << 0 << "";
    }
    void albumScan()
    {
        QFETCH(QString, picture);
        QFETCH(QString, text);
        QFETCH(int, module);
        QFETCH(int, degrees);
        QFETCH(QString, toastKey);
        makeFixture();
        f->container->get<DesktopFlags>().setFeatures(false);
        f->container->get<DesktopFlags>().setShell(false);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->router().go(u"/"_qs);
        f->router().push(u"/index/scan"_qs);
        QQuickItem* album = nullptr;
        QTRY_VERIFY((album = w.find(u"scanAlbum"_qs)) != nullptr && w.settled());
        auto* c = w.controllerOf<ScanController>(album);
        QVERIFY(c);
        const QString path
            = pictures.filePath(QString::fromLatin1(QTest::currentDataTag()) + u".png"_qs);
        if (picture == u"code") {
            QVERIFY(codePicture(text, module, degrees).save(path));
        } else if (picture == u"blank") {
            QImage blank(300, 300, QImage::Format_RGB32);
            blank.fill(Qt::white);
            QVERIFY(blank.save(path));
        } else if (picture.startsWith(u"outside_")) {
            QVERIFY(QFile::copy(QStringLiteral(VT_TEST_PICTURES "/") + picture, path));
        } else if (picture == u"damaged") {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write(QByteArray("\x89PNG\r\n\x1a\n broken", 16));
        }
        if (!picture.isEmpty()) {
            chooser->files = { QUrl::fromLocalFile(path) };
        }
        const int toastsBefore = int(f->toasts.size());
        QSignalSpy handled(c, &ScanController::handled);
        click(album);
        if (!text.isEmpty()) {
            // Plain text: the dialog shows it; copying puts it on the clipboard.
            Dialogs& dialogs = f->container->get<Dialogs>();
            QTRY_VERIFY(
                dialogs.currentPopup() && dialogs.currentPopup()->property("opened").toBool());
            QVERIFY(c->busy());
            c->pickFromAlbum(w.page()); // ignored while the dialog is open
            click(w.find(u"zavixDialogAction1"_qs));
            QTRY_COMPARE(handled.size(), 1);
            QCOMPARE(QGuiApplication::clipboard()->text(), text);
            QTRY_COMPARE(lastToast(), f->tr("common.copyOk"));
        } else {
            QTRY_COMPARE(handled.size(), 1);
            if (toastKey.isEmpty()) {
                QCOMPARE(int(f->toasts.size()), toastsBefore);
            } else {
                QCOMPARE(lastToast(), f->tr(toastKey));
            }
        }
        QVERIFY(!c->busy());
        QCOMPARE(f->top(), u"/index/scan"_qs);
    }

    // The camera (a GStreamer test source showing a code): its pictures reach the preview, a
    // code in front of it is handled like a scanned one, the camera stops while the text is
    // shown and reads again once it is handled.
    void cameraReadsCode()
    {
        const QString text = u"seen by the camera 相机"_qs;
        const QString path = pictures.filePath(u"camera.png"_qs);
        QVERIFY(codePicture(text, 6, 0).save(path));
        qputenv("VANTORELL_CAMERA_SOURCE",
            "filesrc location=\"" + path.toUtf8() + "\" ! pngdec ! imagefreeze");
        const auto unset = qScopeGuard([] { qunsetenv("VANTORELL_CAMERA_SOURCE"); });
        makeFixture();
        f->container->get<DesktopFlags>().setFeatures(false);
        f->container->get<DesktopFlags>().setShell(false);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->router().go(u"/"_qs);
        f->router().push(u"/index/scan"_qs);
        QQuickItem* preview = nullptr;
        QTRY_VERIFY((preview = w.find(u"scanPreview"_qs)) != nullptr && w.settled());
        auto* c = w.controllerOf<ScanController>(preview);
        QVERIFY(c);
        QTRY_VERIFY(preview->property("sourceRect").toRectF().width() > 0);
        Dialogs& dialogs = f->container->get<Dialogs>();
        const auto dialogOpen = [&dialogs] {
            return dialogs.currentPopup() && dialogs.currentPopup()->property("opened").toBool();
        };
        QTRY_VERIFY_WITH_TIMEOUT(dialogOpen(), 20000);
        QVERIFY(c->busy());
        QVERIFY(c->cameraError().isEmpty());
        QVERIFY(!w.find(u"scanCameraError"_qs));
        QSignalSpy handled(c, &ScanController::handled);
        click(w.find(u"zavixDialogAction1"_qs));
        QTRY_COMPARE(handled.size(), 1);
        QCOMPARE(QGuiApplication::clipboard()->text(), text);
        // The camera runs again and sees the same code once more.
        QTRY_VERIFY(!dialogOpen());
        QTRY_VERIFY_WITH_TIMEOUT(dialogOpen(), 20000);
        w.screenshot(u"scan-camera-420"_qs);
    }

    // A product code in front of the camera: verified once and its page opened; while that
    // page is on top the camera stays off and nothing more is verified; back on the scan page
    // the camera reads the same code again and opens it once more.
    void cameraPausesUnderTheVerdictPage()
    {
        makeFixture();
        const QString own = f->session().state().user->qrUrl;
        const QString code = own.left(own.indexOf(u"/scan/"_qs)) + u"/scan/user/10002"_qs;
        const QString path = pictures.filePath(u"camera-code.png"_qs);
        QVERIFY(codePicture(code, 6, 0).save(path));
        qputenv("VANTORELL_CAMERA_SOURCE",
            "filesrc location=\"" + path.toUtf8() + "\" ! pngdec ! imagefreeze");
        const auto unset = qScopeGuard([] { qunsetenv("VANTORELL_CAMERA_SOURCE"); });
        f->container->get<DesktopFlags>().setFeatures(false);
        f->container->get<DesktopFlags>().setShell(false);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->router().go(u"/"_qs);
        f->router().push(u"/index/scan"_qs);
        const QString verdictPage = u"/contacts/detail?id=10002"_qs;
        // The camera sees the code at once: the verdict's page covers the scan page.
        QTRY_COMPARE_WITH_TIMEOUT(f->top(), verdictPage, 20000);
        QQuickItem* preview = findItem(w.root, u"scanPreview"_qs);
        QVERIFY(preview);
        auto* c = w.controllerOf<ScanController>(preview);
        QVERIFY(c);
        QSignalSpy handled(c, &ScanController::handled);
        QCOMPARE(f->requests(u"/scan/user/10002"_qs), 1);
        QVERIFY(c->busy());
        QVERIFY(!c->scanning());
        negativeCheckPause(300); // the code is still in front of the camera
        QCOMPARE(f->requests(u"/scan/user/10002"_qs), 1);
        QCOMPARE(f->router().depth(), 3);
        QCOMPARE(handled.size(), 0);
        // Back from the verdict's page: scanning resumes and finds the code again.
        QVERIFY(f->router().pop());
        QTRY_COMPARE(handled.size(), 1);
        QTRY_COMPARE_WITH_TIMEOUT(f->top(), verdictPage, 20000);
        QCOMPARE(f->requests(u"/scan/user/10002"_qs), 2);
        QVERIFY(!c->scanning());
        QCOMPARE(handled.size(), 1);
    }

    // A camera that cannot open: the error view in the preview's place with its text and the
    // settings button, the album still there, and the error logged once however often the
    // camera is tried again.
    void cameraThatCannotOpen()
    {
        qputenv("VANTORELL_CAMERA_SOURCE", "v4l2src device=/dev/vt-no-such-camera");
        const auto unset = qScopeGuard([] { qunsetenv("VANTORELL_CAMERA_SOURCE"); });
        LogCapture log;
        makeFixture();
        f->container->get<DesktopFlags>().setFeatures(false);
        f->container->get<DesktopFlags>().setShell(false);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->router().go(u"/"_qs);
        f->router().push(u"/index/scan"_qs);
        QQuickItem* error = nullptr;
        QTRY_VERIFY_WITH_TIMEOUT((error = w.find(u"scanCameraError"_qs)) != nullptr, 20000);
        QTRY_VERIFY(w.settled());
        auto* c = w.controllerOf<ScanController>(error);
        QVERIFY(c);
        QCOMPARE(c->cameraError(), u"message.cameraError"_qs);
        QVERIFY(!c->cameraDenied());
        QVERIFY(!w.find(u"scanPreview"_qs));
        QVERIFY(w.find(u"scanGotoAuth"_qs));
        QVERIFY(w.find(u"scanAlbum"_qs));
        QCOMPARE(log.count(u"[扫一扫] 相机起不来："_qs), 1);
        w.screenshot(u"scan-camera-error-420"_qs);
        // Tried again with the same fault: still one line.
        QSignalSpy changed(c, &ScanController::changed);
        c->attachCamera(w.page(), nullptr);
        QTRY_VERIFY(!changed.isEmpty());
        QCOMPARE(c->cameraError(), u"message.cameraError"_qs);
        QCOMPARE(log.count(u"[扫一扫] 相机起不来："_qs), 1);
    }

    // With the desktop features on the page is only its notice: no album button.
    void desktopShowsNotice()
    {
        makeFixture();
        auto& flags = f->container->get<DesktopFlags>();
        flags.setFeatures(false);
        flags.setShell(false);
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->router().go(u"/"_qs);
        f->router().push(u"/index/scan"_qs);
        QTRY_VERIFY(w.find(u"scanAlbum"_qs) && w.settled());
        QVERIFY(!w.find(u"scanDesktopTip"_qs));
        w.screenshot(u"scan-420"_qs);
        auto* c = w.controllerOf<ScanController>(w.find(u"scanAlbum"_qs));
        QVERIFY(c);
        flags.setFeatures(true);
        QTRY_VERIFY(w.find(u"scanDesktopTip"_qs));
        QVERIFY(!w.find(u"scanAlbum"_qs));
        w.screenshot(u"scan-desktop-420"_qs);
        // The album does nothing here.
        chooser->files = { QUrl::fromLocalFile(pictures.filePath(u"none.png"_qs)) };
        c->pickFromAlbum(w.page());
        QVERIFY(!c->busy());
        // And the route itself leads home while the desktop features are on.
        f->router().push(u"/index/scan"_qs);
        QTRY_COMPARE(f->top(), u"/"_qs);
    }

    // Scanned product codes: verified by the demo server and opened as the page the verdict
    // names; an unknown code shows the server's message; a link goes to the link pages.
    void scannedCodeOpens_data()
    {
        QTest::addColumn<QString>("suffix");
        QTest::addColumn<QString>("route");
        QTest::newRow("user") << "/scan/user/10002"
                              << "/contacts/detail?id=10002";
        QTest::newRow("group") << "/scan/group/1"
                               << "/message/group/info?group_id=group-1";
        QTest::newRow("unknown") << "/scan/user/99999"
                                 << "";
    }
    void scannedCodeOpens()
    {
        QFETCH(QString, suffix);
        QFETCH(QString, route);
        makeFixture();
        f->container->get<DesktopFlags>().setFeatures(false);
        auto* c = f->open<ScanController>(u"/index/scan"_qs);
        QVERIFY(c);
        const QString own = f->session().state().user->qrUrl;
        const QString origin = own.left(own.indexOf(u"/scan/"_qs));
        QSignalSpy handled(c, &ScanController::handled);
        c->process(nullptr, origin + suffix);
        c->process(nullptr, origin + suffix); // a second capture while busy is dropped
        if (route.isEmpty()) {
            QTRY_COMPARE(handled.size(), 1);
            QCOMPARE(f->top(), u"/index/scan"_qs);
            QTRY_VERIFY(!lastToast().isEmpty());
        } else {
            // Handled only once the user is back from the verdict's page.
            QTRY_COMPARE(f->top(), route);
            QVERIFY(c->busy());
            QCOMPARE(handled.size(), 0);
            QVERIFY(f->router().pop());
            QTRY_COMPARE(handled.size(), 1);
            QVERIFY(!c->busy());
        }
        QCOMPARE(f->requests(u"/scan/user/10002"_qs) + f->requests(u"/scan/group/1"_qs)
                + f->requests(u"/scan/user/99999"_qs),
            1);
    }

    // The saved card itself is a picture the album scan reads back.
    void savedCardReadsBack()
    {
        const QString address = u"https://api.example/scan/user/10001"_qs;
        const QImage card = QrCodeController::renderCard(
            {}, u"陈晓雨"_qs, address, u"Scan the QR code above to add me as a friend"_qs, 2.0);
        QVERIFY(!card.isNull());
        QCOMPARE(card.width(), 720);
        const QString path = pictures.filePath(u"card.png"_qs);
        QVERIFY(card.save(path));
        QCOMPARE(ScanController::readPicture(path).value_or(QString()), address);
        if (const QString dir = qEnvironmentVariable("VT_SCREENSHOT_DIR"); !dir.isEmpty()) {
            card.save(dir + u"/qrcode-saved-card.png"_qs);
        }
    }

    // Clicked through on the real window: the me tab's QR entry opens alice's code, the save
    // action writes the picture, which decodes back to her address.
    void mineEntryClickedThrough()
    {
        makeFixture();
        ScreenWindow w(*f->container);
        QVERIFY(w.showApp(420));
        f->container->get<DesktopFlags>().setFeatures(false);
        f->container->get<DesktopFlags>().setShell(false);
        f->router().go(u"/"_qs);
        QQuickItem* tab = nullptr;
        QTRY_VERIFY((tab = w.find(u"tabButton_mine"_qs)) != nullptr && w.settled());
        click(tab);
        QQuickItem* entry = nullptr;
        QTRY_VERIFY((entry = w.find(u"mineQrCode"_qs)) != nullptr);
        QVERIFY(w.settled());
        click(entry);
        QTRY_COMPARE(f->top(), u"/index/qrcode"_qs);
        QQuickItem* save = nullptr;
        QTRY_VERIFY((save = w.find(u"qrcodeSave"_qs)) != nullptr && w.settled());
        QVERIFY(w.find(u"qrcodeCode"_qs)->property("valid").toBool());
        w.screenshot(u"qrcode-420"_qs);
        auto* c = w.controllerOf<QrCodeController>(save);
        QVERIFY(c);
        QSignalSpy saved(c, &QrCodeController::saved);
        click(save);
        QTRY_VERIFY(!saved.isEmpty());
        QCOMPARE(
            decoded(saved.constFirst().constFirst().toString()), f->session().state().user->qrUrl);
        QVERIFY(w.find(u"qrcodeScan"_qs));
        f->container->get<DesktopFlags>().setFeatures(true);
        f->container->get<DesktopFlags>().setShell(true);
        w.resize(1280);
        QTRY_VERIFY(!w.find(u"qrcodeScan"_qs));
        w.screenshot(u"qrcode-1280"_qs);
        f->router().push(u"/index/qrcode?group_id=group-1"_qs);
        QTRY_VERIFY(w.find(u"qrcodeSave"_qs) && w.settled());
        w.screenshot(u"qrcode-group-1280"_qs);
    }
};

VT_TEST_MAIN(TestQrCode)
#include "test_qr_code.moc"
