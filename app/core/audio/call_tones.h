#pragma once

#include <QObject>
#include <QString>

#include <QCoroTask>

namespace vt {

class MediaDownloader;
class MediaPlayback;

// The ring tone and the hang-up sound of one-to-one calls.
class CallTones : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    // Starts the looped ring tone unless it rings already.
    virtual QCoro::Task<> startRing() = 0;
    // Completes when the ring has stopped.
    virtual QCoro::Task<> stopRing() = 0;
    virtual QCoro::Task<> playHangup() = 0;
    virtual QCoro::Task<> dispose() = 0;
};

// The packaged ring tone, looped, and the backend's hang-up sound
// ("<api base>/static/voice/guaduan.mp3"), each on a player made on first use. Failures are
// logged, never raised.
class AssetCallTones final : public CallTones {
    Q_OBJECT
public:
    AssetCallTones(QString hangupUrl, MediaDownloader& downloader, QObject* parent = nullptr);
    ~AssetCallTones() override;

    QCoro::Task<> startRing() override;
    QCoro::Task<> stopRing() override;
    QCoro::Task<> playHangup() override;
    QCoro::Task<> dispose() override;

    [[nodiscard]] bool isRinging() const { return m_ringing; }
    [[nodiscard]] const QString& hangupUrl() const { return m_hangupUrl; }

private:
    void release();

    QString m_hangupUrl;
    MediaDownloader& m_downloader;
    MediaPlayback* m_ring = nullptr;
    MediaPlayback* m_hangup = nullptr;
    bool m_ringing = false;
};

} // namespace vt
