/*
 * Keeps the music home's state, starting from the cached home and replacing sections as the server
 * answers. The constructor and each refresh raise the generation and run loadAll, which starts one
 * load per section; each load publishes its own change. Loads compare their generation with the
 * current one after waiting, so answers from an overtaken refresh are dropped. When the loads of
 * the current generation have settled, loadAll saves the home if at least one section answered.
 */
#include "data/repo/tunora_home_repository.h"

#include "core/util/log.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"
#include "data/repo/tunora_repository.h"
#include "data/tunora/tunora_api.h"

#include <vector>

namespace vt {

namespace {

// Sets the order in which loads start and pending names are listed.
const QList<TunoraHomeSection> kSections { TunoraHomeSection::banners, TunoraHomeSection::daily,
    TunoraHomeSection::hot, TunoraHomeSection::sheets, TunoraHomeSection::singers };

QSet<TunoraHomeSection> allSections()
{
    return QSet<TunoraHomeSection>(kSections.begin(), kSections.end());
}

// One section's answer entered into the home; false when the request failed.
QCoro::Task<bool> fetchInto(TunoraApi& api, TunoraHomeSection section, TunoraHome& home)
{
    // Each case writes its part of `home` only when there is an answer, so a failed request leaves
    // it untouched.
    switch (section) {
    case TunoraHomeSection::banners: {
        const auto answer = co_await api.homeBanners();
        if (answer) {
            home.banners = *answer;
        }
        co_return answer.has_value();
    }
    case TunoraHomeSection::daily: {
        const auto answer = co_await api.homeDaily();
        if (answer) {
            home.daily = answer->songs;
            home.dailyFromTop = answer->fromTop;
        }
        co_return answer.has_value();
    }
    case TunoraHomeSection::hot: {
        const auto answer = co_await api.homeHot();
        if (answer) {
            home.hot = *answer;
        }
        co_return answer.has_value();
    }
    case TunoraHomeSection::sheets: {
        const auto answer = co_await api.homeSheets();
        if (answer) {
            home.sheets = *answer;
        }
        co_return answer.has_value();
    }
    case TunoraHomeSection::singers: {
        const auto answer = co_await api.homeSingers();
        if (answer) {
            home.singers = *answer;
        }
        co_return answer.has_value();
    }
    }
    co_return false;
}

} // namespace

TunoraHomeRepository::TunoraHomeRepository(TunoraApi& api, TunoraRepository& cache, QObject* parent)
    : QObject(parent)
    , m_api(api)
    , m_cache(cache)
{
    // Set directly rather than through publish, since nobody can be connected to the signal during
    // construction.
    m_state.home = m_cache.cachedHome().value_or(TunoraHome {});
    m_state.pending = allSections();
    m_answered = false;
    spawn(loadAll(++m_generation), QStringLiteral("[Tunora]"));
}

QString TunoraHomeRepository::sectionName(TunoraHomeSection section)
{
    switch (section) {
    case TunoraHomeSection::banners:
        return QStringLiteral("banners");
    case TunoraHomeSection::daily:
        return QStringLiteral("daily");
    case TunoraHomeSection::hot:
        return QStringLiteral("hot");
    case TunoraHomeSection::sheets:
        return QStringLiteral("sheets");
    case TunoraHomeSection::singers:
        break;
    }
    return QStringLiteral("singers");
}

QCoro::Task<> TunoraHomeRepository::refresh()
{
    return plainTask(doRefresh());
}

OwnedTask<> TunoraHomeRepository::doRefresh()
{
    // The lists stay as they are; only the pending and failed marks are reset, so the old content
    // remains visible during the refresh.
    TunoraHomeState next = m_state;
    next.pending = allSections();
    next.failed = false;
    publish(std::move(next));
    // Cleared before the new loads start, so an answer from an earlier refresh cannot justify a
    // save for this one.
    m_answered = false;
    co_await loadAll(++m_generation);
}

void TunoraHomeRepository::reload()
{
    spawn(doRefresh(), QStringLiteral("[Tunora]"));
}

OwnedTask<> TunoraHomeRepository::loadAll(quint64 generation)
{
    // All sections at once: each starts here and is only collected below.
    std::vector<QCoro::Task<>> loads;
    for (TunoraHomeSection section : kSections) {
        loads.push_back(plainTask(load(section, generation)));
    }
    for (QCoro::Task<>& task : loads) {
        // Waiting in order does not slow the loads, which are already running; the loop ends when
        // the slowest is done. Load catches standard exceptions itself, so one failed section does
        // not keep the rest from being collected.
        co_await std::move(task);
    }
    // Written once the whole refresh has settled, only from answers, and never empty: a
    // partial or failed refresh leaves a good cache as it was.
    if (generation != m_generation || !m_answered || m_state.home.isEmpty()) {
        co_return;
    }
    // Plain: a save runs to its end.
    spawn(&m_cache, m_cache.saveHome(m_state.home), QStringLiteral("[Tunora]"));
}

OwnedTask<> TunoraHomeRepository::load(TunoraHomeSection section, quint64 generation)
{
    // A scratch home for this section alone. Writing into m_state across the wait could mix in an
    // answer that turns out to be overtaken.
    TunoraHome answer;
    bool answered = false;
    try {
        answered = co_await fetchInto(m_api, section, answer);
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[Tunora] 首页 ") + sectionName(section)
            + QStringLiteral(" 拉取失败：") + QString::fromUtf8(e.what()));
    }
    // A refresh started since: this answer belongs to a superseded load.
    if (generation != m_generation) {
        co_return;
    }
    // Copied after the wait, not before: other sections may have published meanwhile, and an older
    // copy would undo their lists and pending marks.
    TunoraHomeState next = m_state;
    if (answered) {
        // Only the answered section is filled in, so the other lists of the scratch home, which
        // are merely defaults, are not offered as answers.
        TunoraHomeAnswers one;
        switch (section) {
        case TunoraHomeSection::banners:
            one.banners = answer.banners;
            break;
        case TunoraHomeSection::daily:
            one.daily = TunoraDaily { answer.dailyFromTop, answer.daily };
            break;
        case TunoraHomeSection::hot:
            one.hot = answer.hot;
            break;
        case TunoraHomeSection::sheets:
            one.sheets = answer.sheets;
            break;
        case TunoraHomeSection::singers:
            one.singers = answer.singers;
            break;
        }
        next.home = one.appliedTo(next.home);
    }
    // Done for failures too, otherwise the section would stay pending until the next refresh.
    next.pending.remove(section);
    // Failure is reported only when the last section has settled and there is nothing to show.
    // Five failed requests over a filled cached home leave this false.
    next.failed = next.pending.isEmpty() && next.home.isEmpty();
    // One answer is enough for the whole refresh; a section that fails later does not take it
    // back.
    m_answered = m_answered || answered;
    publish(next);
}

// The state is replaced before the signal, so slots that call state() read the new one.
void TunoraHomeRepository::publish(TunoraHomeState next)
{
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

// Walks the fixed section list because a QSet has no dependable order.
QStringList TunoraHomeRepository::pendingNames() const
{
    QStringList names;
    for (TunoraHomeSection section : kSections) {
        if (m_state.pending.contains(section)) {
            names << sectionName(section);
        }
    }
    return names;
}

} // namespace vt
