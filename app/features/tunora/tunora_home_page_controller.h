#pragma once

#include "core/util/owned_task.h"
#include "features/tunora/tunora_home_controller.h"
#include "features/tunora/tunora_player_view.h"

#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

namespace vt {

class Router;
class TunoraHomeRepository;
class TunoraRepository;

// The music home page: the kept home lists (its own view of the home repository) and the
// page's ways out.
class TunoraHomePageController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the music feature")
    Q_PROPERTY(vt::TunoraHomeController* home READ home CONSTANT)
    Q_PROPERTY(vt::TunoraPlayerView* player READ player CONSTANT)
    Q_PROPERTY(bool canGoBack READ canGoBack NOTIFY canGoBackChanged)
public:
    struct Services {
        TunoraHomeRepository& home;
        TunoraPlayerView& player;
        TunoraRepository& repository;
        Router& router;
    };

    explicit TunoraHomePageController(Services services, QObject* parent = nullptr);

    [[nodiscard]] TunoraHomeController* home() const { return m_home; }
    [[nodiscard]] TunoraPlayerView* player() const { return &m_s.player; }

    [[nodiscard]] bool canGoBack() const;
    Q_INVOKABLE void back();
    Q_INVOKABLE void openSearch();
    Q_INVOKABLE void openDownloads();
    Q_INVOKABLE void openSheet(double id);
    Q_INVOKABLE void openSinger(double id);
    // A banner that names a song plays it alone; any other does nothing.
    Q_INVOKABLE void tapBanner(double songId);

    OwnedTask<> playBanner(qint64 songId);

Q_SIGNALS:
    void canGoBackChanged();

private:
    Services m_s;
    TunoraHomeController* m_home;
};

} // namespace vt
