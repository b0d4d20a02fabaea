#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QQmlEngine;
class QJSEngine;

namespace vt {

// Decides whether the embedded web engine can be used in this process and guards what it
// may load. The view itself is HostedWebView.qml: the engine's view when it can start, else
// a fallback page that offers the system browser.
class WebViewHost : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool engineAvailable READ engineAvailable WRITE setEngineAvailable NOTIFY
            engineAvailableChanged)
public:
    // Not default-constructible, so that QML gets the engine's instance through create().
    explicit WebViewHost(QObject* parent);

    static WebViewHost* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    // True once the host prepared for QtWebEngine before the application object was made
    // (the shared-context attribute); the engine itself loads with the first view.
    [[nodiscard]] static bool engineInitialised();

    // The engine is used only when it was prepared and the process is not under the UI test
    // runner; a failed start switches it off for the views made afterwards.
    [[nodiscard]] bool engineAvailable() const { return m_engineAvailable; }
    void setEngineAvailable(bool available);

    // Only http and https addresses with a host reach the web view.
    Q_INVOKABLE bool isLoadable(const QString& address) const;
    // Opens an http or https address in the default browser; false when it could not.
    Q_INVOKABLE bool openInBrowser(const QString& address) const;
    // The engine did not come up: logged once per view.
    Q_INVOKABLE void reportStartFailure(const QString& error) const;

Q_SIGNALS:
    void engineAvailableChanged();

private:
    bool m_engineAvailable;
};

} // namespace vt
