/*
 * Carries a song between three forms: the player's TunoraSong, the MusicCard, and the JSON of a
 * chat message. Sending goes from fromSong() to toExt() and content(); receiving goes through
 * musicCardOf() and then toSong(). toExt() and musicCardOf() must use the same keys, since a key
 * renamed on one side only would no longer be found in `extends`.
 */
#include "domain/tunora/music_card.h"

#include "core/util/json.h"

namespace vt {

namespace {

qint64 numberOf(const Message& m, const char* key)
{
    // Presence decides here, not the value: a songId of 0 in `extends` is taken even when `extra`
    // holds 7. textOf() differs, as an empty text there falls through to `extra`.
    const QJsonValue own = m.ext().value(QLatin1String(key));
    if (!own.isUndefined() && !own.isNull()) {
        return json::asInt(own);
    }
    return json::asInt(m.extra().value(QLatin1String(key)));
}

QString textOf(const Message& m, const char* key)
{
    const QString own = json::asText(m.ext().value(QLatin1String(key)));
    return own.isEmpty() ? json::asText(m.extra().value(QLatin1String(key))) : own;
}

} // namespace

QString MusicCard::displayTitle() const
{
    const QString title = QStringLiteral("《") + name + QStringLiteral("》");
    return singer.isEmpty() ? title : title + QStringLiteral("- ") + singer;
}

MusicCard MusicCard::fromSong(const TunoraSong& song)
{
    // Filled by position, so the order must follow the field declarations; neighbouring texts
    // swapped by mistake would still compile.
    return MusicCard { song.songId, song.songName, song.singerName, song.singerId, song.albumName,
        song.albumId, song.songCoverImage, song.audioLink };
}

TunoraSong MusicCard::toSong() const
{
    TunoraSong song;
    song.songId = songId;
    song.songName = name;
    song.singerName = singer;
    song.singerId = singerId;
    song.albumName = album;
    song.albumId = albumId;
    song.songCoverImage = cover;
    song.audioLink = audioUrl;
    return song;
}

QJsonObject MusicCard::toExt() const
{
    return QJsonObject {
        { QStringLiteral("songId"), songId },
        { QStringLiteral("name"), name },
        { QStringLiteral("singer"), singer },
        { QStringLiteral("singerId"), singerId },
        { QStringLiteral("album"), album },
        { QStringLiteral("albumId"), albumId },
        { QStringLiteral("cover"), cover },
        { QStringLiteral("audioUrl"), audioUrl },
    };
}

QString MusicCard::content(const std::function<QString(const QString&)>& translate) const
{
    return QStringLiteral("[") + translate(QStringLiteral("common.music")) + QStringLiteral("] ")
        + displayTitle();
}

QString MusicCard::debugText() const
{
    // The names go in through one two-argument arg(), which replaces both places in a single pass;
    // chained calls would also fill a "%3" that is part of a song's name.
    return QStringLiteral("MusicCard(%1, %2, %3)").arg(songId).arg(name, singer);
}

MusicCard musicCardOf(const Message& message)
{
    MusicCard card;
    card.songId = numberOf(message, "songId");
    card.name = textOf(message, "name");
    card.singer = textOf(message, "singer");
    card.singerId = numberOf(message, "singerId");
    card.album = textOf(message, "album");
    card.albumId = numberOf(message, "albumId");
    card.cover = textOf(message, "cover");
    card.audioUrl = textOf(message, "audioUrl");
    return card;
}

} // namespace vt
