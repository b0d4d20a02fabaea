/*
 * Builds the JSON replies a test scripts and takes recorded requests apart again. The three
 * ScriptedReply builders end in json(), which sets the status and the compact body. On the request
 * side, parts() reads the boundary from the content-type header, cuts the body at it and turns
 * each piece into a Part, with headerParams(), splitParams() and unquote() reading the header
 * values. Nothing is cached, so each call parses the body anew.
 */
#include "loopback_backend.h"

#include <QJsonDocument>

namespace vt::test {
namespace {

// Splits "a; b=\"c;d\"; e=f" at the semicolons outside quotes.
QList<QByteArray> splitParams(const QByteArray& value)
{
    QList<QByteArray> out;
    QByteArray current;
    bool quoted = false;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const char c = value.at(i);
        // The backslash and the character after it are both kept, so an escaped quote does not end
        // the quoted stretch. unquote() drops the backslash later.
        if (quoted && c == '\\' && i + 1 < value.size()) {
            current += c;
            current += value.at(++i);
            continue;
        }
        if (c == '"') {
            quoted = !quoted;
        }
        if (c == ';' && !quoted) {
            out.append(current.trimmed());
            current.clear();
            continue;
        }
        current += c;
    }
    // The last item has no semicolon after it, so it is added here. Empty input therefore gives
    // one empty item, not an empty list.
    out.append(current.trimmed());
    return out;
}

QByteArray unquote(const QByteArray& value)
{
    if (value.size() < 2 || !value.startsWith('"') || !value.endsWith('"')) {
        return value;
    }
    QByteArray out;
    for (qsizetype i = 1; i + 1 < value.size(); ++i) {
        // The bound keeps the closing quote out of reach: a backslash right before it has nothing
        // to escape and stays in the result.
        if (value.at(i) == '\\' && i + 2 < value.size()) {
            ++i;
        }
        out += value.at(i);
    }
    return out;
}

// The parameters of a header value such as Content-Type or Content-Disposition.
QHash<QByteArray, QByteArray> headerParams(const QByteArray& value)
{
    QHash<QByteArray, QByteArray> params;
    const QList<QByteArray> items = splitParams(value);
    // Item 0 is the main value, such as multipart/form-data, so parameters start at 1. Names are
    // lower-cased for the lookups while values keep their case, and a repeated name keeps its last
    // value.
    for (qsizetype i = 1; i < items.size(); ++i) {
        const qsizetype eq = items.at(i).indexOf('=');
        if (eq > 0) {
            params.insert(items.at(i).left(eq).trimmed().toLower(),
                unquote(items.at(i).mid(eq + 1).trimmed()));
        }
    }
    return params;
}

} // namespace

ScriptedReply ScriptedReply::envelope(int code, const QJsonValue& data, const QString& msg)
{
    QJsonObject body { { QStringLiteral("code"), code }, { QStringLiteral("data"), data } };
    if (!msg.isEmpty()) {
        // A failure code without a text gets no "msg" key at all; only code 0 falls back to "ok".
        body.insert(QStringLiteral("msg"), msg);
    } else if (code == 0) {
        body.insert(QStringLiteral("msg"), QStringLiteral("ok"));
    }
    return json(body);
}

ScriptedReply ScriptedReply::page(const QJsonArray& rows, qint64 count)
{
    // The count is passed separately from the rows, so a reply can announce more rows than its
    // page holds.
    return json(QJsonObject { { QStringLiteral("code"), 0 },
        { QStringLiteral("msg"), QStringLiteral("ok") }, { QStringLiteral("data"), rows },
        { QStringLiteral("count"), count } });
}

ScriptedReply ScriptedReply::json(const QJsonObject& body, int status)
{
    ScriptedReply reply;
    reply.status = status;
    reply.body = QJsonDocument(body).toJson(QJsonDocument::Compact);
    return reply;
}

QJsonObject RecordedRequest::json() const
{
    const QJsonDocument doc = QJsonDocument::fromJson(body);
    // Invalid JSON and a top-level array both come back as an empty object.
    return doc.isObject() ? doc.object() : QJsonObject {};
}

QList<RecordedRequest::Part> RecordedRequest::parts() const
{
    const QByteArray type = headers.value("content-type");
    if (!type.trimmed().toLower().startsWith("multipart/")) {
        return {};
    }
    const QByteArray boundary = headerParams(type).value("boundary");
    if (boundary.isEmpty()) {
        return {};
    }
    const QByteArray delimiter = "--" + boundary;
    QList<Part> out;
    qsizetype pos = body.indexOf(delimiter);
    if (pos < 0) {
        return {};
    }
    pos += delimiter.size();
    while (body.mid(pos, 2) != "--") {
        const qsizetype lineEnd = body.indexOf("\r\n", pos);
        if (lineEnd < 0) {
            break;
        }
        const qsizetype next = body.indexOf("\r\n" + delimiter, lineEnd);
        // Without a further delimiter the piece is incomplete and is dropped; the parts found
        // before it are still returned.
        if (next < 0) {
            break;
        }
        // The line break before a delimiter belongs to the delimiter, not to the data. With
        // lineEnd 10 and next 60, the piece is the 48 bytes from 12 to 59, and a 4-byte delimiter
        // puts pos at 66.
        const QByteArray raw = body.mid(lineEnd + 2, next - lineEnd - 2);
        pos = next + 2 + delimiter.size();

        // A piece that starts with the blank line has no headers, so its data begins after 2
        // bytes; otherwise it begins after the 4 bytes that end the headers.
        const qsizetype headerEnd = raw.startsWith("\r\n") ? 0 : raw.indexOf("\r\n\r\n");
        if (headerEnd < 0) {
            continue;
        }
        Part part;
        part.data = raw.mid(headerEnd + (headerEnd == 0 ? 2 : 4));
        const QList<QByteArray> lines = raw.left(headerEnd).split('\n');
        for (const QByteArray& line : lines) {
            const qsizetype colon = line.indexOf(':');
            if (colon <= 0) {
                continue;
            }
            const QByteArray name = line.left(colon).trimmed().toLower();
            const QByteArray value = line.mid(colon + 1).trimmed();
            if (name == "content-type") {
                part.contentType = value;
            } else if (name == "content-disposition") {
                const QHash<QByteArray, QByteArray> params = headerParams(value);
                part.name = QString::fromUtf8(params.value("name"));
                part.fileName = QString::fromUtf8(params.value("filename"));
                const QByteArray extended = params.value("filename*");
                const qsizetype quote = extended.indexOf("''");
                // This form replaces a plain filename: UTF-8''%E7%8C%AB.png becomes 猫.png.
                if (quote >= 0) { // charset''percent-encoded
                    part.fileName = QString::fromUtf8(
                        QByteArray::fromPercentEncoding(extended.mid(quote + 2)));
                }
            }
        }
        out.append(part);
    }
    return out;
}

RecordedRequest::Part RecordedRequest::part(const QString& name) const
{
    const QList<Part> all = parts();
    for (const Part& p : all) {
        if (p.name == name) {
            return p;
        }
    }
    // An unknown name gives a default Part, whose name and data are empty; of several parts with
    // one name the first is returned.
    return {};
}

} // namespace vt::test
