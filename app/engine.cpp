#include "engine.h"

#include "composition/composition.h"
#include "composition/services/services.h"
#include "core/channel/messenger.h"
#include "core/i18n/app_i18n.h"
#include "core/i18n/locale_controller.h"
#include "core/media/net_image_provider.h"
#include "core/net/network_access.h"
#include "core/platform/app_foreground.h"
#include "core/platform/message_notification_presenter.h"
#include "core/platform/tray_native.h"
#include "core/router/app_router.h"
#include "core/router/signed_out_page.h"
#include "core/store/credential_store.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/memory_release.h"
#include "core/util/next_emission.h"
#include "core/util/service_container.h"
#include "core/util/spawn.h"
#include "domain/notify/notification_host.h"
#include "domain/session/startup_sequence.h"
#include "domain/window/desktop_window_args.h"
#include "features/root/root_locale_follower.h"
#include "features/window/desktop_child_root.h"

#include <QCoreApplication>
#include <QCoroTimer>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTimer>

#include <atomic>
#include <memory>

#include "qml_plugin_imports.inc"

namespace vt {

namespace {

const QUrl kRootUrl(QStringLiteral("qrc:/qt/qml/Vantorell/Root/Root.qml"));
const QUrl kChildRootUrl(QStringLiteral("qrc:/qt/qml/Vantorell/Window/ChildRoot.qml"));
const QUrl kSplashUrl(QStringLiteral("qrc:/qt/qml/Vantorell/Splash/SplashPage.qml"));
// How long start-up waits for the splash to reach the screen. A window that is shown but
// never painted (a broken graphics stack) must not stop the client.
constexpr std::chrono::milliseconds kFirstFrameLimit { 1500 };

// One preference store for the whole process, so no window overwrites another's keys. Never
// freed: a write may still be on its way when the last engine goes.
CredentialStore& processPreferences()
{
    static auto* store = new CredentialStore();
    return *store;
}

// The keyring answers over D-Bus: asked before the splash is made, the answers are in by the
// time the first frame is, when the preference step awaits the same opening. A failure is the
// step's to report (it tries once more).
OwnedTask<> openEarly(CredentialStore& store)
{
    try {
        co_await store.open();
    } catch (const std::exception&) {
    }
}

// Logs `line` from the render thread as the first frame that holds what this thread has made
// so far reaches the screen: the next frame synchronised with it, not one the render thread's
// own animations were drawing meanwhile. Its time is when the user sees that screen.
void logFrameShown(QQuickWindow* window, const QString& line)
{
    struct Watch {
        std::atomic<bool> synchronised { false };
        QMetaObject::Connection synced;
        QMetaObject::Connection swapped;
    };
    auto watch = std::make_shared<Watch>();
    watch->synced = QObject::connect(
        window, &QQuickWindow::afterSynchronizing, window, [watch] { watch->synchronised = true; },
        Qt::DirectConnection);
    watch->swapped = QObject::connect(
        window, &QQuickWindow::frameSwapped, window,
        [watch, line] {
            if (watch->synchronised.exchange(false)) {
                log::line(line);
                QObject::disconnect(watch->synced);
                QObject::disconnect(watch->swapped);
            }
        },
        Qt::DirectConnection);
}

} // namespace

Engine::Engine(QQuickWindow* window, QStringList entryArgs, Messenger* messenger)
    : QObject(window)
    , m_window(window)
    , m_entryArgs(std::move(entryArgs))
    , m_messenger(messenger)
    , m_container(std::make_unique<ServiceContainer>())
    , m_qml(std::make_unique<QQmlEngine>())
{
    m_container->provide<CredentialStore>(&processPreferences());
    // Without a host (tests, tools) the engine's channels still exist; nobody answers them.
    if (!m_messenger) {
        m_messenger = new Messenger(this);
    }
    m_container->provide<MessengerEnd>(m_messenger->app());
    // A child window reads its kind from its launch argument only.
    if (const std::optional<DesktopWindowArgs> args = windowArgsOf(m_entryArgs)) {
        m_child = true;
        composeChildWindow(*m_container, *args);
    } else {
        composeMainWindow(*m_container);
    }
    prepareQmlEngine(*m_qml, *m_container);
}

Engine::~Engine()
{
    m_notifications.reset();
    m_locale.reset();
    delete m_splash;
    delete m_root;
    // Views release their delegates later: the pages' controllers in them (a chat page saves
    // its draft on leaving) go now, while the services are still there.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // The QML engine goes before the services its singletons point at.
    m_rootAhead.reset();
    m_pageAhead.clear();
    m_sharedLogo.reset();
    m_qml.reset();
    m_container.reset();
}

void Engine::prepareQmlEngine(QQmlEngine& engine, ServiceContainer& container)
{
    engine.addImportPath(QStringLiteral("qrc:/qt/qml"));
    container.attachTo(&engine);
    // Remote pictures of every screen go through the engine's one image cache.
    installNetImages(engine, container);
}

void Engine::start()
{
    CredentialStore& store = m_container->get<CredentialStore>();
    spawn(openEarly(store), QStringLiteral("[存储]"));
    // Read from the plain file as the opening began. No user stored: the route will be the
    // sign-in page. A signed-in start pays nothing for it.
    const bool signInAhead = !m_child && m_window && !store.hasStoredUser();
    if (signInAhead) {
        m_sharedLogo = std::make_unique<RoundedImage::SharedDecoding>();
    }
    showSplash();
    if (!m_child) {
        // The loader's thread reads and links the root's files and imports (the controls'
        // plugins among them) while this one waits for the splash's first frame and runs the
        // start-up steps; the root is made from them without waiting.
        m_rootAhead
            = std::make_unique<QQmlComponent>(m_qml.get(), kRootUrl, QQmlComponent::Asynchronous);
        // The sign-in page's files (and their imports, the shapes plugin among them) next.
        if (signInAhead) {
            for (const QUrl& url : m_container->get<SignedOutPage>().files(m_window->width())) {
                m_pageAhead.push_back(
                    std::make_unique<QQmlComponent>(m_qml.get(), url, QQmlComponent::Asynchronous));
            }
        }
    }
    // After the host has shown the window: what waits on other processes or threads starts
    // while the render thread draws the first frame, which the start-up steps wait for.
    QTimer::singleShot(0, this, &Engine::warmUp);
    spawn(startUp(), QStringLiteral("[启动]"), QStringLiteral("启动失败"));
}

OwnedTask<> Engine::startUp()
{
    try {
        // The splash reaches the screen before any start-up work can hold the event loop.
        co_await firstFrame();
        // The services come up in their fixed order (preferences and language first); a child
        // window hands over instead and shows no root of ours.
        const std::unique_ptr<StartupSequence> sequence
            = startupSequence(*m_container, m_entryArgs);
        const bool mainWindow = co_await sequence->run();
        if (!mainWindow) {
            if (m_child) {
                showChildRoot();
            }
            m_pageAhead.clear();
            m_sharedLogo.reset();
            delete m_splash;
            co_return;
        }
        // Closed pages leave their script objects to the QML engine's collector, which may
        // not run for a long time on a quiet screen: it runs before each heap release.
        connect(&m_container->get<MemoryRelease>(), &MemoryRelease::releasing, m_qml.get(),
            [engine = m_qml.get()] { engine->collectGarbage(); });
        showRoot();
        m_container->get<TrayNative>().follow(m_container->get<AppI18n>());
    } catch (const std::exception& e) {
        log::warn(u"[启动]", u"启动失败", QString::fromUtf8(e.what()));
        Q_EMIT startFailed(QString::fromUtf8(e.what()));
    }
}

void Engine::warmUp()
{
    NetworkAccess::warmUpTls();
}

void Engine::showSplash()
{
    if (!m_window) {
        return;
    }
    QQmlComponent component(m_qml.get(), kSplashUrl);
    m_splash = qobject_cast<QQuickItem*>(component.create());
    if (!m_splash) {
        log::warn(u"[启动]", u"启动页加载失败", component.errorString());
        return;
    }
    fill(m_splash);
}

OwnedTask<> Engine::firstFrame()
{
    QPointer<QQuickWindow> window(m_window);
    if (window && !window->isVisible()) {
        // The host shows its window right after starting the engine: one turn of the loop.
        co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    }
    if (!m_splash || !window || !window->isVisible()) {
        co_return; // nothing on screen to wait for (a window started hidden)
    }
    // frameSwapped comes from the render thread; the wait resumes on this one, once, even
    // when the frame and the limit land in the same turn (qCoro's own limit resumes twice).
    SystemClock clock;
    co_await nextEmission(window.data(), &QQuickWindow::frameSwapped, &clock,
        std::chrono::duration_cast<std::chrono::milliseconds>(kFirstFrameLimit).count());
}

void Engine::fill(QQuickItem* item)
{
    QQuickItem* content = m_window->contentItem();
    item->setParentItem(content);
    item->setSize(content->size());
    connect(content, &QQuickItem::widthChanged, item,
        [item, content] { item->setWidth(content->width()); });
    connect(content, &QQuickItem::heightChanged, item,
        [item, content] { item->setHeight(content->height()); });
}

void Engine::showChildRoot()
{
    QQmlComponent component(m_qml.get(), kChildRootUrl);
    DesktopChildRoot& child = m_container->get<DesktopChildRoot>();
    QObject* created = component.createWithInitialProperties(
        { { QStringLiteral("child"), QVariant::fromValue(&child) } });
    m_root = qobject_cast<QQuickItem*>(created);
    if (!m_root) {
        const QString error = component.errorString();
        delete created;
        log::warn(u"[窗口]", u"子窗口界面加载失败", error);
        Q_EMIT startFailed(error);
        return;
    }
    fill(m_root);
    m_locale = std::make_unique<RootLocaleFollower>(*m_qml, m_container->get<LocaleController>());
    Q_EMIT rootShown();
}

void Engine::showRoot()
{
    // Completes the loading started ahead, if it has not finished.
    QQmlComponent component(m_qml.get(), kRootUrl);
    m_rootAhead.reset();
    // What the first page was given ahead goes once the root (and that page) is made.
    const auto pageAhead = std::move(m_pageAhead);
    const auto sharedLogo = std::move(m_sharedLogo);
    // In the window at its size before its bindings run and its router view pushes the first
    // page: made outside, the page would lay out for a width of 0 and without a window (the
    // narrow sign-in layout), then again for the window.
    QObject* created = component.beginCreate(m_qml->rootContext());
    if (!created) {
        const QString error = component.errorString();
        log::warn(u"[启动]", u"根界面加载失败", error);
        Q_EMIT startFailed(error);
        return;
    }
    m_root = qobject_cast<QQuickItem*>(created);
    if (!m_root) {
        component.completeCreate();
        delete created;
        Q_EMIT startFailed(QStringLiteral("root is not an item"));
        return;
    }
    fill(m_root);
    component.completeCreate();
    delete m_splash;
    logFrameShown(m_window, QStringLiteral("[启动] 首屏已上屏"));
    m_locale = std::make_unique<RootLocaleFollower>(*m_qml, m_container->get<LocaleController>());
    m_notifications
        = std::make_unique<NotificationHost>(*m_window, m_container->get<AppForeground>(),
            m_container->get<MessageNotificationPresenter>(), m_container->get<AppRouter>());
    m_notifications->start();
    Q_EMIT rootShown();
}

} // namespace vt
