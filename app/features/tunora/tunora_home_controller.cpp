#include "features/tunora/tunora_home_controller.h"

#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/tunora/tunora_api.h"
#include "domain/tunora/tunora_repository.h"
#include "features/tunora/tunora_song_maps.h"

#include <QPointer>

#include <vector>

namespace vt {

namespace {

const QList<TunoraHomeSection> kSections { TunoraHomeSection::banners, TunoraHomeSection::daily,
    TunoraHomeSection::hot, TunoraHomeSection::sheets, TunoraHomeSection::singers };

QSet<TunoraHomeSection> allSections()
{
    return QSet<TunoraHomeSection>(kSections.begin(), kSections.end());
}

// One section's answer entered into the home; false when the request failed.
QCoro::Task<bool> fetchInto(TunoraApi& api, TunoraHomeSection section, TunoraHome& home)
{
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

TunoraHomeController::TunoraHomeController(
    std::function<TunoraRepository&()> repository, QObject* parent)
    : QObject(parent)
    , m_repositoryOf(std::move(repository))
{
    TunoraRepository* repo = repositoryOrNull();
    if (!repo) {
        m_state.failed = true;
        return;
    }
    m_state.home = repo->cachedHome().value_or(TunoraHome {});
    m_state.pending = allSections();
    m_answered = false;
    spawn(this, loadAll(repo, ++m_generation), QStringLiteral("[Tunora]"));
}

TunoraRepository* TunoraHomeController::repositoryOrNull()
{
    try {
        return &m_repositoryOf();
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[Tunora] 仓库起不来：") + QString::fromUtf8(e.what()));
        return nullptr;
    }
}

QString TunoraHomeController::sectionName(TunoraHomeSection section)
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

QCoro::Task<> TunoraHomeController::refresh()
{
    TunoraRepository* repo = repositoryOrNull();
    if (!repo) {
        TunoraHomeState failedState;
        failedState.failed = true;
        publish(std::move(failedState));
        co_return;
    }
    TunoraHomeState next = m_state;
    next.pending = allSections();
    next.failed = false;
    publish(std::move(next));
    m_answered = false;
    co_await loadAll(repo, ++m_generation);
}

void TunoraHomeController::reload()
{
    spawn(this, refresh(), QStringLiteral("[Tunora]"));
}

QCoro::Task<> TunoraHomeController::loadAll(TunoraRepository* repository, quint64 generation)
{
    std::vector<QCoro::Task<>> loads;
    for (TunoraHomeSection section : kSections) {
        loads.push_back(load(repository, section, generation));
    }
    QPointer<TunoraHomeController> self(this);
    QPointer<TunoraRepository> repo(repository);
    for (QCoro::Task<>& task : loads) {
        co_await std::move(task);
    }
    // Written once the whole refresh has settled, only from answers, and never empty: a
    // partial or failed refresh leaves a good cache as it was.
    if (!self || !repo || generation != m_generation || !m_answered || m_state.home.isEmpty()) {
        co_return;
    }
    spawn(repo, repo->saveHome(m_state.home), QStringLiteral("[Tunora]"));
}

QCoro::Task<> TunoraHomeController::load(
    TunoraRepository* repository, TunoraHomeSection section, quint64 generation)
{
    QPointer<TunoraHomeController> self(this);
    TunoraHome answer;
    bool answered = false;
    try {
        answered = co_await fetchInto(repository->api(), section, answer);
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[Tunora] 首页 ") + sectionName(section)
            + QStringLiteral(" 拉取失败：") + QString::fromUtf8(e.what()));
    }
    // A refresh started since: this answer belongs to a superseded load.
    if (!self || generation != m_generation) {
        co_return;
    }
    TunoraHomeState next = m_state;
    if (answered) {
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
    next.pending.remove(section);
    next.failed = next.pending.isEmpty() && next.home.isEmpty();
    m_answered = m_answered || answered;
    publish(next);
}

void TunoraHomeController::publish(TunoraHomeState next)
{
    m_state = std::move(next);
    Q_EMIT stateChanged();
}

QVariantList TunoraHomeController::banners() const
{
    QVariantList list;
    for (const TunoraBanner& banner : m_state.home.banners) {
        list << tunoraBannerMap(banner);
    }
    return list;
}

QVariantList TunoraHomeController::daily() const
{
    return tunoraSongMaps(m_state.home.daily);
}

QVariantList TunoraHomeController::hot() const
{
    return tunoraSongMaps(m_state.home.hot);
}

QVariantList TunoraHomeController::sheets() const
{
    QVariantList list;
    for (const TunoraSongSheet& sheet : m_state.home.sheets) {
        list << tunoraSheetMap(sheet);
    }
    return list;
}

QVariantList TunoraHomeController::singers() const
{
    QVariantList list;
    for (const TunoraSinger& singer : m_state.home.singers) {
        list << tunoraSingerMap(singer);
    }
    return list;
}

QStringList TunoraHomeController::pendingNames() const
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

namespace vt {

QVariantMap TunoraHomeController::pendingMap() const
{
    QVariantMap map;
    for (const QString& name : pendingNames()) {
        map.insert(name, true);
    }
    return map;
}

} // namespace vt
