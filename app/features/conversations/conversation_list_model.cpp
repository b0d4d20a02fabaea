/*
 * Turns each new list of visible conversations into the inserts, moves, removals and changes that
 * lead there from the rows already held. setConversations and setExpanded choose the rows to show,
 * and applyRows tries a first fill, then a single move, then a full diff. While m_folding is true,
 * one extra row without a conversation stands after m_rows. Each row caches the tile that tileOf
 * builds on first read, so a change to anything a tile is built from must drop it, or data goes on
 * returning the old text.
 */
#include "features/conversations/conversation_list_model.h"

#include "core/i18n/app_i18n.h"
#include "core/util/clock.h"

#include <QHash>

#include <algorithm>

namespace vt {

namespace {

// Decides whether the avatar role gives the address; any other form, such as a relative path, is
// given as an empty string.
bool isWebAddress(const QString& address)
{
    return address.startsWith(u"http://", Qt::CaseInsensitive)
        || address.startsWith(u"https://", Qt::CaseInsensitive);
}

// Positions (into `seq`) of one longest strictly increasing run of values, in order.
QList<int> longestIncreasing(const QList<int>& seq)
{
    // For 2, 0, 1, 3 this list goes [0], [1], [1, 2], [1, 2, 3], and the result is positions 1, 2,
    // 3, holding the values 0, 1, 3.
    QList<int> tailsAt; // position of the smallest tail of a run of each length
    QList<int> previous(seq.size(), -1);
    for (int i = 0; i < seq.size(); ++i) {
        // The values behind tailsAt rise from front to back, which is what allows a binary search.
        // An equal value replaces a tail instead of extending the run, so runs stay strict.
        const auto at = std::lower_bound(tailsAt.begin(), tailsAt.end(), seq[i],
            [&seq](int position, int value) { return seq[position] < value; });
        const int length = int(at - tailsAt.begin());
        previous[i] = length > 0 ? tailsAt[length - 1] : -1;
        if (at == tailsAt.end()) {
            tailsAt.append(i);
        } else {
            *at = i;
        }
    }
    QList<int> out(tailsAt.size());
    // Follows the links back from the end of the longest run, filling the result from its last
    // place. An empty sequence starts k at -1 and skips the loop.
    for (int k = int(tailsAt.size()) - 1, i = tailsAt.isEmpty() ? -1 : tailsAt.last(); k >= 0;
         --k, i = previous[i]) {
        out[k] = i;
    }
    return out;
}

} // namespace

ConversationListModel::ConversationListModel(
    const AppI18n& i18n, const Clock& clock, QObject* parent)
    : QAbstractListModel(parent)
    , m_i18n(i18n)
    , m_clock(clock)
{
}

int ConversationListModel::rowCount(const QModelIndex& parent) const
{
    // The fold row counts as a row: 5 conversations with folding on give 6.
    return parent.isValid() ? 0 : int(m_rows.size()) + (m_folding ? 1 : 0);
}

QHash<int, QByteArray> ConversationListModel::roleNames() const
{
    return {
        { KeyRole, "key" },
        { FoldRole, "fold" },
        { ExpandedRole, "expanded" },
        { NameRole, "name" },
        { AvatarRole, "avatar" },
        { OnlineRole, "online" },
        { PrefixRole, "prefix" },
        { PreviewRole, "preview" },
        { LiveCallRole, "liveCall" },
        { TimeRole, "time" },
        { BadgeRole, "badge" },
        { CountRole, "countText" },
        { PinnedRole, "pinned" },
    };
}

QVariant ConversationListModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    // The index has passed checkIndex, so a row past the conversations can only be the one extra
    // row.
    if (index.row() >= m_rows.size()) {
        // The fold row.
        switch (role) {
        case KeyRole:
            return QString();
        case FoldRole:
            return true;
        case ExpandedRole:
            return m_expanded;
        case BadgeRole:
            return int(ConversationTile::Badge::none);
        case OnlineRole:
        case PinnedRole:
            return false;
        case NameRole:
        case AvatarRole:
        case PrefixRole:
        case PreviewRole:
        case LiveCallRole:
        case TimeRole:
        case CountRole:
            return QString();
        default:
            return {};
        }
    }
    const Row& row = m_rows.at(index.row());
    const Conversation& c = row.conversation;
    switch (role) {
    case KeyRole:
        return c.id();
    case FoldRole:
    case ExpandedRole:
        return false;
    case AvatarRole:
        return isWebAddress(c.avatar()) ? c.avatar() : QString();
    case PinnedRole:
        return c.isTop() == 1;
    case NameRole:
        return tileOf(row).name;
    case OnlineRole:
        return tileOf(row).online;
    case PrefixRole:
        return tileOf(row).prefix;
    case PreviewRole:
        return tileOf(row).preview;
    case LiveCallRole:
        return tileOf(row).liveCall;
    case TimeRole:
        return tileOf(row).time;
    case BadgeRole:
        return int(tileOf(row).badge);
    case CountRole:
        return tileOf(row).countText;
    default:
        return {};
    }
}

