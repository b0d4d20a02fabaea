#pragma once

#include "vantorell_app.h"

#include "core/ui/rounded_image.h"
#include "core/util/owned_task.h"

#include <QObject>
#include <QPointer>
#include <QStringList>

#include <QCoroTask>
#include <QQuickItem>
#include <QQuickWindow>

#include <memory>
#include <vector>

class QQmlComponent;
class QQmlEngine;
class QQuickItem;
class QQuickWindow;

namespace vt {

class Messenger;
class NotificationHost;
class ServiceContainer;
class RootLocaleFollower;

// One QML engine, one service container and one messenger, bound to one window.
// Child windows get an engine of their own.
class VANTORELL_APP_EXPORT Engine : public QObject {
    Q_OBJECT
public:
    Engine(QQuickWindow* window, QStringList entryArgs, Messenger* messenger);
    ~Engine() override;

    void start();

    [[nodiscard]] QQmlEngine* qmlEngine() const { return m_qml.get(); }
    [[nodiscard]] ServiceContainer& container() const { return *m_container; }
    [[nodiscard]] QQuickWindow* window() const { return m_window; }
    [[nodiscard]] QQuickItem* rootItem() const { return m_root; }
    // The splash shown from the first frame until the root replaces it.
    [[nodiscard]] QQuickItem* splashItem() const { return m_splash; }
    [[nodiscard]] NotificationHost* notificationHost() const { return m_notifications.get(); }
    [[nodiscard]] const QStringList& entryArgs() const { return m_entryArgs; }

    // Makes a QML engine that sees the app's modules and the container.
    static void prepareQmlEngine(QQmlEngine& engine, ServiceContainer& container);

Q_SIGNALS:
    void rootShown();
    void startFailed(const QString& error);

private:
    OwnedTask<> startUp();
    void showSplash();
    OwnedTask<> firstFrame();
    void warmUp();
    void fill(QQuickItem* item);
    void showRoot();
    void showChildRoot();

    QPointer<QQuickWindow> m_window;
    // This engine is a child window (its launch argument is among the entry arguments).
    bool m_child = false;
    QStringList m_entryArgs;
    QPointer<Messenger> m_messenger;
    std::unique_ptr<ServiceContainer> m_container;
    std::unique_ptr<QQmlEngine> m_qml;
    QPointer<QQuickItem> m_root;
    QPointer<QQuickItem> m_splash;
    // The root's file and what it imports, loaded on the QML loader's thread from the start
    // until the root is made from them.
    std::unique_ptr<QQmlComponent> m_rootAhead;
    // The same for the sign-in page's files, on a start with no stored user.
    std::vector<std::unique_ptr<QQmlComponent>> m_pageAhead;
    // On that start the sign-in page shows the splash's logo: decoded once for both.
    std::unique_ptr<RoundedImage::SharedDecoding> m_sharedLogo;
    std::unique_ptr<NotificationHost> m_notifications;
    std::unique_ptr<RootLocaleFollower> m_locale;
};

} // namespace vt
