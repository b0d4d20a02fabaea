/*
 * Backs the home frame: its tabs, unread figure, add menu, tab pages and the routes opened from
 * it. Tab titles, the unread count and the selected index follow the signals of the objects passed
 * in, and QML reads the results through this controller. Pages come from the HomePages registry by
 * slot name, with a placeholder for a slot that has no entry. Once the shell has drawn a frame,
 * the startup prompts run.
 */
#include "features/home/home_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/router/route.h"
#include "core/router/router.h"
#include "core/ui/desktop_flags.h"
#include "core/util/log.h"
#include "core/util/memory_release.h"
#include "core/util/spawn.h"
#include "data/repo/conversation_repository.h"
#include "data/store/session_store.h"
#include "domain/chat_repo/visible_conversations.h"
#include "features/home/home_pages.h"
#include "features/home/home_tab_index.h"
#include "features/home/startup_prompts.h"

#include <QQuickWindow>

namespace vt {

HomeController::HomeController(HomeTabIndex& tabIndex, VisibleConversations& totals,
    SessionStore& session, DesktopFlags& flags, AppI18n& i18n, Router& router,
    ConversationRepository& conversations, HomePages& pages, StartupPrompts& prompts,
    MemoryRelease& memory, QObject* parent)
    : QObject(parent)
    , m_tabIndex(tabIndex)
    , m_totals(totals)
    , m_session(session)
    , m_flags(flags)
    , m_i18n(i18n)
    , m_router(&router)
    , m_conversations(conversations)
    , m_pages(pages)
    , m_prompts(prompts)
    , m_memory(memory)
{
    // Both run once by hand, since the connections below only report later changes.
    rebuildTabs();
    followTotals();
    // The tabs are built with the translations, so a change there means building them again.
    connect(&m_i18n, &AppI18n::changed, this, &HomeController::rebuildTabs);
    connect(&m_tabIndex, &HomeTabIndex::changed, this, &HomeController::currentIndexChanged);
    connect(&m_totals, &VisibleConversations::changed, this, &HomeController::followTotals);
    connect(&m_session, &SessionStore::stateChanged, this, &HomeController::sessionChanged);
}

void HomeController::rebuildTabs()
{
    m_tabs = buildShellTabs(m_i18n);
    Q_EMIT tabsChanged();
}

void HomeController::followTotals()
{
    // While the list is read again, or after a failed read, the last known figure stays.
    if (m_totals.loading() || !m_totals.error().isEmpty()) {
        return;
    }
    const int unread = m_totals.unread();
    if (unread != m_unread) {
        m_unread = unread;
        Q_EMIT unreadChanged();
    }
}

QVariantList HomeController::tabs() const
{
    QVariantList out;
    for (const ShellTabSpec& tab : m_tabs) {
        out << tab.toVariant();
    }
    return out;
}

int HomeController::currentIndex() const
{
    // The stored index is set without a range check, so it is fitted to the number of tabs each
    // time it is read.
    return m_tabIndex.clamped(int(m_tabs.size()));
}

QString HomeController::avatar() const
{
    const auto& user = m_session.state().user;
    return user ? user->avatar : QString();
}

bool HomeController::circleAvatar() const
{
    return m_session.state().setting.circleAvatar;
}

// A section that names a tab wins over the selected tab; any other section falls back to the
// selection.
int HomeController::activeIndex(const QString& section) const
{
    if (const std::optional<int> named = shellTabIndexOf(m_tabs, section)) {
        return *named;
    }
    return currentIndex();
}

void HomeController::selectTab(int index)
{
    m_tabIndex.set(index);
    // A first visit builds the tab's page and fills it: what that freed goes back once the
    // user stays on a tab.
    m_memory.freed();
}

void HomeController::chooseRailTab(int index, bool leaveRoute)
{
    m_tabIndex.set(index);
    m_memory.freed();
    // The tab is selected first, so the shell already has its new index when the root route is
    // shown.
    if (leaveRoute && m_router) {
        m_router->go(QStringLiteral("/"));
    }
}

QList<ShellAddAction> HomeController::addMenuActions(const QString& tabId) const
{
    // Worked out on each call from the current session config and feature flag, so a menu opened
    // later reflects their changes.
    return visibleAddActions(
        shellAddActionsFor(tabId), m_session.state().config, m_flags.features());
}

QVariantList HomeController::addMenuEntries(const QString& tabId) const
{
    QVariantList out;
    for (const ShellAddAction action : addMenuActions(tabId)) {
        // The action travels through QML as a plain number, which chooseAddAction casts back to
        // the enum.
        out << QVariantMap { { QStringLiteral("action"), int(action) },
            { QStringLiteral("label"), m_i18n.t(shellAddActionLabelKey(action)) },
            { QStringLiteral("icon"), shellAddActionIcon(action) } };
    }
    return out;
}

void HomeController::chooseAddAction(int action)
{
    if (!m_router) {
        return;
    }
    // A number that matches no case does nothing.
    switch (ShellAddAction(action)) {
    case ShellAddAction::refresh:
        spawn(refresh(), QStringLiteral("[首页]"), QStringLiteral("刷新会话失败"));
        break;
    case ShellAddAction::addFriend:
        m_router->push(QStringLiteral("/contacts/search"));
        break;
    case ShellAddAction::createGroup:
        m_router->push(QStringLiteral("/index/userSelection?type=1"));
        break;
    case ShellAddAction::scan:
        // The flag is tested here as well, independently of the filter that built the menu.
        if (!m_flags.features()) {
            m_router->push(QStringLiteral("/index/scan"));
        }
        break;
    }
}

OwnedTask<> HomeController::refresh()
{
    m_refreshing = true;
    Q_EMIT refreshingChanged();
    // Catching here lets the code after it run on failure too; otherwise the refreshing state
    // would stay on.
    try {
        co_await m_conversations.syncFromServer();
    } catch (const std::exception& e) {
        // The REST layer has shown its toast; the list keeps its rows.
        log::warn(u"[首页]", u"刷新会话失败", QString::fromUtf8(e.what()));
    }
    m_refreshing = false;
    Q_EMIT refreshingChanged();
}

void HomeController::openConversation(const QString& conversationId)
{
    Q_EMIT conversationOpened(conversationId);
}

void HomeController::openContact(const QString& userId)
{
    Q_EMIT contactOpened(userId);
}

void HomeController::contactRemoved(const QString& userId)
{
    Q_EMIT contactGone(userId);
}

// Resolves a slot to a page url and its initial properties. An entry with a properties factory has
// the result replace the arguments; one with a controller factory keeps them and adds
// "controller"; one with neither passes them on as they are. Objects made here are tied to
// `owner`, the slot that shows the page.
QVariantMap HomeController::page(const QString& slot, const QVariantMap& args, QObject* owner) const
{
    QVariantMap properties = args;
    if (const HomePages::Entry* entry = m_pages.find(slot)) {
        if (owner) {
            // When the slot goes, its page's objects go with it, so the memory release is told at
            // that moment.
            connect(owner, &QObject::destroyed, &m_memory, &MemoryRelease::freed);
        }
        if (entry->properties) {
            QVariantMap factoryArgs = args;
            // The method is const but factories receive a mutable object, hence the cast.
            factoryArgs.insert(
                QStringLiteral("home"), QVariant::fromValue(const_cast<HomeController*>(this)));
            // Objects the page does not receive (their owner) go with the slot too.
            factoryArgs.insert(QStringLiteral("owner"), QVariant::fromValue(owner));
            properties = entry->properties(factoryArgs);
            // The page's objects live as long as the slot that shows it.
            for (const QVariant& value : std::as_const(properties)) {
                // Values that are not objects convert to null and are skipped. An object that
                // already has a parent keeps it, so shared ones are not destroyed with this slot.
                if (QObject* object = value.value<QObject*>(); object && !object->parent()) {
                    object->setParent(owner);
                }
            }
        } else if (entry->controller) {
            // The page's controller reaches the frame through "home" (row choices).
            QVariantMap factoryArgs = args;
            factoryArgs.insert(
                QStringLiteral("home"), QVariant::fromValue(const_cast<HomeController*>(this)));
            // A factory may return null; the page then gets the bare arguments without a
            // "controller".
            if (QObject* controller = entry->controller(factoryArgs)) {
                controller->setParent(owner);
                properties.insert(QStringLiteral("controller"), QVariant::fromValue(controller));
            }
        }
        return { { QStringLiteral("url"), entry->page },
            { QStringLiteral("properties"), properties } };
    }
    // Not built yet: a placeholder naming what will stand here.
    QString file = QStringLiteral("PagePlaceholder");
    // A slot that names a tab is shown with that tab's title; any other slot shows its own name.
    if (const std::optional<int> tab = shellTabIndexOf(m_tabs, slot)) {
        file = QStringLiteral("TabPlaceholder");
        properties.insert(QStringLiteral("title"), m_tabs.at(*tab).title);
        properties.insert(QStringLiteral("legacyPage"), m_tabs.at(*tab).legacyPage);
    } else {
        properties.insert(QStringLiteral("slot"), slot);
    }
    return {
        { QStringLiteral("url"),
            QUrl(QStringLiteral("qrc:/qt/qml/Vantorell/Home/") + file + QStringLiteral(".qml")) },
        { QStringLiteral("properties"), properties }
    };
}

// Holds the startup prompts back until the window has presented a frame. Without a window it waits
// for one and calls itself again.
void HomeController::shellShown(QQuickItem* shell)
{
    if (!shell) {
        return;
    }
    QQuickWindow* window = shell->window();
    if (!window) {
        // Not on a window yet: start once it is.
        auto waiting = std::make_shared<QMetaObject::Connection>();
        *waiting = connect(
            shell, &QQuickItem::windowChanged, this, [this, waiting, shell](QQuickWindow* w) {
                if (w) {
                    disconnect(*waiting);
                    shellShown(shell);
                }
            });
        return;
    }
    // The connection is shared with its own lambda so that the lambda can end it; the handle is
    // filled in only after connect returns. The queued connection runs the prompts from the event
    // loop, as frameSwapped may be emitted on the render thread.
    auto once = std::make_shared<QMetaObject::Connection>();
    *once = connect(
        window, &QQuickWindow::frameSwapped, this,
        [this, once, target = QPointer<QQuickItem>(shell)] {
            // frameSwapped comes with each frame, so the connection is cut before anything else.
            disconnect(*once);
            if (!target) {
                return;
            }
            m_prompts.runUpdateCheck(target);
            // Tested again because the shell item may have been destroyed during the update check.
            if (target) {
                m_prompts.runPermissionPrompt();
            }
        },
        Qt::QueuedConnection);
}

void HomeController::openSearch(int type)
{
    if (m_router) {
        m_router->push(QStringLiteral("/index/search?type=") + QString::number(type));
    }
}

void HomeController::openProfile()
{
    if (m_router) {
        m_router->push(QStringLiteral("/mine/profile"));
    }
}

void HomeController::openSettings()
{
    if (m_router) {
        m_router->push(QStringLiteral("/mine/setting"));
    }
}

void HomeController::openChat(const QString& conversationId)
{
    if (m_router) {
        // Pushes a chat route, unlike openConversation, which only emits a signal. The id is
        // passed as a parameter and locationOf forms the location.
        m_router->push(m_router->locationOf(
            QStringLiteral("/message/chat"), { { QStringLiteral("id"), conversationId } }));
    }
}

} // namespace vt

namespace vt {

void HomeController::openContactDetail(const QString& userId)
{
    if (m_router) {
        m_router->push(m_router->locationOf(
            QStringLiteral("/contacts/detail"), { { QStringLiteral("id"), userId } }));
    }
}

} // namespace vt
