#pragma once

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QStringList>

namespace vt::test {

// A private X display for one test. Xvfb's own choice of a free display (-displayfd) takes no
// lock file, and inside a private network namespace it finds every number free, so two tests
// could share a display's socket file. The display is therefore reserved first with the lock
// file X servers and xvfb-run respect, then started on it; the start waits for Xvfb to say it
// accepts clients (or to end), not for a time that suffices on a quiet machine.
class XvfbDisplay {
public:
    XvfbDisplay() = default;
    XvfbDisplay(const XvfbDisplay&) = delete;
    XvfbDisplay& operator=(const XvfbDisplay&) = delete;
    ~XvfbDisplay() { stop(); }

    // ":N", or empty when no display came up.
    QByteArray start(const QString& screen = QStringLiteral("640x400x24"))
    {
        const qint64 pid = QCoreApplication::applicationPid();
        for (int attempt = 0; attempt < 200; ++attempt) {
            const int number = 1000 + int((pid + attempt * 7919) % 3000);
            QFile lock(QStringLiteral("/tmp/.X%1-lock").arg(number));
            if (!lock.open(QIODevice::WriteOnly | QIODevice::NewOnly)) {
                continue; // another server holds it
            }
            lock.write(QByteArray::number(pid).rightJustified(10, ' ') + '\n');
            lock.close();
            m_lock = lock.fileName();
            const QByteArray display = ":" + QByteArray::number(number);
            m_process.setProcessChannelMode(QProcess::ForwardedErrorChannel); // never a full pipe
            m_process.start(QStringLiteral("Xvfb"),
                { QString::fromLatin1(display), QStringLiteral("-displayfd"), QStringLiteral("1"),
                    QStringLiteral("-screen"), QStringLiteral("0"), screen,
                    QStringLiteral("-nolisten"), QStringLiteral("tcp"),
                    // No reset when the last client goes: a connection made while the server
                    // starts again is reset, which a loaded machine makes likely.
                    QStringLiteral("-noreset") });
            if (!m_process.waitForStarted(60'000)) {
                m_failedToStart = m_process.error() == QProcess::FailedToStart;
                stop();
                return {};
            }
            QByteArray said;
            // The bound is only against a server that hangs for good.
            while (!said.contains('\n') && m_process.waitForReadyRead(120'000)) {
                said += m_process.readAllStandardOutput();
            }
            if (said.contains('\n')) {
                return display;
            }
            stop(); // the number was taken after all: the next one
        }
        return {};
    }

    [[nodiscard]] bool failedToStart() const { return m_failedToStart; }

    // Ends the server and gives its display number back.
    void stop()
    {
        if (m_process.state() != QProcess::NotRunning) {
            m_process.terminate();
            if (!m_process.waitForFinished(30'000)) {
                m_process.kill();
                m_process.waitForFinished(30'000);
            }
        }
        if (!m_lock.isEmpty()) {
            QFile::remove(m_lock);
            m_lock.clear();
        }
    }

private:
    QProcess m_process;
    QString m_lock;
    bool m_failedToStart = false;
};

} // namespace vt::test
