#pragma once

#include "domain/call/call_diagnostics.h"

#include <QString>
#include <QStringList>

#include <optional>

namespace vt {

class AppI18n;

// What the diagnostics sheet shows of one snapshot, as text lines.
struct CallDiagnosticsView {
    enum class Tone { neutral, connected, relayed };

    bool recorded = false; // a call has been recorded
    QString subtitle; // "Video call · Caller · Bob"
    QString verdict;
    Tone tone = Tone::neutral;
    QString candidates;
    QStringList connection;
    QStringList iceServers;
    QString signalLine;
    QStringList timeline;
};

// "950kbps", "1.3Mbps", or "—" without a rate.
[[nodiscard]] QString formatCallRate(std::optional<double> kbps);

[[nodiscard]] CallDiagnosticsView callDiagnosticsView(
    const CallDiagnostics& d, const AppI18n& i18n);

} // namespace vt
