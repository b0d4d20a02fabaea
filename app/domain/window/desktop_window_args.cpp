/*
 * Turns a child window's start data into one launch text and back, and keeps the name and size of
 * each window kind. encode() writes the kind as the URL's host and the fields as query pairs;
 * decode() checks scheme and host, splits the query and fills the struct, leaving a field empty or
 * false when its key is missing. The ICE list and the card travel as compact JSON inside a query
 * value, so that JSON is percent-encoded in its turn.
 */
#include "domain/window/desktop_window_args.h"

#include "core/util/log.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QUrl>

#include <array>

namespace vt {

namespace {

const QString kScheme = QStringLiteral("vantorell://");

struct KindInfo {
    DesktopWindowKind kind;
    const char* name;
    QSize size;
};

// Rows must stand in the order of DesktopWindowKind, since nameOf() and windowSizeOf() index by
// the enum's value: news is 2, so it must be the third row. A new kind needs its row here and a
// larger array size, or at() throws std::out_of_range.
const std::array<KindInfo, 5> kKinds { {
    { DesktopWindowKind::article, "article", QSize(560, 720) },
    { DesktopWindowKind::tunora, "tunora", QSize(520, 700) },
    { DesktopWindowKind::news, "news", QSize(560, 760) },
    { DesktopWindowKind::web, "web", QSize(1000, 720) },
    { DesktopWindowKind::call, "call", QSize(600, 700) },
} };

// A query component: UTF-8 percent-encoding with a space written as "+".
QString component(const QString& text)
{
    QByteArray bytes = QUrl::toPercentEncoding(text);
    // A "+" in the text has already become %2B, so a plus in the result can only mean a space: "a
    // b+c" gives "a+b%2Bc".
    bytes.replace("%20", "+");
    return QString::fromLatin1(bytes);
}

QString readComponent(QStringView text)
{
    QByteArray bytes = text.toUtf8();
    // Must come before the percent-decoding: done after it, a real plus restored from %2B would
    // turn into a space too.
    bytes.replace('+', ' ');
    return QUrl::fromPercentEncoding(bytes);
}

QString jsonText(const QJsonValue& value)
{
    const QJsonDocument doc
        = value.isArray() ? QJsonDocument(value.toArray()) : QJsonDocument(value.toObject());
    return QString::fromUtf8(doc.toJson(QJsonDocument::Compact));
}

QVariantList readIce(const QString& text)
{
    if (text.isEmpty()) {
        return {};
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        log::line(QStringLiteral("[窗口] ICE 参数解析失败，当空：") + error.errorString());
        return {};
    }
    QVariantList out;
    // Well-formed JSON that is not an array gives an empty list without a log line, and entries
    // that are not objects are dropped: [{"urls":"a"},3] yields one map.
    if (!doc.isArray()) {
        return out;
    }
    for (const QJsonValue& entry : doc.array()) {
        if (entry.isObject()) {
            out.append(entry.toObject().toVariantMap());
        }
    }
    return out;
}

std::optional<NewsCard> readCard(const QString& text)
{
    // encode() leaves the key out when there is no card, so empty text is an ordinary case and is
    // not logged.
    if (text.isEmpty()) {
        return std::nullopt;
    }
    QJsonParseError error;
    const QJsonDocument doc = QJsonDocument::fromJson(text.toUtf8(), &error);
    if (error.error != QJsonParseError::NoError) {
        log::line(QStringLiteral("[窗口] 卡片参数解析失败，当没有：") + error.errorString());
        return std::nullopt;
    }
    if (!doc.isObject()) {
        return std::nullopt;
    }
    return NewsCard::fromExt(doc.object().toVariantMap());
}

} // namespace

QString nameOf(DesktopWindowKind kind)
{
    return QString::fromLatin1(kKinds.at(std::size_t(kind)).name);
}

std::optional<DesktopWindowKind> windowKindNamed(const QString& name)
{
    for (const KindInfo& info : kKinds) {
        if (name == QLatin1String(info.name)) {
            return info.kind;
        }
    }
    return std::nullopt;
}

QSize windowSizeOf(DesktopWindowKind kind, bool video)
{
    // Only a voice call departs from the table: a call is 420 x 620 without video and the table's
    // 600 x 700 with it. Other kinds ignore the flag.
    if (kind == DesktopWindowKind::call && !video) {
        return QSize(420, 620);
    }
    return kKinds.at(std::size_t(kind)).size;
}

QString DesktopWindowArgs::encode() const
{
    QStringList pairs;
    const auto add = [&pairs](const char* key, const QString& value) {
        pairs << QString::fromLatin1(key) + QLatin1Char('=') + component(value);
    };
    if (!id.isEmpty()) {
        add("id", id);
    }
    if (!title.isEmpty()) {
        add("title", title);
    }
    if (!url.isEmpty()) {
        add("url", url);
    }
    if (!avatar.isEmpty()) {
        add("avatar", avatar);
    }
    if (video) {
        add("video", QStringLiteral("1"));
    }
    if (caller) {
        add("caller", QStringLiteral("1"));
    }
    if (!ice.isEmpty()) {
        add("ice", jsonText(QJsonArray::fromVariantList(ice)));
    }
    if (card) {
        add("card", jsonText(QJsonObject::fromVariantMap(card->toExt())));
    }
    return kScheme + nameOf(kind) + QLatin1Char('?') + pairs.join(QLatin1Char('&'));
}

std::optional<DesktopWindowArgs> DesktopWindowArgs::decode(const QString& text)
{
    if (text.isEmpty() || !text.startsWith(kScheme)) {
        return std::nullopt;
    }
    const QUrl uri(text, QUrl::StrictMode);
    if (!uri.isValid()) {
        return std::nullopt;
    }
    const std::optional<DesktopWindowKind> kind = windowKindNamed(uri.host());
    if (!kind) {
        return std::nullopt;
    }
    // The query as written: every value stays percent-encoded until it is split off.
    QHash<QString, QString> query;
    const qsizetype mark = text.indexOf(QLatin1Char('?'));
    const QStringView raw = mark < 0 ? QStringView() : QStringView(text).mid(mark + 1);
    for (QStringView pair : raw.split(QLatin1Char('&'), Qt::SkipEmptyParts)) {
        // The first "=" ends the key; a pair without one is all key, with an empty value. A key
        // given twice keeps its last value, as insert() replaces: id=1&id=2 reads as 2.
        const qsizetype eq = pair.indexOf(QLatin1Char('='));
        const QString key = readComponent(eq < 0 ? pair : pair.left(eq));
        query.insert(key, eq < 0 ? QString() : readComponent(pair.mid(eq + 1)));
    }
    DesktopWindowArgs args;
    args.kind = *kind;
    args.id = query.value(QStringLiteral("id"));
    args.title = query.value(QStringLiteral("title"));
    args.url = query.value(QStringLiteral("url"));
    args.avatar = query.value(QStringLiteral("avatar"));
    // Only "1" counts as true; "true" or a missing key reads as false.
    args.video = query.value(QStringLiteral("video")) == QLatin1String("1");
    args.caller = query.value(QStringLiteral("caller")) == QLatin1String("1");
    args.ice = readIce(query.value(QStringLiteral("ice")));
    args.card = readCard(query.value(QStringLiteral("card")));
    return args;
}

std::optional<DesktopWindowArgs> windowArgsOf(const QStringList& entryArgs)
{
    for (const QString& arg : entryArgs) {
        if (auto args = DesktopWindowArgs::decode(arg)) {
            return args;
        }
    }
    return std::nullopt;
}

QString webWindowTitleOf(const QString& url)
{
    if (url.isEmpty()) {
        return {};
    }
    const QUrl parsed(url, QUrl::StrictMode);
    return parsed.isValid() ? parsed.host() : QString();
}

} // namespace vt
