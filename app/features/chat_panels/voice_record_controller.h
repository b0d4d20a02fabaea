#pragma once

#include "core/audio/voice_recorder.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <memory>

namespace vt {

class AppI18n;
class Clock;
class ClockTimer;
class NoticeBus;
class PanelTarget;
class SpeechToTextService;

// Hold to talk: a press records a clip; where the pointer is on release sends it, cancels it
// or turns it into text for the composer's field. A clip ends by itself at the 60th second.
// Also the state of the recording overlay (zone, seconds, levels, transcribing).
class VoiceRecordController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the composer panels factory")
    Q_PROPERTY(bool recording READ recording NOTIFY recordingChanged)
    Q_PROPERTY(Zone zone READ zone NOTIFY zoneChanged)
    // The zone for QML: "send", "cancel" or "transcribe".
    Q_PROPERTY(QString zoneName READ zoneName NOTIFY zoneChanged)
    Q_PROPERTY(int seconds READ seconds NOTIFY secondsChanged)
    Q_PROPERTY(bool transcribing READ transcribing NOTIFY transcribingChanged)
    // From the start of a recording to the end of its finish (or its transcription).
    Q_PROPERTY(bool overlayShown READ overlayShown NOTIFY overlayShownChanged)
    // kLevelBars input levels (0..1), oldest first; missing ones count as 0.
    Q_PROPERTY(QList<qreal> levels READ levels NOTIFY levelsChanged)
public:
    enum class Zone { send, cancel, transcribe };
    Q_ENUM(Zone)

    static constexpr int kCapSeconds = 60;
    static constexpr qint64 kMinClipMs = 1000;
    static constexpr int kLevelBars = 22;
    static constexpr qint64 kTickMs = 1000;

    VoiceRecordController(VoiceRecorder& recorder, SpeechToTextService& speech, Clock& clock,
        NoticeBus& notices, AppI18n& i18n, PanelTarget* target, QObject* parent = nullptr);
    // Cancels a running recording (its file is deleted).
    ~VoiceRecordController() override;

    [[nodiscard]] bool recording() const { return m_recording; }
    [[nodiscard]] Zone zone() const { return m_zone; }
    [[nodiscard]] QString zoneName() const;
    [[nodiscard]] int seconds() const { return m_seconds; }
    [[nodiscard]] bool transcribing() const { return m_transcribing; }
    [[nodiscard]] bool overlayShown() const { return m_overlayShown; }
    [[nodiscard]] QList<qreal> levels() const;

    // The zone of a pointer at (x, y) in a window of that size whose send band is the bottom
    // `sendBand` units: below the band's top "send"; above it the right half "transcribe" and
    // the left half "cancel".
    [[nodiscard]] static Zone zoneAt(qreal x, qreal y, qreal width, qreal height, qreal sendBand);

    // The talk button is on screen: the recorder gets ready in the background, so that the
    // first press records at once.
    Q_INVOKABLE void warmUp();
    // Pointer down on the talk button (or Space pressed on it).
    Q_INVOKABLE void press();
    // The pointer moved, in window coordinates.
    Q_INVOKABLE void moveTo(qreal x, qreal y, qreal width, qreal height, qreal sendBand);
    // Pointer up: finishes with the current zone.
    Q_INVOKABLE void release();
    // The system took the pointer away: the clip is cancelled.
    Q_INVOKABLE void pointerCancelled();

    // The same steps, awaitable (tests and callers that chain).
    QCoro::Task<> pressNow();
    QCoro::Task<> finishNow();

Q_SIGNALS:
    void recordingChanged();
    void zoneChanged();
    void secondsChanged();
    void transcribingChanged();
    void overlayShownChanged();
    void levelsChanged();
    // A finish ran to its end (sent, cancelled, refused or transcribed).
    void finished();

private:
    void setZone(Zone zone);
    void setOverlay(bool shown);
    void setTranscribing(bool on);
    void onTick();
    void onLevel(double level);
    QCoro::Task<> transcribe(Recording clip);

    VoiceRecorder& m_recorder;
    SpeechToTextService& m_speech;
    NoticeBus& m_notices;
    AppI18n& m_i18n;
    QPointer<PanelTarget> m_target;
    std::unique_ptr<ClockTimer> m_timer;
    bool m_starting = false;
    // Released while the recorder was still starting: finish once it runs.
    bool m_releasedWhileStarting = false;
    bool m_recording = false;
    bool m_finishing = false;
    bool m_transcribing = false;
    bool m_overlayShown = false;
    Zone m_zone = Zone::send;
    int m_seconds = 0;
    QList<qreal> m_levels;
};

} // namespace vt
