/*
 * Joins two sources of state for one conversation: a watch on its stored row and a member list
 * fetched from the group repository. A watch result or a finished member load rebuilds the tiles,
 * passes the user's rights to the group card and emits the signals the QML bindings follow. The
 * switches only write to the repository; their new value comes back through the watch. Clearing
 * and leaving ask first, hold a busy flag from the question to the end, and leave the repository
 * calls to free coroutines that work on copies of what they need.
 */
#include "features/chat_info/chat_info_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/dialogs.h"
#include "core/ui/net_image.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/chat_background_repository.h"
#include "data/repo/conversation_repository.h"
#include "data/store/session_store.h"
#include "domain/chat/chat_info_rules.h"
#include "domain/chat_repo/local_history.h"
#include "domain/group_admin/group_admin_repository.h"
#include "domain/group_admin/group_picker_results.h"
#include "domain/report/report_opener.h"

#include <QQuickItem>
#include <QTimer>
#include <QUrl>

namespace vt {

namespace {

const QString kTag = QStringLiteral("[聊天信息]");

// The server side of a clear, a leave and a background pick is not the page's: it goes on
// when the page closes meanwhile, and still tells its failure.

QCoro::Task<bool> clearEverywhere(ChatInfoServices services, QString id, bool owner)
{
    // Both calls share one try block and run in this order. A failure of the group-wide call
    // therefore answers false although clearLocalHistory has already run.
    try {
        co_await clearLocalHistory(services.messages, services.cleared, services.conversations, id);
        if (owner) {
            co_await services.groups.clearMessages(id);
        }
        co_return true;
    } catch (const ApiException& e) {
        log::warn(kTag, u"清空记录失败：", e.message());
        services.notices.toast(e.message());
    }
    co_return false;
}

QCoro::Task<bool> leaveGroup(ChatInfoServices services, QString id, QString me, bool owner)
{
    // The caller decides `owner` before it asks the user, so the call made here matches the
    // question that was confirmed.
    try {
        if (owner) {
            co_await services.groups.disband(id);
        } else {
            co_await services.groups.quit(id, me);
        }
        co_return true;
    } catch (const ApiException& e) {
        log::warn(kTag, u"退群失败：", e.message());
        services.notices.toast(e.message());
    }
    co_return false;
}

QCoro::Task<> pickBackgroundFor(ChatInfoServices services, QString id)
{
    // The exception's own text goes to the log only; the user sees one translated message whatever
    // went wrong.
    QString error;
    try {
        co_await services.backgrounds.pickImage(id);
    } catch (const std::exception& e) {
        error = QString::fromUtf8(e.what());
    }
    if (!error.isEmpty()) {
        log::warn(kTag, u"选背景失败：", error);
        services.notices.toast(services.i18n.t(QStringLiteral("common.notAuth")));
    }
}

} // namespace

// Signals are connected before the watch starts, so its first result already reaches the cards and
// the member summary.
ChatInfoController::ChatInfoController(ChatInfoServices services, QString conversationId,
    int pageKind, bool embedded, bool ownClear, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_conversationId(std::move(conversationId))
    , m_pageKind(pageKind)
    , m_embedded(embedded)
    , m_ownClear(ownClear)
    , m_tiles(new ChatInfoTileModel(this))
    , m_cards(new ChatInfoCards(*this, this))
    , m_memberSummary(new ChatInfoMemberSummary(*this, this))
{
    connect(this, &ChatInfoController::conversationChanged, m_cards, &ChatInfoCards::changed);
    connect(
        this, &ChatInfoController::stateChanged, m_memberSummary, &ChatInfoMemberSummary::changed);
    m_watch = m_services.conversations.watchOne(m_conversationId, this);
    connect(m_watch.get(), &QueryWatch::resultReady, this, [this] {
        // The row is stored before anything else, because the tiles and the getters behind both
        // signals read it. stateChanged is needed too: title and leaveText depend on the row but
        // notify through that signal.
        m_conversation = m_watch->result();
        rebuildTiles();
        Q_EMIT conversationChanged();
        Q_EMIT stateChanged();
    });
    m_watch->start();
    // Passed on without a look at which conversation changed; the bindings simply read the path
    // again.
    connect(&m_services.backgrounds, &ChatBackgroundRepository::versionChanged, this,
        &ChatInfoController::backgroundChanged);
    // Tile labels are stored as translated text, so a new language needs new tiles. The other
    // texts are translated on each read and only need the signal.
    connect(&m_services.i18n, &AppI18n::changed, this, [this] {
        rebuildTiles();
        Q_EMIT stateChanged();
    });
    connect(&m_services.pickerResults, &GroupPickerResults::closed, this,
        [this](const QString& groupId, bool added) {
            // A picker closed without adding anyone, or one for another group, costs no reload.
            if (added && groupId == m_conversationId) {
                spawn(loadMembers(), kTag);
            }
        });
    // The first member load waits for the first frame, as the page's own layout does.
    QTimer::singleShot(0, this, [this] { spawn(maybeLoadMembers(), kTag); });
}

ChatInfoController::~ChatInfoController() = default;

QString ChatInfoController::t(const char* key) const
{
    return m_services.i18n.t(QString::fromLatin1(key));
}

// Keeps an id from breaking the query it is put in: "a&b" becomes "a%26b". The encoded bytes are
// plain ASCII, so reading them as Latin-1 loses nothing.
QString ChatInfoController::encoded(const QString& text) const
{
    return QString::fromLatin1(QUrl::toPercentEncoding(text));
}

// Worked out on each call from the row and the page's kind, so it can change when the row arrives.
// What depends on the kind should ask here and not read m_pageKind.
int ChatInfoController::kind() const
{
    return chat_info::kindOf(m_conversation, m_pageKind);
}

QString ChatInfoController::title() const
{
    return chat_info::titleOf(t("message.info"), kind(), m_memberTotal);
}

// The stored flag means "notify", so muted is its opposite: 0 reads as muted. Without a stored row
// the answer is false.
bool ChatInfoController::muted() const
{
    return m_conversation && m_conversation->isNotice() == 0;
}

bool ChatInfoController::pinned() const
{
    return m_conversation && m_conversation->isTop() == 1;
}

// This and the four getters below take their answer from cardsOf() for the current kind, so the
// rule for which card shows stays in one place.
bool ChatInfoController::showMembers() const
{
    return chat_info::cardsOf(kind()).members;
}

bool ChatInfoController::showPeer() const
{
    return chat_info::cardsOf(kind()).peer;
}

bool ChatInfoController::showGroupCard() const
{
    return chat_info::cardsOf(kind()).groupCard;
}

bool ChatInfoController::showComplaint() const
{
    return chat_info::cardsOf(kind()).complaint;
}

bool ChatInfoController::showLeave() const
{
    return chat_info::cardsOf(kind()).leave;
}

// A total of 1 takes the "group.per.one" unit; 0, 2 or 12 take "group.per". The total stays 0
// until a member load succeeds.
QString ChatInfoController::viewAllText() const
{
    return t("group.viewAllUser") + QLatin1Char(' ') + QString::number(m_memberTotal)
        + QLatin1Char(' ') + t(m_memberTotal == 1 ? "group.per.one" : "group.per");
}

// The key follows the user's rights, so the text may change once the member list is loaded.
QString ChatInfoController::leaveText() const
{
    return m_services.i18n.t(chat_info::leaveKeyOf(permissions()));
}

// Asks the repository on each read; no copy is kept here that could go stale.
QString ChatInfoController::backgroundPath() const
{
    return m_services.backgrounds.load(m_conversationId).image;
}

QString ChatInfoController::backgroundSource() const
{
    const QString path = backgroundPath();
    if (path.isEmpty()) {
        return path;
    }
    if (path.startsWith(QLatin1String("http"))) {
        return NetImage::source(path);
    }
    return QUrl::fromLocalFile(path).toString();
}

GroupPermissions ChatInfoController::permissions() const
{
    return chat_info::permissionsOf(m_loadedPermissions, m_conversation);
}

// The groupCard property is CONSTANT and has no change signal, so call this before QML reads it.
// The rights are sent at once, without waiting for the next rebuild.
void ChatInfoController::setGroupCard(
    QObject* card, std::function<void(bool owner, bool manager)> setRights)
{
    m_groupCard = card;
    m_setCardRights = std::move(setRights);
    syncCardRights();
}

// Does nothing until a card has given its callback. rebuildTiles() calls this first, which is how
// the card hears of a new row or a new member list.
void ChatInfoController::syncCardRights()
{
    if (m_setCardRights) {
        const GroupPermissions rights = permissions();
        m_setCardRights(rights.owner, rights.manager);
    }
}

// Builds the whole list anew from the current row and members. A conversation not stored yet, or a
// kind other than 0 and 1, ends with an empty list, which is still set so that old tiles go away.
void ChatInfoController::rebuildTiles()
{
    syncCardRights();
    QList<ChatInfoTile> tiles;
    const int k = kind();
    if (k == 1 && m_conversation) {
        const GroupPermissions rights = permissions();
        // memberGridOf() decides how many members show and whether the add and remove tiles
        // follow. Its memberTiles must not exceed the number of members passed in, since the loop
        // indexes m_members with it.
        const chat_info::MemberGrid grid = chat_info::memberGridOf(
            m_members.size(), rights, chat_info::inviteOpen(*m_conversation));
        for (int i = 0; i < grid.memberTiles; ++i) {
            const GroupMember& m = m_members.at(i);
            tiles << ChatInfoTile { ChatInfoTile::Kind::member, m.id, m.displayName, m.avatar, {} };
        }
        if (grid.addTile) {
            tiles << ChatInfoTile { ChatInfoTile::Kind::add, {}, {}, {}, t("group.addUser") };
        }
        if (grid.removeTile) {
            tiles << ChatInfoTile { ChatInfoTile::Kind::remove, {}, {}, {}, t("group.removeUser") };
        }
    } else if (k == 0 && m_conversation) {
        // A peer without a display name is captioned with the id, so the tile is not left blank.
        const QString caption = m_conversation->displayName().isEmpty()
            ? m_conversation->id()
            : m_conversation->displayName();
        tiles << ChatInfoTile { ChatInfoTile::Kind::peer, m_conversation->id(), caption,
            m_conversation->avatar(), {} };
        tiles << ChatInfoTile { ChatInfoTile::Kind::createGroup, {}, {}, {},
            t("chat.createGroup") };
    }
    m_tiles->setTiles(std::move(tiles));
}

// Looks the row up itself and does not read m_conversation, so the choice does not depend on
// whether the watch has delivered yet. Only a group goes on to fetch members.
OwnedTask<> ChatInfoController::maybeLoadMembers()
{
    const std::optional<Conversation> stored
        = co_await m_services.conversations.find(m_conversationId);
    if (chat_info::kindOf(stored, m_pageKind) == 1) {
        co_await loadMembers();
    }
}

// Raises the loading flag, fetches, then settles the flag on success and failure alike. Runs for
// the first load and again after the picker has added members.
OwnedTask<> ChatInfoController::loadMembers()
{
    m_loadingMembers = true;
    Q_EMIT stateChanged();
    try {
        // The fields are assigned only after the fetch has returned, so a failed reload keeps the
        // earlier members, total and rights. If the first load fails, permissions() goes on with
        // the stored role.
        const GroupMemberList list = co_await m_services.groups.members(m_conversationId);
        m_members = list.members;
        m_memberTotal = list.total;
        m_loadedPermissions = groupPermissionsOf(list.members, m_services.session.userId());
    } catch (const std::exception& e) {
        log::warn(kTag, u"群成员取不到：", QString::fromUtf8(e.what()));
    }
    // Lowered before the signals, so that bindings reading it again see the settled state.
    m_loadingMembers = false;
    rebuildTiles();
    Q_EMIT stateChanged();
    Q_EMIT membersLoaded();
}

void ChatInfoController::goBack()
{
    AppRouter& router = m_services.router;
    if (router.canPop()) {
        router.pop();
    }
}

// The stored flag is the reverse of the switch: turning mute on passes false to setNotice().
// m_conversation is not touched here, so muted() changes only when the watch delivers the new row.
// A call with the value already shown writes nothing.
void ChatInfoController::setMuted(bool on)
{
    if (!m_conversation || on == muted()) {
        return;
    }
    // Plain: the repository's own work (bound to it inside); a switch flipped as the page
    // closes still lands.
    spawn(&m_services.conversations,
        m_services.conversations.setNotice(
            m_conversation->id(), !on, int(m_conversation->isGroup())),
        kTag, QStringLiteral("免打扰"));
}

// Works as setMuted() does, except that the flag is passed as it is, not reversed.
void ChatInfoController::setPinned(bool on)
{
    if (!m_conversation || on == pinned()) {
        return;
    }
    // Plain: the repository's own work (bound to it inside) lands also when the page goes.
    spawn(&m_services.conversations,
        m_services.conversations.setTop(m_conversation->id(), on, int(m_conversation->isGroup())),
        kTag, QStringLiteral("置顶"));
}

void ChatInfoController::openRecord()
{
    m_services.router.push(QStringLiteral("/message/record?id=") + encoded(m_conversationId));
}

void ChatInfoController::openMembers()
{
    m_services.router.push(
        QStringLiteral("/message/group/groupUser?group_id=") + encoded(m_conversationId));
}

void ChatInfoController::openTile(int row)
{
    const QList<ChatInfoTile>& tiles = m_tiles->tiles();
    // The row counts in the current list, which a rebuild may have made shorter; one outside it is
    // ignored.
    if (row < 0 || row >= tiles.size()) {
        return;
    }
    const ChatInfoTile& tile = tiles.at(row);
    switch (tile.kind) {
    case ChatInfoTile::Kind::member:
        m_services.router.push(QStringLiteral("/contacts/detail?id=") + encoded(tile.userId)
            + QStringLiteral("&group_id=") + encoded(m_conversationId));
        break;
    case ChatInfoTile::Kind::peer:
        m_services.router.push(QStringLiteral("/contacts/detail?id=") + encoded(tile.userId));
        break;
    case ChatInfoTile::Kind::add:
        addMembers();
        break;
    case ChatInfoTile::Kind::remove:
        // Removing has no page of its own here: the tile opens the same member page as
        // openMembers().
        openMembers();
        break;
    case ChatInfoTile::Kind::createGroup:
        m_services.router.push(
            QStringLiteral("/index/userSelection?type=1&contact_id=") + encoded(m_conversationId));
        break;
    }
}

void ChatInfoController::addMembers()
{
    spawn(addMembersNow(), kTag, QStringLiteral("加成员"));
}

OwnedTask<> ChatInfoController::addMembersNow()
{
    // The picker tells through its results whether members were added (closed()).
    m_services.router.push(
        QStringLiteral("/message/group/addUser?group_id=") + encoded(m_conversationId));
    // Nothing is awaited, but without this statement the function would not be a coroutine and
    // would have no OwnedTask to return.
    co_return;
}

void ChatInfoController::complain(QQuickItem* context)
{
    if (!m_conversation) {
        return;
    }
    // The target is built from the row as it is now and handed over by value, so a row that
    // changes while the sheet is open does not alter what is reported.
    const Conversation& c = *m_conversation;
    ReportTarget target = kind() == 1
        ? ReportTarget::group(c.id(), c.displayName())
        : ReportTarget::user(ReportScene::chat, c.id(), c.displayName());
    spawn(showComplaint(context, std::move(target)), kTag, QStringLiteral("举报"));
}

OwnedTask<> ChatInfoController::showComplaint(QQuickItem* context, ReportTarget target)
{
    // The sheet's answer is not used here.
    co_await m_services.reports.showReportSheet(
        context, std::move(target), QStringLiteral("chat.complaint"));
}

// Signals only on a real change. Clearing and leaving share busyChanged, so either one makes both
// properties be read again.
void ChatInfoController::setClearing(bool on)
{
    if (m_clearing != on) {
        m_clearing = on;
        Q_EMIT busyChanged();
    }
}

void ChatInfoController::setLeaving(bool on)
{
    if (m_leaving != on) {
        m_leaving = on;
        Q_EMIT busyChanged();
    }
}

void ChatInfoController::clearHistory(QQuickItem* context)
{
    // The host does the asking and clearing in this case, so the page's own busy flag stays down.
    if (!m_ownClear) {
        Q_EMIT clearHistoryRequested();
        return;
    }
    // The check against a second run is here and not in clearHistoryNow(), which is public and
    // starts a new question each time it is called.
    if (m_clearing) {
        return;
    }
    spawn(clearHistoryNow(context), kTag, QStringLiteral("清空记录失败"));
}

OwnedTask<> ChatInfoController::clearHistoryNow(QQuickItem* context)
{
    // Settled once, before the question. If a member load changes the rights while the dialog is
    // open, the clear still does what the user was asked about.
    const bool owner = chat_info::clearsAsOwner(kind(), permissions());
    ConfirmOptions options;
    options.danger = true;
    const QString question = t(owner ? "group.clearMsgTips" : "chat.clearRecordTips");
    // Raised before the dialog opens, so the row is already disabled while the question is
    // showing.
    setClearing(true);
    const bool ok = co_await m_services.dialogs.showZavixConfirm(context, question, options);
    if (!ok) {
        // Declining ends the flow under the same "clear" name as finishing it; the signal says
        // that the flow is over, not that something was cleared.
        setClearing(false);
        Q_EMIT actionFinished(QStringLiteral("clear"));
        co_return;
    }
    const bool done = co_await clearEverywhere(m_services, m_conversationId, owner);
    // Only success is told here; clearEverywhere() has already shown the message of a failure it
    // answers with false.
    if (done) {
        m_services.notices.toast(t("common.clearOk"));
    }
    setClearing(false);
    Q_EMIT actionFinished(QStringLiteral("clear"));
}

void ChatInfoController::pickBackground()
{
    spawn(pickBackgroundNow(), kTag, QStringLiteral("选背景失败"));
}

OwnedTask<> ChatInfoController::pickBackgroundNow()
{
    // The helper handles the pick's exceptions itself, so the signal below follows a failed pick
    // as well as a good one.
    co_await pickBackgroundFor(m_services, m_conversationId);
    Q_EMIT actionFinished(QStringLiteral("background"));
}

void ChatInfoController::removeBackground()
{
    spawn(m_services.backgrounds.remove(m_conversationId), kTag, QStringLiteral("删背景失败"));
}

void ChatInfoController::leave(QQuickItem* context)
{
    // Only a group can be left, and a second call is ignored while the question or the request is
    // still open.
    if (m_leaving || kind() != 1) {
        return;
    }
    spawn(leaveNow(context), kTag, QStringLiteral("退群失败"));
}

OwnedTask<> ChatInfoController::leaveNow(QQuickItem* context)
{
    // Read once, so the wording and the later choice between disbanding and quitting agree.
    const bool owner = permissions().owner;
    const QString action = t(owner ? "group.delGroup" : "group.exitGroup");
    ConfirmOptions options;
    options.danger = true;
    // The question is joined from three translated pieces in a fixed order, with the action in the
    // middle.
    const QString question = t("common.sure") + action + t("common.confirm");
    setLeaving(true);
    const bool ok = co_await m_services.dialogs.showZavixConfirm(context, question, options);
    if (!ok) {
        setLeaving(false);
        Q_EMIT actionFinished(QStringLiteral("leave"));
        co_return;
    }
    const QString me = m_services.session.userId();
    const bool done = co_await leaveGroup(m_services, m_conversationId, me, owner);
    // Lowered before navigating. Only success goes to the root page; after a failure the user
    // stays here and can try again.
    setLeaving(false);
    if (done) {
        m_services.router.go(QStringLiteral("/"));
    }
    Q_EMIT actionFinished(QStringLiteral("leave"));
}

} // namespace vt
