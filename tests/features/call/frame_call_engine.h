/*
 * Takes the place of real call media by recording switches and giving fixed replies and callbacks.
 * open starts a timer whose ticks push plain frames into the sinks that are set. acceptOffer and
 * applyAnswer both queue one step on the event loop, which marks the remote stream present and
 * fires the callbacks; close stops the timer and clears the open and remote flags. The queued step
 * checks m_open, so the engine has to be open by the time it runs.
 */
#pragma once

// A call engine for the screen tests: no devices, but pictures. Once open it paints its
// local sink blue; once the peer's description has crossed it reports the remote stream and
// the connection and paints the remote sink red. It records every switch it is given.
#include "data/media/call_media_engine.h"

#include <QPointer>
#include <QTimer>
#include <QVideoFrame>
#include <QVideoFrameFormat>
#include <QVideoSink>

#include <cstring>

namespace vt::test {

class FrameCallEngine final : public CallMediaEngine {
    Q_OBJECT
public:
    static inline const QColor kLocal { 0x20, 0x40, 0xE0 };
    static inline const QColor kRemote { 0xE0, 0x30, 0x20 };

    QList<bool> microphone;
    QList<bool> camera;
    QList<bool> speaker;
    QList<std::pair<QString, bool>> shares; // source id, with sound
    int stops = 0;
    int closes = 0;
    // Read when the queued step runs, not when the description arrives. Clearing it later does not
    // revive a skipped step; another description has to be applied.
    bool holdConnection = false; // the peer's description crosses, the media never connect
    QString offerSdp = QStringLiteral("v=0 frames"); // what createOffer gives
    QString answerSdp = QStringLiteral("v=0 frames answer"); // what acceptOffer gives

    FrameCallEngine()
    {
        m_painter.setInterval(40);
        connect(&m_painter, &QTimer::timeout, this, &FrameCallEngine::paint);
    }

    // The flags are set before onLocalStream runs, so a handler that asks hasLocalStream gets
    // true. The first frame follows one timer interval later, after 40 ms.
    QCoro::Task<> open(bool video) override
    {
        m_open = true;
        m_video = video;
        m_painter.start();
        if (onLocalStream) {
            onLocalStream();
        }
        co_return;
    }
    QCoro::Task<QString> createOffer(bool) override { co_return offerSdp; }
    QCoro::Task<QString> acceptOffer(QString, bool) override
    {
        connectSoon();
        co_return answerSdp;
    }
    QCoro::Task<> applyAnswer(QString) override
    {
        connectSoon();
        co_return;
    }
    QCoro::Task<> addIceCandidate(QJsonObject) override { co_return; }
    void setMicrophoneEnabled(bool on) override { microphone << on; }
    void setCameraEnabled(bool on) override { camera << on; }
    QCoro::Task<> toggleCamera() override { co_return; }
    QCoro::Task<> setSpeakerEnabled(bool on) override
    {
        speaker << on;
        co_return;
    }
    QCoro::Task<bool> requestScreenSharePermission() override { co_return true; }
    QCoro::Task<ScreenShareAudioRoute> startScreenShare(QString sourceId, bool withAudio) override
    {
        shares << std::pair { sourceId, withAudio };
        co_return withAudio ? ScreenShareAudioRoute::separate : ScreenShareAudioRoute::off;
    }
    QCoro::Task<> stopScreenShare() override
    {
        ++stops;
        co_return;
    }
    // The numbers never change: bytesSent is 1000 each time, so a rate taken from two samples
    // comes out as zero.
    QCoro::Task<CallMediaSample> sampleStats() override
    {
        CallMediaSample s;
        s.roundTripMs = 12;
        s.localCandidateType = QStringLiteral("host");
        s.remoteCandidateType = QStringLiteral("host");
        s.protocol = QStringLiteral("udp");
        s.bytesSent = 1000;
        co_return s;
    }
    QCoro::Task<> close() override
    {
        ++closes;
        m_open = false;
        m_remote = false;
        m_painter.stop();
        co_return;
    }
    [[nodiscard]] bool supportsScreenShare() const override { return true; }
    // Follows the flag given to open, not the camera switch: setCameraEnabled(false) is recorded
    // but leaves this true and the local picture painted.
    [[nodiscard]] bool hasLocalVideo() const override { return m_open && m_video; }
    [[nodiscard]] QStringList iceServersDescription() const override
    {
        return { QStringLiteral("stun:127.0.0.1:3478") };
    }
    [[nodiscard]] bool hasLocalStream() const override { return m_open; }
    [[nodiscard]] bool hasRemoteStream() const override { return m_remote; }
    void setLocalVideoSink(QVideoSink* sink) override { m_localSink = sink; }
    void setRemoteVideoSink(QVideoSink* sink) override { m_remoteSink = sink; }

    [[nodiscard]] QVideoSink* localSink() const { return m_localSink; }
    [[nodiscard]] QVideoSink* remoteSink() const { return m_remoteSink; }

private:
    void connectSoon()
    {
        // The zero timer lets the caller have its answer before the callbacks run, and with this
        // as context the step is dropped if the engine is destroyed first. A close in between is
        // caught by the m_open check.
        QTimer::singleShot(0, this, [this]() {
            if (!m_open || holdConnection) {
                return;
            }
            m_remote = true;
            if (onRemoteStream) {
                onRemoteStream();
            }
            if (onConnected) {
                onConnected();
            }
        });
    }

    static QVideoFrame frameOf(const QColor& colour)
    {
        QVideoFrame frame(QVideoFrameFormat(QSize(320, 180), QVideoFrameFormat::Format_BGRX8888));
        if (frame.map(QVideoFrame::WriteOnly)) {
            // On a little-endian machine kLocal becomes 0xFF2040E0, stored as the bytes E0 40 20
            // FF: the blue, green, red, unused order of the format.
            const quint32 pixel = 0xFF000000u | (quint32(colour.red()) << 16)
                | (quint32(colour.green()) << 8) | quint32(colour.blue());
            for (int y = 0; y < frame.height(); ++y) {
                // Rows may be padded beyond 320 * 4 = 1280 bytes, so each one is found through
                // bytesPerLine.
                auto* row = reinterpret_cast<quint32*>(frame.bits(0) + y * frame.bytesPerLine(0));
                for (int x = 0; x < frame.width(); ++x) {
                    row[x] = pixel;
                }
            }
            frame.unmap();
        }
        return frame;
    }

    void paint()
    {
        if (m_video && m_localSink) {
            m_localSink->setVideoFrame(frameOf(kLocal));
        }
        if (m_video && m_remote && m_remoteSink) {
            m_remoteSink->setVideoFrame(frameOf(kRemote));
        }
    }

    QTimer m_painter;
    // QPointer turns null when a sink is destroyed, so a later tick skips it.
    QPointer<QVideoSink> m_localSink;
    QPointer<QVideoSink> m_remoteSink;
    bool m_open = false;
    bool m_video = false;
    bool m_remote = false;
};

} // namespace vt::test
