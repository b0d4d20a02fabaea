#pragma once

#include <QList>
#include <QObject>
#include <QString>
#include <QVariant>

#include <QCoroTask>

namespace vt {

class MessengerEnd;
class MethodChannel;

// The host's multi-window component, as the main window's engine sees it over
// "vantorellim/multi_window": hidden child windows made with a launch argument, the live ones
// with their arguments, showing one, and calls to a named channel of one child's engine.
// Failures are the channel's exceptions (PlatformException with "CHANNEL_NOT_FOUND" or
// "NO_HANDLER" when nobody in that window answers the channel).
class MultiWindow : public QObject {
    Q_OBJECT
public:
    static inline const QString kChannel = QStringLiteral("vantorellim/multi_window");

    struct Window {
        qint64 id = 0;
        QString launchArg;
    };

    explicit MultiWindow(MessengerEnd* end, QObject* parent = nullptr);
    ~MultiWindow() override;

    // A new hidden child window whose engine starts with `launchArg`; its id.
    QCoro::Task<qint64> create(QString launchArg);
    // The live child windows, oldest first.
    QCoro::Task<QList<Window>> windows();
    // Brings a child window forward; false when it is gone.
    QCoro::Task<bool> show(qint64 id);
    // `method` on the named channel of that window's engine, with its reply value.
    QCoro::Task<QVariant> invokeMethod(
        qint64 id, QString channel, QString method, QVariant arguments = {});

private:
    MethodChannel* m_channel;
};

} // namespace vt
