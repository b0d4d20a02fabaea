/*
 * Publishes one window's playback on the session bus and turns media key calls into buttonPressed.
 * enable() must succeed first: it opens the connection, exports the adaptors and takes the bus
 * name, and until then show, showLyric and clear return without doing anything. Those three write
 * m_state, which the adaptors read by reference, and then call announce() so that the desktop
 * learns of the change. release() undoes enable() and also runs on destruction.
 */
#include "platform/host_log.h"
#include "platform/linux/mpris_adaptors.h"
#include "platform/media_controls.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QUrl>

namespace vt::platform {

// What the desktop reads: the last track shown, or closed.
class MprisState {
public:
    QString status = QStringLiteral("Stopped");
    QVariantMap metadata;
    // Microseconds, the unit MPRIS uses for Position and mpris:length.
    qlonglong positionUs = 0;
};

MprisRootAdaptor::MprisRootAdaptor(QObject* parent)
    : QDBusAbstractAdaptor(parent)
{
}

MprisPlayerAdaptor::MprisPlayerAdaptor(QObject* parent, const MprisState& state)
    : QDBusAbstractAdaptor(parent)
    , m_state(state)
{
}

QString MprisPlayerAdaptor::playbackStatus() const
{
    return m_state.status;
}

QVariantMap MprisPlayerAdaptor::metadata() const
{
    return m_state.metadata;
}

qlonglong MprisPlayerAdaptor::position() const
{
    return m_state.positionUs;
}

namespace {

const QString kPath = QStringLiteral("/org/mpris/MediaPlayer2");

// One bus connection per window: each window is a player of its own under its own name.
class MprisMediaControls final : public MediaControls {
public:
    explicit MprisMediaControls(int serial)
        : m_connectionName(QStringLiteral("vantorell-mpris-%1").arg(serial))
        , m_busName(QStringLiteral("org.mpris.MediaPlayer2.vantorell.instance%1_w%2")
                        .arg(QCoreApplication::applicationPid())
                        .arg(serial))
    {
    }

    ~MprisMediaControls() override { release(); }

    bool enable() override
    {
        if (m_enabled) {
            return true;
        }
        // A named connection of its own lets every window export an object at the same kPath; on a
        // shared connection the second registration would fail.
        QDBusConnection bus
            = QDBusConnection::connectToBus(QDBusConnection::SessionBus, m_connectionName);
        if (!bus.isConnected()) {
            QDBusConnection::disconnectFromBus(m_connectionName);
            return false;
        }
        m_object = std::make_unique<QObject>();
        // Both adaptors are children of m_object: that is how ExportAdaptors finds them, and it
        // also means that they are deleted with it.
        new MprisRootAdaptor(m_object.get());
        auto* player = new MprisPlayerAdaptor(m_object.get(), m_state);
        connect(player, &MprisPlayerAdaptor::next, this,
            [this] { Q_EMIT buttonPressed(Button::Next); });
        connect(player, &MprisPlayerAdaptor::previous, this,
            [this] { Q_EMIT buttonPressed(Button::Previous); });
        connect(player, &MprisPlayerAdaptor::play, this,
            [this] { Q_EMIT buttonPressed(Button::Play); });
        connect(player, &MprisPlayerAdaptor::pause, this,
            [this] { Q_EMIT buttonPressed(Button::Pause); });
        connect(player, &MprisPlayerAdaptor::stop, this,
            [this] { Q_EMIT buttonPressed(Button::Stop); });
        connect(player, &MprisPlayerAdaptor::playPause, this, [this] {
            // The toggle is resolved here from the last status shown: "Playing" becomes Pause,
            // while "Paused" and "Stopped" become Play.
            Q_EMIT buttonPressed(m_state.status == u"Playing" ? Button::Pause : Button::Play);
        });
        // The object is registered before the name, so a client that sees the name appear can
        // already read the properties. If either step fails, everything is taken back and enable()
        // can be tried again.
        if (!bus.registerObject(kPath, m_object.get(), QDBusConnection::ExportAdaptors)
            || !bus.registerService(m_busName)) {
            bus.unregisterObject(kPath);
            m_object.reset();
            QDBusConnection::disconnectFromBus(m_connectionName);
            return false;
        }
        m_enabled = true;
        return true;
    }

