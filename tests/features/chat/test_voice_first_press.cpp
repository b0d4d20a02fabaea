// The first hold on the talk button of a chat page, as the app composes it, in a process that
// has not loaded the media module yet: turning voice mode on readies the recorder on a worker
// thread, so the first press records like any later one (a press used to block the window
// while the module loaded, and a hold ended before its clip began).
#include "chat_screen.h"
#include "signed_in_fixture.h"
#include "test_main.h"

#include "core/audio/media_backend.h"
#include "core/audio/media_module.h"
#include "core/media/net_image_provider.h"
#include "features/chat/chat_controller.h"
#include "features/chat/composer_controller.h"
#include "waits.h"

#include <QFileInfo>
#include <QQuickItem>
#include <QQuickWindow>
#include <QThread>

#include <dlfcn.h>

using namespace vt;
using namespace vt::test;

namespace {

// Whether the process has the media module loaded (asked without loading it).
bool mediaModuleLoaded()
{
    for (const QString& candidate : av::moduleCandidates(QLatin1String(av::kMediaModule))) {
        const QFileInfo named(candidate);
        const QString path
            = named.path() + QStringLiteral("/lib") + named.fileName() + QStringLiteral(".so");
        if (void* handle = dlopen(path.toLocal8Bit().constData(), RTLD_LAZY | RTLD_NOLOAD)) {
            dlclose(handle);
            return true;
        }
    }
    return false;
}

} // namespace

class TestVoiceFirstPress : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void initTestCase() { qputenv("VANTORELL_AUDIO_SOURCE", "audiotestsrc"); }

    void firstHoldRecords()
    {
        // Nothing in this process has loaded the module yet.
        QVERIFY(!mediaModuleLoaded());
        ComposedFixture f;
        f.start();
        ScreenWindow w(*f.container);
        vt::installNetImages(w.engine, *f.container);
        ChatController* c = showChatPage(w, bob, 420);
        QVERIFY(c);
        QTRY_VERIFY(c->window()->entered());
        QVERIFY(!mediaModuleLoaded());

        // Voice mode puts the talk button on screen; the module loads before any press.
        c->composer()->toggleVoice();
        QQuickItem* button = nullptr;
        QTRY_VERIFY((button = findVisibleItem(w.root, u"holdToTalk"_qs))
            && button->property("controller").isValid());
        QTRY_VERIFY_WITH_TIMEOUT(mediaModuleLoaded(), 30000);

        // The first press records: the overlay shows while the pointer is held, and the
        // clip goes out on release.
        auto* voice = button->property("controller").value<QObject*>();
        QVERIFY(voice);
        const int uploads = f.requests("/common/upload/uploadFile");
        const auto at = settledCentre([&] { return findVisibleItem(w.root, u"holdToTalk"_qs); });
        QVERIFY(at);
        QTest::mousePress(&w.window, Qt::LeftButton, {}, at->toPoint());
        QTRY_VERIFY_WITH_TIMEOUT(voice->property("recording").toBool(), 10000);
        QVERIFY(voice->property("overlayShown").toBool());
        f.clock->advance(1500);
        QTest::mouseRelease(&w.window, Qt::LeftButton, {}, at->toPoint());
        QTRY_VERIFY(!voice->property("recording").toBool());
        QTRY_COMPARE_WITH_TIMEOUT(f.requests("/common/upload/uploadFile"), uploads + 1, 15000);
        QVERIFY(f.toasts.isEmpty());
    }
};

VT_TEST_MAIN(TestVoiceFirstPress)
#include "test_voice_first_press.moc"
