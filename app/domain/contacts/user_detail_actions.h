#pragma once

#include "data/model/user_detail.h"

#include <QString>

namespace vt {

// Which actions a profile card offers for the user it shows.
struct UserDetailActions {
    bool send = false; // send a message
    bool call = false; // dial the account as a phone number
    bool webrtc = false; // audio or video call
    bool add = false; // add as friend
    bool del = false; // the "more" menu: report, block list, delete

    [[nodiscard]] QString toString() const;
    bool operator==(const UserDetailActions&) const = default;
};

// A mainland mobile number once trimmed.
[[nodiscard]] bool isMobileAccount(const QString& account);

// Run mode 1: everyone talks to everyone and nobody is added or deleted; run mode 2: friends
// only, a stranger can only be added. Nothing is offered on the signed-in user's own card.
[[nodiscard]] UserDetailActions userDetailActionsOf(const UserDetail& detail,
    const QString& signedInUserId, qint64 runMode, bool simpleChatOn, bool callsOn);

} // namespace vt
