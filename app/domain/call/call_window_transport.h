#pragma once

#include "core/channel/method_codec.h"
#include "core/util/owned_task.h"
#include "domain/call/call_window_protocol.h"

#include <QObject>
#include <QPointer>
#include <QVariant>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

class Clock;
class MessengerEnd;
class MethodChannel;
class MultiWindow;
class CallWindowWait;

// How the main window reaches the call window.
class CallWindowTransport : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    // Sets the window's target and starts opening the window in the background.
    virtual void plan(CallWindowSpec planned) = 0;
    // Never fails; never opens or waits for a window.
    virtual QCoro::Task<> pushState(QVariantMap payload) = 0;
    // One media command; the window's reply.
    virtual QCoro::Task<QVariant> invokeMedia(QString method, QVariantMap args = {}) = 0;
    virtual QCoro::Task<bool> alive() = 0;
    // Forgets the window and its target and tells the window to go; never fails.
    virtual QCoro::Task<> closeWindow() = 0;
    // A new call begins: whether its window has answered starts afresh.
    virtual void beginCall() = 0;
    // Brings the open call window in front of the others; false when there is none.
    virtual QCoro::Task<bool> showWindow() { co_return false; }
};

// The transport over the host's multi-window component: one call window at a time, commands
// sent again while the window's side of the channel is not there yet, a window that had
// answered and then vanished reported as lost.
class MultiWindowCallWindowTransport final : public CallWindowTransport {
    Q_OBJECT
public:
    static constexpr qint64 kDeliveryDeadlineMs = 15'000;
    static constexpr qint64 kMediaTimeoutMs = 10'000;
    static constexpr qint64 kRetryMs = 300;
    static constexpr qint64 kTargetPollMs = 50;
    static constexpr qint64 kPingTimeoutMs = 800;
    static constexpr qint64 kStateTimeoutMs = 1'500;
    static constexpr qint64 kByeTimeoutMs = 1'200;

    MultiWindowCallWindowTransport(MultiWindow& windows, Clock& clock,
        qint64 deadlineMs = kDeliveryDeadlineMs, QObject* parent = nullptr);
    ~MultiWindowCallWindowTransport() override;

    void plan(CallWindowSpec planned) override;
    QCoro::Task<> pushState(QVariantMap payload) override;
    QCoro::Task<QVariant> invokeMedia(QString method, QVariantMap args = {}) override;
    QCoro::Task<bool> alive() override;
    QCoro::Task<> closeWindow() override;
    void beginCall() override { m_answered = false; }
    QCoro::Task<bool> showWindow() override;

    [[nodiscard]] bool answered() const { return m_answered; }
    [[nodiscard]] std::optional<qint64> window() const { return m_window; }
    [[nodiscard]] const std::optional<CallWindowSpec>& target() const { return m_target; }

private:
    OwnedTask<> openEarly();
    OwnedTask<bool> ping();
    QCoro::Task<qint64> ensureOpen();
    QCoro::Task<> sayBye(qint64 id);
    QCoro::Task<> create(std::shared_ptr<CallWindowWait> creation);
    // One call on the window channel within `timeoutMs`; CallWindowTimeout when it runs out.
    QCoro::Task<QVariant> call(qint64 id, QString method, QVariant args, qint64 timeoutMs);
    QCoro::Task<> sendSetup(qint64 id);

    MultiWindow& m_windows;
    Clock& m_clock;
    qint64 m_deadlineMs;
    std::optional<CallWindowSpec> m_target;
    std::optional<qint64> m_window;
    std::shared_ptr<CallWindowWait> m_creation;
    bool m_answered = false;
    // The window that holds the current call's ICE list and token.
    std::optional<qint64> m_setUp;
};

// The two callbacks of the call window's reports; each gets the kind and the whole map.
struct CallWindowSink {
    std::function<void(const QString& event, const QVariantMap& payload)> onEvent;
    std::function<void(const QString& action, const QVariantMap& payload)> onAction;
};

// The main window's handler of "vantorell/call/events".
class CallWindowListener : public QObject {
    Q_OBJECT
public:
    CallWindowListener(MessengerEnd* end, CallWindowSink sink, QObject* parent = nullptr);
    ~CallWindowListener() override;

    QCoro::Task<> attach();
    QCoro::Task<> detach();
    // One call of the window, as the channel delivers it.
    [[nodiscard]] MethodResult answer(const MethodCall& call) const;

private:
    MessengerEnd* m_end;
    CallWindowSink m_sink;
    MethodChannel* m_channel = nullptr;
};

} // namespace vt
