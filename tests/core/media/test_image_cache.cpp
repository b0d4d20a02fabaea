/*
 * Runs the image cache, the image source strings and the avatar component against a scripted
 * backend on the loopback interface. One NetworkAccess, built after the backend has started,
 * serves the whole run, while init() clears the backend's scripts and request log and picks a new
 * cache folder for each test and data row. Most checks compare two views of the same event: what
 * the cache returns or counts, and which requests the backend saw. The last test installs the
 * image provider on a QML engine and follows pictures from address to visible item.
 */
#include "composition/services/services.h"
#include "core/media/image_cache.h"
#include "core/media/media_error.h"
#include "core/media/net_image_provider.h"
#include "core/net/network_access.h"
#include "core/ui/net_image.h"
#include "core/util/service_container.h"
#include "test_main.h"

#include "await.h"
#include "loopback_backend.h"
#include "test_env.h"

#include <QBuffer>
#include <QFile>
#include <QImage>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;
using vt::test::LoopbackBackend;
using vt::test::ScriptedReply;

namespace {

// Encodes a plain picture entirely in memory. The buffer writes straight into out, so the array
// holds the whole PNG once save() returns, and its exact bytes can serve both as reply body and as
// expected result.
QByteArray png(QSize size, QColor colour)
{
    QImage image(size, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// Turns a failed fetch into its message, so callers can check the text. An empty result means the
// bytes arrived; an exception other than MediaError is not caught here and passes on to the
// caller.
QString cacheFailureOf(ImageCache& cache, const QString& address)
{
    try {
        vt::test::await(cache.bytes(address));
    } catch (const MediaError& e) {
        return e.message();
    }
    return {};
}

} // namespace

class TestImageCache : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        vt::test::isolateStorage();
        QVERIFY(m_backend.start());
        // Set before the NetworkAccess below is constructed, so a value read during construction
        // already names the backend's certificate file.
        qputenv("VANTORELL_CA_FILE", m_backend.caFile().toUtf8());
        m_network = std::make_unique<NetworkAccess>();
        QVERIFY(m_tmp.isValid());
    }

    void init()
    {
        m_backend.clearScripts();
        m_backend.clearRequests();
        // Only a path is chosen here and no folder is made, so a test can tell from the folder's
        // existence whether the cache wrote anything. The counter is raised first: the first round
        // gets "images-1".
        m_dir = m_tmp.path() + QStringLiteral("/images-") + QString::number(++m_round);
    }

    // Only web addresses are fetched; the rest fail at once, even when the file exists.
    void onlyWebAddresses_data()
    {
        QTest::addColumn<QString>("address");
        // Qt Test calls the data function before init() runs for its rows, so the file goes into
        // the shared m_tmp and not into m_dir. It is a valid PNG, which means a refusal cannot
        // come from missing or undecodable content.
        const QString local = m_tmp.path() + QStringLiteral("/secret.png");
        QFile file(local);
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(png(QSize(4, 4), Qt::red));
        file.close();
        QTest::newRow("empty") << QString();
        QTest::newRow("local path") << local;
        QTest::newRow("file url") << QUrl::fromLocalFile(local).toString();
        QTest::newRow("unc") << QStringLiteral("\\\\server\\share\\a.png");
        QTest::newRow("unc url") << QStringLiteral("file://server/share/a.png");
        QTest::newRow("qrc") << QStringLiteral("qrc:/assets/images/logo.png");
        QTest::newRow("ftp") << QStringLiteral("ftp://127.0.0.1/a.png");
        QTest::newRow("no host") << QStringLiteral("https:///a.png");
    }
    void onlyWebAddresses()
    {
        QFETCH(QString, address);
        ImageCache cache(m_network->manager(), m_dir);
        QVERIFY(!cacheFailureOf(cache, address).isEmpty());
        // The refusal has to come before any side effect: no download counted, no request at the
        // backend, and not even the cache folder created.
        QCOMPARE(cache.downloadCount(), 0);
        QVERIFY(m_backend.requests().isEmpty());
        QVERIFY(!QFileInfo::exists(m_dir));
    }

    // Three requests while the download runs share it; then memory, then disk serve it.
    void oneDownloadPerAddress()
    {
        const QByteArray body = png(QSize(8, 8), Qt::blue);
        ScriptedReply slow { 200, body, "image/png" };
        // The delay keeps the first download running while the loop below issues the other two
        // requests; with an instant answer they might be served from memory instead of joining it.
        slow.delayMs = 200;
        m_backend.setReply(QStringLiteral("/img/a.png"), slow);
        const QString address = m_backend.apiBase() + QStringLiteral("/img/a.png");

        ImageCache cache(m_network->manager(), m_dir);
        QList<QByteArray> got;
        int done = 0;
        for (int i = 0; i < 3; ++i) {
            // The lambda captures nothing on purpose: captures live in the temporary closure,
            // which is gone after this statement, while parameters are kept in the coroutine
            // frame. The address is copied in, and the references name locals of the test that
            // waits for done below.
            [](ImageCache& c, QString a, QList<QByteArray>& out, int& n) -> QCoro::Task<> {
                QCoro::Task<QByteArray> fetching = c.bytes(a);
                const QByteArray got = co_await std::move(fetching);
                out << got;
                ++n;
            }(cache, address, got, done);
        }
        QTRY_COMPARE(done, 3);
        for (const QByteArray& b : got) {
            QCOMPARE(b, body);
        }
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/img/a.png")).size(), 1);
        QCOMPARE(vt::test::await(cache.bytes(address)), body);
        QCOMPARE(cache.downloadCount(), 1);

        // Another engine's cache over the same folder reads the disk copy.
        QTRY_VERIFY(QFileInfo(cache.diskPathFor(address)).size() == body.size());
        // The wait above matters because the disk copy may be finished after the bytes were handed
        // out. Without it this second cache could find no complete file and download again,
        // breaking the zero count below.
        ImageCache second(m_network->manager(), m_dir);
        QCOMPARE(vt::test::await(second.bytes(address)), body);
        QCOMPARE(second.downloadCount(), 0);
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/img/a.png")).size(), 1);
    }

