#pragma once

#include <QObject>

namespace vt {

class CallController;
class Router;

// Shows the current one-to-one call in the main window: pushes the call page when a call
// becomes active and pops it once when the call is over. The page's own going returns the
// controller to idle.
class CallPageHost : public QObject {
    Q_OBJECT
public:
    static inline const QString kRoute = QStringLiteral("/message/call");

    CallPageHost(CallController& calls, Router& router, QObject* parent = nullptr);

    [[nodiscard]] bool routePushed() const { return m_routePushed; }

private:
    void sync();

    CallController& m_calls;
    Router& m_router;
    bool m_routePushed = false;
};

} // namespace vt
