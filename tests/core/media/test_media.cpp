/*
 * Tests how media files are fetched, named, saved, opened and picked, together with the table that
 * keeps video sinks. Downloads run against a scripted loopback backend, and init() gives each test
 * and data row a new MediaDownloader over an unused cache folder, so a cached file can only come
 * from the same test. Failure tests look at the disk as well as at the exception, because a broken
 * download must leave neither a target nor a part file. The system dialog and the system launcher
 * are replaced by small recorders, which shows what the saver and picker ask for without opening
 * anything.
 */
#include "await.h"
#include "composition/services/services.h"
#include "core/media/media_downloader.h"
#include "core/media/media_error.h"
#include "core/media/media_picker.h"
#include "core/media/media_saver.h"
#include "core/media/safe_file_name.h"
#include "core/media/video_sink_table.h"
#include "core/net/network_access.h"
#include "core/util/service_container.h"
#include "file_mode.h"
#include "loopback_backend.h"
#include "test_env.h"
#include "test_main.h"

#include <QDir>
#include <QFile>
#include <QNetworkAccessManager>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include <QCoroTask>

#include <unistd.h>

using namespace vt;
using vt::test::LoopbackBackend;
using vt::test::ScriptedReply;

namespace {

// Takes the task by value, so a stored task has to be moved in. An exception thrown inside the
// task comes out of this call, which the checks for MediaError rely on.
template <typename T> T wait(QCoro::Task<T> task)
{
    return vt::test::await(std::move(task));
}

// A file that cannot be opened reads as an empty array, the same as an empty file. A comparison
// with expected content therefore also fails when the file is missing.
QByteArray readAll(const QString& path)
{
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// QVERIFY in a helper returns from the helper only: the test is marked as failed, but its caller
// carries on. The file is flushed and closed when f goes out of scope, so the content is on disk
// once this returns.
void writeMediaFile(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

// Gives the files a test names, as if picked in the dialog.
class GivenFiles final : public FileChooser {
public:
    QList<QUrl> files;
    QStringList filters;
    // Notes the filter but does not apply it, so limits and skipped items seen in the results are
    // the picker's own work. The recorded filters also tell whether the dialog was asked at all.
    QCoro::Task<QList<QUrl>> chooseFiles(QString filter) override
    {
        filters << filter;
        // A copy: GCC 12 moves from a member named in co_return.
        QList<QUrl> copy = files;
        co_return copy;
    }
};

// Remembers what would have been handed to the system.
class RecordingLauncher final : public UrlLauncher {
public:
    QList<QUrl> launched;
    // Reports success for whatever it is given, so a false result from the saver has to be the
    // saver's own decision.
    bool launch(const QUrl& url) override
    {
        launched << url;
        return true;
    }
};

} // namespace

class TestMedia : public QObject {
    Q_OBJECT
private Q_SLOTS:
    void initTestCase()
    {
        vt::test::isolateStorage();
        QVERIFY(m_backend.start());
        // In the environment before the NetworkAccess is constructed, and shared by the later
        // tests that build a NetworkAccess of their own.
        qputenv("VANTORELL_CA_FILE", m_backend.caFile().toUtf8());
        m_network = std::make_unique<NetworkAccess>();
        QVERIFY(m_tmp.isValid());
    }

    void init()
    {
        m_backend.clearScripts();
        m_backend.clearRequests();
        // The folder is named but not created, which lets cacheIsPrivate lay out a damaged one
        // before the first fetch. The downloader is rebuilt with it, so no state held in memory
        // passes from one row to the next.
        m_cache = m_tmp.path() + QStringLiteral("/cache-") + QString::number(++m_round);
        m_downloader = std::make_unique<MediaDownloader>(m_network->manager(), m_cache);
    }

    void safeNames_data()
    {
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("expected");
        QTest::newRow("plain") << "photo.jpg"
                               << "photo.jpg";
        // Each character that is a separator or is reserved in Windows file names is replaced by
        // one underscore, so the length stays the same.
        QTest::newRow("separators") << "a/b\\c:d*e?f\"g<h>i|j"
                                    << "a_b_c_d_e_f_g_h_i_j";
        // The run of dots becomes an underscore before trailing dots are stripped; stripping first
        // would leave nothing and give "download".
        QTest::newRow("two dots") << ".."
                                  << "_";
        QTest::newRow("blanks only") << "   "
                                     << "download";
        QTest::newRow("empty") << ""
                               << "download";
        // Each ".." and each "/" gives one underscore, four in all, followed by "etc_passwd".
        QTest::newRow("climbing") << "../../etc/passwd"
                                  << "____etc_passwd";
        QTest::newRow("dots before the extension") << "report..pdf"
                                                   << "report_.pdf";
        // The last dot survives as the start of the extension and the run before it shrinks to a
        // single underscore: four dots become "_.".
        QTest::newRow("many dots before the extension") << "clip....mp4"
                                                        << "clip_.mp4";
        QTest::newRow("climbing to a file with an extension") << "../../x..pdf"
                                                              << "____x_.pdf";
        // Control characters are dropped and not replaced, so the letters close up.
        QTest::newRow("control characters") << QStringLiteral("a\nb\tc\u0007.txt") << "abc.txt";
        // Dots and blanks at the end are stripped in any mixture, until the name ends in another
        // character.
        QTest::newRow("trailing dots and blanks") << "report.pdf. . "
                                                  << "report.pdf";
        // Windows reserves these names whatever their case and even with an extension, so the
        // underscore goes onto the base name: "nul.txt" becomes "nul_.txt".
        QTest::newRow("device name") << "CON"
                                     << "CON_";
        QTest::newRow("device name with extension") << "nul.txt"
                                                    << "nul_.txt";
        QTest::newRow("com port") << "Com1.log"
                                  << "Com1_.log";
        // Only a base name that matches completely counts as a device; "console" merely begins
        // with one.
        QTest::newRow("not a device") << "console.txt"
                                      << "console.txt";
        // The input has 120 + 76 + 4 = 200 characters. Cutting from the front keeps the extension:
        // 76 times y plus ".pdf" makes 80.
        QTest::newRow("long keeps last 80")
            << QString(120, u'x') + QString(76, u'y') + ".pdf" << QString(76, u'y') + ".pdf";
        // 79 characters after an emoji: the cut would fall inside its surrogate pair.
        QTest::newRow("cut never splits a pair")
            << QStringLiteral("aaa\U0001F600") + QString(79, u'b') << QString(79, u'b');
        // What shows no glyph or turns the text round is not kept in a name.
        QTest::newRow("right-to-left override")
            << QStringLiteral("inv\u202Efdp.exe") << QStringLiteral("invfdp.exe");
        QTest::newRow("zero-width space and soft hyphen")
            << QStringLiteral("re\u200Bport\u00AD.pdf") << QStringLiteral("report.pdf");
        QTest::newRow("isolates and marks")
            << QStringLiteral("\u2067a\u200Fb\u061Cc\u2069\uFEFF.txt") << QStringLiteral("abc.txt");
        // The zero-width joiner U+200D is kept although other invisible characters go, because it
        // binds the two emoji into one sign.
        QTest::newRow("emoji sequence kept") << QStringLiteral("\U0001F469\u200D\U0001F4BB.png")
                                             << QStringLiteral("\U0001F469\u200D\U0001F4BB.png");
    }
    void safeNames()
    {
        QFETCH(QString, input);
        QFETCH(QString, expected);
        // Length is counted in UTF-16 units, where an emoji takes two. In the pair row the last 80
        // units would start with the second half of the emoji, so that half is dropped as well and
        // 79 remain.
        QCOMPARE(media::safeFileName(input), expected);
    }

    // pathInside accepts a plain name and throws for anything else tried here. Even "a/b", which
    // would stay below the folder, is refused, so callers have to clean a name before joining it.
    void pathsStayInside()
    {
        const QString dir = m_tmp.path();
        QCOMPARE(media::pathInside(dir, QStringLiteral("a.txt")), dir + QStringLiteral("/a.txt"));
        QVERIFY_THROWS_EXCEPTION(MediaError, (void)media::pathInside(dir, QStringLiteral("../x")));
        QVERIFY_THROWS_EXCEPTION(MediaError, (void)media::pathInside(dir, QStringLiteral(".")));
        QVERIFY_THROWS_EXCEPTION(MediaError, (void)media::pathInside(dir, QStringLiteral("a/b")));
        // The number goes before the last dot, so only ".gz" counts as the extension. A leading
        // dot starts no extension, as ".bashrc" shows, and 0 leaves the name unchanged.
        QCOMPARE(
            media::numberedName(QStringLiteral("a.tar.gz"), 2), QStringLiteral("a.tar (2).gz"));
        QCOMPARE(media::numberedName(QStringLiteral(".bashrc"), 1), QStringLiteral(".bashrc (1)"));
        QCOMPARE(media::numberedName(QStringLiteral("x"), 0), QStringLiteral("x"));
    }

    void sameAddressFetchedOnce()
    {
        m_backend.serveFile(QStringLiteral("/m/a.jpg"), "first", "image/jpeg");
        const QString url = m_backend.apiBase() + QStringLiteral("/m/a.jpg");
        const QString path = wait(m_downloader->fetch(url, QStringLiteral("a.jpg")));
        QCOMPARE(readAll(path), QByteArray("first"));
        QCOMPARE(QFileInfo(path).fileName(), QStringLiteral("a.jpg"));
        // The second fetch returns the same path, and the request count below stays at 1, so the
        // file on disk answered it.
        QCOMPARE(wait(m_downloader->fetch(url, QStringLiteral("a.jpg"))), path);
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/m/a.jpg")).size(), 1);
        QVERIFY(path.startsWith(m_cache + u'/'));
    }

    void sameNameDifferentAddresses()
    {
        m_backend.serveFile(QStringLiteral("/x/photo.jpg"), "one", "image/jpeg");
        m_backend.serveFile(QStringLiteral("/y/photo.jpg"), "two", "image/jpeg");
        const QString a = wait(m_downloader->fetch(
            m_backend.apiBase() + QStringLiteral("/x/photo.jpg"), QStringLiteral("photo.jpg")));
        const QString b = wait(m_downloader->fetch(
            m_backend.apiBase() + QStringLiteral("/y/photo.jpg"), QStringLiteral("photo.jpg")));
        // The cache path depends on the address as well as on the name; otherwise the second
        // photo.jpg would overwrite or be mistaken for the first.
        QVERIFY(a != b);
        QCOMPARE(readAll(a), QByteArray("one"));
        QCOMPARE(readAll(b), QByteArray("two"));
    }

    void interruptedDownloadNotReused()
    {
        const QString path = QStringLiteral("/m/big.bin");
        const QString url = m_backend.apiBase() + path;
        ScriptedReply dropped;
        dropped.body = QByteArray(64 * 1024, 'z');
        dropped.contentType = "application/octet-stream";
        dropped.drop = true;
        m_backend.setReply(path, dropped);
        QVERIFY_THROWS_EXCEPTION(
            MediaError, wait(m_downloader->fetch(url, QStringLiteral("big.bin"))));
        // cachePathFor gives the path that a successful fetch would return, so it can be used to
        // look for remains of a failed one. The listing further down includes hidden files, so a
        // part file with a leading dot would be found too.
        const QString target = m_downloader->cachePathFor(url, QStringLiteral("big.bin"));
        QVERIFY(!QFileInfo::exists(target));
        // No part file is left behind either.
        QCOMPARE(QDir(QFileInfo(target).absolutePath())
                     .entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)
                     .size(),
            0);

        // Clears the scripted replies but not the request log, so the count of 2 below covers the
        // broken attempt and the complete one.
        m_backend.clearScripts();
        m_backend.serveFile(path, "complete", "application/octet-stream");
        QCOMPARE(readAll(wait(m_downloader->fetch(url, QStringLiteral("big.bin")))),
            QByteArray("complete"));
        QCOMPARE(m_backend.requestsTo(path).size(), 2);
    }

    // The engine's network stack going mid-download (its manager takes the reply along)
    // fails the download and leaves no part file, instead of waiting for ever.
    void managerGoneFailsTheDownload()
    {
        const QString path = QStringLiteral("/m/slow.bin");
        const QString url = m_backend.apiBase() + path;
        ScriptedReply slow;
        slow.body = "late";
        slow.delayMs = 2000;
        m_backend.setReply(path, slow);
        // A network stack of its own, since the test destroys it; m_network has to stay alive for
        // the tests that follow.
        auto network = std::make_unique<NetworkAccess>();
        MediaDownloader downloader(network->manager(), m_cache);
        // The task is kept and not awaited yet, because the network must go away while the
        // download is still under way.
        auto download = downloader.fetch(url, QStringLiteral("slow.bin"));
        // Waits until the request has reached the backend. Resetting earlier could end the
        // download before it was sent and miss the case of a reply in flight.
        QTRY_COMPARE(m_backend.requestsTo(path).size(), 1);
        network.reset();
        QVERIFY_THROWS_EXCEPTION(MediaError, wait(std::move(download)));
        const QString target = downloader.cachePathFor(url, QStringLiteral("slow.bin"));
        QCOMPARE(QDir(QFileInfo(target).absolutePath())
                     .entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)
                     .size(),
            0);
    }

