#pragma once

#include "features/window/web_tab_model.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vt {

class DesktopWindowNative;
class WebTabsController;

// The web window's page: its tabs as a list, the shown one, and the window's title following
// the shown tab. Closing the last tab closes the window, once.
class WebWindowController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the web window's route")
    Q_PROPERTY(vt::WebTabModel* tabs READ tabs CONSTANT)
    Q_PROPERTY(int activeIndex READ activeIndex NOTIFY activeChanged)
    Q_PROPERTY(int activeId READ activeId NOTIFY activeChanged)
    Q_PROPERTY(int count READ count NOTIFY activeChanged)
public:
    WebWindowController(
        WebTabsController& tabs, DesktopWindowNative& window, QObject* parent = nullptr);
    ~WebWindowController() override;

    [[nodiscard]] WebTabModel* tabs() { return &m_model; }
    [[nodiscard]] int activeIndex() const;
    [[nodiscard]] int activeId() const;
    [[nodiscard]] int count() const;
    [[nodiscard]] bool closing() const { return m_closing; }

    Q_INVOKABLE void activate(int id);
    Q_INVOKABLE void close(int id);
    Q_INVOKABLE void setPageTitle(int id, const QString& title);

Q_SIGNALS:
    void activeChanged();

private:
    void tabsChanged();

    QPointer<WebTabsController> m_tabs;
    DesktopWindowNative& m_window;
    WebTabModel m_model;
    bool m_closing = false;
};

} // namespace vt
