/*
 * Registers the factories for the application's basic services: platform adapters, media, network
 * and user interface. A factory runs when its service is asked for and pulls its own dependencies
 * from the container, so one request can build a whole chain. Two entries throw on purpose,
 * because the engine has to put the real object into the container first. The image provider for
 * QML is installed by a separate function, since that needs an engine as well as the container.
 */
#include "composition/services/services.h"

#include "core/audio/message_alerter.h"
#include "core/audio/speech_to_text_service.h"
#include "core/audio/voice_player.h"
#include "core/audio/voice_recorder.h"
#include "core/channel/messenger.h"
#include "core/config/app_config.h"
#include "core/config/settings.h"
#include "core/i18n/app_i18n.h"
#include "core/i18n/locale_controller.h"
#include "core/i18n/system_locales.h"
#include "core/media/image_cache.h"
#include "core/media/media_downloader.h"
#include "core/media/media_picker.h"
#include "core/media/media_saver.h"
#include "core/media/net_image_provider.h"
#include "core/media/portal_file_chooser.h"
#include "core/media/quick_file_chooser.h"
#include "core/net/api_client.h"
#include "core/net/network_access.h"
#include "core/notify/notice_bus.h"
#include "core/platform/app_foreground.h"
#include "core/platform/app_version_source.h"
#include "core/platform/call_self_check_switch.h"
#include "core/platform/desktop_window_native.h"
#include "core/platform/message_notification_presenter.h"
#include "core/platform/multi_window.h"
#include "core/platform/noop_adapters.h"
#include "core/platform/permission_gateway.h"
#include "core/platform/platform_adapters.h"
#include "core/platform/system_app_installer.h"
#include "core/platform/system_app_uninstaller.h"
#include "core/platform/system_health_notifier.h"
#include "core/platform/system_media_session.h"
#include "core/platform/tray_native.h"
#include "core/router/app_router.h"
#include "core/router/route_table.h"
#include "core/router/session_guard.h"
#include "core/store/credential_store.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "core/ui/dialogs_qml.h"
#include "core/ui/permission_guide.h"
#include "core/ui/toast_controller.h"
#include "core/util/clock.h"
#include "core/util/memory_release.h"
#include "core/util/service_container.h"
#include "core/ws/ws_client.h"
#include "core/ws/ws_service.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDir>
#include <QQmlEngine>
#include <QStandardPaths>

#include <stdexcept>

