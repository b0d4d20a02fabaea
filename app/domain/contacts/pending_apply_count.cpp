/*
 * Keeps the pending request count and its loading flag, renewed by one repository call per reload.
 * refresh starts a reload without waiting, through a task that drops the number. Overlapping
 * reloads are told apart by a generation counter.
 */
#include "domain/contacts/pending_apply_count.h"

#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/repo/contact_repository.h"

namespace vt {

PendingApplyCount::PendingApplyCount(ContactRepository& repository, QObject* parent)
    : QObject(parent)
    , m_repository(repository)
{
}

PendingApplyCount::~PendingApplyCount() = default;

void PendingApplyCount::refresh()
{
    spawn(refreshTask(), QStringLiteral("[通讯录]"));
}

OwnedTask<> PendingApplyCount::refreshTask()
{
    co_await reload();
}

OwnedTask<int> PendingApplyCount::reload()
{
    // With two calls under way the first holds 1 while the member is 2: it returns its own number
    // but changes no state, and loading stays true until the second ends.
    const quint64 generation = ++m_generation;
    setLoading(true);
    const int count = co_await m_repository.pendingApplyCount();
    if (generation != m_generation) {
        // A newer request owns the result.
        co_return count;
    }
    setLoading(false);
    if (count != m_count) {
        m_count = count;
        Q_EMIT countChanged();
    }
    co_return count;
}

void PendingApplyCount::setLoading(bool loading)
{
    if (m_loading != loading) {
        m_loading = loading;
        Q_EMIT loadingChanged();
    }
}

} // namespace vt
