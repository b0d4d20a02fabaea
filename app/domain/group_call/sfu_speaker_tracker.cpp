/*
 * Takes the loudest level of an update as the speaker and notes the time, so a short silence still
 * answers with the last name.
 */
#include "domain/group_call/sfu_speaker_tracker.h"

#include <cmath>

namespace vt {

std::optional<QString> SfuSpeakerTracker::update(
    const QList<QPair<QString, double>>& levels, qint64 nowMs)
{
    double best = kThreshold;
    std::optional<QString> candidate;
    for (const auto& [user, level] : levels) {
        if (std::isfinite(level) && level >= best) {
            best = level;
            candidate = user;
        }
    }
    if (candidate) {
        m_speaker = candidate;
        m_heardAtMs = nowMs;
        return m_speaker;
    }
    if (!m_speaker) {
        return std::nullopt;
    }
    // Heard at 1000, the speaker is still returned at 2199 and dropped at 2200.
    if (nowMs - m_heardAtMs >= kHoldMs) {
        m_speaker.reset();
        m_heardAtMs = 0;
    }
    return m_speaker;
}

void SfuSpeakerTracker::reset()
{
    m_speaker.reset();
    m_heardAtMs = 0;
}

} // namespace vt
