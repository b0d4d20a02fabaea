#pragma once

#include "data/model/news_card.h"

#include <QSize>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include <optional>

namespace vt {

// The kinds of child window. The order is fixed: the index picks the size.
enum class DesktopWindowKind { article, tunora, news, web, call };

// "article", "tunora", "news", "web", "call".
[[nodiscard]] QString nameOf(DesktopWindowKind kind);
[[nodiscard]] std::optional<DesktopWindowKind> windowKindNamed(const QString& name);
// The window's size in logical pixels (a call window by whether it is a video call).
[[nodiscard]] QSize windowSizeOf(DesktopWindowKind kind, bool video = false);

// What a child window is told when it starts, as the one text of its launch argument:
// "vantorell://<kind>?id=…&title=…" with each key written only when it has a value.
struct DesktopWindowArgs {
    DesktopWindowKind kind = DesktopWindowKind::web;
    QString id;
    QString url;
    QString avatar;
    bool video = false;
    bool caller = false;
    QVariantList ice; // maps of the call's ICE servers
    QString title;
    std::optional<NewsCard> card;

    [[nodiscard]] QString encode() const;
    // None for anything that is not a launch argument; bad "ice" or "card" JSON is logged and
    // read as empty.
    [[nodiscard]] static std::optional<DesktopWindowArgs> decode(const QString& text);

    friend bool operator==(const DesktopWindowArgs&, const DesktopWindowArgs&) = default;
};

// The first entry argument that is a launch argument; none for the main window.
[[nodiscard]] std::optional<DesktopWindowArgs> windowArgsOf(const QStringList& entryArgs);

// The host of `url`, or "" when it does not parse: the default title of web windows and tabs.
[[nodiscard]] QString webWindowTitleOf(const QString& url);

} // namespace vt
