#pragma once

#include "core/util/owned_task.h"

#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class AppI18n;
class AppRouter;
class AppUninstaller;
class AppUpdateFlow;
class AppVersionInfoProvider;
class DesktopFlags;
class Dialogs;
class LinkOpener;
class NoticeBus;
class SessionStore;

// The support addresses of the help page: settings, with the product's own as defaults.
struct SupportContacts {
    QString email;
    QString website;

    // VANTORELL_SUPPORT_EMAIL and VANTORELL_WEBSITE, else the build's values.
    [[nodiscard]] static SupportContacts fromSettings();
};

// The about, help and feature pages: the site name and the version the host reports, the
// manual update check, the uninstaller, the contact rows and the feature list.
class AboutController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the about routes")
    Q_PROPERTY(QString siteName READ siteName NOTIFY siteNameChanged)
    Q_PROPERTY(QString versionName READ versionName NOTIFY versionChanged)
    Q_PROPERTY(bool uninstallAvailable READ uninstallAvailable CONSTANT)
    Q_PROPERTY(QString supportEmail READ supportEmail CONSTANT)
    // The website's host name, as its row shows it.
    Q_PROPERTY(QString websiteHost READ websiteHost CONSTANT)
    Q_PROPERTY(QStringList featureKeys READ featureKeys NOTIFY featuresChanged)
public:
    struct Services {
        SessionStore& session;
        AppRouter& router;
        AppUpdateFlow& updates;
        AppUninstaller& uninstaller;
        AppVersionInfoProvider& version;
        Dialogs& dialogs;
        AppI18n& i18n;
        NoticeBus& notices;
        LinkOpener& links;
        DesktopFlags& flags;
    };

    AboutController(
        const Services& services, SupportContacts contacts = {}, QObject* parent = nullptr);

    [[nodiscard]] QString siteName() const;
    [[nodiscard]] QString versionName() const { return m_versionName; }
    [[nodiscard]] bool uninstallAvailable() const;
    [[nodiscard]] QString supportEmail() const { return m_contacts.email; }
    [[nodiscard]] QString websiteHost() const;
    [[nodiscard]] QStringList featureKeys() const;

    Q_INVOKABLE void back();
    Q_INVOKABLE void openFeatures();
    Q_INVOKABLE void openComplaint();
    // Every tap starts a check of its own.
    Q_INVOKABLE void checkUpdate(QQuickItem* context);
    Q_INVOKABLE void uninstall(QQuickItem* context);
    OwnedTask<> uninstallOver(QPointer<QQuickItem> context);
    Q_INVOKABLE void copyEmail();
    Q_INVOKABLE void openWebsite();

Q_SIGNALS:
    void siteNameChanged();
    void versionChanged();
    void featuresChanged();

private:
    OwnedTask<> loadVersion();

    SessionStore& m_session;
    AppRouter& m_router;
    AppUpdateFlow& m_updates;
    AppUninstaller& m_uninstaller;
    AppVersionInfoProvider& m_version;
    Dialogs& m_dialogs;
    AppI18n& m_i18n;
    NoticeBus& m_notices;
    LinkOpener& m_links;
    DesktopFlags& m_flags;
    SupportContacts m_contacts;
    QString m_versionName;
};

} // namespace vt
