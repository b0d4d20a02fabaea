#pragma once

// The pieces the feed reader's files share: ASCII markup scans that never backtrack, and the
// few text and address helpers more than one of them needs. Inside the news area only.
#include "data/news/feed_parser.h"

#include <QList>
#include <QRegularExpression>
#include <QString>
#include <QStringList>
#include <QStringView>
#include <QUrl>

namespace vt::news {

// Patterns built from a name are made once per thread.
[[nodiscard]] const QRegularExpression& cachedPattern(const QString& pattern, bool caseInsensitive);
// Where `needle` (ASCII, starting with a non-letter such as "<") next occurs in `text`,
// ignoring the case of ASCII letters; -1 when it does not.
[[nodiscard]] qsizetype findMarkup(QStringView text, QStringView needle, qsizetype from);
// Adds the characters a search looked at to a caller's count (the linearity test's).
void count(qint64* steps, qsizetype n);
[[nodiscard]] bool isAsciiWord(QChar c);
[[nodiscard]] bool isPcreSpace(QChar c);
// The quoted value of `attribute` inside one tag: double quotes, else single quotes.
[[nodiscard]] QString attrIn(QStringView tag, const QString& attribute);
// The same by regular expressions: the general form, for the tests.
[[nodiscard]] QString attrInByPattern(QStringView tag, const QString& attribute);
// A tracking pixel's markers: a "data:" address, or width or height 1.
[[nodiscard]] bool isTinyImage(QStringView text);
[[nodiscard]] bool isTinyImageByPattern(const QString& text);
// The content of the first CDATA section in the text, or the whole text when it has none.
[[nodiscard]] QString cdata(const QString& text);
// The text of an element: CDATA unwrapped, references decoded, trimmed.
[[nodiscard]] QString plain(const QString& text);
// A relative address made absolute against an http or https base; others stay as written.
[[nodiscard]] QString resolved(const QString& address, const QUrl& base);
// `base` moved by the xml:base of `tag` when it has one.
[[nodiscard]] QUrl baseOf(const QUrl& base, QStringView tag);
// An address on a page made absolute ("//" as https), or as written when it cannot be.
[[nodiscard]] QString absoluteUrl(const QString& address, const QString& pageUrl);
// The picture an item names in its media elements or an image enclosure, or "".
[[nodiscard]] QString mediaUrl(const QString& item);
// The first picture of an item's HTML that is not a tiny one (a tracking pixel), or "".
[[nodiscard]] QString firstImageUrl(const QString& html);

// The places of every "<" of one item, found in one pass, so that looking for each of its
// elements costs the number of its tags, not its length. An item of very many tags is
// searched as a whole instead.
class ItemMarkup {
public:
    explicit ItemMarkup(const QString& item);
    // What detail::tagText(item, name) gives.
    [[nodiscard]] QString tagText(QStringView name) const;
    // The same for the item's own element of that name, one that no other element of the item
    // holds (an <image> or a media group has a title of its own); the first one anywhere when
    // the item's elements cannot be told apart.
    [[nodiscard]] QString ownTagText(QStringView name) const;
    // Whether some "<" is followed by `start` (ASCII letters in either case); always true for
    // an item searched as a whole.
    [[nodiscard]] bool mayHold(QStringView start) const;

private:
    const QString& m_text;
    QList<qsizetype> m_opens;
    bool m_indexed = true;
};

// How an opening tag may go on after its name: "<N\b[^>]*>" or "<N(?:\s[^>]*)?>".
enum class Opening { boundary, spaceThenAttributes };

struct Element {
    qsizetype start = 0; // the "<" of the opening tag
    qsizetype openEnd = 0; // one past its ">"
    qsizetype closeStart = 0; // the "<" of the closing tag
    qsizetype end = 0; // one past the closing tag
    int name = 0; // index into the names
};

template <typename Visit>
void scanElements(QStringView text, const QStringList& names, Opening opening, Visit&& visit)
{
    const int n = int(names.size());
    QList<qsizetype> candidate(n, -1); // next valid opening "<" at or after pos, per name
    QList<qsizetype> candidateEnd(n, -1); // its ">"
    QList<bool> done(n, false);
    qsizetype pos = 0;
    const auto findOpening = [&](int i) {
        const QString open = QLatin1Char('<') + names[i];
        qsizetype from = pos;
        while (true) {
            const qsizetype at = findMarkup(text, open, from);
            if (at < 0) {
                return false;
            }
            const qsizetype after = at + open.size();
            bool ok = false;
            if (after < text.size()) {
                const QChar c = text[after];
                ok = opening == Opening::boundary ? !isAsciiWord(c) : (c == u'>' || isPcreSpace(c));
            }
            if (ok) {
                const qsizetype gt = text.indexOf(u'>', after);
                if (gt < 0) {
                    return false; // no tag can end after this point
                }
                candidate[i] = at;
                candidateEnd[i] = gt;
                return true;
            }
            from = at + 1;
        }
    };
    while (true) {
        int best = -1;
        for (int i = 0; i < n; ++i) {
            if (done[i]) {
                continue;
            }
            if (candidate[i] < pos && !findOpening(i)) {
                done[i] = true;
                continue;
            }
            if (best < 0 || candidate[i] < candidate[best]) {
                best = i;
            }
        }
        if (best < 0) {
            return;
        }
        const QString close = QStringLiteral("</") + names[best] + QLatin1Char('>');
        const qsizetype closeAt = findMarkup(text, close, candidateEnd[best] + 1);
        if (closeAt < 0) {
            done[best] = true;
            continue;
        }
        Element e { candidate[best], candidateEnd[best] + 1, closeAt, closeAt + close.size(),
            best };
        if (!visit(e)) {
            return;
        }
        pos = e.end;
    }
}

// Every opening tag "<T\b[^>]*>" in order, as text.
template <typename Visit> void scanTags(QStringView text, const QString& tag, Visit&& visit)
{
    const QString open = QLatin1Char('<') + tag;
    qsizetype from = 0;
    while (true) {
        const qsizetype at = findMarkup(text, open, from);
        if (at < 0) {
            return;
        }
        const qsizetype after = at + open.size();
        if (after >= text.size()) {
            return;
        }
        if (isAsciiWord(text[after])) {
            from = at + 1;
            continue;
        }
        const qsizetype gt = text.indexOf(u'>', after);
        if (gt < 0) {
            return;
        }
        if (!visit(text.mid(at, gt - at + 1))) {
            return;
        }
        from = gt + 1;
    }
}

} // namespace vt::news
