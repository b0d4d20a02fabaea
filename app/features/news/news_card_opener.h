#pragma once

#include "data/model/news_card.h"

#include <QObject>

namespace vt {

class DesktopFlags;
class DesktopWindowService;
class Router;

// Opens the article of a news card from a chat: in the article window while the wide desktop
// frame is up, else on the article page of this window. The card goes along, so the article
// shows even when no list of this window holds it.
class NewsCardOpener : public QObject {
    Q_OBJECT
public:
    NewsCardOpener(DesktopFlags& flags, DesktopWindowService& windows, Router& router,
        QObject* parent = nullptr);

    void open(const NewsCard& card);

private:
    DesktopFlags& m_flags;
    DesktopWindowService& m_windows;
    Router& m_router;
};

} // namespace vt
