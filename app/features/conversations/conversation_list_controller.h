#pragma once

#include "core/ui/dialogs.h"
#include "core/util/owned_task.h"
#include "data/model/conversation.h"
#include "features/conversations/conversation_list_model.h"
#include "features/conversations/conversation_list_services.h"

#include <QObject>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>

namespace vt {

class ConversationListModel;

// The conversation list page: its rows (over the store's visible list), the connection row,
// the first-frame and pull-to-refresh synchronisation, opening a conversation and the row
// menu (mark unread, pin, hide, mute, delete). Holds no conversation data of its own.
class ConversationListController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the conversation list's factory")
    Q_PROPERTY(vt::ConversationListModel* model READ model CONSTANT)
    // The connection row: none, "connecting" or "disconnected".
    Q_PROPERTY(Connection connection READ connection NOTIFY connectionChanged)
    // What the list area shows: loading, error (with `error`), empty or the rows.
    Q_PROPERTY(ListState listState READ listState NOTIFY listStateChanged)
    Q_PROPERTY(QString error READ error NOTIFY listStateChanged)
    Q_PROPERTY(bool circleAvatar READ circleAvatar NOTIFY sessionChanged)
    Q_PROPERTY(bool refreshing READ refreshing NOTIFY refreshingChanged)
    // The system health notifier, for the banner.
    Q_PROPERTY(QObject* health READ health CONSTANT)
public:
    enum class Connection { None, Connecting, Disconnected };
    Q_ENUM(Connection)
    enum class ListState { Loading, Error, Empty, Rows };
    Q_ENUM(ListState)
    // The row menu's values, in the menu's order.
    enum class RowAction { markUnread, top, hide, notice, remove };
    Q_ENUM(RowAction)

    // Called with the tapped conversation's id; none: the row opens the chat route.
    using OpenCallback = std::function<void(const QString& conversationId)>;

    ConversationListController(
        ConversationListServices services, OpenCallback onOpen, QObject* parent = nullptr);
    ~ConversationListController() override;

    [[nodiscard]] ConversationListModel* model() const { return m_model; }
    [[nodiscard]] Connection connection() const;
    [[nodiscard]] ListState listState() const;
    [[nodiscard]] QString error() const;
    [[nodiscard]] bool circleAvatar() const;
    [[nodiscard]] bool refreshing() const { return m_refreshing; }
    [[nodiscard]] QObject* health() const;

    // The page's first frame: one synchronisation per page, failures only logged.
    Q_INVOKABLE void firstFrame();
    // The page is in `window`: the synchronisation starts once its next frame is shown, so
    // its request is no part of that frame (at once without a shown window).
    Q_INVOKABLE void firstFrameIn(QQuickWindow* window);
    OwnedTask<> syncNow();
    // Pull to refresh, the refresh button and F5.
    Q_INVOKABLE void refresh();
    OwnedTask<> refreshNow();
    // The connection row: a toast, then the websocket starts again (not awaited).
    Q_INVOKABLE void reconnect();
    Q_INVOKABLE void open(const QString& conversationId);
    Q_INVOKABLE void toggleFold();

    // The row menu at a global pointer position over the window of `context`, then the
    // chosen action. Nothing happens when the menu is dismissed or the page has gone.
    Q_INVOKABLE void showRowMenu(
        QQuickItem* context, const QString& conversationId, QPointF globalPosition);
    OwnedTask<> rowMenu(QQuickItem* context, QString conversationId, QPointF globalPosition);
    [[nodiscard]] QList<AppMenuItem> menuItemsFor(const Conversation& conversation) const;
    // Runs one action of the row menu; `context` is where the delete question opens.
    OwnedTask<> runAction(QString conversationId, RowAction action, QQuickItem* context);

Q_SIGNALS:
    void connectionChanged();
    void listStateChanged();
    void sessionChanged();
    void refreshingChanged();

private:
    void followList();
    void followSession();
    [[nodiscard]] std::optional<Conversation> visibleConversation(const QString& id) const;
    OwnedTask<> toggleTop(Conversation conversation);
    OwnedTask<> toggleNotice(Conversation conversation);
    OwnedTask<> remove(Conversation conversation, QPointer<QQuickItem> context);

    ConversationListServices m_services;
    OpenCallback m_onOpen;
    ConversationListModel* m_model = nullptr;
    ListState m_listState = ListState::Loading;
    bool m_synced = false;
    bool m_refreshing = false;
    // Conversations with a pin, mute or delete request under way: no second one meanwhile.
    QSet<QString> m_posting;
};

} // namespace vt
