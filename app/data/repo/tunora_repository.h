#pragma once

#include "core/net/api_exception.h"
#include "core/util/log.h"
#include "core/util/owned_task.h"
#include "data/model/tunora_detail.h"
#include "data/model/tunora_lyric.h"
#include "data/model/tunora_models.h"

#include <QHash>
#include <QObject>
#include <QSet>
#include <QString>
#include <QStringList>

#include <QCoroTask>

#include <functional>
#include <optional>
#include <type_traits>

namespace vt {

class TunoraApi;
class TunoraClient;
class TunoraStore;

// Between the music screens and the music service: keeps the anonymous session alive, runs
// calls under it with one fresh login when the service refuses it, reads and writes the page
// cache, loads the detail pages' pieces and the searches, keeps the search history, resolves
// lyrics (inline or by address) with a memory per song, and sends the play reports. The
// session token only marks that a session exists; it is never sent. Service failures pass on
// as ApiException unless a method says otherwise.
class TunoraRepository : public QObject {
    Q_OBJECT
public:
    TunoraRepository(
        TunoraApi& api, TunoraClient& client, TunoraStore& store, QObject* parent = nullptr);
    ~TunoraRepository() override;

    // False when no music service address is set.
    [[nodiscard]] bool isConfigured() const;

    // Makes sure a session token is stored; `force` signs in anew even when one is.
    QCoro::Task<> ensureSession(bool force = false);

    // Runs `call` under the session. A refused session (UnauthorizedException) is answered
    // with one forced login and one more run; its failure, or the login's, passes on.
    template <typename T> QCoro::Task<T> guarded(std::function<QCoro::Task<T>()> call)
    {
        // A repository that went while it waited answers as a failed exchange.
        try {
            if constexpr (std::is_void_v<T>) {
                co_await underSession<T>(std::move(call));
                co_return;
            } else {
                co_return co_await underSession<T>(std::move(call));
            }
        } catch (const OwnerGone&) {
        }
        throw UnknownApiException(UnknownApiException::genericMessage());
    }

    // The member id inside a session token ("id" of its payload), 0 when there is none.
    [[nodiscard]] static qint64 memberIdOfToken(const QString& token);

    QCoro::Task<TunoraSong> songDetail(qint64 songId);
    // A song's detail asked outside the session (a banner's song).
    QCoro::Task<TunoraSong> songDetailUnguarded(qint64 songId);

    // One piece of a detail page under the session. `known` is what the page holds: songs
    // sent apart from their sheet come back inside it, so every answer is a whole record.
    QCoro::Task<TunoraDetail> detailPiece(TunoraDetailPiece piece, qint64 id, TunoraDetail known);
    // The cached record of a detail page, none when nothing of it is cached.
    [[nodiscard]] std::optional<TunoraDetail> cachedDetail(TunoraDetailKind kind, qint64 id) const;
    // Caches what a piece of page `id` answered (empty records and lists are skipped).
    QCoro::Task<> saveDetail(qint64 id, TunoraDetail answer);

    // Search, asked outside the session: suggestions for a partial keyword, one kind's results.
    QCoro::Task<QStringList> suggest(QString text);
    QCoro::Task<TunoraSearchResult> search(TunoraSearchTab kind, QString keyword);
    // The kept search keywords, newest first.
    [[nodiscard]] QStringList searchHistory() const;
    void addSearchHistory(const QString& keyword);
    void removeSearchHistory(const QString& keyword);
    void clearSearchHistory();
    // Never throw an ApiException: a failure is only logged.
    QCoro::Task<> reportPlay(TunoraSong song);
    QCoro::Task<> reportPlayTime(TunoraSong song, qint64 seconds);

    // The remembered lyric of the song, else its own lyric field resolved.
    QCoro::Task<TunoraLyric> quickLyric(TunoraSong song);
    // A timed lyric from the service, asked once per song (again only after a failed
    // exchange); the empty lyric when there is none.
    QCoro::Task<TunoraLyric> timelineLyric(TunoraSong song);

    // The page cache: readers give the record or none (lists: possibly empty); writers skip
    // empty records and complete when the entry is written.
    [[nodiscard]] std::optional<TunoraHome> cachedHome() const;
    QCoro::Task<> saveHome(TunoraHome home);
    [[nodiscard]] std::optional<TunoraSongSheet> cachedSheet(qint64 id) const;
    QCoro::Task<> saveSheet(TunoraSongSheet sheet);
    [[nodiscard]] std::optional<TunoraSinger> cachedSinger(qint64 id) const;
    QCoro::Task<> saveSinger(qint64 id, TunoraSinger singer);
    [[nodiscard]] QList<TunoraSong> cachedSingerSongs(qint64 id) const;
    QCoro::Task<> saveSingerSongs(qint64 id, QList<TunoraSong> songs);
    [[nodiscard]] QList<TunoraAlbum> cachedSingerAlbums(qint64 id) const;
    QCoro::Task<> saveSingerAlbums(qint64 id, QList<TunoraAlbum> albums);
    [[nodiscard]] std::optional<TunoraAlbum> cachedAlbum(qint64 id) const;
    QCoro::Task<> saveAlbum(TunoraAlbum album);

    [[nodiscard]] static QString homeCacheKey();
    [[nodiscard]] static QString sheetCacheKey(qint64 id);
    [[nodiscard]] static QString singerCacheKey(qint64 id);
    [[nodiscard]] static QString singerSongsCacheKey(qint64 id);
    [[nodiscard]] static QString singerAlbumsCacheKey(qint64 id);
    [[nodiscard]] static QString albumCacheKey(qint64 id);

private:
    template <typename T> OwnedTask<T> underSession(std::function<QCoro::Task<T>()> call)
    {
        co_await doEnsureSession(false);
        try {
            if constexpr (std::is_void_v<T>) {
                co_await call();
                co_return;
            } else {
                co_return co_await call();
            }
        } catch (const UnauthorizedException&) {
            // Signed in again below: a coroutine cannot wait inside a handler.
        }
        log::line(QStringLiteral("[Tunora] 会话失效，重新匿名登录后重试"));
        co_await doEnsureSession(true);
        if constexpr (std::is_void_v<T>) {
            co_await call();
        } else {
            co_return co_await call();
        }
    }
    // The owned bodies of the public calls of the same names, which start them at once and
    // end quietly when the repository goes first.
    OwnedTask<> doEnsureSession(bool force);
    OwnedTask<TunoraLyric> doQuickLyric(TunoraSong song);
    OwnedTask<TunoraLyric> doTimelineLyric(TunoraSong song);

    struct Resolved {
        TunoraLyric lyric;
        bool askAgain = false; // the exchange failed: worth asking again later
    };
    QCoro::Task<Resolved> resolveLyric(QString field);
    void remember(qint64 songId, const TunoraLyric& lyric);

    TunoraApi& m_api;
    TunoraClient& m_client;
    TunoraStore& m_store;
    QHash<qint64, TunoraLyric> m_lyrics;
    QSet<qint64> m_lyricAttempts;
};

} // namespace vt
