#pragma once

#include <QDBusConnection>
#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Stands in for the desktop's notification daemon on a private session bus: records what it
// was asked.
class FakeNotificationServer : public QObject {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.Notifications")
public:
    struct Shown {
        uint replaces = 0;
        QString summary;
        QString body;
    };
    QList<Shown> shown;
    QList<uint> closed;
    QStringList capabilities { QStringLiteral("body"), QStringLiteral("body-markup") };
    uint lastId = 0;

    // Takes the well-known name on the session bus; false when that is not possible.
    bool registerOn(QDBusConnection bus)
    {
        return bus.registerObject(QStringLiteral("/org/freedesktop/Notifications"), this,
                   QDBusConnection::ExportAllSlots | QDBusConnection::ExportAllSignals)
            && bus.registerService(QStringLiteral("org.freedesktop.Notifications"));
    }

public Q_SLOTS:
    QStringList GetCapabilities() { return capabilities; }
    uint Notify(const QString&, uint replaces, const QString&, const QString& summary,
        const QString& body, const QStringList&, const QVariantMap&, int)
    {
        shown << Shown { replaces, summary, body };
        return replaces != 0 ? replaces : ++lastId;
    }
    void CloseNotification(uint id) { closed << id; }

Q_SIGNALS:
    void ActionInvoked(uint id, const QString& action);
};
