#pragma once

#include <QAbstractListModel>
#include <QPointer>

#include "features/window/web_tabs_controller.h"
#include <QtQml/qqmlregistration.h>

namespace vt {

// The web window's tabs in display order, row by row as the controller changes them.
class WebTabModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the web window's controller")
public:
    enum Role {
        TabIdRole = Qt::UserRole + 1, // int: the tab's id
        UrlRole, // the address the tab was opened with
        TitleRole, // the title it was given, or the address's host
        PageTitleRole, // the title its page reported ("" until one came)
        LabelRole, // what the chip shows: the page title, else the title
        ActiveRole, // bool: the tab being shown
        LastRole
    };
    Q_ENUM(Role)

    explicit WebTabModel(WebTabsController& tabs, QObject* parent = nullptr);

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

private:
    void activeMoved(int previousId);

    QPointer<WebTabsController> m_tabs;
    // The rows as announced: the controller has already changed when it tells.
    QList<WebTab> m_rows;
    int m_activeId = 0;
};

} // namespace vt
