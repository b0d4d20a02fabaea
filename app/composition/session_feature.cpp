#include "composition/composition.h"
#include "composition/features.h"

#include "core/store/credential_store.h"
#include "core/util/service_container.h"

namespace vt {

void registerSessionFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    // The stored chat-background choices go with the account's local data (the picture
    // files go with the background repository).
    app.onSession(SessionHooks::Point::LocalDataReset, QStringLiteral("chatBackgrounds"),
        [&s]() -> QCoro::Task<> { co_await s.get<CredentialStore>().clearChatBackgrounds(); });
}

} // namespace vt
