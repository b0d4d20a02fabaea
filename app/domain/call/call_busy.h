#pragma once

#include <QObject>

namespace vt {

// A shared "a call is under way" flag. The call subsystems raise and lower it; screens only
// read it at the moment of a tap.
class BusyFlag : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)
public:
    using QObject::QObject;
    [[nodiscard]] bool busy() const { return m_busy; }
    void setBusy(bool busy)
    {
        if (m_busy != busy) {
            m_busy = busy;
            Q_EMIT busyChanged();
        }
    }

Q_SIGNALS:
    void busyChanged();

private:
    bool m_busy = false;
};

// True while a one-to-one call is active.
class CallBusy final : public BusyFlag {
    Q_OBJECT
public:
    using BusyFlag::BusyFlag;
};

// True while a group call is active.
class GroupCallBusy final : public BusyFlag {
    Q_OBJECT
public:
    using BusyFlag::BusyFlag;
};

} // namespace vt
