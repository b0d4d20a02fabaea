#pragma once

#include "core/util/owned_task.h"

#include <QObject>
#include <QPointer>

#include <QCoroTask>

class QQmlEngine;

namespace vt {

class LocaleController;

// The root application's language: the chosen code becomes the UI locale (number and date
// formats, the engine's UI language), and a change of the system's languages is followed
// while the choice follows the system.
class RootLocaleFollower : public QObject {
    Q_OBJECT
public:
    RootLocaleFollower(QQmlEngine& engine, LocaleController& locales, QObject* parent = nullptr);
    ~RootLocaleFollower() override;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void apply();
    OwnedTask<> followSystem();

    QPointer<QQmlEngine> m_engine;
    LocaleController& m_locales;
};

} // namespace vt
