#pragma once

#include <QObject>

namespace vt {

// The debug switch of the call settings: while it is on, the page offers the keep-alive
// self-check, and the settings show their calls section for it. Off unless a developer (or a
// test) turns it on.
class CallSelfCheckSwitch : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool on READ on WRITE setOn NOTIFY changed)
public:
    explicit CallSelfCheckSwitch(QObject* parent = nullptr)
        : QObject(parent)
    {
    }

    [[nodiscard]] bool on() const { return m_on; }
    void setOn(bool on)
    {
        if (m_on != on) {
            m_on = on;
            Q_EMIT changed();
        }
    }

Q_SIGNALS:
    void changed();

private:
    bool m_on = false;
};

} // namespace vt
