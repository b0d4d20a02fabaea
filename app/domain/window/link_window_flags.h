#pragma once

#include <QObject>
#include <QPointer>

namespace vt {

class DesktopFlags;

// Where links of this engine open. The link window (the separate tabbed web window) is used
// in the desktop main window and in every child window; inside the web window itself the
// web view shows its address rather than handing it on.
class LinkWindowFlags : public QObject {
    Q_OBJECT
    Q_PROPERTY(bool linkWindow READ linkWindow NOTIFY changed)
    Q_PROPERTY(bool webWindowHost READ webWindowHost NOTIFY changed)
public:
    explicit LinkWindowFlags(DesktopFlags& flags, QObject* parent = nullptr);

    [[nodiscard]] bool linkWindow() const;
    [[nodiscard]] bool webWindowHost() const { return m_webWindowHost; }

    // This engine is a child window; `web` when it is the web window.
    void setChildWindow(bool web);

Q_SIGNALS:
    void changed();

private:
    QPointer<DesktopFlags> m_flags;
    bool m_child = false;
    bool m_webWindowHost = false;
};

} // namespace vt
