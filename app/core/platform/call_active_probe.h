#pragma once

#include <QObject>

namespace vt {

// True while a one-to-one call is active (ringing included). The call feature registers one
// that reads its controller; this base, for an engine without calls, never is.
class CallActiveProbe : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
    [[nodiscard]] virtual bool active() const { return false; }
};

} // namespace vt
