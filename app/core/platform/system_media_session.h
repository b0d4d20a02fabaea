#pragma once

#include "core/util/owned_task.h"

#include <QObject>
#include <QPointer>
#include <QString>

#include <QCoroTask>

#include <functional>

namespace vt {

class MethodChannel;
class MessengerEnd;

// What the desktop's now-playing card of this window shows.
struct MediaSessionState {
    QString title;
    QString artist;
    QString album;
    QString cover; // address of the cover picture
    bool playing = false;
    double position = 0; // seconds
    double duration = 0; // seconds
};

// The window's entry in the desktop's media controls, over the host's media-session channel.
// A host failure is logged and never reaches the player.
class SystemMediaSession : public QObject {
    Q_OBJECT
public:
    static inline const QString kChannel = QStringLiteral("vantorellim/media_session");

    struct Buttons {
        std::function<void()> next;
        std::function<void()> pause;
        std::function<void()> play;
        std::function<void()> previous;
    };

    explicit SystemMediaSession(MessengerEnd* end, QObject* parent = nullptr);
    ~SystemMediaSession() override;

    // Started by the player, awaited by no one.
    OwnedTask<> update(MediaSessionState state);
    OwnedTask<> clear();
    // The lyric line shown with the track ("" for none).
    OwnedTask<> lyric(QString line);
    // A later call replaces the buttons.
    void bind(Buttons buttons);

private:
    MethodChannel* m_channel;
    Buttons m_buttons;
};

} // namespace vt
