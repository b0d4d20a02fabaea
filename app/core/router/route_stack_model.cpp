/*
 * Exposes the page stack to views as a flat list, one row per page with the top page last. Each
 * change to m_pages is paired with the matching model notification, so views stay in step. get()
 * collects its values through data() and roleNames(), so a role added to both shows up there as
 * well.
 */
#include "core/router/route_stack_model.h"

namespace vt {

int RouteStackModel::rowCount(const QModelIndex& parent) const
{
    // Rows have no children; a valid parent must answer 0 in a flat list.
    return parent.isValid() ? 0 : int(m_pages.size());
}

QVariant RouteStackModel::data(const QModelIndex& index, int role) const
{
    if (!checkIndex(index, CheckIndexOption::IndexIsValid | CheckIndexOption::ParentIsInvalid)) {
        return {};
    }
    const RoutePage& page = m_pages.at(index.row());
    switch (role) {
    case KeyRole:
        return page.key;
    case LocationRole:
        return page.match.location;
    case PathRole:
        return page.match.path;
    case PageRole:
        return page.page;
    case PropertiesRole:
        return page.properties;
    case FramedRole:
        return page.frame.framed;
    case SectionRole:
        return page.frame.section;
    case PaneIdRole:
        return page.frame.paneId;
    case ConversationIdRole:
        return page.frame.conversationId;
    case NotFoundRole:
        // Goes by the match's empty pattern, not by which page is shown.
        return !page.match.found();
    default:
        return {};
    }
}

QHash<int, QByteArray> RouteStackModel::roleNames() const
{
    return {
        { KeyRole, "key" },
        { LocationRole, "location" },
        { PathRole, "path" },
        { PageRole, "page" },
        { PropertiesRole, "properties" },
        { FramedRole, "framed" },
        { SectionRole, "section" },
        { PaneIdRole, "paneId" },
        { ConversationIdRole, "conversationId" },
        { NotFoundRole, "notFound" },
    };
}

QVariantMap RouteStackModel::get(int row) const
{
    QVariantMap out;
    // Checked before index(), and a bad row gives an empty map.
    if (row < 0 || row >= m_pages.size()) {
        return out;
    }
    const QModelIndex at = index(row);
    const auto roles = roleNames();
    for (auto it = roles.cbegin(); it != roles.cend(); ++it) {
        out.insert(QString::fromLatin1(it.value()), data(at, it.key()));
    }
    return out;
}

void RouteStackModel::append(RoutePage page)
{
    const int row = int(m_pages.size());
    // Views must hear of the insertion before the list grows; the new row equals the old size.
    beginInsertRows({}, row, row);
    m_pages.append(std::move(page));
    endInsertRows();
}

void RouteStackModel::removeLast()
{
    // Without this an empty stack would announce the removal of row -1.
    if (m_pages.isEmpty()) {
        return;
    }
    const int row = int(m_pages.size()) - 1;
    beginRemoveRows({}, row, row);
    m_pages.removeLast();
    endRemoveRows();
}

void RouteStackModel::replaceLast(RoutePage page)
{
    if (m_pages.isEmpty()) {
        append(std::move(page));
        return;
    }
    m_pages.last() = std::move(page);
    const QModelIndex at = index(int(m_pages.size()) - 1);
    // No roles are named, which tells views that all of them may have changed. The row itself
    // stays, and only the new key marks it as another page.
    Q_EMIT dataChanged(at, at);
}

void RouteStackModel::reset(QList<RoutePage> pages)
{
    // A reset makes views drop all their rows, even when the new list shares pages with the old
    // one.
    beginResetModel();
    m_pages = std::move(pages);
    endResetModel();
}

} // namespace vt
