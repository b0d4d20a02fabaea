#pragma once

#include <QObject>
#include <QtQml/qqmlregistration.h>

namespace vt {

class AppI18n;
class DesktopWindowService;
class Router;

// The discover tab's two doors: music and news, each in a window of its own on the wide
// desktop layout (an open one is shown again), else as a page of this window.
class CompassController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the news feature")
public:
    struct Services {
        AppI18n& i18n;
        Router& router;
        DesktopWindowService& windows;
    };

    explicit CompassController(Services services, QObject* parent = nullptr);

    // `wide`: the wide desktop layout holds at the moment of the tap.
    Q_INVOKABLE void openMusic(bool wide);
    Q_INVOKABLE void openNews(bool wide);

private:
    Services m_s;
};

} // namespace vt
