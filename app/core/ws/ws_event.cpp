#include "core/ws/ws_event.h"

#include "core/util/json.h"

#include <QVariant>

#include <bit>
#include <cmath>
#include <mutex>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace vt {

// The received text and, once someone reads it, its decoded form.
struct WsEvent::Body {
    QString text; // empty for an event built from parts
    // The type a quick look found, to be confirmed by the decoding; empty when the frame was
    // checked whole before it was taken.
    QString unconfirmedType;
    mutable std::once_flag decoded;
    mutable QJsonObject frame;
    mutable QJsonObject data;
    mutable bool malformed = false;

    void decode() const
    {
        std::call_once(decoded, [this] {
            if (text.isEmpty()) {
                return;
            }
            std::optional<QJsonObject> whole = json::decodeObject(text.toUtf8());
            if (!unconfirmedType.isEmpty()
                && (!whole
                    || json::asText(whole->value(QLatin1String("type"))) != unconfirmedType)) {
                // Refused as the full check refuses it: nothing of it is read.
                malformed = true;
                return;
            }
            frame = std::move(whole).value_or(QJsonObject {});
            if (const QJsonValue d = frame.value(QLatin1String("data")); d.isObject()) {
                data = d.toObject();
            }
        });
    }
};

namespace {

// A strict JSON check over the received UTF-16 text that also finds the top-level "type".
// It answers only what it is sure of: anything unusual (escapes in the key or a surrogate
// escape, a type that is not a plain string, a repeated "type", deep nesting, or any fault)
// sends the frame to the full decoder, which then decides as it always has.
class TypeScan {
public:
    explicit TypeScan(QStringView text)
        : m_p(text.data())
        , m_end(text.data() + text.size())
    {
    }

    // The type when the text is certainly one JSON object with one plain string "type".
    std::optional<QStringView> run()
    {
        skipBlank();
        if (!object(true)) {
            return std::nullopt;
        }
        skipBlank();
        if (m_p != m_end || m_typeCount != 1 || !m_type) {
            return std::nullopt;
        }
        return m_type;
    }

private:
    static constexpr int kMaxDepth = 512;

    void skipBlank()
    {
        while (m_p != m_end && (*m_p == u' ' || *m_p == u'\n' || *m_p == u'\r' || *m_p == u'\t')) {
            ++m_p;
        }
    }

    // The first unit from p that string() has to look at: a quote, a backslash, a control
    // character or any unit from U+8000 up (surrogates among them). Texts are mostly made of
    // the others, so they are passed over eight at a time where the processor can.
    static const QChar* skipOrdinary(const QChar* p, const QChar* end)
    {
#if defined(__SSE2__)
        const __m128i quote = _mm_set1_epi16('"');
        const __m128i backslash = _mm_set1_epi16('\\');
        const __m128i space = _mm_set1_epi16(0x20);
        while (end - p >= 8) {
            const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
            // Signed, so U+8000 and up count as below the space.
            const __m128i special = _mm_or_si128(_mm_cmplt_epi16(v, space),
                _mm_or_si128(_mm_cmpeq_epi16(v, quote), _mm_cmpeq_epi16(v, backslash)));
            if (const int mask = _mm_movemask_epi8(special); mask != 0) {
                return p + std::countr_zero(unsigned(mask)) / 2;
            }
            p += 8;
        }
#endif
        while (p != end) {
            const char16_t c = p->unicode();
            if (c < 0x20 || c >= 0x8000 || c == u'"' || c == u'\\') {
                return p;
            }
            ++p;
        }
        return p;
    }

    // A string at m_p; `plain` tells whether it held no escape.
    bool string(QStringView* out, bool* plain)
    {
        if (m_p == m_end || *m_p != u'"') {
            return false;
        }
        const QChar* start = ++m_p;
        *plain = true;
        while (m_p != m_end) {
            m_p = skipOrdinary(m_p, m_end);
            if (m_p == m_end) {
                break;
            }
            const char16_t c = m_p->unicode();
            if (c == u'"') {
                *out = QStringView(start, m_p);
                ++m_p;
                return true;
            }
            if (c < 0x20) {
                return false;
            }
            if (c == u'\\') {
                *plain = false;
                if (++m_p == m_end) {
                    return false;
                }
                const char16_t e = m_p->unicode();
                if (e == u'u') {
                    if (m_end - m_p < 5) {
                        return false;
                    }
                    char16_t unit = 0;
                    for (int i = 1; i <= 4; ++i) {
                        const char16_t h = m_p[i].unicode();
                        unit <<= 4;
                        if (h >= u'0' && h <= u'9') {
                            unit |= h - u'0';
                        } else if (h >= u'a' && h <= u'f') {
                            unit |= h - u'a' + 10;
                        } else if (h >= u'A' && h <= u'F') {
                            unit |= h - u'A' + 10;
                        } else {
                            return false;
                        }
                    }
                    if (unit >= 0xD800 && unit <= 0xDFFF) {
                        return false; // surrogate pairs: let the decoder judge
                    }
                    m_p += 4;
                } else if (e != u'"' && e != u'\\' && e != u'/' && e != u'b' && e != u'f'
                    && e != u'n' && e != u'r' && e != u't') {
                    return false;
                }
            } else if (QChar::isSurrogate(c)) {
                return false; // the decoder replaces broken pairs; leave that to it
            }
            ++m_p;
        }
        return false;
    }

