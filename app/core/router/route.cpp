/*
 * Turns location text into a canonical path, decoded segments and a query, and finds the first
 * route that fits. parseLocation() comes first, matchRoute() compares its decoded segments with
 * the patterns, and buildLocation() writes locations in the other direction. The RouteMatch
 * readers then serve a page's parameters as text, numbers or a typed object.
 */
#include "core/router/route.h"

#include <QMetaType>

namespace vt {

namespace {

// Gives -1 for a character that is no hex digit, since 0 is a real digit value.
int hexValue(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    if (c >= 'A' && c <= 'F') {
        return c - 'A' + 10;
    }
    return -1;
}

// Percent-decodes a URI component; a "%" not followed by two hex digits stays as it is.
QString decodeComponent(QStringView text, bool plusIsSpace)
{
    // Decoding works on bytes because one character may span several escapes: "%C3%A9" becomes two
    // bytes, which only the final fromUtf8() joins into one letter.
    const QByteArray in = text.toUtf8();
    QByteArray out;
    out.reserve(in.size());
    for (qsizetype i = 0; i < in.size(); ++i) {
        const char c = in.at(i);
        // The bound keeps both digits inside the text: in "a%4" the sign is at 1 and the size is
        // 3, so 3 < 3 fails and "%" is copied as it is.
        if (c == '%' && i + 2 < in.size() && hexValue(in.at(i + 1)) >= 0
            && hexValue(in.at(i + 2)) >= 0) {
            // For "%6C" this is 6 * 16 + 12 = 108, the letter "l"; the two digits are then
            // skipped.
            out.append(char(hexValue(in.at(i + 1)) * 16 + hexValue(in.at(i + 2))));
            i += 2;
        } else if (c == '+' && plusIsSpace) {
            out.append(' ');
        } else {
            out.append(c);
        }
    }
    return QString::fromUtf8(out);
}

QString encodeComponent(const QString& text)
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

QString textOf(const QVariant& value)
{
    // A list becomes one value: "a" and "b" give "a,b", which buildLocation() writes as "a%2Cb".
    if (value.metaType().id() == QMetaType::QStringList) {
        return value.toStringList().join(QLatin1Char(','));
    }
    return value.toString();
}

} // namespace

ParsedLocation parseLocation(const QString& location)
{
    ParsedLocation parsed;
    QStringView rest(location);
    // The fragment is cut off before the query is looked for, so a "?" behind the "#" does not
    // start a query.
    if (const qsizetype hash = rest.indexOf(QLatin1Char('#')); hash >= 0) {
        rest = rest.left(hash);
    }
    QStringView rawQuery;
    if (const qsizetype mark = rest.indexOf(QLatin1Char('?')); mark >= 0) {
        rawQuery = rest.mid(mark + 1);
        rest = rest.left(mark);
    }
    for (QStringView piece : rawQuery.split(QLatin1Char('&'))) {
        if (piece.isEmpty()) {
            continue;
        }
        // Only the first "=" splits, so "k=a=b" stores "a=b" under "k"; a piece without "=" gets
        // an empty value.
        const qsizetype eq = piece.indexOf(QLatin1Char('='));
        const QStringView key = eq >= 0 ? piece.left(eq) : piece;
        const QStringView value = eq >= 0 ? piece.mid(eq + 1) : QStringView();
        parsed.query.insert(decodeComponent(key, true), decodeComponent(value, true));
    }

    if (rest.isEmpty()) {
        rest = u"/";
    }
    // A relative location keeps its raw path and its parsed query, but valid stays false and
    // matchRoute() refuses it.
    if (!rest.startsWith(QLatin1Char('/'))) {
        parsed.path = rest.toString();
        return parsed;
    }
    // Just one trailing slash goes: "/a//" becomes "/a/" and yields the segments "a" and an empty
    // one.
    if (rest.size() > 1 && rest.endsWith(QLatin1Char('/'))) {
        rest.chop(1);
    }
    QStringList canonical;
    if (rest.size() > 1) {
        // Splitting has to come before decoding: "/a%2Fb" gives the single segment "a/b", written
        // back as "a%2Fb", where the other order would give two segments.
        for (QStringView raw : rest.mid(1).split(QLatin1Char('/'))) {
            const QString decoded = decodeComponent(raw, false);
            parsed.segments << decoded;
            canonical << encodeComponent(decoded);
        }
    }
    parsed.path = QLatin1Char('/') + canonical.join(QLatin1Char('/'));
    parsed.valid = true;
    return parsed;
}

QString buildLocation(const QString& path, const QVariantMap& query)
{
    QString location = path;
    QChar separator = QLatin1Char('?');
    // The map iterates in key order, so equal queries always give the same text. The path is used
    // as given and must not carry a query already.
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        location += separator + encodeComponent(it.key()) + QLatin1Char('=')
            + encodeComponent(textOf(it.value()));
        separator = QLatin1Char('&');
    }
    return location;
}

