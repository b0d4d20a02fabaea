/*
 * Reads the server's configuration into typed sections and writes it back as JSON.
 * GlobalConfig::fromJson hands each section's map to that section's own reader, which fills absent
 * fields with defaults, and keeps the whole input in raw for settings that have no member. Each
 * toJson must use the same keys as its fromJson, or a value would fall back to its default when
 * read again. The hash functions at the end go with the types' comparisons.
 */
#include "data/model/global_config.h"

#include "core/util/json.h"

#include <QHashFunctions>
#include <QJsonArray>

namespace vt {

using namespace vt::json;

namespace {

// The key is taken as Latin-1 without a copy, which suits the plain ASCII literals used here.
QString text(const QJsonObject& map, const char* key, const QString& fallback = {})
{
    return asText(map.value(QLatin1String(key)), fallback);
}

qint64 integer(const QJsonObject& map, const char* key, qint64 fallback)
{
    return asInt(map.value(QLatin1String(key)), fallback);
}

} // namespace

SysInfo SysInfo::fromJson(const QJsonObject& map)
{
    // A default-made object supplies the fallbacks, so the defaults are set in one place, the
    // member initialisers, and need no second copy here. The other readers that have a d work the
    // same way.
    const SysInfo d;
    SysInfo s;
    s.logo = text(map, "logo");
    s.name = text(map, "name", d.name);
    s.diyName = integer(map, "diyName", d.diyName);
    s.regauth = integer(map, "regauth", d.regauth);
    s.regtype = integer(map, "regtype", d.regtype);
    s.runMode = integer(map, "runMode", d.runMode);
    s.ipregion = integer(map, "ipregion", d.ipregion);
    s.multipleLogin = integer(map, "multipleLogin", d.multipleLogin);
    return s;
}

QJsonObject SysInfo::toJson() const
{
    return QJsonObject {
        { QStringLiteral("logo"), logo },
        { QStringLiteral("name"), name },
        { QStringLiteral("diyName"), diyName },
        { QStringLiteral("regauth"), regauth },
        { QStringLiteral("regtype"), regtype },
        { QStringLiteral("runMode"), runMode },
        { QStringLiteral("ipregion"), ipregion },
        { QStringLiteral("multipleLogin"), multipleLogin },
    };
}

ChatInfo ChatInfo::fromJson(const QJsonObject& map)
{
    const ChatInfo d;
    ChatInfo c;
    c.online = integer(map, "online", d.online);
    c.webrtc = integer(map, "webrtc", d.webrtc);
    c.dbDelMsg = integer(map, "dbDelMsg", d.dbDelMsg);
    c.redoTime = integer(map, "redoTime", d.redoTime);
    c.groupChat = integer(map, "groupChat", d.groupChat);
    c.simpleChat = integer(map, "simpleChat", d.simpleChat);
    // The three stun fields have no default from d: when missing they are empty.
    c.stun = text(map, "stun");
    c.stunUser = text(map, "stunUser");
    c.stunPass = text(map, "stunPass");
    return c;
}

// Writes stunPass too; it is GlobalConfig::toJson that takes it out, so use that one for anything
// to be stored.
QJsonObject ChatInfo::toJson() const
{
    return QJsonObject {
        { QStringLiteral("online"), online },
        { QStringLiteral("webrtc"), webrtc },
        { QStringLiteral("dbDelMsg"), dbDelMsg },
        { QStringLiteral("redoTime"), redoTime },
        { QStringLiteral("groupChat"), groupChat },
        { QStringLiteral("simpleChat"), simpleChat },
        { QStringLiteral("stun"), stun },
        { QStringLiteral("stunUser"), stunUser },
        { QStringLiteral("stunPass"), stunPass },
    };
}

CompassItem CompassItem::fromJson(const QJsonObject& map)
{
    CompassItem i;
    i.icon = text(map, "icon");
    i.name = text(map, "name");
    i.url = text(map, "url");
    // Items have no default object; a missing type or badge is 0 and a missing text is empty.
    i.type = integer(map, "type", 0);
    i.badge = integer(map, "badge", 0);
    return i;
}

QJsonObject CompassItem::toJson() const
{
    return QJsonObject {
        { QStringLiteral("icon"), icon },
        { QStringLiteral("name"), name },
        { QStringLiteral("url"), url },
        { QStringLiteral("type"), type },
        { QStringLiteral("badge"), badge },
    };
}

CompassConfig CompassConfig::fromJson(const QJsonObject& map)
{
    const CompassConfig d;
    CompassConfig c;
    c.mode = integer(map, "mode", d.mode);
    c.status = integer(map, "status", d.status);
    const QJsonArray items = asList(map.value(QLatin1String("list")));
    for (const QJsonValue& item : items) {
        // An entry that is not an object is dropped rather than turned into a blank item. The
        // others keep their order.
        if (item.isObject()) {
            c.list.append(CompassItem::fromJson(item.toObject()));
        }
    }
    return c;
}

QJsonObject CompassConfig::toJson() const
{
    QJsonArray items;
    for (const CompassItem& item : list) {
        items.append(item.toJson());
    }
    return QJsonObject {
        { QStringLiteral("mode"), mode },
        { QStringLiteral("status"), status },
        { QStringLiteral("list"), items },
    };
}

GlobalConfig GlobalConfig::fromJson(const std::optional<QJsonObject>& map)
{
    // No map and an empty map both give the plain defaults, with raw left empty.
    if (!map || map->isEmpty()) {
        return {};
    }
    GlobalConfig g;
    g.sysInfo = SysInfo::fromJson(asMap(map->value(QLatin1String("sysInfo"))));
    g.chatInfo = ChatInfo::fromJson(asMap(map->value(QLatin1String("chatInfo"))));
    g.compass = CompassConfig::fromJson(asMap(map->value(QLatin1String("compass"))));
    // The key is spelled "demon_mode" here and in toJson; the two must stay the same.
    g.demoMode = asBool(map->value(QLatin1String("demon_mode")));
    // Keeps the fields that were not parsed above; maxUploadMb reads its setting from here.
    g.raw = *map;
    return g;
}

// Writes the four parsed parts and not raw. A config read back from this output therefore has no
// "fileUpload", and its maxUploadMb is the default.
QJsonObject GlobalConfig::toJson() const
{
    // A separate object, so removing the password leaves chatInfo itself unchanged for use while
    // the program runs.
    QJsonObject chat = chatInfo.toJson();
    // The TURN credential is short-lived and secret: never cached.
    chat.remove(QStringLiteral("stunPass"));
    return QJsonObject {
        { QStringLiteral("sysInfo"), sysInfo.toJson() },
        { QStringLiteral("chatInfo"), chat },
        { QStringLiteral("compass"), compass.toJson() },
        { QStringLiteral("demon_mode"), demoMode },
    };
}

// The limit is looked up in raw on each call, and the result is always above zero.
qint64 GlobalConfig::maxUploadMb() const
{
    constexpr qint64 kDefault = 10;
    const QJsonValue upload = raw.value(QLatin1String("fileUpload"));
    if (!upload.isObject()) {
        return kDefault;
    }
    const QString size = asText(upload.toObject().value(QLatin1String("size")));
    const auto parsed = parseInt(QStringView(size).trimmed());
    // " 20 " gives 20, while "0", "-5" and text that is no number give 10.
    return parsed && *parsed > 0 ? *parsed : kDefault;
}

bool GlobalConfig::operator==(const GlobalConfig& other) const
{
    // raw is not compared, so two configs that differ only in an unparsed field, such as
    // "fileUpload", are equal.
    return sysInfo == other.sysInfo && chatInfo == other.chatInfo && compass == other.compass
        && demoMode == other.demoMode;
}

// Equal values must hash alike, so a field may be used here only if the type's operator== compares
// it. The same holds for the three functions below.
size_t qHash(const SysInfo& v, size_t seed)
{
    return qHashMulti(seed, v.logo, v.name, v.diyName, v.regauth, v.regtype, v.runMode, v.ipregion,
        v.multipleLogin);
}

size_t qHash(const ChatInfo& v, size_t seed)
{
    return qHashMulti(seed, v.online, v.webrtc, v.dbDelMsg, v.redoTime, v.groupChat, v.simpleChat,
        v.stun, v.stunUser, v.stunPass);
}

size_t qHash(const CompassItem& v, size_t seed)
{
    return qHashMulti(seed, v.icon, v.name, v.url, v.type, v.badge);
}

size_t qHash(const CompassConfig& v, size_t seed)
{
    // The list is first folded into one hash, using the qHash of CompassItem for each entry, and
    // the order of the entries counts.
    return qHashMulti(seed, v.mode, v.status, qHashRange(v.list.cbegin(), v.list.cend()));
}

} // namespace vt
