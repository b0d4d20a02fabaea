/*
 * Fetches one user's profile into a state held by the caller, numbering each load so that only the
 * latest one may write its answer.
 */
#include "features/people/profile_load.h"

#include "core/net/api_exception.h"
#include "core/util/log.h"
#include "data/repo/contact_repository.h"

namespace vt {

OwnedTask<> loadProfile([[maybe_unused]] QObject* owner, ProfileLoad& state,
    ContactRepository& contacts, QString userId, QString groupId, QString tag,
    std::function<void(bool done)> changed)
{
    // If load 1 is still waiting when load 2 starts, the counter is 2 by the time load 1 answers,
    // and its result is dropped. An empty id takes a number too, so an older answer cannot
    // overwrite that failure.
    const quint64 generation = ++state.generation;
    state.error.clear();
    if (userId.isEmpty()) {
        state.loading = false;
        state.failed = true;
        changed(true);
        co_return;
    }
    state.loading = true;
    state.failed = false;
    changed(false);
    std::optional<UserDetail> got;
    QString error;
    bool failed = false;
    try {
        got = co_await contacts.userDetail(userId, groupId);
    } catch (const ApiException& e) {
        log::line(tag + QStringLiteral(" 加载失败：") + e.message());
        failed = true;
        error = e.message();
    } catch (const std::exception& e) {
        log::line(tag + QStringLiteral(" 加载失败：") + QString::fromUtf8(e.what()));
        failed = true;
    }
    // `state` lives in its owner, which the task belongs to.
    if (generation != state.generation) {
        co_return;
    }
    state.loading = false;
    state.failed = failed;
    state.error = error;
    // A failed load keeps the previous detail, so readers must check failed as well.
    if (got) {
        state.detail = std::move(got);
    }
    changed(true);
}

} // namespace vt
