#pragma once

#include <QObject>

namespace vt {

// The router's refresh source: whether the session has finished starting up and whether
// someone is signed in. Fed from every session state; tells its listeners only when one of
// the two flags really changed, so a configuration or settings update never re-routes.
class SessionGuard : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool ready READ ready NOTIFY changed)
    Q_PROPERTY(bool loggedIn READ loggedIn NOTIFY changed)
public:
    using QObject::QObject;

    [[nodiscard]] bool ready() const { return m_ready; }
    [[nodiscard]] bool loggedIn() const { return m_loggedIn; }

    void update(bool loggedIn, bool ready);

Q_SIGNALS:
    void changed();

private:
    bool m_ready = false;
    bool m_loggedIn = false;
};

} // namespace vt
