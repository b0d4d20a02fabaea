#pragma once

#include "data/model/tunora_models.h"
#include "data/tunora/tunora_client.h"

#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <optional>

namespace vt {

class TunoraClient;

// Every operation of the music service the client uses. Each builds its path, query and
// body, goes through the client and reads the envelope's data into records. The home lists
// answer none when their request failed (an empty list is a real answer); the searches answer
// an empty result on a service failure; every other operation lets the ApiException through.
class TunoraApi {
public:
    explicit TunoraApi(TunoraClient& client);

    [[nodiscard]] TunoraClient& client() { return m_client; }

    // The session token ("" when the reply has none).
    QCoro::Task<QString> anonymousLogin(QString anonymousId, QString deviceId);
    // The lyric text, or the address of a lyric file.
    QCoro::Task<QString> lyricUrl(qint64 songId);
    QCoro::Task<> reportPlay(TunoraSong song, QString anonymousId);
    QCoro::Task<> reportPlayTime(QString anonymousId, qint64 seconds, TunoraSong song);
    QCoro::Task<TunoraSong> songDetail(qint64 songId);

    QCoro::Task<std::optional<QList<TunoraBanner>>> homeBanners();
    // The daily songs; when there are none, the "new" top list, then the "absolute" one (one
    // after another). None when the request whose list is answered failed.
    QCoro::Task<std::optional<TunoraDaily>> homeDaily();
    QCoro::Task<std::optional<QList<TunoraSong>>> homeHot();
    QCoro::Task<std::optional<QList<TunoraSongSheet>>> homeSheets();
    QCoro::Task<std::optional<QList<TunoraSinger>>> homeSingers();

    QCoro::Task<TunoraSearchResult> searchSongs(QString keyword);
    QCoro::Task<TunoraSearchResult> searchSingers(QString keyword);
    QCoro::Task<TunoraSearchResult> searchSheets(QString keyword);
    QCoro::Task<QStringList> suggest(QString keyword);

    QCoro::Task<TunoraSongSheet> sheetDetail(qint64 songSheetId);
    QCoro::Task<QList<TunoraSong>> sheetSongs(qint64 songSheetId);
    QCoro::Task<TunoraSinger> singerDetail(qint64 singerId);
    QCoro::Task<QList<TunoraSong>> singerSongs(qint64 singerId);
    QCoro::Task<QList<TunoraAlbum>> singerAlbums(qint64 singerId);
    QCoro::Task<TunoraAlbum> albumDetail(qint64 albumId);

private:
    // The data of a GET, or none when the service failed (ApiException).
    QCoro::Task<std::optional<QJsonValue>> orNull(QString path, TunoraQuery query);
    QCoro::Task<std::optional<QJsonValue>> topSongs(QString kind);
    QCoro::Task<std::optional<QJsonValue>> search(QString kind, QString keyword);

    TunoraClient& m_client;
};

} // namespace vt
