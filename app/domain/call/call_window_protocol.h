#pragma once

#include "data/media/call_media_engine.h"
#include "data/media/call_media_sample.h"
#include "domain/call/call_view_state.h"
#include "domain/window/desktop_window_args.h"

#include <QJsonArray>
#include <QString>
#include <QVariantMap>

#include <exception>

namespace vt {

// The two channels between the main window's engine and the call window's engine.
namespace callwindow {
// Handled by the call window: "state", "setup", "media", "ping", "bye".
inline const QString kWindowChannel = QStringLiteral("vantorell/window/call");
// Handled by the main window: "media_event", "action".
inline const QString kEventsChannel = QStringLiteral("vantorell/call/events");
// The multi-window id under which the host relays a child's call to the main engine.
inline constexpr qint64 kMainWindowId = 0;
} // namespace callwindow

// What a call window is opened for. `token` names the call: the window hands it back with
// every action and report, and the main window drops those of any other call.
struct CallWindowSpec {
    QString peerId;
    QString peerName;
    QString peerAvatar;
    bool video = false;
    bool isCaller = false;
    QJsonArray iceServers;
    QString token;

    // The launch arguments. The ICE list there keeps only entries without an account: TURN
    // credentials reach the window over the channel, never in its launch text.
    [[nodiscard]] DesktopWindowArgs toArgs() const;
    bool operator==(const CallWindowSpec&) const = default;
};

// The ICE entries that carry no account (no "username" and no "credential").
[[nodiscard]] QJsonArray iceWithoutAccounts(const QJsonArray& servers);

// The call state as it travels to the window, and back.
[[nodiscard]] QVariantMap callStatePayload(const CallViewState& state);
[[nodiscard]] CallViewState callViewStateFrom(const QVariantMap& payload);

// A statistics sample as it travels from the window, and back.
[[nodiscard]] QVariantMap callSamplePayload(const CallMediaSample& sample);
[[nodiscard]] CallMediaSample callSampleFrom(const QVariantMap& payload);

// The window answered a media command with an error.
class CallWindowCommandFailed : public std::exception {
public:
    CallWindowCommandFailed(QString method, QString error);
    [[nodiscard]] const QString& method() const { return m_method; }
    [[nodiscard]] const QString& error() const { return m_error; }
    // "CallWindowCommandFailed(<method>: <error>)"
    [[nodiscard]] const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_method;
    QString m_error;
    QByteArray m_what;
};

// The window that had answered in this call no longer does.
class CallWindowLost : public std::exception {
public:
    explicit CallWindowLost(QString method);
    [[nodiscard]] const QString& method() const { return m_method; }
    // "CallWindowLost(<method>)"
    [[nodiscard]] const char* what() const noexcept override { return m_what.constData(); }

private:
    QString m_method;
    QByteArray m_what;
};

// One attempt got no reply within its time limit.
class CallWindowTimeout : public std::exception {
public:
    CallWindowTimeout(QString method, qint64 ms);
    [[nodiscard]] const char* what() const noexcept override { return m_what.constData(); }

private:
    QByteArray m_what;
};

// A command of a call whose window target has been cleared: the call is over.
class CallWindowCallEnded : public CallMediaException {
public:
    CallWindowCallEnded();
};

// Whether an error means the window cannot be reached (as opposed to an answer of the window).
[[nodiscard]] bool isCallWindowUnreachable(const std::exception& error);
// Whether an error proves the command never reached the window's handler: only such a command
// can be sent again without running twice.
[[nodiscard]] bool callWindowNeverReached(const std::exception& error);

} // namespace vt