    // A failure is not cached: the next request asks again. Nothing is written for it.
    void failuresAreAskedAgain()
    {
        const QString path = QStringLiteral("/img/later.png");
        const QString address = m_backend.apiBase() + path;
        m_backend.queueReply(path, ScriptedReply { 404, "gone", "text/plain" });
        ImageCache cache(m_network->manager(), m_dir);
        // The HTTP status has to appear in the error message, and the missing disk file shows that
        // the error body "gone" was not stored as a picture.
        QVERIFY(cacheFailureOf(cache, address).contains(QStringLiteral("404")));
        QVERIFY(!QFileInfo::exists(cache.diskPathFor(address)));

        m_backend.serveFile(path, png(QSize(2, 2), Qt::green), "image/png");
        QVERIFY(!vt::test::await(cache.bytes(address)).isEmpty());
        // One request is the 404 and the other the successful one, so the remembered failure did
        // not answer in place of the backend.
        QCOMPARE(m_backend.requestsTo(path).size(), 2);

        // Not a picture: the bytes come, decoding refuses them.
        m_backend.serveFile(QStringLiteral("/img/text.png"), "hello", "image/png");
        // The reply claims to be image/png, so the refusal must rest on the content and not on the
        // declared type.
        bool refused = false;
        try {
            vt::test::await(cache.image(m_backend.apiBase() + QStringLiteral("/img/text.png"), {}));
        } catch (const MediaError&) {
            refused = true;
        }
        QVERIFY(refused);
    }

    // Decoded to cover the asked box, aspect kept, never enlarged.
    void decodesAtTheShownSize_data()
    {
        QTest::addColumn<QSize>("picture");
        QTest::addColumn<QSize>("asked");
        QTest::addColumn<QSize>("expected");
        // The larger of the two ratios decides: max(100/400, 100/200) is 0.5, so 400x200 becomes
        // 200x100 and covers the box in both directions.
        QTest::newRow("wide") << QSize(400, 200) << QSize(100, 100) << QSize(200, 100);
        QTest::newRow("tall") << QSize(100, 300) << QSize(50, 50) << QSize(50, 150);
        // Covering 80x80 would need a factor of 4, but enlarging is ruled out, so the picture
        // keeps its 20x20.
        QTest::newRow("small stays") << QSize(20, 20) << QSize(80, 80) << QSize(20, 20);
        // A default QSize is invalid (-1 by -1) and means that no box was asked for.
        QTest::newRow("no size") << QSize(30, 10) << QSize() << QSize(30, 10);
    }
    void decodesAtTheShownSize()
    {
        QFETCH(QSize, picture);
        QFETCH(QSize, asked);
        QFETCH(QSize, expected);
        QCOMPARE(ImageCache::decode(png(picture, Qt::red), asked).size(), expected);
    }

    void netImageSources()
    {
        QCOMPARE(NetImage::source({}), QString());
        QCOMPARE(NetImage::source(QStringLiteral("  ")), QString());
        // The whole address is escaped into a single path segment. An existing "%20" becomes
        // "%2520", so decoding once gives back the exact address and not one with a bare blank.
        QCOMPARE(NetImage::source(QStringLiteral("https://h/a b/c.png?x=1&y=%20")),
            QStringLiteral("image://net/https%3A%2F%2Fh%2Fa%20b%2Fc.png%3Fx%3D1%26y%3D%2520"));
        // The radius is written in thousandths, 0.5 giving "r500". The slash before it is
        // unambiguous because slashes of the address itself are escaped as "%2F".
        QCOMPARE(NetImage::rounded(QStringLiteral("https://h/a.png"), 0.5),
            QStringLiteral("image://net/https%3A%2F%2Fh%2Fa.png/r500"));
        QCOMPARE(NetImage::rounded({}, 0.5), QString());
    }

