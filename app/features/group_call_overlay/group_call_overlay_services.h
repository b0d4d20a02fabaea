#pragma once

#include <QString>

namespace vt {

class AppI18n;
class CallBusy;
class Clock;
class NoticeBus;
class Router;

// What the group-call banner, mini bar and push host share: the texts, the one-to-one call's
// busy flag (they refuse to open a group call while it is up), the router that opens the
// group-call page, the toasts and the clock.
struct GroupCallOverlayServices {
    AppI18n& i18n;
    CallBusy& callBusy;
    Router& router;
    NoticeBus& notices;
    Clock& clock;
};

// "/message/group/call?id=<conversation>&name=<name>", both encoded as URI components.
[[nodiscard]] QString groupCallPageLocation(const QString& conversationId, const QString& name);

// Opens the group-call page unless a one-to-one call is up, which gets the busy toast.
// True when the page was pushed.
bool openGroupCallPage(
    const GroupCallOverlayServices& services, const QString& conversationId, const QString& name);

} // namespace vt
