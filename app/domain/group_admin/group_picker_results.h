#pragma once

#include <QObject>
#include <QString>

namespace vt {

// Tells whoever opened the add-members page that it has closed, and whether members were
// added (the opener then reloads its member list). The router cannot await a page's result.
class GroupPickerResults : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;

Q_SIGNALS:
    void closed(const QString& groupId, bool added);
};

} // namespace vt
