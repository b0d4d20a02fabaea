/*
 * Builds the desktop's presenter without a parent, so the returned pointer alone owns it.
 */
#include "core/platform/local_message_notification_presenter.h"

namespace vt {

std::unique_ptr<MessageNotificationPresenter> makeLocalMessageNotificationPresenter()
{
    return std::make_unique<LocalMessageNotificationPresenter>();
}

} // namespace vt
