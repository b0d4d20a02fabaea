// Scrolling a chat of 2 000 messages from the newest to the oldest, offscreen: the chat's own
// bubbles over a message list mixing texts, pictures (real JPEG files served by the loopback
// backend, each at its own address, through the image cache), stickers, files and voice
// clips, beside the same scroll over text bubbles only. Reports the time per rendered frame
// (median and 95th percentile) and the peak memory of each, and the ratios.

#include "composition/services/services.h"
#include "core/config/app_config.h"
#include "core/i18n/app_i18n.h"
#include "core/media/net_image_provider.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "demo_backend.h"
#include "features/chat/message_list_model.h"
#include "loopback_backend.h"

#include <QFile>
#include <QGuiApplication>
#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>

using namespace vt;

namespace {

constexpr int kMessages = 2000;

// Peak resident memory of the process so far, in MiB.
double peakMiB()
{
    // On Linux, VmHWM is the kernel's high-water mark of resident memory, so the figure never
    // falls while the process runs. Where the file can't be opened or has no such line, the peak
    // reads as 0.
    QFile status(QStringLiteral("/proc/self/status"));
    if (!status.open(QIODevice::ReadOnly)) {
        return 0;
    }
    for (const QByteArray& line : status.readAll().split('\n')) {
        if (line.startsWith("VmHWM:")) {
            // The line carries its value in kB: "VmHWM:   204800 kB" loses its six-character
            // label, is trimmed and cut at the space, and 204800 / 1024 gives 200 MiB.
            return line.mid(6).trimmed().split(' ').first().toDouble() / 1024.0;
        }
    }
    return 0;
}

// Everything about a message follows from `i`, so the text-only and the media list have the same
// senders and times and differ only in type, content and `ext`.
Message messageAt(int i, bool media, const QString& base)
{
    QString type = QStringLiteral("text");
    QString content = QStringLiteral("message number %1 with some words in it").arg(i);
    QJsonObject ext;
    if (media) {
        // Remainder 0 stays a text, so the 2000 messages split into 400 of each kind. Message 7
        // leaves 2 and becomes a sticker.
        switch (i % 5) {
        case 1:
            type = QStringLiteral("image");
            content = base + QStringLiteral("/p/%1.jpg").arg(i);
            ext = { { QStringLiteral("width"), 800 }, { QStringLiteral("height"), 600 } };
            break;
        case 2:
            type = QStringLiteral("emoji");
            // Stickers repeat their addresses: with `i` two above a multiple of five, `i % 20` is
            // 2, 7, 12 or 17.
            content = base + QStringLiteral("/s/%1.png").arg(i % 20);
            break;
        case 3:
            type = QStringLiteral("file");
            content = base + QStringLiteral("/f/%1.pdf").arg(i);
            ext = { { QStringLiteral("name"), QStringLiteral("Report %1.pdf").arg(i) },
                { QStringLiteral("size"), 4096 } };
            break;
        case 4:
            type = QStringLiteral("voice");
            content = base + QStringLiteral("/v/%1.mp3").arg(i);
            ext = { { QStringLiteral("duration"), i % 40 } };
            break;
        default:
            break;
        }
    }
    // "u1" is the id modelOf() passes to setMe(), so one message in three is the user's own. As 3
    // and 5 share no factor, each kind comes from both senders.
    const QString from = i % 3 == 0 ? QStringLiteral("u1") : QStringLiteral("u2");
    return Message(i + 1, i + 1, QStringLiteral("m%1").arg(i), std::nullopt, QStringLiteral("u2"),
        from, QStringLiteral("Bob"), QString(), QStringLiteral("u1"), QStringLiteral("u1"), type,
        content, 1'600'000'000'000 + i * 1000, {}, ext, 0, 1, 0, 0, QStringLiteral("sent"), {});
}

// Frame times in milliseconds, the peak in MiB.
struct Result {
    double median = 0;
    double p95 = 0;
    double peak = 0;
};

// Scrolls `list` from its newest end to its oldest, one step per rendered frame.
Result scroll(QQuickWindow& window, QQuickItem* list)
{
    std::vector<double> frames;
    auto last = std::chrono::steady_clock::now();
    QEventLoop loop;
    bool done = false;
    // Each swapped frame is timed, then moves the list and asks for the next one, which keeps the
    // loop going. With `loop` as context the handler runs on this thread even if a render thread
    // swaps the frame, and it is disconnected when scroll() returns, before its captured locals
    // are gone.
    QObject::connect(&window, &QQuickWindow::frameSwapped, &loop, [&] {
        const auto now = std::chrono::steady_clock::now();
        frames.push_back(std::chrono::duration<double, std::milli>(now - last).count());
        last = now;
        // Checked one frame after the end was reached, so the frame that draws the oldest messages
        // is still timed.
        if (done) {
            loop.quit();
            return;
        }
        // Read afresh for each frame, because a ListView moves its origin as it refines its
        // estimate of the rows' heights.
        const qreal origin = list->property("originY").toReal();
        const qreal y = list->property("contentY").toReal();
        const qreal next = y - 240;
        // The last step is cut short at the origin: from -900 with the origin at -1000, a full
        // step would land on -1140.
        if (next <= origin) {
            list->setProperty("contentY", origin);
            done = true;
        } else {
            list->setProperty("contentY", next);
        }
        window.update();
    });
    window.update();
    loop.exec();
    // The first interval ends before any scroll step is drawn, so it goes, and before the sort,
    // while it is still in front. At least one frame remains, since `done` is set in one frame and
    // acted on in a later one.
    frames.erase(frames.begin());
    std::sort(frames.begin(), frames.end());
    Result r;
    r.median = frames[frames.size() / 2];
    // With 50 frames, 47.5 is cut to index 47, the 48th shortest time.
    r.p95 = frames[std::min(frames.size() - 1, size_t(double(frames.size()) * 0.95))];
    r.peak = peakMiB();
    std::printf("  %zu frames\n", frames.size());
    return r;
}

Result run(QQmlEngine& engine, QQuickWindow& window, MessageListModel& model)
{
    // The list has its size before its model, as the page's anchored list has once laid out:
    // a list filled at zero size creates every row at once and keeps them all.
    QQmlComponent component(&engine);
    component.setData("import QtQuick\nimport Vantorell.Chat\n"
                      "ListView { id: list; required property var messages\n"
                      " objectName: \"messageList\"; model: messages\n"
                      " verticalLayoutDirection: ListView.BottomToTop; reuseItems: true\n"
                      " cacheBuffer: 600; width: 420; height: 800\n"
                      " delegate: MessageBubble { required row\n"
                      "  width: ListView.view.width; unit: 420 / 750 } }",
        QUrl(QStringLiteral("qrc:/bench/ChatScroll.qml")));
    // `messages` is a required property, so it has to be given at creation.
    auto* list = qobject_cast<QQuickItem*>(component.createWithInitialProperties(
        { { QStringLiteral("messages"), QVariant::fromValue(&model) } }));
    if (!list) {
        std::fprintf(stderr, "%s\n", qPrintable(component.errorString()));
        std::exit(1);
    }
    // This sets the visual parent only. The list is still deleted by hand below.
    list->setParentItem(window.contentItem());
    list->setSize(window.size());
    // Settle at the newest end first.
    for (int i = 0; i < 10; ++i) {
        QCoreApplication::processEvents();
    }
    const Result r = scroll(window, list);
    // Gone before the next run, so that the two lists never share the window. Deferred deletions
    // are flushed by hand, as no event loop runs between the runs.
    delete list;
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return r;
}

} // namespace

