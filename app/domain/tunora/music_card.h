#pragma once

#include "data/model/message.h"
#include "data/model/tunora_models.h"

#include <QJsonObject>
#include <QString>

#include <functional>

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

    [[nodiscard]] static MusicCard fromSong(const TunoraSong& song);
    // No video and no lyric: the player asks for the lyric by song id.
    [[nodiscard]] TunoraSong toSong() const;
    // The message's "extends": the eight keys, numbers as JSON numbers.
    [[nodiscard]] QJsonObject toExt() const;
    // "[<common.music>] " + the display title.
    [[nodiscard]] QString content(const std::function<QString(const QString&)>& translate) const;
    [[nodiscard]] QString debugText() const;

    friend bool operator==(const MusicCard&, const MusicCard&) = default;
};

// Each key from `extends` first, then from `extra` when missing (numbers) or empty (texts).
[[nodiscard]] MusicCard musicCardOf(const Message& message);

} // namespace vt
