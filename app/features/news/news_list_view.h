#pragma once

#include "data/model/news_article.h"
#include "features/news/news_list_controller.h"

#include <QColor>
#include <QString>

#include <functional>
#include <optional>

namespace vt {

// The circular mark of a source: its colour and a short label.
struct NewsSourceStyle {
    QColor color;
    QString label;

    // The style of a built-in source; any other key gets the reader's green and "N".
    [[nodiscard]] static NewsSourceStyle of(const QString& key);
};

// What the news list page's body shows.
enum class NewsListBody { skeleton, retry, search, feed, empty };

// The list state the page draws: the controller's data, else (first fetch running or
// failed) the cached articles as a stale list that is updating while the fetch runs, else
// none.
[[nodiscard]] std::optional<NewsListState> newsShownState(
    const NewsListController& controller, const QList<NewsArticle>& cached);

// Which body the page shows for a state, the controller's status and the search text.
[[nodiscard]] NewsListBody newsListBody(const std::optional<NewsListState>& state,
    NewsListController::Status status, bool searching, const QString& searchText);

// The articles, in order, whose title contains the trimmed text, or whose built-in source's
// translated name does, ignoring case.
[[nodiscard]] QList<NewsArticle> newsSearch(const QList<NewsArticle>& articles, const QString& text,
    const std::function<QString(const QString&)>& t);

} // namespace vt
