#pragma once

#include <QObject>

namespace vt {

// True while a one-to-one call is active (ringing included). The call subsystem replaces
// this with its controller's phase; until then no call is ever active.
class CallActiveProbe : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual bool active() const { return false; }
};

} // namespace vt
