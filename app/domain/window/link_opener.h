#pragma once

#include <QObject>
#include <QString>

namespace vt {

class AppRouter;
class DesktopWindowService;
class LinkWindowFlags;

// Where a link tapped in a message, a help page, an article or a scanned code goes, by its
// safety class: official links to the web window (or the in-app web page without one), other
// sites to the confirmation page, blocked ones to the blocked page. Only http and https links
// with a host are opened; anything else opens nothing and is logged.
class LinkOpener : public QObject {
    Q_OBJECT
public:
    LinkOpener(AppRouter& router, DesktopWindowService& windows, LinkWindowFlags& flags,
        QObject* parent = nullptr);

    Q_INVOKABLE void openChatLink(const QString& link);
    // True when `url` was handed to the web window (the link window is on here).
    Q_INVOKABLE bool openExternalLinkWindow(const QString& url);

    // An http or https address with a host: the only links that are opened.
    [[nodiscard]] static bool isWebLink(const QString& url);

private:
    AppRouter& m_router;
    DesktopWindowService& m_windows;
    LinkWindowFlags& m_flags;
};

} // namespace vt
