#pragma once

#include "core/util/owned_task.h"
#include "features/home/shell_add_menu.h"
#include "features/home/shell_tabs.h"

#include <QCoroTask>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vt {

class AppI18n;
class ConversationRepository;
class DesktopFlags;
class HomePages;
class MemoryRelease;
class HomeTabIndex;
class StartupPrompts;
class Router;
class SessionStore;
class VisibleConversations;

// What the home shell, the desktop frame and the framed routes show around their pages: the
// four tabs, the selected one, the unread badge, the add menu and the rail's own entries.
class HomeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the home routes")
    // Every tab as {id, title, label, legacyPage, showSearch, showAddMenu, icon, activeIcon}.
    Q_PROPERTY(QVariantList tabs READ tabs NOTIFY tabsChanged)
    // The stored tab, clamped to the tabs.
    Q_PROPERTY(int currentIndex READ currentIndex NOTIFY currentIndexChanged)
    Q_PROPERTY(int unread READ unread NOTIFY unreadChanged)
    // Empty when there is no badge.
    Q_PROPERTY(QString badgeText READ badgeText NOTIFY unreadChanged)
    Q_PROPERTY(QString avatar READ avatar NOTIFY sessionChanged)
    Q_PROPERTY(bool circleAvatar READ circleAvatar NOTIFY sessionChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
public:
    HomeController(HomeTabIndex& tabIndex, VisibleConversations& totals, SessionStore& session,
        DesktopFlags& flags, AppI18n& i18n, Router& router, ConversationRepository& conversations,
        HomePages& pages, StartupPrompts& prompts, MemoryRelease& memory,
        QObject* parent = nullptr);

    [[nodiscard]] QVariantList tabs() const;
    [[nodiscard]] const QList<ShellTabSpec>& tabSpecs() const { return m_tabs; }
    [[nodiscard]] int currentIndex() const;
    [[nodiscard]] int unread() const { return m_unread; }
    [[nodiscard]] QString badgeText() const { return unreadBadgeText(m_unread); }
    [[nodiscard]] QString avatar() const;
    [[nodiscard]] bool circleAvatar() const;
    [[nodiscard]] bool refreshing() const { return m_refreshing; }

    // The tab a frame shows: the tab named by `section`, else the stored one.
    Q_INVOKABLE int activeIndex(const QString& section) const;
    // The phone tab bar: selects in place.
    Q_INVOKABLE void selectTab(int index);
    // The rail: selects, and a frame that stands for another route than "/" goes home.
    Q_INVOKABLE void chooseRailTab(int index, bool leaveRoute);

    // The add menu of a tab as it opens now: [{action, label, icon}].
    Q_INVOKABLE QVariantList addMenuEntries(const QString& tabId) const;
    [[nodiscard]] QList<ShellAddAction> addMenuActions(const QString& tabId) const;
    Q_INVOKABLE void chooseAddAction(int action);

    // The page of a slot as {url, properties}: the registered page with its controller (owned
    // by `owner`), else the slot's placeholder. Once the owner goes, the memory its page
    // freed is given back.
    Q_INVOKABLE QVariantMap page(
        const QString& slot, const QVariantMap& args, QObject* owner) const;

    // What the list pages call when a row is chosen; the frame (or the phone layout) decides:
    // in place beside the list, else the row's route.
    Q_INVOKABLE void openConversation(const QString& conversationId);
    Q_INVOKABLE void openContact(const QString& userId);
    // The embedded detail page deleted this friend.
    Q_INVOKABLE void contactRemoved(const QString& userId);

    // The home shell is on screen: after its first frame, the update check and then the
    // permission prompt start, neither waiting for the other, unless the shell is gone.
    Q_INVOKABLE void shellShown(QQuickItem* shell);

    Q_INVOKABLE void openSearch(int type);
    Q_INVOKABLE void openProfile();
    Q_INVOKABLE void openSettings();
    Q_INVOKABLE void openChat(const QString& conversationId);
    Q_INVOKABLE void openContactDetail(const QString& userId);

Q_SIGNALS:
    void tabsChanged();
    void currentIndexChanged();
    void unreadChanged();
    void sessionChanged();
    void refreshingChanged();
    void conversationOpened(const QString& conversationId);
    void contactOpened(const QString& userId);
    void contactGone(const QString& userId);

private:
    void rebuildTabs();
    void followTotals();
    OwnedTask<> refresh();

    HomeTabIndex& m_tabIndex;
    VisibleConversations& m_totals;
    SessionStore& m_session;
    DesktopFlags& m_flags;
    AppI18n& m_i18n;
    QPointer<Router> m_router;
    ConversationRepository& m_conversations;
    HomePages& m_pages;
    StartupPrompts& m_prompts;
    MemoryRelease& m_memory;
    QList<ShellTabSpec> m_tabs;
    int m_unread = 0;
    bool m_refreshing = false;
};

} // namespace vt
