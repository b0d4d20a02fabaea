/*
 * Converts songs, song sheets, singers, albums and banners into the variant maps that QML rows
 * read, and formats two short texts. Songs go both ways: out as their JSON form with row keys laid
 * over it, back as the same map without the computed keys. The functions keep no state, and the
 * list forms run the single-song form over each entry in order.
 */
#include "features/tunora/tunora_song_maps.h"

#include <QJsonObject>

namespace vt {

QVariantMap tunoraSongMap(const TunoraSong& song)
{
    QVariantMap map = song.toJson().toVariantMap();
    // The readers take either key; rows read these names.
    map.insert(QStringLiteral("songId"), song.songId);
    map.insert(QStringLiteral("songName"), song.songName);
    map.insert(QStringLiteral("singerName"), song.singerName);
    map.insert(QStringLiteral("songCoverImage"), song.songCoverImage);
    map.insert(QStringLiteral("subtitle"), song.subtitle());
    map.insert(QStringLiteral("playable"), song.playable());
    return map;
}

QVariantList tunoraSongMaps(const QList<TunoraSong>& songs)
{
    QVariantList list;
    list.reserve(songs.size());
    for (const TunoraSong& song : songs) {
        list << tunoraSongMap(song);
    }
    return list;
}

TunoraSong tunoraSongOf(const QVariant& map)
{
    QVariantMap fields = map.toMap();
    // Both keys are computed from the song on the way out, so they are dropped before the stored
    // form is read. A variant that holds no map gives empty fields, and the reader then gets an
    // empty object.
    fields.remove(QStringLiteral("subtitle"));
    fields.remove(QStringLiteral("playable"));
    return TunoraSong::fromJson(QJsonObject::fromVariantMap(fields));
}

QList<TunoraSong> tunoraSongsOf(const QVariantList& maps)
{
    QList<TunoraSong> songs;
    songs.reserve(maps.size());
    for (const QVariant& map : maps) {
        songs << tunoraSongOf(map);
    }
    return songs;
}

QVariantMap tunoraSheetMap(const TunoraSongSheet& sheet)
{
    return { { QStringLiteral("id"), sheet.songSheetId },
        { QStringLiteral("name"), sheet.songSheetName },
        { QStringLiteral("cover"), sheet.songSheetCoverImage },
        { QStringLiteral("songCount"), sheet.songCount } };
}

QVariantMap tunoraSingerMap(const TunoraSinger& singer)
{
    return { { QStringLiteral("id"), singer.singerId },
        { QStringLiteral("name"), singer.singerName },
        { QStringLiteral("avatar"), singer.avatar } };
}

QVariantMap tunoraAlbumMap(const TunoraAlbum& album)
{
    return { { QStringLiteral("id"), album.albumId }, { QStringLiteral("name"), album.albumName },
        { QStringLiteral("cover"), album.albumCoverImage } };
}

QVariantMap tunoraBannerMap(const TunoraBanner& banner)
{
    return { { QStringLiteral("image"), banner.bannerImg },
        { QStringLiteral("title"), banner.bannerTitle },
        { QStringLiteral("songId"), banner.songId() } };
}

QString tunoraTimeText(qint64 ms)
{
    // A negative time counts as 0 and part seconds are dropped: 187900 ms gives 187 s, then 187 /
    // 60 = 3 and 187 % 60 = 7, padded to "3:07".
    const qint64 seconds = qMax<qint64>(0, ms) / 1000;
    return QStringLiteral("%1:%2").arg(seconds / 60).arg(seconds % 60, 2, 10, QLatin1Char('0'));
}

QString tunoraReasonOf(const QString& error)
{
    constexpr int kLimit = 80;
    const QString line = error.section(QLatin1Char('\n'), 0, 0).trimmed();
    if (line.size() <= kLimit) {
        return line;
    }
    // Never end inside a surrogate pair.
    int cut = kLimit;
    // The last kept unit is at index 79. If it is a high surrogate, its partner at index 80 would
    // be lost, so 79 units are kept instead.
    if (line.at(cut - 1).isHighSurrogate()) {
        --cut;
    }
    return line.left(cut) + QStringLiteral("…");
}

} // namespace vt
