#pragma once

#include "data/repo/tunora_home_repository.h"

#include <QObject>
#include <QVariantList>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

namespace vt {

// The music home page's lists, read from the home repository, which keeps them (and their
// loads) for the engine's life.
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
    explicit TunoraHomeController(TunoraHomeRepository& home, QObject* parent = nullptr);

    [[nodiscard]] const TunoraHomeState& state() const { return m_home.state(); }

    [[nodiscard]] QVariantList banners() const;
    [[nodiscard]] QVariantList daily() const;
    [[nodiscard]] bool dailyFromTop() const { return state().home.dailyFromTop; }
    [[nodiscard]] QVariantList hot() const;
    [[nodiscard]] QVariantList sheets() const;
    [[nodiscard]] QVariantList singers() const;
    [[nodiscard]] QVariantMap pendingMap() const;
    [[nodiscard]] bool failed() const { return state().failed; }

    Q_INVOKABLE void reload();

Q_SIGNALS:
    void stateChanged();

private:
    TunoraHomeRepository& m_home;
};

} // namespace vt
