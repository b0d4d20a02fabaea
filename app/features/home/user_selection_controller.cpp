#include "features/home/user_selection_controller.h"

#include "core/net/api_client.h"
#include "core/net/api_exception.h"
#include "core/router/router.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/db/query_watch.h"
#include "data/repo/contact_repository.h"
#include "domain/group_admin/group_admin_repository.h"

#include <QPointer>

#include <algorithm>
#include <optional>

namespace vt {

namespace {

// The request and its failure notice are not the page's: the page may close while the group
// is made, and a failure is still shown. An engine going away takes the services too, and is
// what fails the request then.
QCoro::Task<std::optional<QString>> createGroupNoticed(
    GroupAdminRepository& groups, QPointer<ApiClient> api, QStringList ids)
{
    try {
        co_return co_await groups.createGroup(ids);
    } catch (const ApiException& e) {
        log::line(QStringLiteral("[创建群聊] 失败：") + e.message());
        if (api) {
            api->notifyError(e);
        }
    }
    co_return std::nullopt;
}

} // namespace

UserSelectionController::UserSelectionController(ContactRepository& contacts,
    GroupAdminRepository& groups, ApiClient& api, Router& router, QStringList presetIds,
    QObject* parent)
    : QObject(parent)
    , m_contacts(contacts)
    , m_groups(groups)
    , m_api(api)
    , m_router(&router)
    , m_model(this)
{
    for (const QString& id : std::as_const(presetIds)) {
        if (!m_picked.contains(id)) {
            m_picked << id;
        }
    }
    m_watch = m_contacts.watchFriends(this);
    connect(m_watch.get(), &QueryWatch::resultReady, this, [this] {
        m_friends = m_watch->result();
        rebuild();
        Q_EMIT pickedChanged();
    });
    m_watch->start();
}

UserSelectionController::~UserSelectionController() = default;

QList<Contact> UserSelectionController::shownFriends(
    const QList<Contact>& friends, const QString& keyword)
{
    const QString needle = keyword.trimmed().toLower();
    QList<Contact> shown;
    for (const Contact& c : friends) {
        if (needle.isEmpty() || c.displayName().toLower().contains(needle)
            || c.realname().toLower().contains(needle) || c.namePy().toLower().contains(needle)
            || c.account().toLower().contains(needle)) {
            shown << c;
        }
    }
    // By index letter ("#" and other non-letters last), ties keep the list's order.
    const auto letter = [](const Contact& c) {
        const QString i = c.index().trimmed().toUpper();
        return i.size() == 1 && i.at(0) >= u'A' && i.at(0) <= u'Z' ? i : QStringLiteral("~");
    };
    std::stable_sort(shown.begin(), shown.end(),
        [&letter](const Contact& a, const Contact& b) { return letter(a) < letter(b); });
    return shown;
}

void UserSelectionController::rebuild()
{
    m_model.setRows(
        shownFriends(m_friends, m_keyword), QSet<QString>(m_picked.cbegin(), m_picked.cend()));
}

void UserSelectionController::setKeyword(const QString& keyword)
{
    if (m_keyword == keyword) {
        return;
    }
    m_keyword = keyword;
    rebuild();
    Q_EMIT keywordChanged();
}

QString UserSelectionController::emptyKey() const
{
    return m_keyword.trimmed().isEmpty() ? QStringLiteral("common.none")
                                         : QStringLiteral("common.searchNone");
}

QVariantList UserSelectionController::pickedFriends() const
{
    QVariantList out;
    for (const QString& id : m_picked) {
        const auto it = std::find_if(
            m_friends.cbegin(), m_friends.cend(), [&id](const Contact& c) { return c.id() == id; });
        if (it != m_friends.cend()) {
            out << QVariantMap { { QStringLiteral("userId"), it->id() },
                { QStringLiteral("title"), it->title() },
                { QStringLiteral("avatar"), it->avatar() } };
        }
    }
    return out;
}

bool UserSelectionController::canGoBack() const
{
    return m_router && m_router->canPop();
}

void UserSelectionController::goBack()
{
    if (m_router) {
        m_router->pop();
    }
}

void UserSelectionController::toggle(const QString& userId)
{
    if (userId.isEmpty()) {
        return;
    }
    if (!m_picked.removeOne(userId)) {
        m_picked << userId;
    }
    m_model.setPicked(QSet<QString>(m_picked.cbegin(), m_picked.cend()));
    Q_EMIT pickedChanged();
    Q_EMIT stateChanged();
}

void UserSelectionController::setSubmitting(bool on)
{
    if (m_submitting == on) {
        return;
    }
    m_submitting = on;
    Q_EMIT submittingChanged();
    Q_EMIT stateChanged();
}

void UserSelectionController::submit()
{
    if (m_picked.isEmpty() || m_submitting) {
        return;
    }
    setSubmitting(true);
    spawn(doSubmit(m_picked), QStringLiteral("[创建群聊]"), QStringLiteral("失败"));
}

OwnedTask<> UserSelectionController::doSubmit(QStringList ids)
{
    const std::optional<QString> groupId
        = co_await createGroupNoticed(m_groups, &m_api, std::move(ids));
    if (!groupId) {
        setSubmitting(false);
        Q_EMIT submitFinished(false);
        co_return;
    }
    if (!m_router) {
        co_return;
    }
    Q_EMIT submitFinished(true);
    // In place of the selection: going back returns to the page that opened it.
    m_router->replace(m_router->locationOf(
        QStringLiteral("/message/chat"), { { QStringLiteral("id"), *groupId } }));
}

} // namespace vt
