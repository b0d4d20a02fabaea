#pragma once

#include "loopback_backend.h"

#include <QHash>
#include <QJsonArray>
#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vt::test {

// The music service's stand-in under "/v1/": the anonymous sign-in, every operation the
// client uses over a catalogue written for the project (music_seed.json: singers, albums,
// songs, sheets, banners, LRC and plain lyrics), with songs, covers and lyric files served
// under "/music/". Play reports are recorded. Its replies use the service's envelope
// {"success", "data", "errorCode", "errorMessage"}.
class DemoMusic {
public:
    explicit DemoMusic(LoopbackBackend& backend);

    // The built-in catalogue, or a catalogue text; the state is replaced.
    bool loadDefaultSeed(QString* error = nullptr);
    bool loadSeed(const QByteArray& json, QString* error = nullptr);
    // Where the backend listens ("https://127.0.0.1:<port>"): songs, covers and lyric files
    // are addressed from there.
    void setBaseUrl(const QString& base) { m_base = base; }
    // Serves the audio, cover and lyric files on the backend.
    void serveFiles();

    // An answer to a "/v1/" request.
    [[nodiscard]] ScriptedReply answer(const RecordedRequest& request);

    // Failures a test puts in front of one request to a path (queued on the backend).
    enum class Failure {
        emptyObject, // 200 with "{}"
        http401, // HTTP 401
        http503, // HTTP 503
        code401, // 200, success false, errorCode "401"
        loginHint, // 200, success false, a message that asks to sign in
        business, // 200, success false, errorCode "1002"
        timeout, // answers after a minute
        dropped, // the connection closes inside the answer
    };
    [[nodiscard]] static ScriptedReply failure(Failure kind);
    void failNext(const QString& path, Failure kind);

    // The service refuses every session (errorCode "401") until the next anonymous login, or
    // for ever with `evenAfterLogin`.
    void refuseSessions(bool evenAfterLogin = false);
    [[nodiscard]] int logins() const { return m_logins; }

    struct Play {
        qint64 songId = 0;
        QString anonymousId;
        qint64 seconds = -1; // -1: a play report, else a play-time report
    };
    [[nodiscard]] const QList<Play>& plays() const { return m_plays; }

    // The seed's songs by id, as the service answers them.
    [[nodiscard]] QJsonObject songJson(qint64 id) const;
    [[nodiscard]] QList<qint64> songIds() const;
    // The file names of the generated audio ("melody-1.ogg", ...).
    [[nodiscard]] static QStringList audioFiles();

private:
    [[nodiscard]] ScriptedReply login(const RecordedRequest& request);
    [[nodiscard]] QJsonArray songsOf(const QJsonArray& ids) const;
    [[nodiscard]] QJsonObject singerJson(qint64 id) const;
    [[nodiscard]] QJsonObject albumJson(qint64 id, bool withSongs) const;
    [[nodiscard]] QJsonObject sheetJson(qint64 id, bool withSongs) const;
    [[nodiscard]] QString lyricValue(const QString& seedValue) const;
    [[nodiscard]] QString file(const QString& folder, const QString& name) const;
    [[nodiscard]] ScriptedReply search(const QString& kind, const RecordedRequest& request) const;

    LoopbackBackend& m_backend;
    QString m_base;
    QJsonObject m_seed;
    QHash<qint64, QJsonObject> m_songs;
    QHash<qint64, QJsonObject> m_singers;
    QHash<qint64, QJsonObject> m_albums;
    QHash<qint64, QJsonObject> m_sheets;
    QHash<QString, qint64> m_members; // anonymous id -> member id
    int m_logins = 0;
    bool m_refusing = false;
    bool m_refusingAfterLogin = false;
    QList<Play> m_plays;
};

} // namespace vt::test
