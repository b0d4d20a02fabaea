#pragma once

#include "core/util/owned_task.h"
#include "data/db/query_watch.h"
#include "data/model/conversation.h"
#include "data/model/group_member.h"
#include "domain/chat/group_permissions.h"
#include "domain/report/report_target.h"
#include "features/chat_info/chat_info_parts.h"
#include "features/chat_info/chat_info_services.h"
#include "features/chat_info/chat_info_tile_model.h"

#include <QObject>
#include <QQuickItem>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

// One conversation's information page: the member grid or the peer card, the mute and pin
// switches, the record search, the background, clearing, the complaint and leaving. Routed,
// or embedded in the desktop chat panel, whose own clear replaces the page's.
class ChatInfoController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the chat information factory")
    Q_PROPERTY(QString conversationId READ conversationId CONSTANT)
    Q_PROPERTY(bool embedded READ embedded CONSTANT)
    Q_PROPERTY(vt::ChatInfoTileModel* tiles READ tiles CONSTANT)
    // The group card (built by its own feature), shown for groups.
    // The group card's controller (the group card feature's).
    Q_PROPERTY(QObject* groupCard READ groupCard CONSTANT)
    // The stored conversation is known (the page shows its cards).
    Q_PROPERTY(bool exists READ exists NOTIFY conversationChanged)
    // 0 one-to-one, 1 group, 2 system.
    Q_PROPERTY(int kind READ kind NOTIFY conversationChanged)
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(bool muted READ muted NOTIFY conversationChanged)
    Q_PROPERTY(bool pinned READ pinned NOTIFY conversationChanged)
    // Which cards show, and the line under the member grid.
    Q_PROPERTY(vt::ChatInfoCards* cards READ cards CONSTANT)
    Q_PROPERTY(vt::ChatInfoMemberSummary* memberSummary READ memberSummary CONSTANT)
    Q_PROPERTY(QString leaveText READ leaveText NOTIFY stateChanged)
    // A clear or a leave is under way: its row is disabled.
    Q_PROPERTY(bool clearing READ clearing NOTIFY busyChanged)
    Q_PROPERTY(bool leaving READ leaving NOTIFY busyChanged)
    // The stored background picture ("" when none), following every pick and removal.
    Q_PROPERTY(QString backgroundPath READ backgroundPath NOTIFY backgroundChanged)
    Q_PROPERTY(QString backgroundSource READ backgroundSource NOTIFY backgroundChanged)
public:
    // `ownClear` false: the clear row asks the host (clearHistoryRequested) instead.
    ChatInfoController(ChatInfoServices services, QString conversationId, int pageKind,
        bool embedded, bool ownClear, QObject* parent = nullptr);
    ~ChatInfoController() override;

    [[nodiscard]] const QString& conversationId() const { return m_conversationId; }
    [[nodiscard]] bool embedded() const { return m_embedded; }
    [[nodiscard]] ChatInfoTileModel* tiles() const { return m_tiles; }
    [[nodiscard]] QObject* groupCard() const { return m_groupCard; }
    [[nodiscard]] ChatInfoCards* cards() const { return m_cards; }
    [[nodiscard]] ChatInfoMemberSummary* memberSummary() const { return m_memberSummary; }
    // The card follows the user's rights from then on.
    // The card and how it hears the user's rank in the group (owner, manager).
    void setGroupCard(QObject* card, std::function<void(bool owner, bool manager)> setRights);
    [[nodiscard]] bool exists() const { return m_conversation.has_value(); }
    [[nodiscard]] const std::optional<Conversation>& conversation() const { return m_conversation; }
    [[nodiscard]] int kind() const;
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool muted() const;
    [[nodiscard]] bool pinned() const;
    [[nodiscard]] bool showMembers() const;
    [[nodiscard]] bool showPeer() const;
    [[nodiscard]] bool showGroupCard() const;
    [[nodiscard]] bool showComplaint() const;
    [[nodiscard]] bool showLeave() const;
    [[nodiscard]] bool loadingMembers() const { return m_loadingMembers; }
    [[nodiscard]] qint64 memberTotal() const { return m_memberTotal; }
    // "View all <n> people" under the grid.
    [[nodiscard]] QString viewAllText() const;
    [[nodiscard]] QString leaveText() const;
    [[nodiscard]] bool clearing() const { return m_clearing; }
    [[nodiscard]] bool leaving() const { return m_leaving; }
    [[nodiscard]] QString backgroundPath() const;
    [[nodiscard]] QString backgroundSource() const;
    // The user's rights now: the member list's once loaded, else the stored role's.
    [[nodiscard]] GroupPermissions permissions() const;
    [[nodiscard]] const QList<GroupMember>& members() const { return m_members; }

    Q_INVOKABLE void goBack();
    Q_INVOKABLE void setMuted(bool on);
    Q_INVOKABLE void setPinned(bool on);
    Q_INVOKABLE void openRecord();
    Q_INVOKABLE void openMembers();
    // A tile of the grid or the peer card.
    Q_INVOKABLE void openTile(int row);
    Q_INVOKABLE void addMembers();
    // The report sheet over `context`.
    Q_INVOKABLE void complain(QQuickItem* context);
    // Asks first (over `context`), then clears; the desktop panel's page asks its host.
    Q_INVOKABLE void clearHistory(QQuickItem* context);
    Q_INVOKABLE void pickBackground();
    Q_INVOKABLE void removeBackground();
    // Leaves the group, or disbands it for the owner, after asking over `context`.
    Q_INVOKABLE void leave(QQuickItem* context);

    OwnedTask<> loadMembers();
    OwnedTask<> clearHistoryNow(QQuickItem* context);
    OwnedTask<> leaveNow(QQuickItem* context);
    OwnedTask<> pickBackgroundNow();

Q_SIGNALS:
    void conversationChanged();
    void stateChanged();
    void busyChanged();
    void backgroundChanged();
    // The embedded page's clear row: the host clears.
    void clearHistoryRequested();
    // For tests: a member load settled; an action flow ended.
    void membersLoaded();
    void actionFinished(const QString& action);

private:
    OwnedTask<> maybeLoadMembers();
    OwnedTask<> addMembersNow();
    OwnedTask<> showComplaint(QQuickItem* context, ReportTarget target);
    void rebuildTiles();
    void syncCardRights();
    void setClearing(bool on);
    void setLeaving(bool on);
    [[nodiscard]] QString t(const char* key) const;
    [[nodiscard]] QString encoded(const QString& text) const;

    ChatInfoServices m_services;
    QString m_conversationId;
    int m_pageKind = 0;
    bool m_embedded = false;
    bool m_ownClear = true;
    ChatInfoTileModel* m_tiles = nullptr;
    ChatInfoCards* m_cards = nullptr;
    ChatInfoMemberSummary* m_memberSummary = nullptr;
    QObject* m_groupCard = nullptr;
    std::function<void(bool owner, bool manager)> m_setCardRights;
    std::unique_ptr<Watch<std::optional<Conversation>>> m_watch;
    std::optional<Conversation> m_conversation;
    QList<GroupMember> m_members;
    qint64 m_memberTotal = 0;
    std::optional<GroupPermissions> m_loadedPermissions;
    bool m_loadingMembers = false;
    bool m_clearing = false;
    bool m_leaving = false;
};

} // namespace vt
