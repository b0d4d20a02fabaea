#include "data/news/news_http.h"

#include "core/net/limited_reply.h"
#include "core/net/network_access.h"
#include "core/util/clock.h"

#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QRegularExpression>
#include <QStringDecoder>
#include <QUrl>

#include <algorithm>
#include <optional>

namespace vt {

namespace {

// The labels of the WHATWG Encoding Standard, by the encoding they name.
struct EncodingLabels {
    const char* encoding;
    const char* labels; // blank-separated, lower case
};
constexpr EncodingLabels kLabels[] = {
    { "utf-8", "unicode-1-1-utf-8 unicode11utf8 unicode20utf8 utf-8 utf8 x-unicode20utf8" },
    { "ibm866", "866 cp866 csibm866 ibm866" },
    { "iso-8859-2",
        "csisolatin2 iso-8859-2 iso-ir-101 iso8859-2 iso88592 iso_8859-2 iso_8859-2:1987 l2 "
        "latin2" },
    { "iso-8859-3",
        "csisolatin3 iso-8859-3 iso-ir-109 iso8859-3 iso88593 iso_8859-3 iso_8859-3:1988 l3 "
        "latin3" },
    { "iso-8859-4",
        "csisolatin4 iso-8859-4 iso-ir-110 iso8859-4 iso88594 iso_8859-4 iso_8859-4:1988 l4 "
        "latin4" },
    { "iso-8859-5",
        "csisolatincyrillic cyrillic iso-8859-5 iso-ir-144 iso8859-5 iso88595 iso_8859-5 "
        "iso_8859-5:1988" },
    { "iso-8859-6",
        "arabic asmo-708 csiso88596e csiso88596i csisolatinarabic ecma-114 iso-8859-6 "
        "iso-8859-6-e iso-8859-6-i iso-ir-127 iso8859-6 iso88596 iso_8859-6 iso_8859-6:1987" },
    { "iso-8859-7",
        "csisolatingreek ecma-118 elot_928 greek greek8 iso-8859-7 iso-ir-126 iso8859-7 "
        "iso88597 iso_8859-7 iso_8859-7:1987 sun_eu_greek" },
    { "iso-8859-8",
        "csiso88598e csisolatinhebrew hebrew iso-8859-8 iso-8859-8-e iso-ir-138 iso8859-8 "
        "iso88598 iso_8859-8 iso_8859-8:1988 visual" },
    { "iso-8859-8-i", "csiso88598i iso-8859-8-i logical" },
    { "iso-8859-10", "csisolatin6 iso-8859-10 iso-ir-157 iso8859-10 iso885910 l6 latin6" },
    { "iso-8859-13", "iso-8859-13 iso8859-13 iso885913" },
    { "iso-8859-14", "iso-8859-14 iso8859-14 iso885914" },
    { "iso-8859-15", "csisolatin9 iso-8859-15 iso8859-15 iso885915 iso_8859-15 l9" },
    { "iso-8859-16", "iso-8859-16" },
    { "koi8-r", "cskoi8r koi koi8 koi8-r koi8_r" },
    { "koi8-u", "koi8-ru koi8-u" },
    { "macintosh", "csmacintosh mac macintosh x-mac-roman" },
    { "windows-874", "dos-874 iso-8859-11 iso8859-11 iso885911 tis-620 windows-874" },
    { "windows-1250", "cp1250 windows-1250 x-cp1250" },
    { "windows-1251", "cp1251 windows-1251 x-cp1251" },
    { "windows-1252",
        "ansi_x3.4-1968 ascii cp1252 cp819 csisolatin1 ibm819 iso-8859-1 iso-ir-100 iso8859-1 "
        "iso88591 iso_8859-1 iso_8859-1:1987 l1 latin1 us-ascii windows-1252 x-cp1252" },
    { "windows-1253", "cp1253 windows-1253 x-cp1253" },
    { "windows-1254",
        "cp1254 csisolatin5 iso-8859-9 iso-ir-148 iso8859-9 iso88599 iso_8859-9 "
        "iso_8859-9:1989 l5 latin5 windows-1254 x-cp1254" },
    { "windows-1255", "cp1255 windows-1255 x-cp1255" },
    { "windows-1256", "cp1256 windows-1256 x-cp1256" },
    { "windows-1257", "cp1257 windows-1257 x-cp1257" },
    { "windows-1258", "cp1258 windows-1258 x-cp1258" },
    { "x-mac-cyrillic", "x-mac-cyrillic x-mac-ukrainian" },
    { "gbk", "chinese csgb2312 csiso58gb231280 gb2312 gb_2312 gb_2312-80 gbk iso-ir-58 x-gbk" },
    { "gb18030", "gb18030" },
    { "big5", "big5 big5-hkscs cn-big5 csbig5 x-x-big5" },
    { "euc-jp", "cseucpkdfmtjapanese euc-jp x-euc-jp" },
    { "iso-2022-jp", "csiso2022jp iso-2022-jp" },
    { "shift_jis", "csshiftjis ms932 ms_kanji shift-jis shift_jis sjis windows-31j x-sjis" },
    { "euc-kr",
        "cseuckr csksc56011987 euc-kr iso-ir-149 korean ks_c_5601-1987 ks_c_5601-1989 ksc5601 "
        "ksc_5601 windows-949" },
    { "replacement", "csiso2022kr hz-gb-2312 iso-2022-cn iso-2022-cn-ext iso-2022-kr replacement" },
    { "utf-16be", "unicodefffe utf-16be" },
    { "utf-16le", "csunicode iso-10646-ucs-2 ucs-2 unicode unicodefeff utf-16 utf-16le" },
    { "x-user-defined", "x-user-defined" },
};

// The encoding a label names (trimmed, any letter case), "" for no known label.
QString encodingOf(const QString& label)
{
    const QByteArray key = label.trimmed().toLower().toLatin1();
    if (key.isEmpty()) {
        return {};
    }
    for (const EncodingLabels& e : kLabels) {
        const QByteArrayView labels(e.labels);
        qsizetype from = 0;
        while (from <= labels.size()) {
            qsizetype blank = labels.indexOf(' ', from);
            if (blank < 0) {
                blank = labels.size();
            }
            if (labels.sliced(from, blank - from) == key) {
                return QString::fromLatin1(e.encoding);
            }
            from = blank + 1;
        }
    }
    return {};
}

// The converter names to ask for an encoding, best first (GBK is read by its superset,
// GB18030, as the standard's GBK decoder does).
QList<QByteArray> converterNames(const QString& encoding)
{
    if (encoding == u"gbk" || encoding == u"gb18030") {
        return { "GB18030" };
    }
    if (encoding == u"big5") {
        return { "Big5-HKSCS", "Big5" };
    }
    if (encoding == u"shift_jis") {
        return { "windows-31j", "Shift_JIS" };
    }
    if (encoding == u"euc-kr") {
        return { "windows-949", "EUC-KR" };
    }
    if (encoding == u"iso-8859-8-i") {
        return { "ISO-8859-8" };
    }
    if (encoding == u"x-mac-cyrillic") {
        return { "x-mac-cyrillic", "macos-7_3-10.2" };
    }
    return { encoding.toLatin1() };
}

bool isDoubleByte(const QString& encoding)
{
    return encoding == u"gbk" || encoding == u"gb18030" || encoding == u"big5"
        || encoding == u"euc-jp" || encoding == u"shift_jis" || encoding == u"euc-kr";
}

bool hasNonAscii(const QByteArray& body)
{
    return std::any_of(body.begin(), body.end(), [](char c) { return uchar(c) >= 0x80; });
}

bool isValidUtf8(const QByteArray& body)
{
    QStringDecoder utf8(QStringConverter::Utf8, QStringConverter::Flag::Stateless);
    const QString text = utf8.decode(body);
    return !utf8.hasError();
}

// GBK or GB18030 bytes without a declaration: every multi-byte sequence well formed, and
// nearly all double-byte ones in the rows of common Chinese characters and punctuation, as
// Chinese text is and Latin text with accents is not.
bool looksLikeGb18030(const QByteArray& body)
{
    qsizetype pairs = 0;
    qsizetype common = 0;
    const auto* b = reinterpret_cast<const uchar*>(body.constData());
    const qsizetype n = body.size();
    for (qsizetype i = 0; i < n;) {
        const uchar lead = b[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead == 0x80) {
            ++i; // the euro sign
            continue;
        }
        if (lead == 0xFF || i + 1 >= n) {
            return false;
        }
        const uchar second = b[i + 1];
        if (second >= 0x30 && second <= 0x39) {
            if (i + 3 >= n || b[i + 2] < 0x81 || b[i + 2] > 0xFE || b[i + 3] < 0x30
                || b[i + 3] > 0x39) {
                return false;
            }
            i += 4;
            continue;
        }
        if (second < 0x40 || second == 0x7F || second == 0xFF) {
            return false;
        }
        ++pairs;
        if (lead >= 0xA1 && lead <= 0xF7 && second >= 0xA1) {
            ++common;
        }
        i += 2;
    }
    return pairs > 0 && common * 10 >= pairs * 9;
}

enum class EucScript { none, japanese, korean };

// Japanese or Korean in their EUC forms without a declaration, which GB18030 would read as
// Chinese that says nothing: every byte above ASCII in a well-formed EUC sequence, and the
// script's own signs among the characters. Japanese writes kana (rows 4 and 5 of JIS X 0208,
// or JIS X 0201's half-width ones) in a good part of its text, Chinese nearly never. Korean
// writes Hangul syllables (KS X 1001's rows 16 to 40, bytes B0 to C8) and hardly anything in
// the rows after them, where Chinese in GB2312 has a good third of its characters.
EucScript eucScriptOf(const QByteArray& body)
{
    qsizetype characters = 0;
    qsizetype kana = 0;
    qsizetype syllableRows = 0;
    qsizetype laterRows = 0;
    bool korean = true; // no JIS single shift seen
    const auto* b = reinterpret_cast<const uchar*>(body.constData());
    const qsizetype n = body.size();
    const auto isEucByte = [](uchar c) { return c >= 0xA1 && c <= 0xFE; };
    for (qsizetype i = 0; i < n;) {
        const uchar lead = b[i];
        if (lead < 0x80) {
            ++i;
            continue;
        }
        if (lead == 0x8E) {
            if (i + 1 >= n || b[i + 1] < 0xA1 || b[i + 1] > 0xDF) {
                return EucScript::none;
            }
            korean = false;
            ++characters;
            ++kana;
            i += 2;
            continue;
        }
        if (lead == 0x8F) {
            if (i + 2 >= n || !isEucByte(b[i + 1]) || !isEucByte(b[i + 2])) {
                return EucScript::none;
            }
            korean = false;
            ++characters;
            i += 3;
            continue;
        }
        if (!isEucByte(lead) || i + 1 >= n || !isEucByte(b[i + 1])) {
            return EucScript::none;
        }
        ++characters;
        if (lead == 0xA4 || lead == 0xA5) {
            ++kana;
        } else if (lead >= 0xB0 && lead <= 0xC8) {
            ++syllableRows;
        } else if (lead > 0xC8) {
            ++laterRows;
        }
        i += 2;
    }
    if (characters == 0) {
        return EucScript::none;
    }
    if (kana * 5 >= characters) {
        return EucScript::japanese;
    }
    if (korean && syllableRows >= 20 && laterRows * 20 <= syllableRows) {
        return EucScript::korean;
    }
    return EucScript::none;
}

// The text of `body` in `encoding` by the first converter that the system has, or a null text.
QString decodedAs(const QString& encoding, const QByteArray& body)
{
    for (const QByteArray& name : converterNames(encoding)) {
        QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
        if (decoder.isValid()) {
            return decoder.decode(body);
        }
    }
    return {};
}

// GBK writes the euro sign as the one byte 0x80, which GB18030 converters refuse: that byte,
// where a character starts, becomes GB18030's two bytes for it.
QByteArray withGb18030Euro(const QByteArray& body)
{
    QByteArray out;
    const auto* b = reinterpret_cast<const uchar*>(body.constData());
    const qsizetype n = body.size();
    qsizetype copied = 0;
    for (qsizetype i = 0; i < n;) {
        const uchar lead = b[i];
        if (lead == 0x80) {
            out += QByteArrayView(body).sliced(copied, i - copied);
            out += "\xA2\xE3";
            copied = ++i;
        } else if (lead > 0x80 && lead < 0xFF && i + 1 < n) {
            i += b[i + 1] >= 0x30 && b[i + 1] <= 0x39 ? 4 : 2;
        } else {
            ++i;
        }
    }
    if (copied == 0) {
        return body;
    }
    out += QByteArrayView(body).sliced(std::min(copied, n));
    return out;
}

QString userDefined(const QByteArray& body)
{
    QString out(body.size(), Qt::Uninitialized);
    for (qsizetype i = 0; i < body.size(); ++i) {
        const uchar c = uchar(body[i]);
        out[i] = c < 0x80 ? QChar(c) : QChar(char16_t(0xF780 + c - 0x80));
    }
    return out;
}

// Bytes in two-byte units without a mark: "<" and an ASCII character as the declaration or
// the root element starts ("3C 00 3F 00" little-endian, "00 3C 00 3F" big-endian).
std::optional<QStringConverter::Encoding> utf16Pattern(const QByteArray& body)
{
    if (body.size() < 4) {
        return std::nullopt;
    }
    const auto at = [&body](int i) { return uchar(body[i]); };
    if (at(0) == '<' && at(1) == 0 && at(2) != 0 && at(2) < 0x80 && at(3) == 0) {
        return QStringConverter::Utf16LE;
    }
    if (at(0) == 0 && at(1) == '<' && at(2) == 0 && at(3) != 0 && at(3) < 0x80) {
        return QStringConverter::Utf16BE;
    }
    return std::nullopt;
}

QString charsetOf(const QByteArray& body, const QByteArray& contentType)
{
    static const QRegularExpression inType(
        QStringLiteral(R"(charset\s*=\s*["']?([A-Za-z0-9._:-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    QRegularExpressionMatch m = inType.match(QString::fromLatin1(contentType));
    if (m.hasMatch()) {
        return m.captured(1);
    }
    // Declarations sit at the top of a document.
    const QString head = QString::fromLatin1(body.left(1024));
    static const QRegularExpression declared(
        QStringLiteral(R"((?:encoding|charset)\s*=\s*["']?([A-Za-z0-9._:-]+))"),
        QRegularExpression::CaseInsensitiveOption);
    m = declared.match(head);
    return m.hasMatch() ? m.captured(1) : QString();
}

// Bytes that say nothing usable of their encoding: UTF-8 when they are, else Japanese or
// Korean EUC, or GB18030, when they clearly are that, else UTF-8 with replacement characters.
QString undeclared(const QByteArray& body)
{
    if (isValidUtf8(body)) {
        return QString::fromUtf8(body);
    }
    if (const EucScript script = eucScriptOf(body); script != EucScript::none) {
        const QString text = decodedAs(
            script == EucScript::japanese ? QStringLiteral("euc-jp") : QStringLiteral("euc-kr"),
            body);
        if (!text.isNull()) {
            return text;
        }
    }
    if (looksLikeGb18030(body)) {
        QStringDecoder gb("GB18030");
        if (gb.isValid()) {
            return gb.decode(withGb18030Euro(body));
        }
    }
    return QString::fromUtf8(body);
}

} // namespace

NewsHttp::NewsHttp(QNetworkAccessManager& manager, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_manager(&manager)
    , m_clock(clock)
{
    NetworkAccess::ensureTrustedCa();
}

NewsHttp::~NewsHttp() = default;

QString NewsHttp::decode(const QByteArray& body, const QByteArray& contentType)
{
    // A byte-order mark wins over any label.
    if (body.startsWith("\xEF\xBB\xBF")) {
        return QString::fromUtf8(body.mid(3));
    }
    if (body.startsWith("\xFF\xFE")) {
        return QStringDecoder(QStringConverter::Utf16LE).decode(body.mid(2));
    }
    if (body.startsWith("\xFE\xFF")) {
        return QStringDecoder(QStringConverter::Utf16BE).decode(body.mid(2));
    }
    if (const auto utf16 = utf16Pattern(body)) {
        return QStringDecoder(*utf16).decode(body);
    }
    const QString encoding = encodingOf(charsetOf(body, contentType));
    // No label, an unknown one, or UTF-16 named for bytes that are not (no mark, no pattern).
    if (encoding.isEmpty() || encoding.startsWith(u"utf-16")) {
        return undeclared(body);
    }
    if (encoding == u"utf-8") {
        return QString::fromUtf8(body);
    }
    if (encoding == u"replacement") {
        return isValidUtf8(body) ? QString::fromUtf8(body) : QString(QChar::ReplacementCharacter);
    }
    if (encoding == u"x-user-defined") {
        return userDefined(body);
    }
    for (const QByteArray& name : converterNames(encoding)) {
        QStringDecoder decoder(name.constData(), QStringConverter::Flag::Stateless);
        if (!decoder.isValid()) {
            continue;
        }
        const QString text = decoder.decode(
            encoding == u"gbk" || encoding == u"gb18030" ? withGb18030Euro(body) : body);
        // UTF-8 under another label: the label is wrong when its decoder stumbles, and for
        // double-byte encodings whenever the bytes hold UTF-8's multi-byte sequences, which
        // text in those encodings practically never forms throughout.
        if ((decoder.hasError() || text.contains(QChar::ReplacementCharacter)
                || isDoubleByte(encoding))
            && hasNonAscii(body) && isValidUtf8(body)) {
            return QString::fromUtf8(body);
        }
        return text;
    }
    return undeclared(body);
}

QCoro::Task<NewsHttp::Answer> NewsHttp::get(QString url)
{
    const QUrl address(url.trimmed(), QUrl::StrictMode);
    if (!address.isValid() || address.host().isEmpty()
        || (address.scheme() != u"https" && address.scheme() != u"http")) {
        throw NewsHttpError(QStringLiteral("badUrl"));
    }
    if (!m_manager) {
        throw NewsHttpError(QStringLiteral("unknown"));
    }
    QNetworkRequest request(address);
    request.setRawHeader("Accept",
        "application/rss+xml, application/atom+xml, application/xml, text/xml;q=0.9, */*;q=0.8");
    request.setRawHeader("User-Agent", "VantorellIM/1.0 (+news)");
    request.setAttribute(
        QNetworkRequest::RedirectPolicyAttribute, QNetworkRequest::NoLessSafeRedirectPolicy);
    bool capped = false;
    QByteArray body;
    QNetworkReply* r = m_manager->get(request);
    LimitedReply limited(r, m_clock);
    // 12 seconds to the first bytes, then 12 seconds without bytes while receiving, and the
    // whole exchange within its deadline however steadily a server trickles.
    limited.limit(kTimeoutMs);
    limited.deadline(kDeadlineMs);
    limited.restartOn(&QNetworkReply::metaDataChanged, kTimeoutMs);
    limited.restartOn(&QIODevice::readyRead, kTimeoutMs);
    limited.whileWaiting(&QIODevice::readyRead, [&body, &capped, r] {
        body += r->read(kMaxBody - body.size());
        if (body.size() >= kMaxBody && !capped) {
            capped = true;
            r->abort();
        }
    });

    QPointer<NewsHttp> self(this);
    const bool finished = co_await limited.finished();
    QNetworkReply* reply = limited.reply();
    if (!self || !finished || !reply) {
        throw NewsHttpError(QStringLiteral("unknown"));
    }
    if (limited.overDeadline()) {
        throw NewsHttpError(QStringLiteral("totalTimeout"));
    }
    if (limited.timedOut()) {
        throw NewsHttpError(limited.moved() ? QStringLiteral("receiveTimeout")
                                            : QStringLiteral("connectionTimeout"));
    }
    const int status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
    // Below 200 the exchange itself broke (connection, TLS, proxy), also after the status
    // line: a body cut short is no answer. From 200 up the server answered with a status.
    const QNetworkReply::NetworkError error = reply->error();
    const bool broken = error != QNetworkReply::NoError && int(error) < 200;
    if (!capped && (broken || (error != QNetworkReply::NoError && status <= 0))) {
        switch (error) {
        case QNetworkReply::SslHandshakeFailedError:
            throw NewsHttpError(QStringLiteral("badCertificate"));
        case QNetworkReply::ConnectionRefusedError:
        case QNetworkReply::RemoteHostClosedError:
        case QNetworkReply::HostNotFoundError:
        case QNetworkReply::TemporaryNetworkFailureError:
        case QNetworkReply::NetworkSessionFailedError:
        case QNetworkReply::UnknownNetworkError:
            throw NewsHttpError(QStringLiteral("connectionError"));
        default:
            throw NewsHttpError(QStringLiteral("unknown"));
        }
    }
    if (status <= 0 || status > 599) {
        throw NewsHttpError(QStringLiteral("unknown"));
    }
    if (!capped) {
        body += reply->read(kMaxBody - body.size());
    }
    co_return Answer { status,
        decode(body, reply->header(QNetworkRequest::ContentTypeHeader).toByteArray()),
        reply->url().toString(QUrl::FullyEncoded) };
}

} // namespace vt
