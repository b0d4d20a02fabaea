/*
 * Reads a message's content, ext and extra into plain payload values, one builder for each kind of
 * message. Small field readers fetch the JSON values by key, and mediaUrlOf picks the local copy
 * or the web address for image, video, voice and file payloads. File details are sought in extra
 * before ext, and a name still missing is taken from the content's address.
 */
#include "domain/message_actions/message_payloads.h"

#include "core/util/json.h"

#include <QFileInfo>

namespace vt {

namespace {

QString textField(const QJsonObject& map, const char* key)
{
    return json::asText(map.value(QLatin1String(key)));
}

qint64 integer(const QJsonObject& map, const char* key)
{
    return json::asInt(map.value(QLatin1String(key)));
}

double real(const QJsonObject& map, const char* key)
{
    return json::asDouble(map.value(QLatin1String(key)));
}

bool isAbsent(const QJsonObject& map, const char* key)
{
    const QJsonValue v = map.value(QLatin1String(key));
    // QJsonObject::value gives Undefined for a missing key, so a missing key and a JSON null count
    // alike, while an empty string counts as present.
    return v.isNull() || v.isUndefined();
}

QString extensionOf(const QString& name)
{
    const auto dot = name.lastIndexOf(u'.');
    // A closing dot has nothing after it: "notes." gives no extension, while "a.tar.GZ" gives
    // "gz".
    if (dot < 0 || dot == name.size() - 1) {
        return {};
    }
    const QString extension = name.mid(dot + 1).toLower();
    // From a bare address ("https://a.com/dir/") the text after the dot is no extension.
    return extension.contains(u'/') || extension.contains(u'?') ? QString() : extension;
}

} // namespace

QString mediaUrlOf(const Message& message, const QString& me)
{
    const QString local = textField(message.extra(), "localPath");
    // The local path counts only for the user's own message and only while it names an existing
    // file, so a file deleted since then falls back to the web address.
    if (!me.isEmpty() && message.isMine(me) && !local.isEmpty() && QFileInfo(local).isFile()) {
        return local;
    }
    return webUrlOrEmpty(message.content());
}

QString fileNameOfUrl(const QString& url)
{
    if (url.isEmpty()) {
        return {};
    }
    // The query is cut before the split because it may hold slashes itself: "dir/a.pdf?x=1/2"
    // gives "a.pdf". A path ending in a slash gives an empty name.
    return url.section(u'?', 0, 0).split(u'/').last();
}

ImagePayload imagePayloadOf(const Message& message, const QString& me)
{
    const QJsonObject& ext = message.ext();
    return { mediaUrlOf(message, me), integer(ext, "fixMode"), real(ext, "width"),
        real(ext, "height") };
}

VideoPayload videoPayloadOf(const Message& message, const QString& me)
{
    const QJsonObject& ext = message.ext();
    return { mediaUrlOf(message, me), webUrlOrEmpty(textField(ext, "poster")),
        integer(ext, "duration"), real(ext, "width"), real(ext, "height") };
}

VoicePayload voicePayloadOf(const Message& message, const QString& me)
{
    return { mediaUrlOf(message, me), integer(message.ext(), "duration") };
}

FilePayload filePayloadOf(const Message& message, const QString& me)
{
    const QJsonObject& ext = message.ext();
    const QJsonObject& extra = message.extra();
    QString name = textField(extra, "fileName");
    if (name.isEmpty()) {
        name = textField(ext, "name");
    }
    if (name.isEmpty()) {
        name = fileNameOfUrl(message.content());
    }
    qint64 size = integer(extra, "fileSize");
    // Zero or less in extra counts as unknown and ext is asked instead; a negative size from there
    // becomes 0 in the result.
    if (size <= 0) {
        size = integer(ext, "size");
    }
    // With no name found, the whole content is searched, and extensionOf discards a result that
    // holds a slash or question mark.
    const QString extension = extensionOf(name.isEmpty() ? message.content() : name);
    return { mediaUrlOf(message, me), name, std::max<qint64>(size, 0), extension };
}

LocationPayload locationPayloadOf(const Message& message)
{
    const QJsonObject& ext = message.ext();
    return { message.content(), textField(ext, "address"), real(ext, "latitude"),
        real(ext, "longitude") };
}

ContactPayload contactPayloadOf(const Message& message)
{
    const QJsonObject& ext = message.ext();
    // Absence decides here, not emptiness: a displayName of "" is kept and realname is not
    // consulted.
    const QString name
        = isAbsent(ext, "displayName") ? textField(ext, "realname") : textField(ext, "displayName");
    return { textField(ext, "id"), name, webUrlOrEmpty(textField(ext, "avatar")) };
}

CallPayload callPayloadOf(const Message& message)
{
    const QJsonObject& ext = message.ext();
    return { message.content(), integer(ext, "type"), integer(ext, "group_call") == 1,
        integer(ext, "callTime"), integer(ext, "participants") };
}

QString messageFileNameOf(const Message& message)
{
    QString name = textField(message.extra(), "fileName");
    if (name.isEmpty()) {
        // The key in ext is "fileName" here, whereas filePayloadOf reads "name", so the two can
        // give different names for one message.
        name = textField(message.ext(), "fileName");
    }
    return name.isEmpty() ? fileNameOfUrl(message.content()) : name;
}

QString contactCardTargetId(const Message& message)
{
    return contactPayloadOf(message).id;
}

} // namespace vt