int main(int argc, char** argv)
{
    QGuiApplication app(argc, argv);
    test::LoopbackBackend backend;
    if (!backend.start()) {
        return 1;
    }
    qputenv("VANTORELL_CA_FILE", backend.caFile().toUtf8());
    const QByteArray photo = test::demoMediaFile(QStringLiteral("photo.jpg"));
    const QByteArray sticker = test::demoMediaFile(QStringLiteral("sticker.png"));
    for (int i = 0; i < kMessages; ++i) {
        backend.serveFile(QStringLiteral("/p/%1.jpg").arg(i), photo, "image/jpeg");
    }
    for (int i = 0; i < 20; ++i) {
        backend.serveFile(QStringLiteral("/s/%1.png").arg(i), sticker, "image/png");
    }

    QTemporaryDir dir;
    // Set before the services are registered, so cache paths Qt derives from it point into a new,
    // empty directory. `dir` is declared before the container and the engine, and so is removed
    // after both are destroyed.
    qputenv("XDG_CACHE_HOME", dir.path().toUtf8());
    ServiceContainer container;
    registerServices(container);
    container.override<AppConfig>(std::make_unique<AppConfig>(backend.host(), QString()));
    container.get<AppI18n>().loadNow(QStringLiteral("en"));
    QQmlEngine engine;
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    container.attachTo(&engine);
    installNetImages(engine, container);
    QQuickWindow window;
    window.resize(420, 800);
    window.show();

    const auto modelOf = [&](bool media) {
        auto model
            = std::make_unique<MessageListModel>(container.get<AppI18n>(), container.get<Clock>());
        model->setMe(QStringLiteral("u1"));
        QList<Message> messages;
        for (int i = 0; i < kMessages; ++i) {
            messages << messageAt(i, media, backend.apiBase());
        }
        model->setWindow(messages, false);
        return model;
    };
    // Both models are filled before the first scroll, so their messages count in both peaks and
    // cancel out in the difference.
    auto texts = modelOf(false);
    auto media = modelOf(true);
    std::printf("text-only scroll\n");
    // The text run has to come first: the process peak can only rise, and after a media scroll the
    // text figure would include the pictures' memory.
    const Result plain = run(engine, window, *texts);
    std::printf(
        "  median %.2f ms, p95 %.2f ms, peak %.1f MiB\n", plain.median, plain.p95, plain.peak);
    std::printf("media scroll\n");
    const Result mixed = run(engine, window, *media);
    std::printf(
        "  median %.2f ms, p95 %.2f ms, peak %.1f MiB\n", mixed.median, mixed.p95, mixed.peak);
    // The goal is only printed. The exit code is 0 whatever the ratio.
    std::printf(
        "ratio media / text: median %.2f, p95 %.2f (goal p95 <= 2), peak memory +%.1f MiB\n",
        mixed.median / plain.median, mixed.p95 / plain.p95, mixed.peak - plain.peak);
    return 0;
}
