#pragma once

#include "data/model/news_article.h"
#include "data/news/news_feed.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QString>

#include <optional>

// RSS and Atom text read with pattern matching, never as a document tree: malformed feeds,
// error pages that hold an item and foreign markup are all read alike, and what cannot be
// read is skipped. Pure functions, safe on any thread; the element scans are linear, so a
// hostile body costs its length, not its length squared.
namespace vt::news {

// Articles in document order, the first of each id; empty when the text is no feed.
// Relative links and pictures are resolved against `address` (the feed's own) and xml:base.
[[nodiscard]] QList<NewsArticle> parseFeedXml(
    const QString& text, const NewsFeed& feed, const QString& address = {});
// Plain text with paragraphs; anchors back to `link` (the article's own page) are dropped.
[[nodiscard]] QString htmlToText(const QString& html, const QString& link);
// The absolute address of an article page's cover picture, or "".
[[nodiscard]] QString htmlMetaImage(const QString& html, const QString& pageUrl);

// The helpers' rules, for their tests.
namespace detail {
// clip(htmlToText(html, link), limit), from as little of a long body as gives it: starts of
// `firstTake` characters (16 × limit when 0), then sixteen times more, then the whole.
[[nodiscard]] QString htmlSummary(
    const QString& html, const QString& link, qsizetype limit, qsizetype firstTake = 0);
// `steps`, when given, grows by the characters the scans look at (linear in the text).
[[nodiscard]] QString unescape(const QString& text, qint64* steps = nullptr);
[[nodiscard]] QString markBreaks(const QString& text, qint64* steps = nullptr);
[[nodiscard]] QString normalizeLink(const QString& text);
[[nodiscard]] QString linkIdentity(const QString& text);
// The local times already made while reading one document, by their second since the epoch.
using Instants = QHash<qint64, QDateTime>;
// `made`, when given, is asked first and keeps what is made.
[[nodiscard]] std::optional<QDateTime> parseDate(const QString& text, Instants* made = nullptr);
// The general forms of the three above (QUrl, the date patterns), which the common forms
// skip: each gives exactly what its fast form gives.
[[nodiscard]] QString normalizeLinkByUrl(const QString& text);
[[nodiscard]] QString linkIdentityByUrl(const QString& text);
[[nodiscard]] std::optional<QDateTime> parseDateByPatterns(const QString& text);
// The raw content of the first element `name`, "" when there is none.
[[nodiscard]] QString tagText(const QString& text, const QString& name);
// The first non-empty quoted value of `attribute` in a `tag` tag, entity-decoded.
[[nodiscard]] QString attr(const QString& text, const QString& tag, const QString& attribute);
} // namespace detail

} // namespace vt::news
