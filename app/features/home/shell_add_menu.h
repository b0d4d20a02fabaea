#pragma once

#include <QList>
#include <QString>

namespace vt {

struct GlobalConfig;

// The entries of the add menu, in this order.
enum class ShellAddAction { refresh, addFriend, createGroup, scan };

// The menu of a tab: the contacts tab starts with creating a group, every other tab with
// refreshing.
[[nodiscard]] QList<ShellAddAction> shellAddActionsFor(const QString& tabId);

// What the menu shows of `actions` under this configuration: adding friends only in run mode
// 2, creating groups only when group chat is on, scanning never with desktop features on.
[[nodiscard]] QList<ShellAddAction> visibleAddActions(
    const QList<ShellAddAction>& actions, const GlobalConfig& config, bool desktopFeatures);

[[nodiscard]] QString shellAddActionLabelKey(ShellAddAction action);
[[nodiscard]] QString shellAddActionIcon(ShellAddAction action);

} // namespace vt
