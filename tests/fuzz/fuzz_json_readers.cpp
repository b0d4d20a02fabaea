// libFuzzer target: arbitrary bytes through Qt's JSON parser, every lenient reader over every
// value (recursively), and the models read from JSON, with their round-trip invariants.
#include "core/util/json.h"
#include "data/model/app_setting.h"
#include "data/model/global_config.h"
#include "data/model/user_info.h"
#include "data/store/cleared_chat.h"
#include "data/store/saved_account.h"

#include <QJsonDocument>

#include <cstddef>
#include <cstdint>
#include <cstdlib>

using namespace vt;

namespace {

// An abort is what libFuzzer records as a crash along with the input. Unlike assert, it also works
// in builds with NDEBUG.
void check(bool ok)
{
    if (!ok) {
        std::abort();
    }
}

// Offers the same object to each model, whatever its keys, so missing and mistyped fields are
// tried as well. Reading a model's own JSON must give back the same values.
void readModels(const QJsonObject& o)
{
    const UserInfo u = UserInfo::fromJson(o);
    // Holds even when the object has no usable name.
    check(!u.name().isEmpty());
    check(UserInfo::fromJson(u.toJson()) == u);
    (void)qHash(u);

    const GlobalConfig g = GlobalConfig::fromJson(o);
    // This round trip is not a full copy: the STUN password is left out of the JSON, and the
    // upload limit reads back as 10 whatever the source held.
    const GlobalConfig cached = GlobalConfig::fromJson(g.toJson());
    check(cached.sysInfo == g.sysInfo && cached.compass == g.compass
        && cached.demoMode == g.demoMode);
    check(cached.chatInfo.stunPass.isEmpty());
    // Clearing the one field that is dropped lets all the rest of the chat info be compared as a
    // whole.
    ChatInfo withoutCredential = g.chatInfo;
    withoutCredential.stunPass.clear();
    check(cached.chatInfo == withoutCredential);
    check(g.maxUploadMb() > 0 && cached.maxUploadMb() == 10);
    (void)qHash(g.sysInfo);
    (void)qHash(g.chatInfo);
    (void)qHash(g.compass);

    const AppSetting s = AppSetting::fromJson(o);
    check(AppSetting::fromJson(s.toJson()) == s);

    const SavedAccount a = SavedAccount::fromJson(o);
    const SavedAccount again = SavedAccount::fromJson(a.toJson());
    check(again.usedAt == a.usedAt && again.clientIds == a.clientIds
        && again.authToken == a.authToken);
    check(!a.clientIds.contains(QString()));
    (void)a.vantorellId();

    const ClearedChat c = ClearedChat::fromJson(o);
    // The cap holds however many ids the input lists, and the capped list must then survive a
    // second reading unchanged.
    check(c.ids().size() <= ClearedChat::kMaxIds);
    const ClearedChat c2 = ClearedChat::fromJson(c.toJson());
    check(c2.ids() == c.ids() && c2.lastSendTime() == c.lastSendTime());
}

// Visits nested values as well. The recursion is bounded because Qt's parser refuses documents
// nested deeper than 1024 levels.
void readValue(const QJsonValue& v, int depth)
{
    (void)json::asText(v);
    (void)json::asText(v, QStringLiteral("fallback"));
    (void)json::asInt(v);
    (void)json::asInt(v, -1);
    (void)json::asDouble(v);
    (void)json::asBool(v);
    (void)json::asBool(v, true);
    const qint64 ms = json::toMillis(v);
    check(ms >= 0);
    const QString text = json::asText(v);
    // An id written as text turns into a number exactly when parseInt accepts it; otherwise the
    // text is kept as it was.
    const QJsonValue id = json::idValue(text);
    if (const auto n = json::parseInt(text)) {
        check(id.isDouble() && id.toInteger() == *n);
    } else {
        check(id.toString() == text);
    }

    if (v.isObject()) {
        const QJsonObject o = json::asMap(v);
        check(o == v.toObject());
        readModels(o);
        for (auto it = o.constBegin(); it != o.constEnd(); ++it) {
            readValue(it.value(), depth + 1);
        }
    } else {
        // A value of another kind reads as an empty map, not as an error; lists below follow the
        // same rule.
        check(json::asMap(v).isEmpty());
    }
    if (v.isArray()) {
        const QJsonArray list = json::asList(v);
        for (const QJsonValue& item : list) {
            readValue(item, depth + 1);
        }
    } else {
        check(json::asList(v).isEmpty());
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Wraps the fuzzer's buffer without copying, so bytes must not be kept after this call
    // returns.
    const QByteArray bytes = QByteArray::fromRawData(
        reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    QJsonParseError error {};
    const QJsonDocument doc = QJsonDocument::fromJson(bytes, &error);
    const auto object = json::decodeObject(bytes);
    const auto array = json::decodeArray(bytes);
    check(!(object && array));
    if (doc.isObject()) {
        check(object && *object == doc.object());
        readValue(doc.object(), 0);
        // Compared as objects, since spacing and key order in the input may differ from the
        // encoder's.
        check(json::decodeObject(json::encode(doc.object())) == doc.object());
    } else if (doc.isArray()) {
        check(array && *array == doc.array());
        readValue(doc.array(), 0);
    } else {
        // Input that does not parse ends here too, as its document is neither kind.
        check(!object && !array);
    }
    // The raw text as a string value too (ids, numbers and booleans written as text).
    const QString text = QString::fromUtf8(bytes);
    readValue(QJsonValue(text), 0);
    return 0;
}
