#pragma once

#include <QString>

namespace vt {

// `url` when it is an http or https address (any letter case), else "": what outside input
// may hand to a picture, a player or a browser.
[[nodiscard]] inline QString webUrlOrEmpty(const QString& url)
{
    const bool web = url.startsWith(QStringLiteral("http://"), Qt::CaseInsensitive)
        || url.startsWith(QStringLiteral("https://"), Qt::CaseInsensitive);
    return web ? url : QString();
}

} // namespace vt
