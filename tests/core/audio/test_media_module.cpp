// The media and QR modules as the app loads them: not mapped until first used, then found in
// the build tree and served through their abstract classes.
#include "core/audio/media_module.h"
#include "core/audio/media_playback.h"
#include "core/audio/video_length.h"
#include "core/util/next_emission.h"
#include "test_main.h"

#include "await.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

using namespace vt;

namespace {

// The shared objects mapped into this process whose file names contain one of `names`.
QStringList mapped(const QStringList& names)
{
    QFile maps(QStringLiteral("/proc/self/maps"));
    if (!maps.open(QIODevice::ReadOnly)) {
        return { QStringLiteral("(no /proc/self/maps)") };
    }
    QStringList found;
    const QString text = QString::fromUtf8(maps.readAll());
    for (const QString& line : text.split(u'\n')) {
        const QString file = line.section(u'/', -1);
        for (const QString& name : names) {
            if (file.contains(name) && !found.contains(file)) {
                found << file;
            }
        }
    }
    return found;
}

// A file named `name` in `dir` that holds no media; empty when it could not be written.
QString notMedia(const QTemporaryDir& dir, const char* name)
{
    const QString path = dir.filePath(QString::fromLatin1(name));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(QByteArray(4096, 'z')) != 4096) {
        return {};
    }
    return path;
}

const QStringList kMediaLibraries { QStringLiteral("libQt6Multimedia"),
    QStringLiteral("libgstreamer"), QStringLiteral("libgstpbutils"),
    QStringLiteral("vantorell_media") };
// Counts the wakes of one wait on the playback's status.
QCoro::Task<> countWake(MediaPlayback& playback, int& woken)
{
    co_await nextEmission(&playback, &MediaPlayback::statusChanged);
    ++woken;
}

const QStringList kQrLibraries { QStringLiteral("libZXing"), QStringLiteral("vantorell_qr") };

} // namespace

class TestMediaModule : public QObject {
    Q_OBJECT

private Q_SLOTS:
    // Runs first: nothing of the modules is mapped until something asks for them, and each
    // module brings only its own libraries.
    void loadsOnFirstUseOnly()
    {
        QCOMPARE(mapped(kMediaLibraries + kQrLibraries), QStringList());

        const QImage code = av::qrEncoder().modules(QStringLiteral("https://example.com/qr"));
        QVERIFY(!code.isNull());
        QCOMPARE(code.width(), code.height());
        QVERIFY(!mapped(kQrLibraries).isEmpty());
        QCOMPARE(mapped(kMediaLibraries), QStringList());

        av::Backend& backend = av::backend();
        QVERIFY(mapped(kMediaLibraries).contains(QStringLiteral("libvantorell_media.so")));
        // Loaded once: the same backend every time.
        QCOMPARE(&av::backend(), &backend);
    }

    void qrModulesFollowTheText()
    {
        av::QrEncoder& qr = av::qrEncoder();
        QVERIFY(qr.modules(QString()).isNull());
        // Beyond what a QR code holds: no image, so the page shows its fallback.
        QVERIFY(qr.modules(QString(8000, u'x')).isNull());
        const QImage small = qr.modules(QStringLiteral("a"));
        const QImage large = qr.modules(QString(300, u'b'));
        QVERIFY(!small.isNull() && !large.isNull());
        QVERIFY(large.width() > small.width());
        // Only black and white modules.
        for (int y = 0; y < small.height(); ++y) {
            for (int x = 0; x < small.width(); ++x) {
                const int grey = qGray(small.pixel(x, y));
                QVERIFY(grey == 0 || grey == 255);
            }
        }
    }

    // Beside the program first, then an installed program's library folder, then the build
    // tree (where ctest finds it).
    void candidatesInOrder()
    {
        const QStringList candidates = av::moduleCandidates(QStringLiteral("vantorell_media"));
        QVERIFY(candidates.size() >= 2);
        QCOMPARE(candidates.first(),
            QCoreApplication::applicationDirPath() + QStringLiteral("/vantorell_media"));
        QCOMPARE(candidates.last(), QStringLiteral(VT_TEST_MODULE_DIR "/vantorell_media"));
    }

    // A player through the module: its own object is a child of the playback, and a file that
    // is not media fails instead of hanging.
    void playerReportsInvalidMedia()
    {
        QTemporaryDir dir;
        const QString path = notMedia(dir, "not-media.m4a");
        QVERIFY(!path.isEmpty());

        MediaPlayback playback(true, true);
        QObject* native = playback.native();
        QVERIFY(native);
        QCOMPARE(native->parent(), &playback);
        QCOMPARE(playback.state(), MediaPlayback::State::Stopped);
        playback.setSource(path);
        QTRY_VERIFY_WITH_TIMEOUT(
            playback.hasError() || playback.status() == MediaPlayback::Status::Invalid, 10000);
    }

    // The discoverer runs in the module on a worker thread; a file that is not media has no
    // length.
    void videoLengthOfNonMedia()
    {
        QTemporaryDir dir;
        const QString path = notMedia(dir, "not-media.mp4");
        QVERIFY(!path.isEmpty());
        VideoLength length;
        QCOMPARE(vt::test::await(length.seconds(path)), std::optional<int>());
        QCOMPARE(vt::test::await(length.seconds(dir.filePath(QStringLiteral("missing.mp4")))),
            std::optional<int>());
    }

    // The recorder's pipeline reports a missing element by name.
    void recorderNamesAMissingElement()
    {
        av::RecordSettings settings;
        settings.sourceElement = QStringLiteral("no-such-source-element");
        settings.encoderElement = QStringLiteral("avenc_aac");
        settings.path = QDir::temp().filePath(QStringLiteral("vt_never_written.m4a"));
        QString error;
        QVERIFY(!av::backend().createRecorder(settings, error));
        QVERIFY2(error.contains(QStringLiteral("no-such-source-element")), qPrintable(error));
        QVERIFY(!av::backend().hasElement(QStringLiteral("no-such-source-element")));
        QVERIFY(av::backend().hasElement(QStringLiteral("audiotestsrc")));
    }

    // A burst of status changes before the event loop turns wakes a wait once; nothing left
    // queued by the burst reaches the wait once it is over, nor the next one.
    void burstOfChangesWakesAWaitOnce()
    {
        MediaPlayback playback(false, true);
        int first = 0;
        QCoro::Task<> waiting = countWake(playback, first);
        Q_EMIT playback.statusChanged();
        Q_EMIT playback.statusChanged();
        Q_EMIT playback.statusChanged();
        QTRY_COMPARE(first, 1);
        int second = 0;
        QCoro::Task<> next = countWake(playback, second);
        QCoreApplication::processEvents();
        QCOMPARE(second, 0);
        Q_EMIT playback.statusChanged();
        QTRY_COMPARE(second, 1);
        QCOMPARE(first, 1);
    }
};

VT_TEST_MAIN(TestMediaModule)
#include "test_media_module.moc"