    void show(const MediaTrack& track) override
    {
        if (!m_enabled) {
            return;
        }
        m_state.status = track.playing ? QStringLiteral("Playing") : QStringLiteral("Paused");
        // Starts from the old metadata, so the lyric, the picture and the length survive an update
        // that does not bring new ones.
        QVariantMap meta = m_state.metadata;
        meta.insert(QStringLiteral("mpris:trackid"),
            QVariant::fromValue(QDBusObjectPath(QStringLiteral("/com/vantorell/track"))));
        meta.insert(QStringLiteral("xesam:title"), track.title);
        meta.insert(QStringLiteral("xesam:artist"), QStringList { track.artist });
        meta.insert(QStringLiteral("xesam:album"), track.album);
        // Only web addresses reach the desktop; anything else keeps the previous picture.
        const QUrl cover(track.cover, QUrl::StrictMode);
        if (cover.isValid() && (cover.scheme() == u"http" || cover.scheme() == u"https")
            && !cover.host().isEmpty()) {
            meta.insert(QStringLiteral("mpris:artUrl"), cover.toString());
        }
        // Without a duration both length and position stay as they were. With 215.5 seconds the
        // length becomes 215500000, and a negative position is stored as 0.
        if (track.durationSeconds > 0) {
            meta.insert(QStringLiteral("mpris:length"), qlonglong(track.durationSeconds * 1e6));
            m_state.positionUs
                = track.positionSeconds > 0 ? qlonglong(track.positionSeconds * 1e6) : 0;
        }
        m_state.metadata = meta;
        announce();
    }

    void showLyric(const QString& line) override
    {
        if (!m_enabled) {
            return;
        }
        // The lyric field of the track's metadata.
        if (line.isEmpty()) {
            m_state.metadata.remove(QStringLiteral("xesam:asText"));
        } else {
            m_state.metadata.insert(QStringLiteral("xesam:asText"), line);
        }
        announce();
    }

    void clear() override
    {
        if (!m_enabled) {
            return;
        }
        // Assigned in place, so the adaptor's reference stays good; status returns to "Stopped",
        // metadata to empty and position to 0.
        m_state = MprisState {};
        announce();
    }

    void release() override
    {
        if (!m_enabled) {
            return;
        }
        // Cleared first, which makes a second call, such as the one from the destructor, return at
        // once. The name goes before the object, the reverse of enable().
        m_enabled = false;
        QDBusConnection bus(m_connectionName);
        bus.unregisterService(m_busName);
        bus.unregisterObject(kPath);
        m_object.reset();
        QDBusConnection::disconnectFromBus(m_connectionName);
        hostLog(QStringLiteral("[窗口] 系统媒体会话已释放"));
    }

private:
    // Qt does not send PropertiesChanged for adaptor properties by itself, so the signal is built
    // by hand: interface name, changed values, and an empty list of invalidated properties.
    // Position is left out; clients get it by reading the property.
    void announce()
    {
        QDBusMessage signal = QDBusMessage::createSignal(kPath,
            QStringLiteral("org.freedesktop.DBus.Properties"), QStringLiteral("PropertiesChanged"));
        const QVariantMap changed {
            { QStringLiteral("PlaybackStatus"), m_state.status },
            { QStringLiteral("Metadata"), m_state.metadata },
        };
        signal << QStringLiteral("org.mpris.MediaPlayer2.Player") << changed << QStringList();
        QDBusConnection(m_connectionName).send(signal);
    }

    QString m_connectionName;
    QString m_busName;
    // Declared before m_object so that it is destroyed after the adaptors that refer to it.
    MprisState m_state;
    std::unique_ptr<QObject> m_object;
    bool m_enabled = false;
};

} // namespace

std::unique_ptr<MediaControls> createMediaControls(QWindow*, int serial)
{
    return std::make_unique<MprisMediaControls>(serial);
}

} // namespace vt::platform