namespace vt {

namespace {

// Registers T with a factory that default-constructs Made and hands it out as a T. Made falls back
// to T itself, so noop<CallSelfCheckSwitch> makes a plain CallSelfCheckSwitch. Despite the name
// the result need not be idle: noop<PermissionGateway, SystemPermissionGateway> registers the
// system implementation. It suits only types whose constructor needs nothing from the container.
template <typename T, typename Made = T> void noop(ServiceContainer& services)
{
    services.factory<T>([](ServiceContainer&) { return std::make_unique<Made>(); });
}

void registerPlatform(ServiceContainer& services)
{
    // The engine provides both before anything reads them; a container without them fails.
    services.factory<CredentialStore>([](ServiceContainer&) -> std::unique_ptr<CredentialStore> {
        // The return type is written out because a lambda that only throws would otherwise be
        // deduced as returning void. Services that take the preference store, such as ApiClient
        // and LocaleController, fail with this error too if the engine has not provided it.
        throw std::logic_error("CredentialStore 未提供：引擎须先把偏好存储交给容器");
    });
    services.factory<MessengerEnd>([](ServiceContainer&) -> std::unique_ptr<MessengerEnd> {
        // Code that can do without a messenger must ask has() before get(), as AppVersionSource
        // and MultiWindow do below, because get() ends in this exception.
        throw std::logic_error("the engine has no messenger");
    });
    services.factory<Clock>([](ServiceContainer&) { return std::make_unique<SystemClock>(); });
    // Time is taken from the Clock service and not from the system directly, so a container with
    // another Clock changes it for the services built on it.
    services.factory<MemoryRelease>(
        [](ServiceContainer& c) { return std::make_unique<MemoryRelease>(c.get<Clock>()); });
    // The settings are read when the configuration is first asked for, so they must be in place
    // before that.
    services.factory<AppConfig>(
        [](ServiceContainer&) { return std::make_unique<AppConfig>(AppConfig::fromSettings()); });
    noop<PermissionGateway, SystemPermissionGateway>(services);
    noop<CallWindow, NoopCallWindow>(services);
    noop<CallKit, NoopCallKit>(services);
    noop<CallPip, NoopCallPip>(services);
    noop<CallKeepAlive, NoopCallKeepAlive>(services);
    noop<CallSelfCheckSwitch>(services);
    noop<BackgroundHealth, NoopBackgroundHealth>(services);
    // Dialogs is registered later, in registerUi. That works because the lookup happens when the
    // guide is made.
    services.factory<PermissionGuide>([](ServiceContainer& c) {
        return std::make_unique<PermissionGuide>(
            c.get<PermissionGateway>(), c.get<Dialogs>(), c.get<AppI18n>());
    });
    noop<AudioSessionConfigurator, NoopAudioSessionConfigurator>(services);
    noop<AppInstaller, SystemAppInstaller>(services);
    services.factory<AppUninstaller>([](ServiceContainer& c) {
        // The exit function is passed in, so the uninstaller ends the event loop through this
        // callback with the code it chooses.
        return std::make_unique<SystemAppUninstaller>(
            SystemAppUninstaller::executableDirectory(),
            [](int code) { QCoreApplication::exit(code); }, &c.get<Clock>());
    });
    services.factory<AppVersionSource>([](ServiceContainer& c) {
        // Without a messenger (an engine made by a test) the version reads as the fallback
        // instead of failing every service that asks for it.
        return std::make_unique<PlatformAppVersionSource>(
            c.has<MessengerEnd>() ? &c.get<MessengerEnd>() : nullptr);
    });
    services.factory<AppVersionInfoProvider>([](ServiceContainer& c) {
        return std::make_unique<AppVersionInfoProvider>(c.get<AppVersionSource>());
    });
    services.factory<MessageNotificationPresenter>(
        [](ServiceContainer&) { return makeLocalMessageNotificationPresenter(); });
    services.factory<DesktopWindowNative>([](ServiceContainer& c) {
        // No has() test here or in the two factories below: in a container without a messenger,
        // asking for one of these services throws.
        return std::make_unique<DesktopWindowNative>(&c.get<MessengerEnd>());
    });
    services.factory<SystemMediaSession>([](ServiceContainer& c) {
        return std::make_unique<SystemMediaSession>(&c.get<MessengerEnd>());
    });
    services.factory<TrayNative>(
        [](ServiceContainer& c) { return std::make_unique<TrayNative>(&c.get<MessengerEnd>()); });
    services.factory<MultiWindow>([](ServiceContainer& c) {
        // A container without a host (tools, tests of pages) has nobody to ask: every call
        // fails as an unanswered channel.
        return std::make_unique<MultiWindow>(
            c.has<MessengerEnd>() ? &c.get<MessengerEnd>() : nullptr);
    });
    services.factory<SystemHealthNotifier>([](ServiceContainer& c) {
        return std::make_unique<SystemHealthNotifier>(
            c.get<BackgroundHealth>(), c.get<AppForeground>());
    });
}

void registerMedia(ServiceContainer& services)
{
    // The folder is worked out when the downloader is made. Qt derives the cache location from the
    // application's name, so that name must be set earlier. A cache location C gives C/media here
    // and C/images for the image cache, which keeps their files apart.
    services.factory<MediaDownloader>([](ServiceContainer& c) {
        return std::make_unique<MediaDownloader>(c.get<NetworkAccess>().manager(),
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                + QStringLiteral("/media"));
    });
    services.factory<ImageCache>([](ServiceContainer& c) {
        return std::make_unique<ImageCache>(c.get<NetworkAccess>().manager(),
            QStandardPaths::writableLocation(QStandardPaths::CacheLocation)
                + QStringLiteral("/images"));
    });
    noop<UrlLauncher, DesktopUrlLauncher>(services);
    services.factory<MediaSaver>([](ServiceContainer& c) {
        // Saving goes through the downloader, so the saver shares that object with the alerter and
        // the voice player.
        return std::make_unique<SystemMediaSaver>(c.get<MediaDownloader>(), c.get<UrlLauncher>());
    });
    services.factory<FileChooser>([](ServiceContainer& c) {
        // The portal chooser is given the session bus and takes ownership of a QuickFileChooser.
        // That inner chooser is not registered itself, so it can be reached only through the
        // portal chooser.
        return std::make_unique<PortalFileChooser>(
            QDBusConnection::sessionBus(), std::make_unique<QuickFileChooser>(c.get<Dialogs>()));
    });
    services.factory<MediaPicker>([](ServiceContainer& c) {
        // Picking a file resolves a chain: MediaPicker asks for FileChooser, which asks for
        // Dialogs, which asks for Clock. None of these may come to depend on the picker, or the
        // chain would never end.
        return std::make_unique<SystemMediaPicker>(c.get<FileChooser>());
    });
    noop<ImageCompressor, NoopImageCompressor>(services);
    services.factory<MessageAlerter>([](ServiceContainer& c) {
        // The path is appended as it stands, starting with a slash, so the configured base must
        // not end in one: a base B gives B/static/voice/notify.mp3.
        return std::make_unique<RemoteSoundAlerter>(
            c.get<AppConfig>().apiBase() + QStringLiteral("/static/voice/notify.mp3"),
            c.get<MediaDownloader>(), c.get<Clock>());
    });
    // Clips live in the user's own data folder, not the shared temporary one: a clip whose
    // message failed is sent again from there after a restart (a temporary folder may be
    // emptied at boot), and other users of the machine cannot listen to it.
    services.factory<VoiceRecorder>([](ServiceContainer& c) {
        return std::make_unique<SystemVoiceRecorder>(c.get<Clock>(),
            QStandardPaths::writableLocation(QStandardPaths::AppLocalDataLocation)
                + QStringLiteral("/voice"));
    });
    services.factory<VoicePlayerNotifier>([](ServiceContainer& c) {
        return std::make_unique<VoicePlayerNotifier>(c.get<MediaDownloader>());
    });
    services.factory<SpeechToTextService>([](ServiceContainer& c) {
        // Both settings are read once, when the service is made; a later change does not reach it.
        return std::make_unique<SpeechToTextService>(
            setting("VANTORELL_STT_URL"), setting("VANTORELL_STT_KEY"), c.get<Clock>());
    });
}

// The HTTP client and the socket client both take their addresses from AppConfig.
void registerNetwork(ServiceContainer& services)
{
    services.factory<ApiClient>([](ServiceContainer& c) {
        // The same network manager serves the API client, the two media caches and the news
        // client, so settings made on it affect them together.
        return std::make_unique<ApiClient>(c.get<AppConfig>(), c.get<CredentialStore>(),
            c.get<Clock>(), c.get<NetworkAccess>().manager(), &c.get<NoticeBus>(), nullptr,
            &c.get<SystemLocales>());
    });
    services.factory<WsClient>([](ServiceContainer& c) {
        // The socket address is copied from the configuration at creation, so the configuration
        // has to be final before the first request for the client.
        return std::make_unique<WsClient>(c.get<AppConfig>().wssUrl(), c.get<Clock>());
    });
    services.factory<WsService>([](ServiceContainer& c) {
        // The service works on the container's one WsClient, so other users of that client share
        // its connection.
        return std::make_unique<WsService>(c.get<WsClient>(), c.get<CredentialStore>());
    });
}

void registerUi(ServiceContainer& services)
{
    services.factory<LocaleController>([](ServiceContainer& c) {
        // Reads from the preference store's service, so the locale cannot be set up before the
        // engine has provided that store.
        return std::make_unique<LocaleController>(
            c.get<AppI18n>(), c.get<SystemLocales>(), c.get<CredentialStore>());
    });
    services.factory<DesktopFlags>(
        [](ServiceContainer&) { return std::make_unique<DesktopFlags>(nullptr); });
    services.factory<Dialogs>(
        [](ServiceContainer& c) { return std::make_unique<Dialogs>(c.get<Clock>(), nullptr); });
    // Wraps the same Dialogs object that C++ callers get, so dialogs asked for from QML and from
    // C++ go through one place.
    services.factory<DialogsQml>(
        [](ServiceContainer& c) { return std::make_unique<DialogsQml>(c.get<Dialogs>()); });
    services.factory<ToastController>([](ServiceContainer& c) {
        return std::make_unique<ToastController>(c.get<Clock>(), nullptr);
    });
    services.factory<AppRouter>([](ServiceContainer& c) {
        // The router takes DesktopFlags from the container, so making the router also makes the
        // flags if nothing has asked for them yet.
        return std::make_unique<AppRouter>(
            c.get<RouteTable>(), c.get<SessionGuard>(), c.get<DesktopFlags>());
    });
}

} // namespace

// The order of these four calls is free as long as no factory is run in between: registerPlatform
// already names Dialogs, which registerUi adds last. A service that had to be made during
// registration would break this.
void registerCoreServices(ServiceContainer& services)
{
    registerPlatform(services);
    registerMedia(services);
    registerNetwork(services);
    registerUi(services);
}

// The cache is passed as a getter, so installing the provider does not itself make the cache. The
// container is kept by reference and by pointer, so it must live as long as the engine can still
// ask for images.
void installNetImages(QQmlEngine& engine, ServiceContainer& services)
{
    NetImageProvider::install(
        engine, &services, [&services]() -> ImageCache& { return services.get<ImageCache>(); });
}

} // namespace vt
