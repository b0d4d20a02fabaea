#pragma once

#include "data/model/user_info.h"

#include <QJsonObject>
#include <QStringList>

#include <optional>

namespace vt {

// One remembered account: its profile at the last sign-in, its token ("" once signed out),
// the websocket connection ids it was given here (oldest first) and when it was last used.
struct SavedAccount {
    UserInfo user;
    QString authToken;
    QStringList clientIds;
    qint64 usedAt = 0; // ms since the epoch

    [[nodiscard]] static SavedAccount fromJson(const QJsonObject& map);
    [[nodiscard]] QJsonObject toJson() const;
    // The user is never replaced.
    [[nodiscard]] SavedAccount copyWith(std::optional<QString> authToken,
        std::optional<QStringList> clientIds = {}, std::optional<qint64> usedAt = {}) const;

    [[nodiscard]] QString name() const { return user.name(); }
    // The public account id: the account text trimmed, else the user id.
    [[nodiscard]] QString vantorellId() const;
};

} // namespace vt
