/*
 * Collects Qt log messages by replacing the process-wide message handler for as long as the object
 * lives. The handler is a plain static function, so it finds its object through one shared
 * pointer, which holds one capture at a time.
 */
#pragma once

#include <QStringList>
#include <QtGlobal>

namespace vt::test {

// Records every log line while it lives, and passes each on to the handler before it.
class LogCapture {
public:
    LogCapture()
    {
        // Set before the handler goes in, so the first message already finds its object.
        s_current = this;
        m_previous = qInstallMessageHandler(&LogCapture::handle);
    }
    ~LogCapture()
    {
        // The old handler returns first, so no message reaches handle once the pointer is null.
        qInstallMessageHandler(m_previous);
        s_current = nullptr;
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    [[nodiscard]] int count(const QString& needle) const
    {
        int n = 0;
        for (const auto& line : m_lines) {
            n += line.contains(needle) ? 1 : 0;
        }
        return n;
    }
    [[nodiscard]] const QStringList& lines() const { return m_lines; }
    void clear() { m_lines.clear(); }

private:
    static void handle(QtMsgType type, const QMessageLogContext& context, const QString& message)
    {
        if (s_current) {
            s_current->m_lines.append(message);
            if (s_current->m_previous) {
                s_current->m_previous(type, context, message);
            }
        }
    }

    static inline LogCapture* s_current = nullptr;
    QtMessageHandler m_previous = nullptr;
    QStringList m_lines;
};

} // namespace vt::test
