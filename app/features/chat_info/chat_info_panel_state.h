#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

class QJSEngine;
class QQmlEngine;

namespace vt {

class ServiceContainer;

// Whether the desktop chat page shows the information panel beside its messages. One value
// for the engine: it stays as it is when another conversation opens, and starts hidden.
class ChatInfoPanelState : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_SINGLETON
    Q_PROPERTY(bool shown READ shown NOTIFY shownChanged)
public:
    // Not default-constructible: Qt 6.4 would make the singleton itself and skip create().
    explicit ChatInfoPanelState(QObject* parent);
    explicit ChatInfoPanelState(ServiceContainer& container);

    static ChatInfoPanelState* create(QQmlEngine* qmlEngine, QJSEngine* jsEngine);

    [[nodiscard]] bool shown() const { return m_shown; }
    // Flips the flag and answers the new value.
    Q_INVOKABLE bool toggle();

Q_SIGNALS:
    void shownChanged();

private:
    bool m_shown = false;
};

} // namespace vt