    bool digits()
    {
        const QChar* start = m_p;
        while (m_p != m_end && *m_p >= u'0' && *m_p <= u'9') {
            ++m_p;
        }
        return m_p != start;
    }

    // The decoder refuses a number whose value has no double (1e999): whether one has is
    // its to say, so an exponent or a very long integer part is left to it.
    static constexpr qsizetype kMaxPlainDigits = 300;

    bool number()
    {
        if (*m_p == u'-') {
            ++m_p;
        }
        const QChar* const start = m_p;
        if (m_p != m_end && *m_p == u'0') {
            ++m_p;
        } else if (!digits() || m_p - start > kMaxPlainDigits) {
            return false;
        }
        if (m_p != m_end && *m_p == u'.') {
            ++m_p;
            if (!digits()) {
                return false;
            }
        }
        return m_p == m_end || (*m_p != u'e' && *m_p != u'E');
    }

    bool word(QStringView w)
    {
        if (m_end - m_p < w.size() || QStringView(m_p, w.size()) != w) {
            return false;
        }
        m_p += w.size();
        return true;
    }

    bool value()
    {
        if (m_p == m_end) {
            return false;
        }
        switch (m_p->unicode()) {
        case u'{':
            return object(false);
        case u'[':
            return array();
        case u'"': {
            QStringView s;
            bool plain = false;
            return string(&s, &plain);
        }
        case u't':
            return word(u"true");
        case u'f':
            return word(u"false");
        case u'n':
            return word(u"null");
        default:
            return number();
        }
    }

    // After '[' or '{': true when the container closes at once (an empty one).
    bool closesAtOnce(QChar close)
    {
        skipBlank();
        if (m_p != m_end && *m_p == close) {
            ++m_p;
            --m_depth;
            return true;
        }
        return false;
    }

    // After an element: `more` at a comma, `closed` at the container's end, else `bad`.
    enum class Next { more, closed, bad };
    Next afterElement(QChar close)
    {
        skipBlank();
        if (m_p == m_end) {
            return Next::bad;
        }
        if (*m_p == close) {
            ++m_p;
            --m_depth;
            return Next::closed;
        }
        if (*m_p != u',') {
            return Next::bad;
        }
        ++m_p;
        return Next::more;
    }

    bool array()
    {
        if (++m_depth > kMaxDepth) {
            return false;
        }
        ++m_p; // '['
        if (closesAtOnce(u']')) {
            return true;
        }
        for (;;) {
            skipBlank();
            if (!value()) {
                return false;
            }
            if (const Next next = afterElement(u']'); next != Next::more) {
                return next == Next::closed;
            }
        }
    }

    bool object(bool top)
    {
        if (m_p == m_end || *m_p != u'{' || ++m_depth > kMaxDepth) {
            return false;
        }
        ++m_p;
        if (closesAtOnce(u'}')) {
            return true;
        }
        for (;;) {
            skipBlank();
            QStringView key;
            bool plainKey = false;
            if (!string(&key, &plainKey)) {
                return false;
            }
            if (top && !plainKey) {
                return false; // an escaped key could spell "type"
            }
            skipBlank();
            if (m_p == m_end || *m_p != u':') {
                return false;
            }
            ++m_p;
            skipBlank();
            if (top && key == u"type") {
                ++m_typeCount;
                bool plain = false;
                QStringView type;
                if (m_p == m_end || *m_p != u'"' || !string(&type, &plain) || !plain) {
                    return false;
                }
                m_type = type;
            } else if (!value()) {
                return false;
            }
            if (const Next next = afterElement(u'}'); next != Next::more) {
                return next == Next::closed;
            }
        }
    }

