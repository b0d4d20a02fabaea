#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace vt {

// The two lists of friend requests: what others sent the user and what the user sent.
enum class ApplyTab { received, sent };

// "is_mine" as the server reads it: 0 for received requests, 1 for sent ones.
[[nodiscard]] int isMineValue(ApplyTab tab);
// The translation key of the tab's label.
[[nodiscard]] QString titleKey(ApplyTab tab);

// One friend request.
struct FriendApply {
    static constexpr qint64 kPending = 2;
    static constexpr qint64 kAgreed = 1;
    static constexpr qint64 kRefused = 0;

    QString id; // "friend_id", else "id"
    QString friendId; // what an answer sends back (the same value)
    qint64 status = -1; // -1 when missing or not a number
    QString remark; // the verification text
    QString userId;
    QString name;
    QString avatar;

    // The other user is read from "create_user_info", else "user_id_info".
    [[nodiscard]] static FriendApply fromServerJson(const QJsonObject& map);
    // The name, else the user id.
    [[nodiscard]] QString title() const { return name.isEmpty() ? userId : name; }
    [[nodiscard]] QString toString() const;

    bool operator==(const FriendApply&) const = default;
};

// A page of one tab: its rows, the server's count of the whole tab and the page asked for.
struct ApplyPageResult {
    QList<FriendApply> rows;
    int total = 0;
    int page = 1;
};

// The request id of a server row: "friend_id" when not empty, else "id".
[[nodiscard]] QString applyRequestIdOf(const QJsonObject& row);
// The rows in order; a row without a request id is left out.
[[nodiscard]] QList<FriendApply> parseApplyRows(const QList<QJsonObject>& rows);
// How many requests still wait for an answer.
[[nodiscard]] int countPendingApplies(const QList<FriendApply>& applies);

} // namespace vt
