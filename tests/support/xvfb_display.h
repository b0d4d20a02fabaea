#pragma once

#include <QByteArray>
#include <QProcess>
#include <QStringList>

namespace vt::test {

// A private X display for one test: Xvfb picks a free display and writes its number once it
// accepts clients. Waits for that line or for Xvfb to end, not for a time that suffices on a
// quiet machine (a loaded one can take many seconds to start it). Empty when it never came.
inline QByteArray startXvfb(QProcess& xvfb, const QString& screen = QStringLiteral("640x400x24"))
{
    xvfb.setProcessChannelMode(QProcess::ForwardedErrorChannel); // never a full pipe
    xvfb.start(QStringLiteral("Xvfb"),
        { QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"),
            QStringLiteral("0"), screen, QStringLiteral("-nolisten"), QStringLiteral("tcp") });
    if (!xvfb.waitForStarted(60'000)) {
        return {};
    }
    QByteArray display;
    // Ends when the line is in or Xvfb has ended; the bound is only against a server that
    // hangs for good.
    while (!display.contains('\n') && xvfb.waitForReadyRead(120'000)) {
        display += xvfb.readAllStandardOutput();
    }
    return display.contains('\n') ? QByteArray(":" + display.trimmed()) : QByteArray();
}

} // namespace vt::test
