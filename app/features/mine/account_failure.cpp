/*
 * Sorts a failed account request by error.endsSession(): the API client announces those that end
 * the session, the rest become a toast.
 */
#include "features/mine/account_failure.h"

#include "core/net/api_client.h"
#include "core/net/api_exception.h"
#include "core/notify/notice_bus.h"

namespace vt {

void showAccountFailure(ApiClient& api, NoticeBus& notices, const ApiException& error)
{
    if (error.endsSession()) {
        api.notifyError(error);
    } else {
        notices.toast(error.message());
    }
}

} // namespace vt
