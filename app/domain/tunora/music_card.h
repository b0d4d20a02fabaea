#pragma once

#include "data/model/message.h"

#include <QString>

namespace vt {

// A song shared into a chat (a message of type "tunora"): the card's keys travel in the
// message's "extends", or at the top level of the server's copy (kept in `extra`).
struct MusicCard {
    qint64 songId = 0;
    QString name;
    QString singer;
    qint64 singerId = 0;
    QString album;
    qint64 albumId = 0;
    QString cover;
    QString audioUrl;

    [[nodiscard]] bool playable() const { return !audioUrl.isEmpty(); }
    // "《name》- singer", or "《name》" without a singer.
    [[nodiscard]] QString displayTitle() const;

    friend bool operator==(const MusicCard&, const MusicCard&) = default;
};

// Each key from `extends` first, then from `extra` when missing (numbers) or empty (texts).
[[nodiscard]] MusicCard musicCardOf(const Message& message);

} // namespace vt