    // The avatar of the kit on an engine with the app's provider: picture, placeholder,
    // failure, sizes and corners.
    void avatarOnAnEngine()
    {
        m_backend.serveFile(
            QStringLiteral("/img/face.png"), png(QSize(64, 48), Qt::darkCyan), "image/png");
        ServiceContainer container;
        vt::registerServices(container);
        // The override has to come before the provider is installed from the container, so that
        // the pictures go through the cache on this test's own folder and network.
        container.override<ImageCache>(std::make_unique<ImageCache>(m_network->manager(), m_dir));
        QQmlEngine engine;
        engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
        container.attachTo(&engine);
        vt::installNetImages(engine, container);
        QVERIFY(engine.imageProvider(QStringLiteral("net")));

        QQuickWindow window;
        window.resize(750, 400); // one layout unit per pixel
        QQmlComponent component(&engine);
        component.setData(QByteArrayLiteral(R"(
import QtQuick
import Vantorell.Ui
Item {
    anchors.fill: parent
    property alias good: good
    property alias broken: broken
    property alias none: none
    property alias pixels: pixels
    ContactAvatar { id: good; sizeRpx: 80; circular: true; showOnline: true }
    ContactAvatar { id: broken; x: 100; sizeRpx: 80 }
    ContactAvatar { id: none; x: 200; sizeRpx: 80; avatarUrl: "" }
    ContactAvatar { id: pixels; x: 300; sizePx: 40; cornerRpx: 4 }
}
)"),
            QUrl(QStringLiteral("qrc:/test/Avatar.qml")));
        // Declared after the engine and the window, so the item tree is destroyed before either of
        // them.
        std::unique_ptr<QQuickItem> root(qobject_cast<QQuickItem*>(component.create()));
        QVERIFY2(root, qPrintable(component.errorString()));
        // Sets only the visual parent, which anchors.fill needs for a size; ownership stays with
        // the unique_ptr.
        root->setParentItem(window.contentItem());
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        auto* good = root->property("good").value<QQuickItem*>();
        auto* broken = root->property("broken").value<QQuickItem*>();
        auto* none = root->property("none").value<QQuickItem*>();
        auto* pixels = root->property("pixels").value<QQuickItem*>();

        good->setProperty("avatarUrl", m_backend.apiBase() + QStringLiteral("/img/face.png"));
        broken->setProperty("avatarUrl", m_backend.apiBase() + QStringLiteral("/img/none.png"));
        QTRY_VERIFY(good->property("pictureShown").toBool());
        // The item is wider than its picture: an edge of 80 plus 6 layout units.
        QCOMPARE(good->width(), 86.0);
        QCOMPARE(good->property("corner").toReal(), 80.0); // a circle
        QVERIFY(good->findChild<QQuickItem*>(QStringLiteral("onlineDot"))->isVisible());
        QTRY_COMPARE(m_backend.requestsTo(QStringLiteral("/img/none.png")).size(), 1);
        // The failure settles (the picture's status says Error): the placeholder stays.
        QQuickItem* brokenPicture = broken->findChild<QQuickItem*>(QStringLiteral("avatarPicture"));
        // The status is read through the meta-object, and the number for "Error" is looked up by
        // key, so the test needs neither the C++ type of the picture item nor a hard-coded enum
        // value.
        const QMetaProperty status = brokenPicture->metaObject()->property(
            brokenPicture->metaObject()->indexOfProperty("status"));
        QTRY_COMPARE(status.read(brokenPicture).toInt(), status.enumerator().keyToValue("Error"));
        QVERIFY(!broken->property("pictureShown").toBool());
        auto* brokenPlaceholder
            = broken->findChild<QQuickItem*>(QStringLiteral("avatarPlaceholder"));
        QVERIFY(brokenPlaceholder->isVisible());
        QCOMPARE(brokenPlaceholder->width(), 80.0);
        QCOMPARE(brokenPlaceholder->property("radius").toReal(), 10.0);
        // This avatar never set showOnline, so the dot has to be hidden by default.
        QVERIFY(!broken->findChild<QQuickItem*>(QStringLiteral("onlineDot"))->isVisible());
        QVERIFY(none->findChild<QQuickItem*>(QStringLiteral("avatarPlaceholder"))->isVisible());
        QCOMPARE(pixels->property("edge").toReal(), 40.0);
        QCOMPARE(pixels->width(), 46.0);
        QCOMPARE(pixels->property("corner").toReal(), 4.0);

        // One request each: the empty address asked nothing.
        QCOMPARE(m_backend.requests().size(), 2);
        window.resize(375, 400); // half a pixel per unit: the picture follows
        // The layout scale follows the window width: 375/750 is 0.5, so 80 units now give 40
        // pixels.
        QTRY_COMPARE(good->property("edge").toReal(), 40.0);
        QCOMPARE(pixels->property("edge").toReal(), 40.0);
        // sizePx is not scaled but the margin is: 40 + 6 * 0.5 = 43, against 46 before.
        QCOMPARE(pixels->width(), 43.0);
    }

private:
    // Members are destroyed in reverse order, so the network stack goes before the backend it
    // talks to.
    LoopbackBackend m_backend;
    std::unique_ptr<NetworkAccess> m_network;
    QTemporaryDir m_tmp;
    QString m_dir;
    int m_round = 0;
};

VT_TEST_MAIN(TestImageCache)
#include "test_image_cache.moc"
