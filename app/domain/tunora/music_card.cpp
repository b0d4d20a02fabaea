#include "domain/tunora/music_card.h"

#include "core/util/json.h"

namespace vt {

namespace {

qint64 numberOf(const Message& m, const char* key)
{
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
