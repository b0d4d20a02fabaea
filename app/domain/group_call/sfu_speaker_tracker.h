#pragma once

#include <QList>
#include <QPair>
#include <QString>

#include <optional>

namespace vt {

// Names the loudest remote user and keeps the last one through short silences.
class SfuSpeakerTracker {
public:
    static constexpr double kThreshold = 0.02; // the lowest level that counts as speech
    static constexpr qint64 kHoldMs = 1200;

    // `levels` by user, in order; of equal levels the later one wins. The speaker, or none.
    std::optional<QString> update(const QList<QPair<QString, double>>& levels, qint64 nowMs);
    void reset();

private:
    std::optional<QString> m_speaker;
    qint64 m_heardAtMs = 0;
};

} // namespace vt
