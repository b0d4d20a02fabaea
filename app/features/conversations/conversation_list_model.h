#pragma once

#include "data/model/conversation.h"
#include "features/conversations/conversation_tile.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <memory>
#include <optional>

namespace vt {

class AppI18n;
class Clock;

// The rows of the conversation list: the visible conversations in their stored order, with
// the pinned block left out while it is folded, and the fold row last whenever folding
// applies (three or more pinned). A new list is laid over the old one by diff: rows are
// removed, moved, inserted and changed one by one, never reset, so a new message costs one
// move. A row's texts are worked out when the view first asks for them.
class ConversationListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("owned by the conversation list controller")
    Q_PROPERTY(int count READ count NOTIFY countChanged)
    Q_PROPERTY(bool folding READ folding NOTIFY foldingChanged)
    Q_PROPERTY(bool expanded READ expanded NOTIFY foldingChanged)
public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // conversation id; empty on the fold row
        FoldRole, // this is the fold row
        ExpandedRole, // the fold row: the pinned rows are shown
        NameRole, // display name on one line
        AvatarRole, // picture address (http or https only), empty for the placeholder
        OnlineRole, // the online dot
        PrefixRole, // red draft or mention prefix, empty for none
        PreviewRole, // second line; empty while a live call takes its place
        LiveCallRole, // the live group-call label, empty for none
        TimeRole, // time of the last message
        BadgeRole, // a ConversationTile::Badge value
        CountRole, // the pill's text
        PinnedRole, // light grey background
        LastRole
    };
    Q_ENUM(Role)

    // True when a group call is live in the conversation.
    using LiveCallLookup = std::function<bool(const QString& conversationId)>;

    ConversationListModel(const AppI18n& i18n, const Clock& clock, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    [[nodiscard]] int count() const { return rowCount(); }
    [[nodiscard]] bool folding() const { return m_folding; }
    [[nodiscard]] bool expanded() const { return m_expanded; }

    // The visible list in display order (pinned first).
    void setConversations(const QList<Conversation>& visible);
    // Shows or folds the pinned rows; kept when the number of pinned rows drops.
    void setExpanded(bool expanded);
    void setManualUnread(const QStringList& ids);
    void setLiveCallLookup(LiveCallLookup lookup);
    // The live group calls changed: rows whose label comes or goes are told.
    void liveCallsChanged();
    void setPresenceOn(bool on);
    // The translations changed: every row's texts are worked out again.
    void retranslate();

    // The conversation shown in a row; none on the fold row.
    [[nodiscard]] std::optional<Conversation> conversationAt(int row) const;
    [[nodiscard]] int rowOf(const QString& conversationId) const;

Q_SIGNALS:
    void countChanged();
    void foldingChanged();

public:
    // One row: laid out so a long list moves its rows in one block copy (it is relocatable).
    struct Row {
        Row(const Conversation& c, bool isLive)
            : conversation(c)
            , live(isLive)
        {
        }

        Conversation conversation;
        bool live = false;
        // Apart from the row: most rows of a long list are never shown.
        mutable std::shared_ptr<const ConversationTile> tile;
    };

private:
    [[nodiscard]] const ConversationTile& tileOf(const Row& row) const;
    [[nodiscard]] QList<Conversation> shownOf(
        const QList<Conversation>& visible, bool folding) const;
    void applyRows(const QList<Conversation>& wanted);
    // The common change, one row moved (a new message lifts its conversation): told as one
    // move without indexing the whole list. False, and nothing done, for any other change.
    bool applyOneMove(const QList<Conversation>& wanted);
    void moveRow(int from, int to);
    // Rows whose conversation changed take the new one and are told.
    void applyChanges(const QList<Conversation>& wanted, int first, int last);
    void applyFolding(bool folding);
    void dropTiles(int first, int last, const QList<int>& roles);

    const AppI18n& m_i18n;
    const Clock& m_clock;
    QList<Conversation> m_visible;
    QList<Row> m_rows;
    bool m_folding = false;
    bool m_expanded = false;
    bool m_presenceOn = true;
    QSet<QString> m_manualUnread;
    LiveCallLookup m_liveCall;
};

} // namespace vt

Q_DECLARE_TYPEINFO(vt::ConversationListModel::Row, Q_RELOCATABLE_TYPE);
