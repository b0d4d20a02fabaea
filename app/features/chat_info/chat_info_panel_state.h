#pragma once

#include <QObject>

namespace vt {

// Whether the desktop chat page shows the information panel beside its messages. One value
// for the engine: it stays as it is when another conversation opens, and starts hidden.
class ChatInfoPanelState : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

    [[nodiscard]] bool shown() const { return m_shown; }
    // Flips the flag and answers the new value.
    bool toggle();

Q_SIGNALS:
    void shownChanged();

private:
    bool m_shown = false;
};

} // namespace vt
