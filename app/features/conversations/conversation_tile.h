#pragma once

#include "data/model/conversation.h"

#include <QString>

namespace vt {

class AppI18n;

// What one row of the conversation list shows, worked out from the stored conversation and
// the few outside facts a row depends on. Pure: the list model caches one per visible row.
struct ConversationTile {
    // The badge under the time.
    enum class Badge {
        none, // nothing unread, notifications on: an empty space of the badge's height
        muted, // nothing unread, muted: the bell-off sign
        redDot, // marked unread by hand
        greyDot, // unread while muted: no number
        count, // the red pill with `countText`
    };

    struct Inputs {
        const AppI18n* i18n = nullptr;
        qint64 nowMs = 0;
        // The server's presence switch (chatInfo.online == 1).
        bool presenceOn = true;
        bool manualUnread = false;
        // The translated live-call label, empty when no group call is live.
        QString liveCallLabel;
    };

    QString name;
    // Red text before the second line: the draft or the mention count, empty for none.
    QString prefix;
    // The draft or the last message on one line; empty while a live call takes its place.
    QString preview;
    QString liveCall;
    QString time;
    Badge badge = Badge::none;
    QString countText;
    bool online = false;

    [[nodiscard]] static ConversationTile of(const Conversation& c, const Inputs& in);
    // "99" up to 99, "99+" from 100 on.
    [[nodiscard]] static QString countTextOf(qint64 unread);
};

} // namespace vt
