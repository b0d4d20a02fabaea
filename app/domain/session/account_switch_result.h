#pragma once

#include <QObject>

namespace vt {
namespace accountswitch {
Q_NAMESPACE
// What switching to a remembered account did.
enum class AccountSwitchResult {
    unknown, // no remembered account with that user id
    alreadyActive, // that user is signed in now
    needsLogin, // the remembered account has no token
    switched,
};
Q_ENUM_NS(AccountSwitchResult)
} // namespace accountswitch
using accountswitch::AccountSwitchResult;

} // namespace vt
