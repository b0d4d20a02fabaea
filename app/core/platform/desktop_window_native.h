#pragma once

#include "core/util/owned_task.h"

#include <QObject>
#include <QString>
#include <QVariant>

#include <QCoroTask>

#include <functional>

namespace vt {

class MethodChannel;
class MessengerEnd;

// A child window's own native window, over "vantorellim/child_window". No operation fails
// towards its caller: a missing or outdated host behaves as if the call did nothing.
class DesktopWindowNative : public QObject {
    Q_OBJECT
public:
    static inline const QString kChannel = QStringLiteral("vantorellim/child_window");

    explicit DesktopWindowNative(MessengerEnd* end, QObject* parent = nullptr);
    ~DesktopWindowNative() override;

    QCoro::Task<> setTitle(QString title);
    QCoro::Task<> setSize(double w, double h);
    QCoro::Task<> center();
    QCoro::Task<> show();
    QCoro::Task<> close();
    // Started by a pointer, awaited by no one.
    OwnedTask<> dragBegin();
    OwnedTask<> dragUpdate();
    OwnedTask<> dragEnd();
    // Whether the window changed; false on any failure.
    QCoro::Task<bool> setPip(bool on, double w, double h);

    // The host asks before the close button closes this window; the handler tidies up and
    // calls close() itself, within the host's 5 seconds.
    void onCloseRequested(std::function<void()> handler);

private:
    QCoro::Task<> guarded(QString method, QVariant args);

    MethodChannel* m_channel;
    std::function<void()> m_closeHandler;
};

} // namespace vt
