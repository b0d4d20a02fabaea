/*
 * Decodes the replies of the group-call control steps into plain values. Each fromJson takes a map
 * and reads its fields leniently through the json helpers, so a missing field becomes an empty or
 * zero value or an unset optional instead of an error. Lists of objects go through listOf, which
 * calls the element type's own fromJson.
 */
#include "data/api/sfu_models.h"

#include "core/util/json.h"

namespace vt {

namespace {

// The first key unless it is absent (or null), then the second.
QJsonValue either(const QJsonObject& map, QStringView first, QStringView second)
{
    return json::firstPresent(map, { first, second });
}

// Folds empty text into "not there", so callers have one case to test instead of two.
std::optional<QString> nonEmpty(const QJsonValue& value)
{
    QString text = json::asText(value);
    if (text.isEmpty()) {
        return std::nullopt;
    }
    return text;
}

// Anything but an array gives an empty list. No element is skipped, so the result is as long as
// the array and keeps its order.
template <typename T> QList<T> listOf(const QJsonValue& value)
{
    QList<T> out;
    if (!value.isArray()) {
        return out;
    }
    for (const QJsonValue& item : value.toArray()) {
        out.append(T::fromJson(json::asMap(item)));
    }
    return out;
}

} // namespace

// The choice between spellings depends on presence, not content: an empty "track_name" still wins
// over a filled "trackName".
SfuTrackResult SfuTrackResult::fromJson(const QJsonObject& map)
{
    SfuTrackResult r;
    r.trackName = json::asText(either(map, u"track_name", u"trackName"));
    r.mid = nonEmpty(map.value(QStringLiteral("mid")));
    r.errorCode = json::asText(either(map, u"error_code", u"errorCode"));
    r.errorDescription = json::asText(either(map, u"error_description", u"errorDescription"));
    return r;
}

QList<SfuTrackResult> SfuExchangeResult::failedTracks() const
{
    QList<SfuTrackResult> out;
    for (const SfuTrackResult& t : tracks) {
        if (t.failed()) {
            out.append(t);
        }
    }
    return out;
}

SfuExchangeResult SfuExchangeResult::fromJson(const QJsonObject& map)
{
    SfuExchangeResult r;
    const QJsonObject sdp = json::asMap(map.value(QStringLiteral("sdp")));
    r.answerSdp = nonEmpty(sdp.value(QStringLiteral("answer")));
    // The nested form comes first and the flat key is the fallback. With {"sdp": {"answer": ""},
    // "sdp_answer": "v=0"} the nested text counts as missing and "v=0" is taken. The offer below
    // follows the same rule.
    if (!r.answerSdp) {
        r.answerSdp = nonEmpty(map.value(QStringLiteral("sdp_answer")));
    }
    r.offerSdp = nonEmpty(sdp.value(QStringLiteral("offer")));
    if (!r.offerSdp) {
        r.offerSdp = nonEmpty(map.value(QStringLiteral("sdp_offer")));
    }
    r.tracks = listOf<SfuTrackResult>(map.value(QStringLiteral("tracks")));
    return r;
}

SfuRoomMember SfuRoomMember::fromJson(const QJsonObject& map)
{
    SfuRoomMember m;
    m.userId = json::asText(either(map, u"user_id", u"userId"));
    m.sessionId = json::asText(either(map, u"session_id", u"sessionId"));
    // Tracks are bare names here, not objects as in an exchange result, so listOf does not fit.
    const QJsonValue tracks = map.value(QStringLiteral("tracks"));
    if (tracks.isArray()) {
        for (const QJsonValue& t : tracks.toArray()) {
            const QString name = json::asText(t);
            // Entries without text are dropped, so trackNames may be shorter than the array.
            if (!name.isEmpty()) {
                m.trackNames.append(name);
            }
        }
    }
    m.muted = json::asBool(map.value(QStringLiteral("muted")));
    return m;
}

// A member counts as a publisher once it has a session id, even if its trackNames is empty.
QList<SfuRoomMember> SfuRoomState::publishers() const
{
    QList<SfuRoomMember> out;
    for (const SfuRoomMember& m : members) {
        if (!m.sessionId.isEmpty()) {
            out.append(m);
        }
    }
    return out;
}

// A missing "members" gives an empty room, which looks the same as a room nobody is in.
SfuRoomState SfuRoomState::fromJson(const QJsonObject& map)
{
    SfuRoomState s;
    s.members = listOf<SfuRoomMember>(map.value(QStringLiteral("members")));
    s.epoch = json::asInt(map.value(QStringLiteral("epoch")));
    return s;
}

SfuHeartbeat SfuHeartbeat::fromJson(const QJsonObject& map)
{
    return { json::asInt(map.value(QStringLiteral("epoch"))) };
}

SfuLeaveResult SfuLeaveResult::fromJson(const QJsonObject& map)
{
    SfuLeaveResult r;
    r.announce = json::asBool(map.value(QStringLiteral("announce")));
    r.duration = json::asInt(map.value(QStringLiteral("duration")));
    r.participants = json::asInt(map.value(QStringLiteral("participants")));
    return r;
}

} // namespace vt
