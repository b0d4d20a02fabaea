/*
 * Binds one engine's window and channel to the session table, which does the lasting work.
 */
#pragma once

#include "core/channel/method_codec.h"

#include <QPointer>

#include "core/channel/method_channel.h"
#include <QWindow>

namespace vt::host {

class MediaSessionTable;

// "vantorellim/media_session" of one engine, bound to that engine's top-level window.
class MediaSessionHandler {
public:
    static inline const QString kChannel = QStringLiteral("vantorellim/media_session");

    MediaSessionHandler(QWindow* window, MethodChannel* channel, MediaSessionTable& table);
    [[nodiscard]] MethodResult handle(const MethodCall& call);

private:
    QPointer<QWindow> m_window;
    // Becomes null by itself when the channel is destroyed.
    QPointer<MethodChannel> m_channel;
    // Held by reference, so the table must outlive this handler.
    MediaSessionTable& m_table;
};

} // namespace vt::host
