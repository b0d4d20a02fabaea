#pragma once

#include <QJsonObject>
#include <QJsonValue>
#include <QMetaType>
#include <QString>

namespace vt {

// A flag as servers write it: a boolean, a number (not 0 is true) or a text ("true",
// "false", an integer); anything else, and an empty value, gives `fallback`.
[[nodiscard]] bool tolerantFlag(const QJsonValue& value, bool fallback = false);

// A group as the join page shows it, from the group-information answer or a scanned code.
struct GroupJoinInfo {
    QString id;
    QString name;
    QString avatar;
    qint64 memberCount = 0;
    bool joined = false;
    bool inviteOpen = true; // "invite" of the group's setting
    QString inviteUid;
    QString qrUrl;
    QString qrExpire;

    [[nodiscard]] static GroupJoinInfo fromJson(const QJsonObject& map);
    // Diagnostics only.
    [[nodiscard]] QString toString() const;

    bool operator==(const GroupJoinInfo&) const = default;
};

[[nodiscard]] size_t qHash(const GroupJoinInfo& info, size_t seed = 0);

} // namespace vt

Q_DECLARE_METATYPE(vt::GroupJoinInfo)