    // A caller's cap: a body past it fails while it streams in and leaves nothing behind.
    void fetchStopsAtItsCap_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<bool>("kept");
        // The cap is inclusive: with maxBytes at 1000, a body of 1000 bytes is kept and one of
        // 1001 fails.
        QTest::newRow("at the cap") << 1000 << true;
        QTest::newRow("one byte over") << 1001 << false;
        QTest::newRow("far over") << 512 * 1024 << false;
    }
    void fetchStopsAtItsCap()
    {
        QFETCH(int, size);
        QFETCH(bool, kept);
        const QString path = QStringLiteral("/m/song.mp3");
        const QString url = m_backend.apiBase() + path;
        m_backend.serveFile(path, QByteArray(size, 's'), "audio/mpeg");
        MediaFetchOptions options;
        options.maxBytes = 1000;
        if (kept) {
            QCOMPARE(
                readAll(wait(m_downloader->fetch(url, QStringLiteral("song.mp3"), options))).size(),
                size);
            return;
        }
        QVERIFY_THROWS_EXCEPTION(
            MediaError, wait(m_downloader->fetch(url, QStringLiteral("song.mp3"), options)));
        // The cap is not part of the cache path, so the uncapped fetch at the end of this test
        // uses this same target. A shortened file left here could be taken for the whole body.
        const QString target = m_downloader->cachePathFor(url, QStringLiteral("song.mp3"));
        QCOMPARE(QDir(QFileInfo(target).absolutePath())
                     .entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)
                     .size(),
            0);
        // Without a cap the same body comes whole.
        QCOMPARE(readAll(wait(m_downloader->fetch(url, QStringLiteral("song.mp3")))).size(), size);
    }

    // The end of the object a download is tied to stops it at once, part file and all.
    void fetchStopsWithItsOwner()
    {
        const QString path = QStringLiteral("/m/stalled.mp3");
        const QString url = m_backend.apiBase() + path;
        ScriptedReply slow;
        slow.body = "late";
        // Far longer than the QTRY timeout, so if the download ends within the test, the answer
        // cannot be the cause.
        slow.delayMs = 60'000;
        m_backend.setReply(path, slow);
        auto owner = std::make_unique<QObject>();
        MediaFetchOptions options;
        // The options carry a plain pointer; the test keeps ownership and ends the object's life
        // itself below.
        options.stopWith = owner.get();
        bool done = false;
        bool failed = false;
        // Runs the fetch detached and reports through the two flags. Everything is passed as a
        // parameter, because captures would vanish with the temporary lambda while the coroutine
        // is suspended. done is set last, so once it is true the value of failed is final.
        [](MediaDownloader* d, QString url, MediaFetchOptions options, bool* done,
            bool* failed) -> QCoro::Task<> {
            try {
                co_await d->fetch(url, QStringLiteral("stalled.mp3"), options);
            } catch (const MediaError&) {
                *failed = true;
            }
            *done = true;
        }(m_downloader.get(), url, options, &done, &failed);
        QTRY_COMPARE(m_backend.requestsTo(path).size(), 1);
        QVERIFY(!done);
        // Destroying the owner while the request is known to be open is the event under test; the
        // check before it makes sure that the download had not already ended by itself.
        owner.reset();
        QTRY_VERIFY(done); // long before the answer
        QVERIFY(failed);
        const QString target = m_downloader->cachePathFor(url, QStringLiteral("stalled.mp3"));
        QCOMPARE(QDir(QFileInfo(target).absolutePath())
                     .entryList(QDir::Files | QDir::NoDotAndDotDot | QDir::Hidden)
                     .size(),
            0);
    }

    void failuresAndLeftovers()
    {
        const QString url = m_backend.apiBase() + QStringLiteral("/m/missing.png");
        QVERIFY_THROWS_EXCEPTION(
            MediaError, wait(m_downloader->fetch(url, QStringLiteral("missing.png"))));
        QVERIFY(!QFileInfo::exists(m_downloader->cachePathFor(url, QStringLiteral("missing.png"))));
        // Addresses other than web ones fail as well, including a file address that names an
        // existing system file on most Unix machines.
        QVERIFY_THROWS_EXCEPTION(MediaError,
            wait(
                m_downloader->fetch(QStringLiteral("ftp://a.com/x.png"), QStringLiteral("x.png"))));
        QVERIFY_THROWS_EXCEPTION(MediaError,
            wait(m_downloader->fetch(QStringLiteral("file:///etc/passwd"), QStringLiteral("p"))));

        // An empty leftover at the cache path is fetched again.
        m_backend.serveFile(QStringLiteral("/m/e.png"), "png", "image/png");
        const QString eUrl = m_backend.apiBase() + QStringLiteral("/m/e.png");
        // The leftover has to lie exactly where the fetch will look, so the path comes from the
        // downloader and its folder is made by hand. A file of zero bytes must not pass for a
        // finished download.
        const QString target = m_downloader->cachePathFor(eUrl, QStringLiteral("e.png"));
        QDir().mkpath(QFileInfo(target).absolutePath());
        writeMediaFile(target, {});
        QCOMPARE(
            readAll(wait(m_downloader->fetch(eUrl, QStringLiteral("e.png")))), QByteArray("png"));
    }

    // Received files live in the user's own cache folder, which only the user can enter: the
    // folders are owner-only, the files too. A folder left loose by this user is tightened
    // and its loose files fetched again; a folder of another user (who could have planted
    // the file) is refused, and nothing of it is handed out.
    void cacheIsPrivate_data()
    {
        // "damage" selects what is prepared before the fetch, and "fetched" tells whether the
        // downloader should repair the folder and go on or refuse it.
        QTest::addColumn<QString>("damage");
        QTest::addColumn<bool>("fetched");
        QTest::newRow("fresh folder") << "" << true;
        QTest::newRow("my loose root and entry") << "loose" << true;
        QTest::newRow("entry of another user") << "foreign entry" << false;
        QTest::newRow("root of another user") << "foreign root" << false;
        QTest::newRow("root is a link") << "link root" << false;
    }
    void cacheIsPrivate()
    {
        QFETCH(QString, damage);
        QFETCH(bool, fetched);
        // Stands for any user other than the one running the test. Giving files away with chown
        // needs root rights on Linux, so the rows with another owner depend on them.
        constexpr uint kNobody = 65534;
        const QString url = m_backend.apiBase() + QStringLiteral("/m/private.jpg");
        m_backend.serveFile(QStringLiteral("/m/private.jpg"), "received", "image/jpeg");
        const QString target = m_downloader->cachePathFor(url, QStringLiteral("private.jpg"));
        const QString entry = QFileInfo(target).absolutePath();
        // Puts a file with telltale content at the very path the fetch will use, with folders and
        // file open to everybody. If the file were reused, "planted" would show up in place of
        // "received". In these masks each hex digit holds the bits of one class, the last two
        // being group and other.
        const auto plant = [&] {
            QVERIFY(QDir().mkpath(entry));
            writeMediaFile(target, "planted");
            QVERIFY(QFile::setPermissions(m_cache, QFileDevice::Permissions(0x7777)));
            QVERIFY(QFile::setPermissions(entry, QFileDevice::Permissions(0x7777)));
            QVERIFY(QFile::setPermissions(target, QFileDevice::Permissions(0x6666)));
        };
        if (damage == u"loose") {
            plant();
        } else if (damage == u"foreign entry") {
            plant();
            // Folder and file both change hands while the root stays with this user, so the
            // refusal must come from a check of the entry and not only of the root.
            QCOMPARE(::chown(QFile::encodeName(entry).constData(), kNobody, kNobody), 0);
            QCOMPARE(::chown(QFile::encodeName(target).constData(), kNobody, kNobody), 0);
        } else if (damage == u"foreign root") {
            plant();
            QCOMPARE(::chown(QFile::encodeName(m_cache).constData(), kNobody, kNobody), 0);
        } else if (damage == u"link root") {
            // The link points to an existing folder of this same user, so ownership alone would
            // not give it away; the root itself must not be a link.
            const QString elsewhere = m_cache + QStringLiteral("-elsewhere");
            QVERIFY(QDir().mkpath(elsewhere));
            QVERIFY(QFile::link(elsewhere, m_cache));
        }

        if (!fetched) {
            QVERIFY_THROWS_EXCEPTION(
                MediaError, wait(m_downloader->fetch(url, QStringLiteral("private.jpg"))));
            // The planted file may still be there, or nothing at all in the case of the link; what
            // matters is that the received data was not written into a refused folder.
            QVERIFY(readAll(target) != QByteArray("received"));
            return;
        }
        const QString path = wait(m_downloader->fetch(url, QStringLiteral("private.jpg")));
        // The path is the one where the loose file had been planted, so with the new content below
        // it the old file was replaced and not avoided.
        QCOMPARE(path, target);
        QCOMPARE(readAll(path), QByteArray("received"));
        const auto ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
        const auto others = QFileDevice::Permissions(0x0077); // group and other bits
        // Root and entry are checked separately, because both were opened up in the loose row and
        // tightening one does not change the other.
        for (const QString& folder : { m_cache, entry }) {
            const QFileInfo info(folder);
            QCOMPARE(info.ownerId(), uint(::getuid()));
            QCOMPARE(info.permissions() & others, QFileDevice::Permissions());
            // The owner needs the execute bit as well, since without it a folder cannot be
            // entered.
            QCOMPARE(info.permissions() & (ownerOnly | QFileDevice::ExeOwner),
                ownerOnly | QFileDevice::ExeOwner);
        }
        QCOMPARE(QFileInfo(path).permissions() & others, QFileDevice::Permissions());
        QCOMPARE(QFileInfo(path).permissions() & ownerOnly, ownerOnly);
    }

    // Under a usual umask, every folder level the downloader makes below an existing one is
    // owner-only, not only the last: the app's folder in the cache location and its parents
    // are made by the app as well.
    void everyFolderLevelMadeIsPrivate()
    {
        // Kept until the end of the test, so the folders are made under this umask. A stricter one
        // inherited from the environment could make them private without any work by the
        // downloader.
        const vt::test::UsualUmask umask;
        const QString base = m_tmp.path() + QStringLiteral("/levels-") + QString::number(m_round);
        QVERIFY(QDir().mkpath(base));
        QVERIFY(QFile::setPermissions(base, QFileDevice::Permissions(0x7755)));
        // None of the three levels below base exists yet, and the downloader adds its entry folder
        // below them, so several folders are created in one fetch.
        const QString root = base + QStringLiteral("/cache/Vantorell/media");
        MediaDownloader downloader(m_network->manager(), root);
        m_backend.serveFile(QStringLiteral("/m/levels.png"), "png", "image/png");
        const QString path = wait(downloader.fetch(
            m_backend.apiBase() + QStringLiteral("/m/levels.png"), QStringLiteral("levels.png")));
        // Also protects the loop below: it climbs until it meets base, and for a path outside base
        // it would reach the file system root and stay there.
        QVERIFY(path.startsWith(root + u'/'));
        // For a folder path, absolutePath() gives the parent, so each step goes one level up. The
        // loop stops before base, which was not made by the downloader.
        for (QString folder = QFileInfo(path).absolutePath(); folder != base;
             folder = QFileInfo(folder).absolutePath()) {
            QCOMPARE(QString::number(vt::test::modeOf(folder), 8), QStringLiteral("700"));
        }
        // The folder that was there keeps its bits.
        QCOMPARE(QString::number(vt::test::modeOf(base), 8), QStringLiteral("755"));
    }

    // The app's downloader keeps its files in the user's cache location (below the user's
    // home), not in a shared temporary folder. Where the home itself lies (a checkout under
    // /tmp gives the tests a home there) does not matter.
    void cacheIsTheUsersOwn()
    {
        // Uses the app's own registration, because m_downloader was given its root by the test and
        // would say nothing about the default.
        ServiceContainer container;
        registerServices(container);
        MediaDownloader& downloader = container.get<MediaDownloader>();
        const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
        QVERIFY(!cache.isEmpty());
        // The slash at the end of the prefix matters: without it a home of "/home/a" would also
        // match "/home/ab".
        QVERIFY(cache.startsWith(QDir::homePath() + u'/'));
        QVERIFY(downloader.cacheRoot().startsWith(cache + u'/'));
        QVERIFY(downloader.cacheRoot() != QDir::tempPath());
    }

    void saverDownloadsAndSaves()
    {
        RecordingLauncher launcher;
        const QString folder = m_tmp.path() + QStringLiteral("/Downloads");
        SystemMediaSaver saver(*m_downloader, launcher, folder);
        // A local file needs no download: its path comes back unchanged, and the suggested name
        // "x" is not used. The file address below gives the same path with "%20" decoded to a
        // blank.
        QCOMPARE(wait(saver.download(QStringLiteral("/tmp/a b.txt"), QStringLiteral("x"))),
            QStringLiteral("/tmp/a b.txt"));
        QCOMPARE(wait(saver.download(QStringLiteral("file:///tmp/a%20b.txt"), QStringLiteral("x"))),
            QStringLiteral("/tmp/a b.txt"));

        m_backend.serveFile(QStringLiteral("/m/pic.jpg"), "jpegdata", "image/jpeg");
        const QString url = m_backend.apiBase() + QStringLiteral("/m/pic.jpg");
        const QString first = wait(saver.saveImageToGallery(url, QStringLiteral("pic.jpg")));
        const QString second = wait(saver.saveImageToGallery(url, QStringLiteral("pic.jpg")));
        // The wanted name is cleaned before it is joined to the folder: ".." and "/" become one
        // underscore each, giving "__pic.jpg". That name is still free, so no number is added.
        const QString third = wait(saver.saveVideoToGallery(url, QStringLiteral("../pic.jpg")));
        QCOMPARE(first, folder + QStringLiteral("/pic.jpg"));
        QCOMPARE(second, folder + QStringLiteral("/pic (1).jpg"));
        QCOMPARE(third, folder + QStringLiteral("/__pic.jpg"));
        QCOMPARE(readAll(second), QByteArray("jpegdata"));
        // Cached per address and name: "pic.jpg" once, "__pic.jpg" once.
        QCOMPARE(m_backend.requestsTo(QStringLiteral("/m/pic.jpg")).size(), 2);
        QCOMPARE(savedMediaToastKey(), QStringLiteral("common.savedToDownloads"));
    }

    void openUrl_data()
    {
        QTest::addColumn<QString>("url");
        QTest::addColumn<bool>("opened");
        QTest::newRow("https") << "https://a.com/x" << true;
        // Schemes are compared without regard to case.
        QTest::newRow("upper-case http") << "HTTP://a.com" << true;
        QTest::newRow("mailto") << "mailto:a@b.com" << true;
        QTest::newRow("javascript") << "javascript:alert(1)" << false;
        QTest::newRow("file") << "file:///etc/passwd" << false;
        QTest::newRow("ftp") << "ftp://a.com/x" << false;
        QTest::newRow("custom scheme") << "vantorell://x" << false;
        QTest::newRow("no host") << "https:///x" << false;
        QTest::newRow("garbage") << "ht tp://" << false;
        QTest::newRow("empty") << "" << false;
    }
    void openUrl()
    {
        QFETCH(QString, url);
        QFETCH(bool, opened);
        RecordingLauncher launcher;
        SystemMediaSaver saver(*m_downloader, launcher, m_tmp.path());
        QCOMPARE(saver.openUrl(url), opened);
        // Checks the launcher as well as the result, so a refused address that was passed on all
        // the same would be noticed.
        QCOMPARE(launcher.launched.size(), opened ? 1 : 0);
    }

    void openLocalFile()
    {
        RecordingLauncher launcher;
        SystemMediaSaver saver(*m_downloader, launcher, m_tmp.path());
        const QString dir = vt::test::freshDir(QStringLiteral("open"));
        const QString pdf = dir + QStringLiteral("/report.pdf");
        const QString exe = dir + QStringLiteral("/setup.EXE");
        const QString script = dir + QStringLiteral("/run.sh");
        const QString marked = dir + QStringLiteral("/notes.txt");
        for (const QString& p : { pdf, exe, script, marked }) {
            writeMediaFile(p, "x");
        }
        // The extension of this file is harmless, so its later refusal has to come from the
        // execute bit alone.
        QFile::setPermissions(marked, QFile::permissions(marked) | QFile::ExeOwner);
        QVERIFY(saver.openLocalFile(pdf));
        QCOMPARE(launcher.launched, QList<QUrl>({ QUrl::fromLocalFile(pdf) }));
        // The capital letters in "setup.EXE" show that the extension is compared without regard to
        // case.
        QVERIFY(!saver.openLocalFile(exe));
        QVERIFY(!saver.openLocalFile(script));
        QVERIFY(!saver.openLocalFile(marked));
        // A .pdf was accepted above, so this one is refused because it does not exist; the next
        // line shows that a folder is refused too.
        QVERIFY(!saver.openLocalFile(dir + QStringLiteral("/missing.pdf")));
        QVERIFY(!saver.openLocalFile(dir));
        QCOMPARE(launcher.launched.size(), 1);
    }

    void picker()
    {
        GivenFiles chooser;
        SystemMediaPicker picker(chooser);
        const QString dir = vt::test::freshDir(QStringLiteral("pick"));
        // The names cover mixed case, a missing extension and more files than one pick returns.
        const QStringList names = { QStringLiteral("photo.JPG"), QStringLiteral("report.pdf"),
            QStringLiteral("noext"), QStringLiteral("clip.MoV"), QStringLiteral("e.png"),
            QStringLiteral("f.txt"), QStringLiteral("g.gif") };
        for (const QString& n : names) {
            writeMediaFile(dir + u'/' + n, "abc");
            chooser.files << QUrl::fromLocalFile(dir + u'/' + n);
        }
        const auto files = wait(picker.pickFiles());
        // Seven files were chosen, and pickFiles() without an argument keeps the first five in the
        // chooser's order.
        QCOMPARE(files.size(), 5);
        QCOMPARE(files[0].kind, MediaKind::image);
        QCOMPARE(files[1].kind, MediaKind::file);
        // A name without an extension is an ordinary file, while "clip.MoV" is recognised as a
        // video in spite of its mixed case.
        QCOMPARE(files[2].kind, MediaKind::file);
        QCOMPARE(files[3].kind, MediaKind::video);
        QCOMPARE(files[0].fileName, QStringLiteral("photo.JPG"));
        QCOMPARE(files[0].fileSize, 3);
        QCOMPARE(files[0].path, dir + QStringLiteral("/photo.JPG"));
        QCOMPARE(files[1].toString(), QStringLiteral("PickedMedia(file, report.pdf, 3 B)"));
        QVERIFY(chooser.filters.last().isEmpty());

        const auto images = wait(picker.pickImages(2));
        QCOMPARE(images.size(), 2);
        QCOMPARE(images[1].kind, MediaKind::image);
        QVERIFY(chooser.filters.last().contains(QStringLiteral("*.png")));

        // Remote items are skipped after the limit is taken.
        chooser.files = { QUrl(QStringLiteral("https://a.com/x.png")),
            QUrl::fromLocalFile(dir + QStringLiteral("/e.png")) };
        // The remote picture takes the only place and is then dropped. The local one behind it
        // does not move up, so the result is empty.
        QCOMPARE(wait(picker.pickImages(1)).size(), 0);
        const auto video = wait(picker.pickVideo());
        QVERIFY(!video.has_value());
        chooser.files = { QUrl::fromLocalFile(dir + QStringLiteral("/gone.mp4")) };
        // A chosen file that has vanished is still returned, with a size of 0, so whoever uses the
        // result has to be ready for a path that cannot be read.
        QCOMPARE(wait(picker.pickVideo())->fileSize, 0);

        // The count is taken before the camera call and compared after it, which shows that the
        // call returns nothing without falling back to the file dialog.
        const int asked = int(chooser.filters.size());
        QVERIFY(!wait(picker.pickCamera()).has_value());
        QCOMPARE(chooser.filters.size(), asked);

        // No files chosen gives an empty list and not an error.
        chooser.files.clear();
        QVERIFY(wait(picker.pickFiles()).isEmpty());
    }

    void pickedMedia()
    {
        PickedMedia m { QStringLiteral("file:///tmp/a.jpg"), QStringLiteral("a.jpg"), 1,
            MediaKind::image };
        // localPath() turns a file address into a path and leaves a plain path as it is, so
        // callers need not know which form the picker stored.
        QCOMPARE(m.localPath(), QStringLiteral("/tmp/a.jpg"));
        m.path = QStringLiteral("/tmp/b.jpg");
        QCOMPARE(m.localPath(), QStringLiteral("/tmp/b.jpg"));
        QCOMPARE(messageTypeOf(MediaKind::voice), QStringLiteral("voice"));
        NoopImageCompressor compressor;
        // The compressor that does nothing must hand back an equal item, with path, name, size and
        // kind untouched.
        QCOMPARE(wait(compressor.compress(m)), m);
    }

    // What a layer hands on to what it builds anew: the live sinks by mid, nothing for an
    // empty mid or a taken-back sink, and never a sink that has been destroyed meanwhile.
    void videoSinkTableHandsOnLiveSinks()
    {
        // A minimal receiver: handOn() needs nothing from its target but a setVideoSink(mid,
        // sink), so no shared base class is required.
        struct Given {
            QHash<QString, QObject*> sinks;
            void setVideoSink(const QString& mid, QObject* sink) { sinks.insert(mid, sink); }
        };
        VideoSinkTable table;
        QObject kept;
        QObject takenBack;
        auto gone = std::make_unique<QObject>();
        // An empty mid is rejected and reported with false, so the receiver below never sees such
        // a key.
        QVERIFY(!table.set(QString(), &kept));
        QVERIFY(table.set(QStringLiteral("0"), &kept));
        QVERIFY(table.set(QStringLiteral("1"), &takenBack));
        QVERIFY(table.set(QStringLiteral("2"), gone.get()));
        // A null sink takes the entry back. The call still succeeds, unlike the one with an empty
        // mid.
        QVERIFY(table.set(QStringLiteral("1"), nullptr));
        // The object dies while the table still has its entry for "2". The lookup below must give
        // null and not a dangling pointer, although nobody told the table.
        gone.reset();
        QCOMPARE(table.sink(QStringLiteral("0")), &kept);
        QCOMPARE(table.sink(QStringLiteral("1")), nullptr);
        QCOMPARE(table.sink(QStringLiteral("2")), nullptr);
        Given rebuilt;
        table.handOn(rebuilt);
        // Of three mids only "0" is handed on. The other two are left out entirely and are not
        // passed along as null sinks.
        QCOMPARE(rebuilt.sinks, (QHash<QString, QObject*> { { QStringLiteral("0"), &kept } }));
        table.clear();
        // A new receiver is needed, as the first one already holds a sink. "kept" is still alive
        // here, so the empty result is due to clear() and not to a destroyed object.
        Given again;
        table.handOn(again);
        QVERIFY(again.sinks.isEmpty());
    }

private:
    // The order matters on destruction, which runs backwards: the downloader goes before the
    // network whose manager it was given, and the backend goes last.
    LoopbackBackend m_backend;
    std::unique_ptr<NetworkAccess> m_network;
    std::unique_ptr<MediaDownloader> m_downloader;
    QTemporaryDir m_tmp;
    QString m_cache;
    int m_round = 0;
};

VT_TEST_MAIN(TestMedia)
#include "test_media.moc"
