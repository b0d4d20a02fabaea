/*
 * Backs an about page: it supplies the site name, version, contacts and feature list, and starts
 * the update check, the uninstall and the links. Site name and features are read afresh from the
 * session store and the desktop flags, whose signals are forwarded. The version starts from a
 * fallback and is replaced once its asynchronous read finishes. Slow actions run as spawned
 * coroutines, and uninstalling goes ahead only after a confirmation.
 */
#include "features/mine/about_controller.h"

#include "core/config/app_config.h"
#include "core/config/settings.h"
#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/platform/app_version_source.h"
#include "core/platform/platform_adapters.h"
#include "core/router/app_router.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "core/util/spawn.h"
#include "data/store/session_store.h"
#include "domain/mine/about_features.h"
#include "domain/mine/app_update_flow.h"
#include "domain/window/link_opener.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QUrl>

namespace vt {

namespace {

const QString kAboutTag = QStringLiteral("[关于]");

} // namespace

SupportContacts SupportContacts::fromSettings()
{
    // Both values are trimmed, because blanks around a configured one would otherwise travel into
    // the clipboard or the link.
    return { setting("VANTORELL_SUPPORT_EMAIL", QStringLiteral("support@vantorell.com")).trimmed(),
        setting("VANTORELL_WEBSITE", QStringLiteral("https://www.vantorell.com")).trimmed() };
}

AboutController::AboutController(
    const Services& services, SupportContacts contacts, QObject* parent)
    : QObject(parent)
    , m_session(services.session)
    , m_router(services.router)
    , m_updates(services.updates)
    , m_uninstaller(services.uninstaller)
    , m_version(services.version)
    , m_dialogs(services.dialogs)
    , m_i18n(services.i18n)
    , m_notices(services.notices)
    , m_links(services.links)
    , m_flags(services.flags)
    , m_contacts(std::move(contacts))
    , m_versionName(AppVersionInfo::fallback().name)
{
    connect(&m_session, &SessionStore::stateChanged, this, &AboutController::siteNameChanged);
    connect(&m_flags, &DesktopFlags::featuresChanged, this, &AboutController::featuresChanged);
    // Started after the members are set, since the task compares its result with m_versionName.
    spawn(loadVersion(), kAboutTag, QStringLiteral("读版本失败"));
}

OwnedTask<> AboutController::loadVersion()
{
    const AppVersionInfo info = co_await m_version.get();
    // An empty name keeps the fallback, and an equal one emits nothing.
    if (!info.name.isEmpty() && info.name != m_versionName) {
        m_versionName = info.name;
        Q_EMIT versionChanged();
    }
}

QString AboutController::siteName() const
{
    return AppInfo::siteName(m_session.state().config.sysInfo.name);
}

bool AboutController::uninstallAvailable() const
{
    return m_uninstaller.isAvailable();
}

QString AboutController::websiteHost() const
{
    const QUrl url(m_contacts.website, QUrl::TolerantMode);
    // A full URL gives its host alone. Text without a scheme parses as a path, leaves the host
    // empty and is shown as it stands.
    return url.host().isEmpty() ? m_contacts.website : url.host();
}

QStringList AboutController::featureKeys() const
{
    return aboutFeatureKeysFor(m_flags.features());
}

void AboutController::back()
{
    // With nothing beneath this page there is no route to return to, so it goes to the root
    // instead.
    if (m_router.canPop()) {
        m_router.pop();
    } else {
        m_router.go(QStringLiteral("/"));
    }
}

void AboutController::openFeatures()
{
    m_router.push(QStringLiteral("/mine/about/feature"));
}

void AboutController::openComplaint()
{
    m_router.push(QStringLiteral("/mine/about/complaint"));
}

void AboutController::checkUpdate(QQuickItem* context)
{
    spawn(m_updates.runAppUpdate(context, true), QStringLiteral("[更新]"),
        QStringLiteral("检查失败"));
}

void AboutController::uninstall(QQuickItem* context)
{
    spawn(uninstallOver(context), kAboutTag, QStringLiteral("卸载失败"));
}

// The item is held by QPointer because it may be destroyed while the dialog or the uninstaller is
// awaited; the pointer then turns null instead of dangling.
OwnedTask<> AboutController::uninstallOver(QPointer<QQuickItem> context)
{
    ConfirmOptions options;
    options.danger = true;
    const bool yes = co_await m_dialogs.showZavixConfirm(
        context, m_i18n.t(QStringLiteral("user.uninstallConfirm")), options);
    if (!yes) {
        co_return;
    }
    const bool started = co_await m_uninstaller.uninstall();
    // A failed start is reported only while the item still exists to carry the alert.
    if (!started && context) {
        co_await m_dialogs.showZavixAlert(context, m_i18n.t(QStringLiteral("user.uninstallFail")));
    }
}

void AboutController::copyEmail()
{
    if (QClipboard* clipboard = QGuiApplication::clipboard()) {
        clipboard->setText(m_contacts.email);
    }
    m_notices.toast(m_i18n.t(QStringLiteral("common.copyOk")));
}

void AboutController::openWebsite()
{
    m_links.openChatLink(m_contacts.website);
}

} // namespace vt
