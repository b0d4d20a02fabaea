#pragma once

#include <QObject>

namespace vt {

// The seam through which an engine talks to the host and to other engines: named method
// channels carried by one messenger per engine. The host supplies it; the channels are
// built over it when the host's native services land.
class Messenger : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
};

} // namespace vt
