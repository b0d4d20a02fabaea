#pragma once

#include <QJsonArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>

#include <optional>

// The records of the music service: read leniently from its JSON (a missing or mistyped value
// gives 0, "", false or an empty list) and written back for the page cache, which reads them
// again with the same readers. Where a field has two keys, the second is read only when the
// first is absent or null.
namespace vt {

// Deletes every "[" and "]": the service's markup inside song, singer and album names.
[[nodiscard]] QString stripTunoraMarkup(const QString& text);

// A whole decimal integer (optional sign, digits only), or none.
[[nodiscard]] std::optional<qint64> tunoraDecimal(QStringView text);

struct TunoraSong {
    qint64 songId = 0;
    QString songName;
    QString singerName;
    qint64 singerId = 0;
    QString albumName;
    qint64 albumId = 0;
    QString songCoverImage;
    QString audioLink;
    qint64 videoId = 0;
    QString lyric; // the lyric itself or the address of a lyric file

    [[nodiscard]] bool playable() const { return !audioLink.isEmpty(); }
    // "singer - album", or the singer alone without an album.
    [[nodiscard]] QString subtitle() const;

    [[nodiscard]] static TunoraSong fromJson(const QJsonObject& json);
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] QString debugText() const;

    friend bool operator==(const TunoraSong&, const TunoraSong&) = default;
};

struct TunoraSinger {
    qint64 singerId = 0;
    QString singerName;
    QString avatar;
    QString bgImg;
    bool follow = false;
    qint64 fans = 0;
    qint64 musicNum = 0;

    [[nodiscard]] static TunoraSinger fromJson(const QJsonObject& json);
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] QString debugText() const;

    friend bool operator==(const TunoraSinger&, const TunoraSinger&) = default;
};

struct TunoraAlbum {
    qint64 albumId = 0;
    QString albumName;
    QString albumCoverImage;
    qint64 singerId = 0;
    QString singerName;
    QString singerAvatar;
    qint64 songCount = 0;
    qint64 playCount = 0;
    QList<TunoraSong> songList;

    [[nodiscard]] static TunoraAlbum fromJson(const QJsonObject& json);
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] QString debugText() const;

    friend bool operator==(const TunoraAlbum&, const TunoraAlbum&) = default;
};

// A song sheet (a playlist).
struct TunoraSongSheet {
    qint64 songSheetId = 0;
    QString songSheetName;
    QString songSheetCoverImage;
    QString songSheetDescription;
    qint64 singerId = 0;
    QString singerName;
    QString singerAvatar;
    qint64 songCount = 0;
    qint64 playCount = 0;
    QList<TunoraSong> songList;

    [[nodiscard]] TunoraSongSheet copyWith(QList<TunoraSong> songs) const;

    [[nodiscard]] static TunoraSongSheet fromJson(const QJsonObject& json);
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] QString debugText() const;

    friend bool operator==(const TunoraSongSheet&, const TunoraSongSheet&) = default;
};

// An item of the home carousel.
struct TunoraBanner {
    QString bannerImg;
    QString bannerTitle;
    QString bannerUrl;
    qint64 type = 1;

    // The song a type-1 banner opens (its address is the song id), else 0.
    [[nodiscard]] qint64 songId() const;

    [[nodiscard]] static TunoraBanner fromJson(const QJsonObject& json);
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] QString debugText() const;

    friend bool operator==(const TunoraBanner&, const TunoraBanner&) = default;
};

[[nodiscard]] QList<TunoraSong> songsFromList(const QJsonValue& value);
[[nodiscard]] QList<TunoraSinger> singersFromList(const QJsonValue& value);
[[nodiscard]] QList<TunoraAlbum> albumsFromList(const QJsonValue& value);
[[nodiscard]] QList<TunoraSongSheet> songSheetsFromList(const QJsonValue& value);
// Banners without a picture are dropped.
[[nodiscard]] QList<TunoraBanner> bannersFromList(const QJsonValue& value);
[[nodiscard]] QJsonArray songsToJson(const QList<TunoraSong>& songs);
[[nodiscard]] QJsonArray singersToJson(const QList<TunoraSinger>& singers);
[[nodiscard]] QJsonArray albumsToJson(const QList<TunoraAlbum>& albums);
[[nodiscard]] QJsonArray songSheetsToJson(const QList<TunoraSongSheet>& sheets);

// The lists of the music home page.
struct TunoraHome {
    QList<TunoraBanner> banners;
    QList<TunoraSong> daily;
    bool dailyFromTop = false; // the daily list came from a top list
    QList<TunoraSong> hot;
    QList<TunoraSongSheet> sheets;
    QList<TunoraSinger> singers;

    // All five lists empty (the flag does not count).
    [[nodiscard]] bool isEmpty() const;

    [[nodiscard]] static TunoraHome fromJson(const QJsonObject& json);
    [[nodiscard]] QJsonObject toJson() const;

    friend bool operator==(const TunoraHome&, const TunoraHome&) = default;
};

// The daily songs of the home page, or a top list standing in for them.
struct TunoraDaily {
    bool fromTop = false;
    QList<TunoraSong> songs;

    friend bool operator==(const TunoraDaily&, const TunoraDaily&) = default;
};

// One answer per home section; a section whose request failed has none, so a failure never
// empties what the page already shows.
struct TunoraHomeAnswers {
    std::optional<QList<TunoraBanner>> banners;
    std::optional<TunoraDaily> daily;
    std::optional<QList<TunoraSong>> hot;
    std::optional<QList<TunoraSongSheet>> sheets;
    std::optional<QList<TunoraSinger>> singers;

    // True when no section answered.
    [[nodiscard]] bool allFailed() const;
    // `home` with every answered section replaced; the others stay as they were.
    [[nodiscard]] TunoraHome appliedTo(TunoraHome home) const;
};

enum class TunoraSearchTab { song, singer, sheet };

// One search kind's result, or several merged.
struct TunoraSearchResult {
    QString keyword;
    QList<TunoraSong> songs;
    QList<TunoraSinger> singers;
    QList<TunoraSongSheet> sheets;
    qint64 songCount = 0;
    qint64 singerCount = 0;
    qint64 sheetCount = 0;

    [[nodiscard]] static TunoraSearchResult fromMusic(const QJsonValue& data);
    [[nodiscard]] static TunoraSearchResult fromSinger(const QJsonValue& data);
    [[nodiscard]] static TunoraSearchResult fromSheet(const QJsonValue& data);
    [[nodiscard]] TunoraSearchResult mergeWith(const TunoraSearchResult& other) const;

    friend bool operator==(const TunoraSearchResult&, const TunoraSearchResult&) = default;
};

// The tabs whose list is not empty, in the order song, singer, sheet.
[[nodiscard]] QList<TunoraSearchTab> searchTabsOf(const TunoraSearchResult& result);

// A catalogue entry of a downloaded song.
struct TunoraDownload {
    QString path;
    QString url;
    QString name;
    QString singer;
    QString cover;

    // A non-empty text (the older form: the path alone) or an object with a non-empty "path";
    // anything else is no entry.
    [[nodiscard]] static std::optional<TunoraDownload> fromStore(const QJsonValue& value);
    // "path" always; the others only when not empty.
    [[nodiscard]] QJsonObject toJson() const;
    // The song it stands for; named by its id when it has no name.
    [[nodiscard]] TunoraSong toSong(qint64 songId) const;
    // Empty fields filled from the song; the path stays.
    [[nodiscard]] TunoraDownload mergedWith(const TunoraSong& song) const;

    friend bool operator==(const TunoraDownload&, const TunoraDownload&) = default;
};

} // namespace vt
