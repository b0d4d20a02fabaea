#pragma once

#include <QList>
#include <QObject>
#include <QString>

namespace vt {

class Clock;

// One line of the room's timeline.
struct SfuTraceEntry {
    qint64 elapsedMs = 0; // since the trace was made
    QString text;
    bool failure = false;

    // "+12.3s"
    [[nodiscard]] QString label() const;
    // The label, a blank and the text; a failure adds "  ← 失败".
    [[nodiscard]] QString toString() const;
};

// The room's bounded timeline and counters. Every entry is also a log line; listeners are
// told after each new entry.
class SfuTrace : public QObject {
    Q_OBJECT
public:
    static constexpr int kCapacity = 80;

    struct Counts {
        int publishes = 0;
        int subscribes = 0;
        int renegotiations = 0;
        int closes = 0;
        int rebuilds = 0;
        int failures = 0; // failure entries ever recorded, also those pushed out
        int heartbeats = 0;
        int heartbeatFailures = 0;
    };

    explicit SfuTrace(Clock& clock, QObject* parent = nullptr);

    void record(const QString& text, bool failure = false);
    [[nodiscard]] const QList<SfuTraceEntry>& entries() const { return m_entries; }
    [[nodiscard]] const Counts& counts() const { return m_counts; }
    // The room counts its exchanges here.
    [[nodiscard]] Counts& counts() { return m_counts; }
    // "发布 1 · 订阅 2 · 重协商 2 · 关闭 0 · 重建 0 · 失败 0 · 心跳 3（失败 0）"
    [[nodiscard]] QString counters() const;

Q_SIGNALS:
    void changed();

private:
    Clock& m_clock;
    qint64 m_startMs;
    QList<SfuTraceEntry> m_entries;
    Counts m_counts;
};

} // namespace vt
