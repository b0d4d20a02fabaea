/*
 * Decides which actions a profile card offers from friendship, run mode and feature switches. send
 * is worked out first, as call, webrtc and del all build on it.
 */
#include "domain/contacts/user_detail_actions.h"

#include <QRegularExpression>

namespace vt {

QString UserDetailActions::toString() const
{
    const auto b = [](bool on) { return on ? QStringLiteral("true") : QStringLiteral("false"); };
    return QStringLiteral("UserDetailActions(send=%1, call=%2, webrtc=%3, add=%4, del=%5)")
        .arg(b(send), b(call), b(webrtc), b(add), b(del));
}

bool isMobileAccount(const QString& account)
{
    // Eleven digits: a 1, then 3 to 9, then nine more.
    static const QRegularExpression mobile(QStringLiteral("^1[3456789]\\d{9}$"));
    return mobile.match(account.trimmed()).hasMatch();
}

UserDetailActions userDetailActionsOf(const UserDetail& detail, const QString& signedInUserId,
    qint64 runMode, bool simpleChatOn, bool callsOn)
{
    // An empty signed-in id matches no profile, so no card then counts as the user's own.
    const bool me = !signedInUserId.isEmpty() && signedInUserId == detail.id();
    UserDetailActions a;
    a.send = !me && (runMode == 1 || detail.isFriend());
    a.call = a.send && isMobileAccount(detail.account());
    a.webrtc = a.send && callsOn && simpleChatOn;
    // In run mode 2 a stranger gets add alone, while a friend gets send and del.
    a.add = !me && runMode == 2 && !detail.isFriend();
    a.del = a.send && runMode == 2;
    return a;
}

} // namespace vt
