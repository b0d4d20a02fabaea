#pragma once

#include "core/util/owned_task.h"
#include "data/model/tunora_models.h"

#include <QHashFunctions>
#include <QObject>
#include <QSet>
#include <QStringList>

#include <QCoroTask>

namespace vt {

class TunoraApi;
class TunoraRepository;

enum class TunoraHomeSection { banners, daily, hot, sheets, singers };

inline size_t qHash(TunoraHomeSection section, size_t seed = 0) noexcept
{
    return ::qHash(int(section), seed);
}

struct TunoraHomeState {
    TunoraHome home;
    QSet<TunoraHomeSection> pending;
    bool failed = false;

    [[nodiscard]] bool isPending(TunoraHomeSection section) const
    {
        return pending.contains(section);
    }
};

// The music home's lists, kept for the engine's life: the cached home at once, the five
// sections loaded in parallel (outside the session), each replacing its list as it answers.
// A section whose request failed keeps what it showed, and the cache is written only from
// answers, so being offline never empties a cached home. A refresh supersedes the loads before
// it: their late answers change and write nothing, and the cache is written once a refresh has
// settled. The first load starts when the repository is made.
class TunoraHomeRepository : public QObject {
    Q_OBJECT
public:
    TunoraHomeRepository(TunoraApi& api, TunoraRepository& cache, QObject* parent = nullptr);

    [[nodiscard]] const TunoraHomeState& state() const { return m_state; }
    [[nodiscard]] QStringList pendingNames() const;

    // Completes when every load of this refresh has settled.
    QCoro::Task<> refresh();
    // A refresh that runs as long as the repository does.
    void reload();

    [[nodiscard]] static QString sectionName(TunoraHomeSection section);

Q_SIGNALS:
    void stateChanged();

private:
    // The owned body of refresh, which starts it at once and ends quietly when the repository
    // goes first.
    OwnedTask<> doRefresh();
    OwnedTask<> loadAll(quint64 generation);
    OwnedTask<> load(TunoraHomeSection section, quint64 generation);
    void publish(TunoraHomeState next);

    TunoraApi& m_api;
    TunoraRepository& m_cache;
    TunoraHomeState m_state;
    quint64 m_generation = 0;
    bool m_answered = false; // a section of the running refresh answered
};

} // namespace vt