    const QChar* m_p;
    const QChar* m_end;
    int m_depth = 0;
    int m_typeCount = 0;
    std::optional<QStringView> m_type;
};

// The value of the text's last member when that member is "type" with a plain value:
// `{ ..., "type": "simple" }`. Read backwards from the end, so it costs a few characters
// whatever the frame holds. Plain means printable ASCII without quote or backslash, and no
// quote of the member may follow a backslash. For a text that is valid JSON such a member
// belongs to the top-level object and is its last "type", which is the one the decoder keeps;
// whether the text is valid JSON is left to the decoding.
std::optional<QStringView> lastPlainType(QStringView text)
{
    const QChar* const begin = text.data();
    const QChar* p = begin + text.size();
    const auto skipBlank = [&] {
        while (
            p != begin && (p[-1] == u' ' || p[-1] == u'\n' || p[-1] == u'\r' || p[-1] == u'\t')) {
            --p;
        }
    };
    // One unit back from p when it is `c`.
    const auto back = [&](char16_t c) {
        if (p == begin || p[-1] != c) {
            return false;
        }
        --p;
        return true;
    };
    const auto escaped = [&] { return p != begin && p[-1] == u'\\'; };
    skipBlank();
    if (!back(u'}')) {
        return std::nullopt;
    }
    skipBlank();
    if (!back(u'"') || escaped()) {
        return std::nullopt;
    }
    const QChar* const valueEnd = p;
    while (p != begin && p[-1] != u'"') {
        const char16_t c = p[-1].unicode();
        if (c < 0x20 || c > 0x7E || c == u'\\') {
            return std::nullopt;
        }
        --p;
    }
    const QChar* const valueBegin = p;
    if (valueBegin == valueEnd || !back(u'"') || escaped()) {
        return std::nullopt;
    }
    skipBlank();
    if (!back(u':')) {
        return std::nullopt;
    }
    skipBlank();
    for (const char16_t c : { u'"', u'e', u'p', u'y', u't', u'"' }) {
        if (!back(c)) {
            return std::nullopt;
        }
    }
    if (escaped()) {
        return std::nullopt;
    }
    skipBlank();
    if (!back(u',') && !back(u'{')) {
        return std::nullopt;
    }
    // The text must at least open as an object; the rest is the decoder's to judge.
    const QChar* q = begin;
    while (q != p && (*q == u' ' || *q == u'\n' || *q == u'\r' || *q == u'\t')) {
        ++q;
    }
    if (q == begin + text.size() || *q != u'{') {
        return std::nullopt;
    }
    return QStringView(valueBegin, valueEnd);
}

} // namespace

WsEvent::WsEvent(QString type, QJsonObject data, QJsonObject frame)
    : type(std::move(type))
{
    auto body = std::make_shared<Body>();
    body->data = std::move(data);
    body->frame = std::move(frame);
    m_body = std::move(body);
}

std::optional<WsEvent> WsEvent::tryParse(const QString& text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    auto body = std::make_shared<Body>();
    body->text = text;
    WsEvent event;
    if (const auto type = TypeScan(text).run()) {
        event.type = type->toString();
    } else {
        // Not certain from the scan: decode it all now and judge as the decoder does.
        body->decode();
        if (body->frame.isEmpty() && !json::decodeObject(text.toUtf8())) {
            return std::nullopt;
        }
        event.type = json::asText(body->frame.value(QLatin1String("type")));
    }
    if (event.type.isEmpty()) {
        return std::nullopt;
    }
    event.m_body = std::move(body);
    return event;
}

std::optional<WsEvent> WsEvent::tryParse(const QString& text, const QSet<QString>& lateTypes)
{
    if (!lateTypes.isEmpty()) {
        if (const auto look = lastPlainType(text)) {
            QString type = look->toString();
            if (lateTypes.contains(type)) {
                auto body = std::make_shared<Body>();
                body->text = text;
                body->unconfirmedType = type;
                WsEvent event;
                event.type = std::move(type);
                event.m_body = std::move(body);
                return event;
            }
        }
    }
    return tryParse(text);
}

bool WsEvent::malformed() const
{
    if (!m_body) {
        return false;
    }
    m_body->decode();
    return m_body->malformed;
}

QString WsEvent::text() const
{
    return m_body ? m_body->text : QString();
}

const QJsonObject& WsEvent::data() const
{
    static const QJsonObject none;
    if (!m_body) {
        return none;
    }
    m_body->decode();
    return m_body->data;
}

const QJsonObject& WsEvent::frame() const
{
    static const QJsonObject none;
    if (!m_body) {
        return none;
    }
    m_body->decode();
    return m_body->frame;
}

void WsEvent::setData(QJsonObject data)
{
    auto body = std::make_shared<Body>();
    body->frame = frame();
    body->data = std::move(data);
    m_body = std::move(body);
}

void WsEvent::setFrame(QJsonObject frame)
{
    auto body = std::make_shared<Body>();
    body->data = this->data();
    body->frame = std::move(frame);
    m_body = std::move(body);
}

std::optional<qint64> WsEvent::intValue(const QString& key) const
{
    const QJsonValue v = data().value(key);
    if (v.isDouble()) {
        if (v.toVariant().typeId() == QMetaType::LongLong) {
            return v.toInteger();
        }
        const double t = std::trunc(v.toDouble());
        if (!std::isfinite(t) || t >= 9223372036854775808.0 || t < -9223372036854775808.0) {
            return std::nullopt;
        }
        return static_cast<qint64>(t);
    }
    if (v.isString()) {
        return json::parseInt(v.toString());
    }
    return std::nullopt;
}

QString WsEvent::toString() const
{
    return QStringLiteral("WsEvent(") + type + QLatin1Char(')');
}

} // namespace vt
