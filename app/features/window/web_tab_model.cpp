/*
 * Presents the controller's tabs to views as a flat list, working from its own copy of the rows
 * and of the active id. The controller's signals drive each update: a handler changes the copy,
 * then views are told through the matching model signal. Reads are answered from the copy.
 */
#include "features/window/web_tab_model.h"

#include "core/util/outside_text.h"

namespace vt {

WebTabModel::WebTabModel(WebTabsController& tabs, QObject* parent)
    : QAbstractListModel(parent)
    , m_tabs(&tabs)
    , m_rows(tabs.tabs())
    , m_activeId(tabs.activeId())
{
    connect(&tabs, &WebTabsController::tabInserted, this, [this](int index) {
        // The controller's list already holds the new tab here, but m_rows must not grow until
        // beginInsertRows has run, or views would see a count that does not fit the announcement.
        beginInsertRows({}, index, index);
        m_rows.insert(index, m_tabs->tabs().at(index));
        endInsertRows();
    });
    connect(&tabs, &WebTabsController::tabRemoved, this, [this](int index) {
        beginRemoveRows({}, index, index);
        m_rows.removeAt(index);
        endRemoveRows();
    });
    connect(&tabs, &WebTabsController::tabChanged, this, [this](int index) {
        m_rows[index] = m_tabs->tabs().at(index);
        const QModelIndex at = this->index(index);
        // The label falls back on the page title, so a new page title changes the display text
        // too.
        Q_EMIT dataChanged(at, at, { PageTitleRole, LabelRole, Qt::DisplayRole });
    });
    connect(&tabs, &WebTabsController::activeChanged, this, &WebTabModel::activeMoved);
}

int WebTabModel::rowCount(const QModelIndex& parent) const
{
    return parent.isValid() ? 0 : int(m_rows.size());
}

QVariant WebTabModel::data(const QModelIndex& index, int role) const
{
    // Turns away invalid, out-of-range and child indexes, so the row lookup below stays in range.
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const WebTab& tab = m_rows.at(index.row());
    switch (role) {
    case TabIdRole:
        return tab.id;
    case UrlRole:
        return tab.url;
    case TitleRole:
        return outside::shownName(tab.title);
    case PageTitleRole:
        return tab.pageTitle;
    case LabelRole:
    case Qt::DisplayRole:
        return tab.label();
    case ActiveRole:
        return tab.id == m_activeId;
    default:
        return {};
    }
}

QHash<int, QByteArray> WebTabModel::roleNames() const
{
    return { { TabIdRole, "tabId" }, { UrlRole, "url" }, { TitleRole, "title" },
        { PageTitleRole, "pageTitle" }, { LabelRole, "label" }, { ActiveRole, "active" } };
}

void WebTabModel::activeMoved(int previousId)
{
    m_activeId = m_tabs ? m_tabs->activeId() : 0;
    for (int row = 0; row < m_rows.size(); ++row) {
        const int id = m_rows.at(row).id;
        // Just the row that lost the mark and the one that gained it are refreshed. After a close
        // the previous id has already left m_rows, so at most the new one matches.
        if (id == previousId || id == m_activeId) {
            const QModelIndex at = index(row);
            Q_EMIT dataChanged(at, at, { ActiveRole });
        }
    }
}

} // namespace vt
