/*
 * Tests the toast controller by itself on a manual clock, and then through the QML layer that
 * draws it. A toast is shown, starts fading when its time is up, and is removed when the view
 * reports the end of the fade or a time limit passes. The serial tells a newly shown toast from an
 * ignored repeat. An overlay has to be attached first: the plain tests attach a bare QObject,
 * while the QML layer attaches itself.
 */
#include "composition/services/services.h"
#include "core/notify/notice_bus.h"
#include "core/ui/toast_controller.h"
#include "core/util/service_container.h"
#include "manual_clock.h"
#include "test_main.h"

#include <QQmlComponent>
#include <QQmlEngine>
#include <QQuickItem>
#include <QtQml/qqmlextensionplugin.h>
#include <QtTest>

using namespace vt;

namespace {

// The toast layer in an engine of its own, over the controller of that engine's container.
struct ToastLayerHost {
    // Declared first so that it is destroyed last: the QML items and the engine go while the
    // controller they use still exists.
    ServiceContainer container;
    QQmlEngine engine;
    std::unique_ptr<QObject> root;
    QString error;

    ToastLayerHost()
    {
        vt::registerServices(container);
        // Replaced before the QML is created, so that the controller the layer finds already runs
        // on the manual clock.
        container.override<Clock>(std::make_unique<vt::test::ManualClock>());
        engine.addImportPath(QStringLiteral("qrc:/qt/qml")); // as the app's engine does
        container.attachTo(&engine);
        QQmlComponent host(&engine);
        host.setData(R"(
            import QtQuick
            import Vantorell.Ui
            Item { width: 800; height: 600; ZavixToastLayer {} }
        )",
            QUrl(QStringLiteral("qrc:/toast_host.qml")));
        root.reset(host.create());
        // Kept for the failure message of the tests, which check root before they use it.
        error = host.errorString();
    }
};

} // namespace

class TestToast : public QObject {
    Q_OBJECT
private:
    std::unique_ptr<vt::test::ManualClock> m_clock;
    std::unique_ptr<ToastController> m_toast;
    QObject m_overlay;

private Q_SLOTS:
    void init()
    {
        m_clock = std::make_unique<vt::test::ManualClock>();
        m_toast = std::make_unique<ToastController>(*m_clock, nullptr);
        m_toast->attachOverlay(&m_overlay);
    }
    void cleanup()
    {
        // The controller goes before the clock it was built on, since it may still have a timer
        // there.
        m_toast.reset();
        m_clock.reset();
    }

    // A repeat neither raises the serial nor restarts the time: 1000 + 799 ms leaves the toast
    // fully shown, and one more millisecond starts the fade.
    void sameTextTwiceShowsOnce()
    {
        m_toast->show(QStringLiteral("已复制"));
        const int serial = m_toast->serial();
        m_clock->advance(1000);
        m_toast->show(QStringLiteral("已复制"));
        QCOMPARE(m_toast->serial(), serial);
        m_clock->advance(799);
        QVERIFY(!m_toast->fading());
        m_clock->advance(1); // 1800 ms after the first post, not the second
        QVERIFY(m_toast->fading());
        // While it fades the same text is still ignored...
        m_toast->show(QStringLiteral("已复制"));
        QCOMPARE(m_toast->serial(), serial);
        // The bare overlay never reports a finished fade, so here the limit alone removes the
        // toast.
        m_clock->advance(ToastController::kFadeLimitMs);
        QVERIFY(!m_toast->shown());
        // ...and after the removal it shows again.
        m_toast->show(QStringLiteral("已复制"));
        QCOMPARE(m_toast->serial(), serial + 1);
        QVERIFY(m_toast->shown());
    }

    void differentTextReplacesWithItsOwnTime()
    {
        m_toast->show(QStringLiteral("一"));
        // Only 300 ms of the first toast's 1800 are left. If its timer outlived the replacement,
        // it would fire within the 1799 ms below and fade the second toast too early.
        m_clock->advance(1500);
        m_toast->show(QStringLiteral("二"));
        QCOMPARE(m_toast->text(), QStringLiteral("二"));
        QVERIFY(!m_toast->fading());
        m_clock->advance(1799);
        QVERIFY(!m_toast->fading());
        m_clock->advance(1);
        QVERIFY(m_toast->fading());
        m_toast->fadeFinished(m_toast->serial()); // the view finished its animation
        QVERIFY(!m_toast->shown());
    }