QString RouteMatch::text(const QString& name) const
{
    // The path wins over the query: with the pattern "/a/:id", "/a/1?id=2" reads "1" for "id".
    if (auto it = pathParams.constFind(name); it != pathParams.cend()) {
        return *it;
    }
    return query.value(name);
}

qint64 RouteMatch::integer(const QString& name) const
{
    bool ok = false;
    // A number too large for 64 bits also fails the conversion and reads as 0, so 0 does not tell
    // a missing value from a real zero.
    const qint64 value = text(name).trimmed().toLongLong(&ok);
    return ok ? value : 0;
}

QVariant RouteMatch::extraOfKind(const char* kind) const
{
    if (!extra.isValid() || extra.isNull()) {
        return {};
    }
    const QByteArrayView wanted(kind);
    const auto sameName = [wanted](QByteArrayView name) {
        if (name == wanted) {
            return true;
        }
        // Accept the bare class name for a namespaced type ("vt::NewsCard" for "NewsCard").
        const qsizetype colons = name.lastIndexOf("::");
        return colons >= 0 && name.sliced(colons + 2) == wanted;
    };
    if (extra.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
        if (const QObject* object = extra.value<QObject*>()) {
            // Walking up the base classes lets an object of a derived class pass for the kind of
            // its base.
            for (const QMetaObject* m = object->metaObject(); m; m = m->superClass()) {
                if (sameName(QByteArrayView(m->className()))) {
                    return extra;
                }
            }
        }
        return {};
    }
    return sameName(QByteArrayView(extra.metaType().name())) ? extra : QVariant();
}

const Route* matchRoute(
    const QList<Route>& routes, const ParsedLocation& parsed, QHash<QString, QString>* pathParams)
{
    if (!parsed.valid) {
        return nullptr;
    }
    for (const Route& route : routes) {
        // The root needs its own case: splitting its empty rest would give one empty segment,
        // while parseLocation() gives none, and the sizes would never agree.
        const QStringList pattern = route.pattern == QLatin1String("/")
            ? QStringList()
            : route.pattern.mid(1).split(QLatin1Char('/'));
        if (pattern.size() != parsed.segments.size()) {
            continue;
        }
        QHash<QString, QString> params;
        bool fits = true;
        for (qsizetype i = 0; i < pattern.size() && fits; ++i) {
            const QString& want = pattern.at(i);
            const QString& have = parsed.segments.at(i);
            if (want.startsWith(QLatin1Char(':'))) {
                // A parameter needs some text, so an empty segment does not fit ":id".
                fits = !have.isEmpty();
                params.insert(want.mid(1), have);
            } else {
                fits = want == have;
            }
        }
        if (fits) {
            // Written only on a match; the caller's map stays untouched otherwise.
            if (pathParams) {
                *pathParams = std::move(params);
            }
            // Points into the caller's list, so it holds only while that list is alive and
            // unchanged.
            return &route;
        }
    }
    return nullptr;
}

} // namespace vt
