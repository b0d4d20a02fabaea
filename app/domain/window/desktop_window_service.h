#pragma once

#include "core/util/owned_task.h"
#include "domain/window/desktop_window_args.h"

#include <QObject>

#include <QCoroTask>

#include <optional>

namespace vt {

class Clock;
class MultiWindow;

// Opens the main window's child windows, at most one useful window per kind: a live window of
// the wanted kind (it answers "ping" within 800 ms) is brought forward and told what to show;
// otherwise a new hidden one is made with the launch argument. Keeps no state of its own: the
// live windows are asked of the multi-window component each time. A window still starting up
// (its side of the channel not there yet) is asked again within the same 800 ms, so two quick
// links never make two windows. Never fails to its caller.
class DesktopWindowService : public QObject {
    Q_OBJECT
public:
    static constexpr qint64 kPingLimitMs = 800;

    DesktopWindowService(MultiWindow& windows, Clock& clock, QObject* parent = nullptr);
    ~DesktopWindowService() override;

    // "vantorell/window/<kind>"
    [[nodiscard]] static QString channelOf(DesktopWindowKind kind);

    QCoro::Task<> openArticle(QString id, QString title, std::optional<NewsCard> shared);
    QCoro::Task<> openNews(QString title);
    QCoro::Task<> openTunora(QString title);
    QCoro::Task<> openWeb(QString title, QString url);

Q_SIGNALS:
    void openFinished();

private:
    OwnedTask<> open(DesktopWindowArgs args);
    OwnedTask<> openNow(DesktopWindowArgs args);
    OwnedTask<std::optional<qint64>> findAlive(DesktopWindowKind kind);
    OwnedTask<bool> revive(qint64 id, DesktopWindowKind kind);
    OwnedTask<> tell(qint64 id, const DesktopWindowArgs& args);

    MultiWindow& m_windows;
    Clock& m_clock;
    // Opens run one after another, so two quick links never make two windows of a kind.
    bool m_opening = false;
};

} // namespace vt
