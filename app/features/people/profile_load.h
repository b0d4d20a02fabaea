#pragma once

#include "core/util/owned_task.h"
#include "data/model/user_detail.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <functional>
#include <optional>

namespace vt {

class ContactRepository;

// One user's profile as a card loads it. The latest load wins: an answer that lands after a
// newer load started, or after the card closed, changes nothing.
struct ProfileLoad {
    std::optional<UserDetail> detail;
    bool loading = true;
    bool failed = false;
    // The server's message of the last failure, empty for none or a failure without one.
    QString error;
    quint64 generation = 0;
};

// Loads `userId` (with `groupId` for a group member's card) into `state`, which `owner` holds;
// the load is the owner's and ends with it.
// `changed(done)` runs when the state changes: once as the load starts and once, with done
// true, when its answer is the current one. An empty id fails at once.
OwnedTask<> loadProfile(QObject* owner, ProfileLoad& state, ContactRepository& contacts,
    QString userId, QString groupId, QString tag, std::function<void(bool done)> changed);

} // namespace vt
