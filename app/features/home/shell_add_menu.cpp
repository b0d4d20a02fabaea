#include "features/home/shell_add_menu.h"

#include "data/model/global_config.h"

namespace vt {

QList<ShellAddAction> shellAddActionsFor(const QString& tabId)
{
    if (tabId == u"contacts") {
        return { ShellAddAction::createGroup, ShellAddAction::addFriend, ShellAddAction::scan };
    }
    return { ShellAddAction::refresh, ShellAddAction::addFriend, ShellAddAction::createGroup,
        ShellAddAction::scan };
}

QList<ShellAddAction> visibleAddActions(
    const QList<ShellAddAction>& actions, const GlobalConfig& config, bool desktopFeatures)
{
    QList<ShellAddAction> shown;
    for (const ShellAddAction action : actions) {
        switch (action) {
        case ShellAddAction::addFriend:
            if (config.sysInfo.runMode != 2) {
                continue;
            }
            break;
        case ShellAddAction::createGroup:
            if (config.chatInfo.groupChat != 1) {
                continue;
            }
            break;
        case ShellAddAction::scan:
            if (desktopFeatures) {
                continue;
            }
            break;
        case ShellAddAction::refresh:
            break;
        }
        shown << action;
    }
    return shown;
}

QString shellAddActionLabelKey(ShellAddAction action)
{
    switch (action) {
    case ShellAddAction::refresh:
        return QStringLiteral("home.refresh");
    case ShellAddAction::addFriend:
        return QStringLiteral("home.addFriend");
    case ShellAddAction::createGroup:
        return QStringLiteral("user.createGroup");
    case ShellAddAction::scan:
        return QStringLiteral("home.scan");
    }
    return {};
}

QString shellAddActionIcon(ShellAddAction action)
{
    switch (action) {
    case ShellAddAction::refresh:
        return QStringLiteral("refresh");
    case ShellAddAction::addFriend:
        return QStringLiteral("personAdd");
    case ShellAddAction::createGroup:
        return QStringLiteral("groupAdd");
    case ShellAddAction::scan:
        return QStringLiteral("scan");
    }
    return {};
}

} // namespace vt
