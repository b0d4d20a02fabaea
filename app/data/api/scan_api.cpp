/*
 * Decides whether a scanned code may be posted to, and posts the token if so. verify drives it:
 * plainPath reduces the scanned text to an encoded path on the API origin, isVerificationPath then
 * admits just the known path shapes, and only after both is a request made. The helpers compare
 * origins and look for control characters.
 */
#include "data/api/scan_api.h"

#include "core/net/api_client.h"

namespace vt {

namespace {

int defaultPort(const QString& scheme)
{
    if (scheme == u"https" || scheme == u"wss") {
        return 443;
    }
    if (scheme == u"http" || scheme == u"ws") {
        return 80;
    }
    return -1;
}

// The scheme of `a` supplies the default port for both sides, which works because unequal schemes
// have already ended the && chain.
bool sameOrigin(const QUrl& a, const QUrl& b)
{
    const QString scheme = a.scheme().toLower();
    return scheme == b.scheme().toLower()
        && a.host(QUrl::FullyEncoded).compare(b.host(QUrl::FullyEncoded), Qt::CaseInsensitive) == 0
        && a.port(defaultPort(scheme)) == b.port(defaultPort(scheme));
}

bool hasControlCharacter(const QString& text)
{
    return std::any_of(text.cbegin(), text.cend(),
        [](QChar c) { return c.unicode() < 0x20 || c.unicode() == 0x7f; });
}

} // namespace

ScanApi::ScanApi(ApiClient& client)
    : m_client(client)
{
}

QString ScanApi::refusedMessage()
{
    return QStringLiteral("无法识别的二维码");
}

std::optional<QString> ScanApi::plainPath(const QString& scanned, const QUrl& origin)
{
    if (scanned.isEmpty() || hasControlCharacter(scanned) || !origin.isValid()) {
        return std::nullopt;
    }
    // StrictMode makes malformed text invalid, where the default tolerant mode would repair it and
    // check something other than what was scanned.
    const QUrl ref(scanned, QUrl::StrictMode);
    if (!ref.isValid() || ref.hasQuery() || ref.hasFragment() || !ref.userInfo().isEmpty()) {
        return std::nullopt;
    }
    if (ref.scheme().isEmpty()) {
        // A relative reference: only a path. "//host/..." would name another authority.
        if (!ref.authority().isEmpty() || scanned.startsWith(u"//")) {
            return std::nullopt;
        }
    } else if (!sameOrigin(ref, origin)) {
        return std::nullopt;
    }

    // Escaped separators must be found before decoding: afterwards "/scan/user/a%2Fb" would look
    // like four ordinary segments instead of three.
    const QString encoded = ref.path(QUrl::FullyEncoded);
    if (!encoded.startsWith(u'/') || encoded.contains(QStringLiteral("%2F"), Qt::CaseInsensitive)
        || encoded.contains(QStringLiteral("%5C"), Qt::CaseInsensitive)) {
        return std::nullopt;
    }
    // Decoding exposes what escapes hide, such as "%0A" for a line break.
    const QString decoded = ref.path(QUrl::FullyDecoded);
    if (decoded.contains(u'\\') || hasControlCharacter(decoded)) {
        return std::nullopt;
    }
    const QStringList segments = decoded.split(u'/');
    // segments[0] is before the leading "/"; an empty last one is a trailing "/".
    for (qsizetype i = 1; i < segments.size(); ++i) {
        const QString& segment = segments.at(i);
        if (segment == u"." || segment == u"..") {
            return std::nullopt;
        }
        // "/scan//abc" has an empty segment at i = 2 of 4 and is refused; "/scan/user/" has one
        // only at the end and passes here.
        if (segment.isEmpty() && i + 1 < segments.size()) {
            return std::nullopt;
        }
    }
    return encoded;
}

// "/scan/user/abc" splits into four parts and matches; a trailing "/" makes five and fails. Kinds
// are compared case-sensitively.
bool ScanApi::isVerificationPath(const QString& encodedPath)
{
    if (encodedPath.contains(QStringLiteral("%2E"), Qt::CaseInsensitive)) {
        return false;
    }
    const QStringList segments = encodedPath.split(u'/');
    // ["", "scan", kind, token]
    return segments.size() == 4 && segments.at(0).isEmpty() && segments.at(1) == u"scan"
        && kVerificationKinds.contains(segments.at(2)) && !segments.at(3).isEmpty();
}

QCoro::Task<QJsonObject> ScanApi::verify(QString path, QString token)
{
    const QUrl origin = m_client.urlFor(QStringLiteral("/"));
    const std::optional<QString> plain = plainPath(path, origin);
    // An encoded dot is refused as scanned: the parser would hand it on decoded.
    if (!plain || path.contains(QStringLiteral("%2E"), Qt::CaseInsensitive)
        || !isVerificationPath(*plain) || !m_client.isApiOrigin(m_client.urlFor(*plain))) {
        throw UnknownApiException(refusedMessage());
    }
    // Built before the co_await: GCC 12 rejects string literals inside it.
    QJsonObject fields;
    fields.insert(QStringLiteral("realToken"), token);
    const QJsonValue body = fields;
    // Sends the checked path, not the scanned text, so a full address is reduced to its path.
    const ApiResponse reply = co_await m_client.send(*plain, body);
    co_return reply.dataAsMap();
}

} // namespace vt
