#pragma once

#include <QObject>

namespace vt {

// The selected home tab of one window, shared by the phone layout and the desktop frame so
// the choice survives leaving "/" and crossing the wide-window line. Not stored.
class HomeTabIndex : public QObject {
    Q_OBJECT
    Q_PROPERTY(int value READ value NOTIFY changed)
public:
    using QObject::QObject;

    [[nodiscard]] int value() const { return m_value; }
    // Readers clamp: a value out of range (after a tab list change) reads as the nearest tab.
    [[nodiscard]] int clamped(int tabCount) const;
    void set(int value);

Q_SIGNALS:
    void changed();

private:
    int m_value = 0;
};

} // namespace vt
