/*
 * Builds the address of the group-call page and opens it for the banner, the mini bar and the push
 * host. The busy flag is read at the moment of opening, so callers need no check of their own.
 */
#include "features/group_call_overlay/group_call_overlay_services.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/route.h"
#include "core/router/router.h"
#include "domain/call/call_busy.h"

#include <QVariantMap>

namespace vt {

QString groupCallPageLocation(const QString& conversationId, const QString& name)
{
    // A QVariantMap keeps its keys sorted: "id" comes before "name".
    return buildLocation(QStringLiteral("/message/group/call"),
        { { QStringLiteral("id"), conversationId }, { QStringLiteral("name"), name } });
}

bool openGroupCallPage(
    const GroupCallOverlayServices& services, const QString& conversationId, const QString& name)
{
    // False means the user has already been told by the toast; a caller should not add a second
    // message.
    if (services.callBusy.busy()) {
        services.notices.toast(services.i18n.t(QStringLiteral("group.callBusy")));
        return false;
    }
    services.router.push(groupCallPageLocation(conversationId, name));
    return true;
}

} // namespace vt
