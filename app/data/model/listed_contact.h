#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace vt {

// One entry of the friend or group list as the server lists it, read where the list is used
// as it comes (the forward picker's candidates) rather than through the contacts table.
struct ListedContact {
    QString id; // "id"; empty when absent
    QString displayName; // "displayName"
    QString avatar;
    QString namePy; // "name_py"
    // "is_group": 0 when absent or null, -1 when it is no number.
    qint64 isGroup = 0;

    [[nodiscard]] static ListedContact fromServerJson(const QJsonObject& map);
    [[nodiscard]] static QList<ListedContact> fromServerJson(const QList<QJsonObject>& maps);

    bool operator==(const ListedContact&) const = default;
};

} // namespace vt
