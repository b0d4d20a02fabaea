#pragma once

#include <QMutex>
#include <QStringList>
#include <QtGlobal>

namespace vt::test {

// Records every log line written while it lives (from any thread), and passes each on to the
// handler before it.
class LogCapture {
public:
    LogCapture()
    {
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] QStringList lines() const
    {
        QMutexLocker lock(&m_mutex);
        return m_lines;
    }
    // Lines that contain `needle`.
    [[nodiscard]] int count(const QString& needle) const
    {
        int n = 0;
        for (const auto& line : lines()) {
            n += line.contains(needle) ? 1 : 0;
        }
        return n;
    }
    // A line equal to `text`.
    [[nodiscard]] bool has(const QString& text) const { return lines().contains(text); }
    void clear()
    {
        QMutexLocker lock(&m_mutex);
        m_lines.clear();
    }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        LogCapture* self = s_current;
        if (!self) {
            return;
        }
        {
            QMutexLocker lock(&self->m_mutex);
            self->m_lines.append(message);
        }
        if (self->m_previous) {
            self->m_previous(type, context, message);
        }
    }

    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    mutable QMutex m_mutex;
    QStringList m_lines;
};

} // namespace vt::test
