#pragma once

#include "data/tunora/tunora_models.h"

#include <QHashFunctions>
#include <QObject>
#include <QSet>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

#include <functional>

namespace vt {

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
// sections loaded in parallel, each replacing its list as it answers. A section whose
// request failed keeps what it showed, and the cache is written only from answers, so being
// offline never empties a cached home. A refresh supersedes the loads before it: their late
// answers change and write nothing, and the cache is written once a refresh has settled.
class TunoraHomeController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the music feature")
    Q_PROPERTY(QVariantList banners READ banners NOTIFY stateChanged)
    Q_PROPERTY(QVariantList daily READ daily NOTIFY stateChanged)
    Q_PROPERTY(bool dailyFromTop READ dailyFromTop NOTIFY stateChanged)
    Q_PROPERTY(QVariantList hot READ hot NOTIFY stateChanged)
    Q_PROPERTY(QVariantList sheets READ sheets NOTIFY stateChanged)
    Q_PROPERTY(QVariantList singers READ singers NOTIFY stateChanged)
    // Section name ("banners", "daily", "hot", "sheets", "singers") to true while it loads.
    Q_PROPERTY(QVariantMap pending READ pendingMap NOTIFY stateChanged)
    Q_PROPERTY(bool failed READ failed NOTIFY stateChanged)
public:
    // `repository` answers the music repository, or throws when it cannot be built.
    explicit TunoraHomeController(
        std::function<TunoraRepository&()> repository, QObject* parent = nullptr);

    [[nodiscard]] const TunoraHomeState& state() const { return m_state; }

    [[nodiscard]] QVariantList banners() const;
    [[nodiscard]] QVariantList daily() const;
    [[nodiscard]] bool dailyFromTop() const { return m_state.home.dailyFromTop; }
    [[nodiscard]] QVariantList hot() const;
    [[nodiscard]] QVariantList sheets() const;
    [[nodiscard]] QVariantList singers() const;
    [[nodiscard]] QStringList pendingNames() const;
    [[nodiscard]] QVariantMap pendingMap() const;
    [[nodiscard]] bool failed() const { return m_state.failed; }

    // Completes when every load of this refresh has settled.
    QCoro::Task<> refresh();
    Q_INVOKABLE void reload();

    [[nodiscard]] static QString sectionName(TunoraHomeSection section);

Q_SIGNALS:
    void stateChanged();

private:
    [[nodiscard]] TunoraRepository* repositoryOrNull();
    QCoro::Task<> loadAll(TunoraRepository* repository, quint64 generation);
    QCoro::Task<> load(TunoraRepository* repository, TunoraHomeSection section, quint64 generation);
    void publish(TunoraHomeState next);

    std::function<TunoraRepository&()> m_repositoryOf;
    TunoraHomeState m_state;
    quint64 m_generation = 0;
    bool m_answered = false; // a section of the running refresh answered
};

} // namespace vt
