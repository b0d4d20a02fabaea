#pragma once

#include <QHash>
#include <QList>
#include <QObject>
#include <QPair>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

class SfuLiveTrack;

// A local description ready to be sent, and the mid of every local track it carries.
struct SfuPreparedSdp {
    QString sdp;
    QList<QPair<QString, QString>> trackMids; // name -> mid, in insertion order

    [[nodiscard]] QString toString() const
    {
        return QStringLiteral("SfuPreparedSdp(%1 tracks, %2 bytes)")
            .arg(trackMids.size())
            .arg(sdp.toUtf8().size());
    }
};

// A remote track as it arrived: the mid of its transceiver, its kind and its stream's id.
struct SfuIncomingTrack {
    QString mid;
    QString kind;
    QString streamId;
};

// A local track that can be published: "mic", "screen" or "screen-audio".
struct SfuLocalTrack {
    QString name;
    QString kind;
};

// One SFU session's connection. The exchange steps run one at a time (the room's session
// queue); statistics and waitConnected may overlap with them.
class SfuPeerConnection : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    virtual QCoro::Task<SfuPreparedSdp> preparePublish(QList<SfuLocalTrack> tracks) = 0;
    virtual QCoro::Task<> applyAnswer(QString sdp) = 0;
    virtual QCoro::Task<QString> answerSfuOffer(QString sdp) = 0;
    virtual QCoro::Task<bool> waitConnected(qint64 timeoutMs) = 0;
    virtual QCoro::Task<std::optional<SfuPreparedSdp>> prepareClose(QStringList mids) = 0;
    virtual QCoro::Task<bool> replaceTrackByName(QString name) = 0;
    virtual QCoro::Task<QHash<QString, double>> audioLevels() = 0;
    virtual QCoro::Task<QHash<QString, qint64>> inboundVideoCounters() = 0;
    virtual QCoro::Task<> close() = 0;
    // Where the pictures of the remote video on `mid` go: a QVideoSink (passed as a QObject:
    // the app does not link Qt Multimedia), or none. A connection that draws nothing ignores it.
    virtual void setVideoSink(const QString& mid, QObject* sink)
    {
        static_cast<void>(mid);
        static_cast<void>(sink);
    }

    // Asks the sender of the remote video on `mid` for a key frame. A connection that
    // decodes nothing ignores it.
    virtual void requestKeyFrame(const QString& mid) { static_cast<void>(mid); }

Q_SIGNALS:
    // Every remote track as it arrives.
    void incomingTrack(const vt::SfuIncomingTrack& track);
    // The connection stopped reaching the server (ICE failed) while it was not being closed.
    void connectionFailed();
};

// Makes one connection per server session.
using SfuConnectionFactory = std::function<std::unique_ptr<SfuPeerConnection>()>;
// The live local track behind a publishable name, or none.
using SfuTrackLookup = std::function<std::shared_ptr<SfuLiveTrack>(const QString& name)>;

} // namespace vt

Q_DECLARE_METATYPE(vt::SfuIncomingTrack)
