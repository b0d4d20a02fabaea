#pragma once

namespace vt {

class ApiClient;
class ApiException;
class NoticeBus;

// A failed request of the account pages that did not show itself: a session the server no
// longer accepts asks for a new sign-in (the REST client's notice, once per session), anything
// else is a toast of the server's message.
void showAccountFailure(ApiClient& api, NoticeBus& notices, const ApiException& error);

} // namespace vt
