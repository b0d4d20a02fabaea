#pragma once

#include <QObject>

namespace vt {

// Whether the application is in front. Starts true (no lifecycle reported yet); the
// notification host writes every lifecycle change, the alert and health notices read it.
class AppForeground : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool value READ value NOTIFY changed)
public:
    explicit AppForeground(bool initial = true, QObject* parent = nullptr);

    [[nodiscard]] bool value() const { return m_value; }
    // Notifies only on a change.
    void update(bool value);

Q_SIGNALS:
    void changed(bool value);

private:
    bool m_value;
};

} // namespace vt
