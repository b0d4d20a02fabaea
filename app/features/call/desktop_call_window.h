#pragma once

#include "core/channel/method_codec.h"
#include "core/util/owned_task.h"
#include "domain/call/call_view_state.h"
#include "domain/window/desktop_window_args.h"

#include <QJsonArray>
#include <QObject>
#include <QPointer>

#include <QCoroTask>

#include <functional>
#include <memory>

class QVideoSink;

namespace vt {

class CallMediaEngine;
class Clock;
class DesktopWindowNative;
class MessengerEnd;
class MethodChannel;
class MultiWindow;

// What the call window works with. `makeEngine` builds the real media engine over a reader of
// the window's ICE list.
struct DesktopCallWindowServices {
    DesktopWindowNative& window;
    MultiWindow& windows;
    Clock& clock;
    MessengerEnd* end = nullptr;
    std::function<std::unique_ptr<CallMediaEngine>(std::function<QJsonArray()> ice)> makeEngine;
};

// The call window's side: owns the call's real media engine, carries out the main window's
// media commands on it, reports its events, shows the state the main window pushes and turns
// the buttons into actions for the main window. Holds no call logic of its own.
class DesktopCallWindow : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kCloseLimitMs = 3'000;
    static constexpr int kPipWidth = 320;
    static constexpr int kPipHeight = 180;

    DesktopCallWindow(
        DesktopWindowArgs args, DesktopCallWindowServices services, QObject* parent = nullptr);
    ~DesktopCallWindow() override;

    // Shows the window, starts answering the main window and reports "ready".
    void start();

    [[nodiscard]] const DesktopWindowArgs& args() const { return m_args; }
    [[nodiscard]] const CallViewState& state() const { return m_state; }
    [[nodiscard]] bool pip() const { return m_pip; }
    [[nodiscard]] bool closing() const { return m_closing; }
    [[nodiscard]] const QString& token() const { return m_token; }
    // The engine, made on first use.
    CallMediaEngine& engine();
    [[nodiscard]] bool hasEngine() const { return m_engine != nullptr; }

    // The main window's calls on "vantorell/window/call".
    QCoro::Task<MethodResult> answer(MethodCall call);

    // The buttons.
    void action(const QString& action, const QVariantMap& entries = {});
    void shareScreen(const QString& sourceId, bool withAudio);
    void togglePip();
    void closeRequested();

Q_SIGNALS:
    void changed();
    void pipChanged();
    // The setup has run ("ready" sent).
    void readied();

private:
    OwnedTask<> setUp();
    QCoro::Task<QVariant> media(QString method, QVariantMap args);
    OwnedTask<> onBye();
    OwnedTask<> closeFromButton();
    OwnedTask<> setPip(bool on);
    void report(const QString& event, QVariantMap entries = {});
    void reportCapabilities();
    void send(const QString& method, QVariantMap payload, const QString& kind);
    [[nodiscard]] CallViewState initialState() const;

    DesktopWindowArgs m_args;
    DesktopCallWindowServices m_s;
    QJsonArray m_ice;
    QString m_token;
    std::unique_ptr<CallMediaEngine> m_engine;
    MethodChannel* m_fromMain = nullptr;
    CallViewState m_state;
    bool m_pip = false;
    bool m_closing = false;
    bool m_started = false;
};

} // namespace vt
