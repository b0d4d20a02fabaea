/*
 * Puts a media player on D-Bus through two adaptors, one per MPRIS interface. Incoming method
 * calls either do nothing or leave the player adaptor as Qt signals, so the adaptors need no
 * knowledge of the window they serve. Status, metadata and position are read from a shared
 * MprisState that the adaptors' owner fills in; the remaining properties are constants.
 */
#pragma once

#include <QDBusAbstractAdaptor>
#include <QDBusObjectPath>
#include <QStringList>
#include <QVariantMap>

namespace vt::platform {

class MprisState;

// org.mpris.MediaPlayer2: who we are. The window is raised by the app, not from here.
class MprisRootAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2")
    Q_PROPERTY(bool CanQuit READ canQuit)
    Q_PROPERTY(bool CanRaise READ canRaise)
    Q_PROPERTY(bool HasTrackList READ hasTrackList)
    Q_PROPERTY(QString Identity READ identity)
    Q_PROPERTY(QString DesktopEntry READ desktopEntry)
    Q_PROPERTY(QStringList SupportedUriSchemes READ none)
    Q_PROPERTY(QStringList SupportedMimeTypes READ none)
public:
    explicit MprisRootAdaptor(QObject* parent);
    [[nodiscard]] bool canQuit() const { return false; }
    [[nodiscard]] bool canRaise() const { return false; }
    [[nodiscard]] bool hasTrackList() const { return false; }
    [[nodiscard]] QString identity() const { return QStringLiteral("Vantorell"); }
    [[nodiscard]] QString desktopEntry() const { return QStringLiteral("vantorell"); }
    // Answers both the URI schemes and the MIME types with an empty list, which matches OpenUri
    // doing nothing.
    [[nodiscard]] QStringList none() const { return {}; }

public Q_SLOTS:
    void Raise() { }
    void Quit() { }
};

// org.mpris.MediaPlayer2.Player: the track and the buttons.
class MprisPlayerAdaptor : public QDBusAbstractAdaptor {
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.mpris.MediaPlayer2.Player")
    Q_PROPERTY(QString PlaybackStatus READ playbackStatus)
    Q_PROPERTY(double Rate READ one)
    Q_PROPERTY(double MinimumRate READ one)
    Q_PROPERTY(double MaximumRate READ one)
    Q_PROPERTY(double Volume READ one)
    Q_PROPERTY(QVariantMap Metadata READ metadata)
    Q_PROPERTY(qlonglong Position READ position)
    Q_PROPERTY(bool CanGoNext READ yes)
    Q_PROPERTY(bool CanGoPrevious READ yes)
    Q_PROPERTY(bool CanPlay READ yes)
    Q_PROPERTY(bool CanPause READ yes)
    Q_PROPERTY(bool CanSeek READ no)
    Q_PROPERTY(bool CanControl READ yes)
public:
    // Keeps a reference to state, not a copy, so a property read gives whatever the owner last
    // wrote there. The state must therefore outlive the adaptor.
    MprisPlayerAdaptor(QObject* parent, const MprisState& state);
    [[nodiscard]] QString playbackStatus() const;
    [[nodiscard]] QVariantMap metadata() const;
    [[nodiscard]] qlonglong position() const;
    // Serves Rate, MinimumRate, MaximumRate and Volume. Equal minimum and maximum rates tell
    // clients that the speed cannot be changed.
    [[nodiscard]] double one() const { return 1.0; }
    [[nodiscard]] bool yes() const { return true; }
    [[nodiscard]] bool no() const { return false; }

public Q_SLOTS:
    void Next() { Q_EMIT next(); }
    void Previous() { Q_EMIT previous(); }
    void Pause() { Q_EMIT pause(); }
    void PlayPause() { Q_EMIT playPause(); }
    void Stop() { Q_EMIT stop(); }
    void Play() { Q_EMIT play(); }
    // Part of the interface, so clients can call it, but without effect, in step with CanSeek
    // answering false.
    void Seek(qlonglong) { }
    void SetPosition(const QDBusObjectPath&, qlonglong) { }
    void OpenUri(const QString&) { }

Q_SIGNALS:
    void Seeked(qlonglong position);
    void next();
    void previous();
    void pause();
    void playPause();
    void stop();
    void play();

private:
    const MprisState& m_state;
};

} // namespace vt::platform