const ConversationTile& ConversationListModel::tileOf(const Row& row) const
{
    if (!row.tile) {
        ConversationTile::Inputs in;
        in.i18n = &m_i18n;
        // The time is taken when the tile is built, and the cached tile keeps it until something
        // drops the tile.
        in.nowMs = m_clock.nowMs();
        in.presenceOn = m_presenceOn;
        in.manualUnread = m_manualUnread.contains(row.conversation.id());
        // This is the stored answer of the lookup, not a fresh one; liveCallsChanged updates it
        // and drops the tile.
        if (row.live) {
            in.liveCallLabel = m_i18n.t(QStringLiteral("group.callInProgress"));
        }
        row.tile
            = std::make_shared<const ConversationTile>(ConversationTile::of(row.conversation, in));
    }
    return *row.tile;
}

// The fold row has no conversation, so it gives nothing, just like a row out of range.
std::optional<Conversation> ConversationListModel::conversationAt(int row) const
{
    if (row < 0 || row >= m_rows.size()) {
        return std::nullopt;
    }
    return m_rows.at(row).conversation;
}

// Searches only the rows shown: a pinned conversation that is folded away gives -1.
int ConversationListModel::rowOf(const QString& conversationId) const
{
    for (int i = 0; i < m_rows.size(); ++i) {
        if (m_rows.at(i).conversation.id() == conversationId) {
            return i;
        }
    }
    return -1;
}

// Folding is a parameter because setConversations asks with the new value before m_folding has
// caught up.
QList<Conversation> ConversationListModel::shownOf(
    const QList<Conversation>& visible, bool folding) const
{
    if (!folding || m_expanded) {
        return visible;
    }
    QList<Conversation> out;
    out.reserve(visible.size());
    for (const Conversation& c : visible) {
        if (c.isTop() != 1) {
            out.append(c);
        }
    }
    return out;
}

void ConversationListModel::setConversations(const QList<Conversation>& visible)
{
    // Kept whole, pinned rows included, so that setExpanded can bring them back without a new
    // list.
    m_visible = visible;
    const qsizetype pinned = std::count_if(
        visible.cbegin(), visible.cend(), [](const Conversation& c) { return c.isTop() == 1; });
    // Two pinned conversations do not fold; the third one starts it.
    const bool folding = pinned > 2;
    // Taken before any step, so the row and fold changes together give at most one countChanged,
    // and none if they cancel out.
    const int before = rowCount();
    // A fold row that is no longer needed goes before the rows change, and a new one is added once
    // they are final.
    if (!folding && m_folding) {
        applyFolding(false);
    }
    applyRows(shownOf(visible, folding));
    if (folding && !m_folding) {
        applyFolding(true);
    }
    if (before != rowCount()) {
        Q_EMIT countChanged();
    }
}

void ConversationListModel::applyFolding(bool folding)
{
    const int at = int(m_rows.size());
    if (folding) {
        beginInsertRows({}, at, at);
        // The flag must change between begin and end, because rowCount counts the fold row by it.
        m_folding = true;
        endInsertRows();
    } else {
        beginRemoveRows({}, at, at);
        m_folding = false;
        endRemoveRows();
    }
    Q_EMIT foldingChanged();
}

void ConversationListModel::setExpanded(bool expanded)
{
    if (expanded == m_expanded) {
        return;
    }
    // Set before the rows are chosen, since shownOf reads it.
    m_expanded = expanded;
    const int before = rowCount();
    applyRows(shownOf(m_visible, m_folding));
    // The fold row stays in the model, so its new expanded value has to be told separately, at the
    // index it has after the rows have changed.
    if (m_folding) {
        const QModelIndex fold = index(int(m_rows.size()));
        Q_EMIT dataChanged(fold, fold, { ExpandedRole });
    }
    Q_EMIT foldingChanged();
    if (before != rowCount()) {
        Q_EMIT countChanged();
    }
}