    // A label or an action alone is enough for the longer time, but the button needs both.
    void actionTimes_data()
    {
        QTest::addColumn<QString>("label");
        QTest::addColumn<bool>("withAction");
        QTest::addColumn<bool>("button");
        QTest::addColumn<qint64>("stays");
        QTest::newRow("plain") << "" << false << false << ToastController::kPlainMs;
        QTest::newRow("label, no action")
            << "去授权" << false << false << ToastController::kWithActionMs;
        QTest::newRow("action, no label") << "" << true << false << ToastController::kWithActionMs;
        QTest::newRow("both") << "去授权" << true << true << ToastController::kWithActionMs;
    }
    void actionTimes()
    {
        QFETCH(QString, label);
        QFETCH(bool, withAction);
        QFETCH(bool, button);
        QFETCH(qint64, stays);
        // Left empty, the function stands for a toast without an action.
        std::function<void()> action;
        if (withAction) {
            action = [] {};
        }
        m_toast->show(QStringLiteral("需要权限"), label, action);
        QCOMPARE(m_toast->showAction(), button);
        m_clock->advance(stays - 1);
        QVERIFY(!m_toast->fading());
        m_clock->advance(1);
        QVERIFY(m_toast->fading());
    }

    void actionRemovesThenRunsOnce()
    {
        int runs = 0;
        // Starts as true, so the check below passes only if the callback ran and found the toast
        // already removed.
        bool shownWhenRun = true;
        m_toast->show(QStringLiteral("需要权限"), QStringLiteral("去授权"), [&] {
            ++runs;
            shownWhenRun = m_toast->shown();
        });
        m_toast->triggerAction();
        // The first call used up the action together with the toast, so the second finds nothing
        // to run.
        m_toast->triggerAction();
        QCOMPARE(runs, 1);
        QVERIFY(!shownWhenRun);
        QCOMPARE(m_clock->activeTimers(), 0); // the dismiss timer is gone too
    }

    void withoutOverlayNothingShows()
    {
        // Undoes the attachment made in init(). The post is then dropped, not kept for a later
        // overlay to show at once.
        m_toast->detachOverlay(&m_overlay);
        m_toast->show(QStringLiteral("无处显示"));
        QVERIFY(!m_toast->shown());
    }

    // The QML layer over the controller of its engine's container.
    void layerShowsTheToast()
    {
        ToastLayerHost layer;
        QVERIFY2(layer.root, qPrintable(layer.error));
        auto& root = layer.root;
        auto& toast = layer.container.get<ToastController>();
        // Nothing here attaches an overlay by hand, so creating the layer must have done it.
        QVERIFY(toast.hasOverlay());
        toast.show(QStringLiteral("<b>不是富文本</b>"));
        auto* box = root->findChild<QQuickItem*>(QStringLiteral("zavixToast"));
        QVERIFY(box);
        QVERIFY(box->isVisible());
        // At most 60 percent of the 800 wide host, which is 480, with half a pixel allowed for
        // rounding.
        QVERIFY(box->width() <= 800 * 0.6 + 0.5);
        // The fade-in runs in real time and not on the manual clock, so it is polled for.
        QTRY_COMPARE(box->opacity(), 1.0);
        // Time up: the view fades the toast out and reports back, well before the limit.
        static_cast<vt::test::ManualClock&>(layer.container.get<Clock>())
            .advance(ToastController::kPlainMs);
        QVERIFY(toast.fading());
        // The manual clock stands still from here, so the fade limit cannot pass and only the
        // view's report can remove the toast.
        QTRY_VERIFY(!toast.shown());
        QVERIFY(!box->isVisible());
        // Destroying the layer must detach it, or the controller would go on accepting toasts with
        // no view to draw them.
        root.reset();
        QVERIFY(!toast.hasOverlay());
    }

    // The action button is made only for a toast with an action, and its tap runs the action.
    void layerMakesTheActionButtonOnlyWhenAsked()
    {
        ToastLayerHost layer;
        QVERIFY2(layer.root, qPrintable(layer.error));
        auto& root = layer.root;
        auto& toast = layer.container.get<ToastController>();
        auto* box = root->findChild<QQuickItem*>(QStringLiteral("zavixToast"));
        auto* action = root->findChild<QQuickItem*>(QStringLiteral("zavixToastAction"));
        QVERIFY(box && action);
        // Looked up afresh on each use, because the button exists only while a toast asks for it
        // and a stored pointer could go stale.
        const auto button = [&] { return action->property("item").value<QQuickItem*>(); };

        toast.show(QStringLiteral("已复制"));
        QVERIFY(!button());
        QVERIFY(!action->isVisible());

        int runs = 0;
        toast.show(QStringLiteral("需要权限"), QStringLiteral("去授权"), [&] { ++runs; });
        QVERIFY(button());
        QVERIFY(action->isVisible());
        QCOMPARE(button()->property("text").toString(), QStringLiteral("去授权"));
        // The box is as wide as the wider of the text and the button.
        QVERIFY(box->width() >= button()->implicitWidth());
        // Emits the button's signal by name, so no pointer event or window is needed.
        QVERIFY(QMetaObject::invokeMethod(button(), "clicked"));
        QCOMPARE(runs, 1);
        QVERIFY(!toast.shown());
    }
};

VT_TEST_MAIN(TestToast)
#include "test_toast.moc"
