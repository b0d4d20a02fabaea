#pragma once

#include "core/util/owned_task.h"
#include "core/ws/ws_event.h"

#include <QHash>
#include <QJsonObject>
#include <QList>
#include <QObject>

#include <QCoroTask>

#include <functional>

namespace vt {

class CallController;
class WsRouter;

// Takes the "webrtc" events off the websocket: an incoming "calling" is stored as the
// call's record in the chat (without an alert), then every signal goes to the call
// controller; the signal that ends a call brings the record's final text with it. Signals of one
// call are handled one after the other, in arrival order, so a quick hang-up never overtakes its
// "calling".
class CallSyncService : public QObject {
    Q_OBJECT
public:
    // Stores a "calling" event as a chat message without alerting; true when stored as new.
    using StoreCalling = std::function<QCoro::Task<bool>(WsEvent event)>;
    // Pauses the music player (nothing while there is none).
    using PauseMusic = std::function<void()>;
    // Gives the stored record of the call the text that an ending signal carries.
    using SettleRecord = std::function<QCoro::Task<>(WsEvent event)>;

    CallSyncService(WsRouter& router, CallController& calls, StoreCalling storeCalling,
        PauseMusic pauseMusic, SettleRecord settleRecord = {}, QObject* parent = nullptr);

    // Registers the "webrtc" handler; only the first call does.
    void start();
    [[nodiscard]] bool isStarted() const { return m_started; }

    // One "webrtc" event, as the router hands it over.
    OwnedTask<> onSignal(WsEvent event);
    // A "calling" that arrived by push: stored and fed to the controller unless the
    // websocket delivered the call first. The music is not paused on this path.
    OwnedTask<> handlePushedCalling(QJsonObject data);

private:
    OwnedTask<> handle(WsEvent event);

    WsRouter& m_router;
    CallController& m_calls;
    StoreCalling m_storeCalling;
    PauseMusic m_pauseMusic;
    SettleRecord m_settleRecord;
    bool m_started = false;
    QHash<QString, QList<WsEvent>> m_queues; // by call id; present while one is handled
};

} // namespace vt