// Rows are matched by id alone, so the ids in the wanted list must be unique: the index map below
// keeps only the last position of a repeated one.
void ConversationListModel::applyRows(const QList<Conversation>& wanted)
{
    // The first list comes in one insert, without the diff's indexes over its rows.
    if (m_rows.isEmpty()) {
        // An empty range must not be announced, as its last row would be -1.
        if (wanted.isEmpty()) {
            return;
        }
        beginInsertRows({}, 0, int(wanted.size()) - 1);
        m_rows.reserve(wanted.size());
        // Made in place: a long list pays one copy of each conversation, no temporary.
        for (const Conversation& c : wanted) {
            m_rows.emplaceBack(c, m_liveCall && m_liveCall(c.id()));
        }
        endInsertRows();
        return;
    }

    // Also covers a list whose order is unchanged. When it returns false it has touched nothing,
    // so the diff below starts from the same rows.
    if (applyOneMove(wanted)) {
        return;
    }

    QHash<QString, int> wantedIndex;
    wantedIndex.reserve(wanted.size());
    for (int i = 0; i < wanted.size(); ++i) {
        wantedIndex.insert(wanted[i].id(), i);
    }

    // Rows that left, removed in runs from the end.
    for (int i = int(m_rows.size()) - 1; i >= 0;) {
        if (wantedIndex.contains(m_rows[i].conversation.id())) {
            --i;
            continue;
        }
        // With rows A B C D and A D wanted, the scan meets C, reaches back to B and removes rows 1
        // to 2 in one signal.
        int first = i;
        while (first > 0 && !wantedIndex.contains(m_rows[first - 1].conversation.id())) {
            --first;
        }
        beginRemoveRows({}, first, i);
        m_rows.remove(first, i - first + 1);
        endRemoveRows();
        i = first - 1;
    }

    // Rows that stay in order keep their place; only the others move, each once, to just
    // after the row that precedes them in the new order.
    QList<int> order;
    order.reserve(m_rows.size());
    QSet<QString> present;
    present.reserve(m_rows.size());
    for (const Row& r : std::as_const(m_rows)) {
        // The place this row takes in the wanted list; it is in the map, because rows without a
        // place have just been removed.
        order.append(wantedIndex.value(r.conversation.id()));
        present.insert(r.conversation.id());
    }
    if (order.size() > 1) {
        // Rows A B C D becoming B D A C give the order 2, 0, 3, 1. The kept run is 0, 1, so B and
        // D stay while A and C move.
        const QList<int> keep = longestIncreasing(order);
        QList<bool> stays(order.size(), false);
        for (const int position : keep) {
            stays[position] = true;
        }
        QList<int> moving;
        for (int k = 0; k < order.size(); ++k) {
            if (!stays[k]) {
                moving.append(order[k]);
            }
        }
        // In ascending order, the row that each one follows is already settled: A goes behind D,
        // giving B C D A, then C goes behind A.
        std::sort(moving.begin(), moving.end());
        for (const int w : moving) {
            const QString& id = wanted[w].id();
            int from = rowOf(id);
            int after = -1; // the row this one follows, -1 for the top
            for (int j = w - 1; j >= 0; --j) {
                // New rows are not in the model yet, so they are skipped in favour of the nearest
                // earlier one that is.
                if (present.contains(wanted[j].id())) {
                    after = rowOf(wanted[j].id());
                    break;
                }
            }
            // This is the index after the row has been taken out. From 4, behind row 1, it becomes
            // 2; from 0, behind row 3, it becomes 3, because the rows between slip down by one.
            const int to = after < from ? after + 1 : after;
            if (to == from) {
                continue;
            }
            moveRow(from, to);
        }
    }

    // New rows in runs, and changed rows told.
    for (int i = 0; i < wanted.size(); ++i) {
        const Conversation& want = wanted[i];
        // The remaining rows now stand in the wanted order, so a mismatch, or running past the
        // last row, means that this conversation is new.
        if (i >= m_rows.size() || m_rows[i].conversation.id() != want.id()) {
            int last = i;
            while (last + 1 < wanted.size() && !present.contains(wanted[last + 1].id())) {
                ++last;
            }
            beginInsertRows({}, i, last);
            for (int j = i; j <= last; ++j) {
                const bool live = m_liveCall && m_liveCall(wanted[j].id());
                m_rows.insert(j, Row(wanted[j], live));
            }
            endInsertRows();
            i = last;
            continue;
        }
        applyChanges(wanted, i, i);
    }
}

