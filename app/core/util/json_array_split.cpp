#include "core/util/json_array_split.h"

#include <QJsonDocument>
#include <QJsonParseError>

namespace vt::json {

namespace {

// Walks JSON text well enough to find where each value ends. It does not validate: every
// piece it cuts is parsed afterwards, and a failure there drops the whole split.
class Cursor {
public:
    explicit Cursor(QByteArrayView text)
        : m_p(text.data())
        , m_begin(text.data())
        , m_end(text.data() + text.size())
    {
    }

    [[nodiscard]] qsizetype pos() const { return m_p - m_begin; }
    [[nodiscard]] bool atEnd() const { return m_p == m_end; }
    [[nodiscard]] char peek() const { return m_p == m_end ? '\0' : *m_p; }
    bool take(char c)
    {
        if (peek() != c) {
            return false;
        }
        ++m_p;
        return true;
    }

    void skipBlank()
    {
        while (m_p != m_end && (*m_p == ' ' || *m_p == '\n' || *m_p == '\r' || *m_p == '\t')) {
            ++m_p;
        }
    }

    // A string at the cursor; `escaped` tells whether it held a backslash.
    bool string(QByteArrayView* out, bool* escaped)
    {
        if (!take('"')) {
            return false;
        }
        const char* start = m_p;
        *escaped = false;
        while (m_p != m_end) {
            const char c = *m_p;
            if (c == '"') {
                *out = QByteArrayView(start, m_p - start);
                ++m_p;
                return true;
            }
            if (c == '\\') {
                *escaped = true;
                if (++m_p == m_end) {
                    return false;
                }
            }
            ++m_p;
        }
        return false;
    }

    // Any value: strings and nesting followed, scalars up to the next delimiter.
    bool value()
    {
        skipBlank();
        const char c = peek();
        if (c == '"') {
            QByteArrayView ignored;
            bool escaped = false;
            return string(&ignored, &escaped);
        }
        if (c == '{' || c == '[') {
            qsizetype depth = 0;
            while (m_p != m_end) {
                const char d = *m_p;
                if (d == '"') {
                    QByteArrayView ignored;
                    bool escaped = false;
                    if (!string(&ignored, &escaped)) {
                        return false;
                    }
                    continue;
                }
                ++m_p;
                if (d == '{' || d == '[') {
                    ++depth;
                } else if (d == '}' || d == ']') {
                    if (--depth == 0) {
                        return true;
                    }
                }
            }
            return false;
        }
        const char* start = m_p;
        while (m_p != m_end && *m_p != ',' && *m_p != '}' && *m_p != ']' && *m_p != ' '
            && *m_p != '\n' && *m_p != '\r' && *m_p != '\t') {
            ++m_p;
        }
        return m_p != start;
    }

private:
    const char* m_p;
    const char* m_begin;
    const char* m_end;
};

bool parses(const QByteArray& text)
{
    QJsonParseError error;
    QJsonDocument::fromJson(text, &error);
    return error.error == QJsonParseError::NoError;
}

// The body with the array between `from` and `to` replaced by null.
QByteArray restOf(QByteArrayView body, qsizetype from, qsizetype to)
{
    return body.first(from).toByteArray() + "null" + body.sliced(to).toByteArray();
}

// Where the array under the key lies and where each of its elements does, every piece checked.
struct ArraySpans {
    qsizetype from = -1; // the array's '['
    qsizetype to = -1; // just past its ']'
    QList<std::pair<qsizetype, qsizetype>> items; // start and length
};

std::optional<ArraySpans> findArrayMember(QByteArrayView body, QByteArrayView key)
{
    Cursor in(body);
    in.skipBlank();
    if (!in.take('{')) {
        return std::nullopt;
    }
    ArraySpans out;
    in.skipBlank();
    if (!in.take('}')) {
        for (;;) {
            in.skipBlank();
            QByteArrayView name;
            bool escaped = false;
            if (!in.string(&name, &escaped) || escaped) {
                return std::nullopt;
            }
            in.skipBlank();
            if (!in.take(':')) {
                return std::nullopt;
            }
            in.skipBlank();
            if (name == key) {
                if (out.from >= 0 || in.peek() != '[') {
                    return std::nullopt; // twice, or not a list
                }
                out.from = in.pos();
                in.take('[');
                in.skipBlank();
                if (!in.take(']')) {
                    for (;;) {
                        in.skipBlank();
                        const qsizetype start = in.pos();
                        if (!in.value()) {
                            return std::nullopt;
                        }
                        out.items.append({ start, in.pos() - start });
                        in.skipBlank();
                        if (in.take(']')) {
                            break;
                        }
                        if (!in.take(',')) {
                            return std::nullopt;
                        }
                    }
                }
                out.to = in.pos();
            } else if (!in.value()) {
                return std::nullopt;
            }
            in.skipBlank();
            if (in.take('}')) {
                break;
            }
            if (!in.take(',')) {
                return std::nullopt;
            }
        }
    }
    in.skipBlank();
    if (!in.atEnd() || out.from < 0) {
        return std::nullopt;
    }
    // Every piece must be JSON on its own: objects and lists as they are, other values
    // inside a list.
    if (!parses(restOf(body, out.from, out.to))) {
        return std::nullopt;
    }
    for (const auto& [start, length] : std::as_const(out.items)) {
        const QByteArrayView item = body.sliced(start, length);
        const bool nested = item.startsWith('{') || item.startsWith('[');
        if (!parses(nested ? QByteArray::fromRawData(item.data(), item.size())
                           : "[" + item.toByteArray() + "]")) {
            return std::nullopt;
        }
    }
    return out;
}

} // namespace

std::optional<ArraySplit> takeArrayMember(QByteArray& body, QByteArrayView key)
{
    std::optional<ArraySpans> spans = findArrayMember(body, key);
    if (!spans) {
        return std::nullopt;
    }
    ArraySplit out;
    out.rest = restOf(body, spans->from, spans->to);
    out.items.resize(spans->items.size());
    // From the last element to the first, giving the body's end back every so often, so the
    // freed tail can hold the elements cut after it.
    constexpr qsizetype kGiveBackBytes = 256 * 1024;
    qsizetype kept = body.size();
    for (qsizetype i = spans->items.size() - 1; i >= 0; --i) {
        const auto [start, length] = spans->items.at(i);
        out.items[i] = QByteArray(body.constData() + start, length);
        if (kept - start >= kGiveBackBytes) {
            body.truncate(start);
            body.squeeze();
            kept = start;
        }
    }
    body = QByteArray();
    return out;
}

} // namespace vt::json
