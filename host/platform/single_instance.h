#pragma once

#include <QObject>
#include <QString>

#include <memory>

namespace vt::platform {

// One running program per user: a second start hands over to the first and exits.
class SingleInstance : public QObject {
    Q_OBJECT
public:
    enum class Outcome {
        First, // this process is the one; restore requests will arrive here
        HandedOver, // another instance runs and was asked to restore its window
        Unguarded, // the rule could not be set up; start anyway
    };

    using QObject::QObject;
    virtual Outcome claim() = 0;

Q_SIGNALS:
    void restoreRequested();
};

// `key` names the lock (one per user session).
std::unique_ptr<SingleInstance> createSingleInstance(const QString& key);

} // namespace vt::platform