bool ConversationListModel::applyOneMove(const QList<Conversation>& wanted)
{
    const int n = int(wanted.size());
    if (n != m_rows.size()) {
        return false;
    }
    const auto sameAt = [this, &wanted](int row, int want) {
        return m_rows[row].conversation.id() == wanted[want].id();
    };
    int first = 0;
    while (first < n && sameAt(first, first)) {
        ++first;
    }
    // The order is the same and only contents may differ, so no row signal beyond dataChanged is
    // needed.
    if (first == n) {
        applyChanges(wanted, 0, n - 1);
        return true;
    }
    int last = n - 1;
    // The mismatch at first stops this loop, so it needs no bound. A single replaced id leaves
    // last equal to first; both tests below then fail and the full diff takes over.
    while (sameAt(last, last)) {
        --last;
    }
    // Up: the row at `last` now stands at `first`, the rows between one lower.
    bool up = sameAt(last, first);
    // Rows A B C D becoming A D B C give first 1 and last 3: D matches place 1, and B and C each
    // match one place lower.
    for (int i = first + 1; up && i <= last; ++i) {
        up = sameAt(i - 1, i);
    }
    // Down: the row at `first` now stands at `last`, the rows between one higher.
    bool down = !up && sameAt(first, last);
    // Two swapped neighbours fit both forms, and are then treated as a move up.
    for (int i = first; down && i < last; ++i) {
        down = sameAt(i + 1, i);
    }
    if (!up && !down) {
        return false;
    }
    if (up) {
        moveRow(last, first);
    } else {
        moveRow(first, last);
    }
    applyChanges(wanted, 0, n - 1);
    return true;
}

void ConversationListModel::moveRow(int from, int to)
{
    // Qt wants the row before which the moved one lands, counted before the move: from 1 to 3
    // passes 4, from 3 to 1 passes 1.
    beginMoveRows({}, from, from, {}, to > from ? to + 1 : to);
    // Out and in again: a relocatable row is moved with the rows between in one block copy,
    // where a rotation would move them one by one.
    Row row = std::move(m_rows[from]);
    m_rows.removeAt(from);
    m_rows.insert(to, std::move(row));
    endMoveRows();
}

void ConversationListModel::applyChanges(const QList<Conversation>& wanted, int first, int last)
{
    for (int i = first; i <= last; ++i) {
        Row& have = m_rows[i];
        const Conversation& want = wanted[i];
        if (have.conversation == want) {
            // Equal, but perhaps another copy: keep the new list's, so only one stays alive.
            if (have.conversation.id().constData() != want.id().constData()) {
                have.conversation = want;
            }
            continue;
        }
        have.conversation = want;
        // The tile was built from the old conversation. The live flag stays, since it depends on
        // the id, which is the same here.
        have.tile.reset();
        const QModelIndex at = index(i);
        Q_EMIT dataChanged(at, at);
    }
}

// The range must lie within the conversation rows and hold at least one. Tiles go before the
// signal, because a view may read the roles again while handling it.
void ConversationListModel::dropTiles(int first, int last, const QList<int>& roles)
{
    for (int i = first; i <= last; ++i) {
        m_rows[i].tile.reset();
    }
    Q_EMIT dataChanged(index(first), index(last), roles);
}

void ConversationListModel::setManualUnread(const QStringList& ids)
{
    QSet<QString> next(ids.cbegin(), ids.cend());
    if (next == m_manualUnread) {
        return;
    }
    QSet<QString> touched = next;
    touched.unite(m_manualUnread);
    // Leaves the ids found in exactly one of the two sets: with a, b before and b, c now, only a
    // and c are touched. intersect changes its own set, so it works on a copy of next.
    touched.subtract(QSet<QString>(next).intersect(m_manualUnread));
    m_manualUnread = std::move(next);
    for (int i = 0; i < m_rows.size(); ++i) {
        if (touched.contains(m_rows[i].conversation.id())) {
            dropTiles(i, i, { BadgeRole, CountRole });
        }
    }
}

void ConversationListModel::setLiveCallLookup(LiveCallLookup lookup)
{
    m_liveCall = std::move(lookup);
    liveCallsChanged();
}

// Asks the lookup about each row and stores the answer, with an unset lookup counting as not live.
// Rows whose answer is the same keep their tiles.
void ConversationListModel::liveCallsChanged()
{
    for (int i = 0; i < m_rows.size(); ++i) {
        Row& row = m_rows[i];
        const bool live = m_liveCall && m_liveCall(row.conversation.id());
        if (live != row.live) {
            row.live = live;
            dropTiles(i, i, { PreviewRole, LiveCallRole });
        }
    }
}

void ConversationListModel::setPresenceOn(bool on)
{
    if (on == m_presenceOn) {
        return;
    }
    m_presenceOn = on;
    // Without rows the range would end at -1. The flag is stored all the same and is read when
    // later tiles are built.
    if (!m_rows.isEmpty()) {
        dropTiles(0, int(m_rows.size()) - 1, { OnlineRole });
    }
}

void ConversationListModel::retranslate()
{
    if (!m_rows.isEmpty()) {
        // The empty role list tells the view that any role may have changed.
        dropTiles(0, int(m_rows.size()) - 1, {});
    }
}

} // namespace vt
