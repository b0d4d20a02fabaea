#pragma once

#include "core/router/route.h"

#include <QAbstractListModel>
#include <QtQml/qqmlregistration.h>

namespace vt {

// One page of the navigation stack: the match it was built from and what the view shows.
struct RoutePage {
    int key = 0; // unique per router, so a view can tell pages apart
    RouteMatch match;
    QUrl page; // the QML page (or the placeholder or the not-found page)
    QVariantMap args; // what the route gives its page (read from the match)
    QVariantMap properties; // the initial properties of `page` (the args, or the
                            // placeholder's label and detail)
    RouteFrame frame;
    Route::Build build; // the page's controller and models, built when it is shown
};

// The router's page stack, bottom first. Changed only by the router.
class RouteStackModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("The page stack belongs to a router")
public:
    enum Role {
        KeyRole = Qt::UserRole + 1, // int: unique key of the page
        LocationRole, // text: the location with its query
        PathRole, // text: the canonical path
        PageRole, // url: the QML page to show
        PropertiesRole, // map: the page's initial properties
        FramedRole, // bool: inside the desktop frame on wide windows
        SectionRole, // text: the frame's rail section
        PaneIdRole, // text: the highlighted row of the frame's list
        ConversationIdRole, // text: the conversation selected in the frame
        NotFoundRole, // bool: no route matched
        LastRole
    };
    Q_ENUM(Role)

    using QAbstractListModel::QAbstractListModel;

    [[nodiscard]] int rowCount(const QModelIndex& parent = {}) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    [[nodiscard]] QHash<int, QByteArray> roleNames() const override;

    // Every role of one row by its role name; empty for a row out of range.
    Q_INVOKABLE QVariantMap get(int row) const;

    [[nodiscard]] const QList<RoutePage>& pages() const { return m_pages; }

    void append(RoutePage page);
    void removeLast();
    void replaceLast(RoutePage page);
    void reset(QList<RoutePage> pages);

private:
    QList<RoutePage> m_pages;
};

} // namespace vt
