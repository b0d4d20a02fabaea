// Friend requests answered by the demo's own users (the command pipe and tests play the
// other side of a request).
#include "demo_backend.h"

#include <algorithm>

namespace vt::test {

void answerFriendRequest(DemoBackend& demo, DemoFriendRequest& request, bool agree, int except)
{
    DemoStore& store = demo.store();
    if (!agree) {
        request.status = 0;
        return;
    }
    request.status = 1;
    const QString from = request.from;
    const QString to = request.to;
    store.befriend(from, to);
    const auto appendContact = [&store](const QString& viewer, const QString& peer) {
        return QJsonObject { { QStringLiteral("type"), QStringLiteral("appendContact") },
            { QStringLiteral("data"), store.friendContactJson(viewer, peer) } };
    };
    demo.pushToUser(to, appendContact(to, from), except);
    demo.pushToUser(from, appendContact(from, to));
}

bool DemoBackend::answerRequestAs(const QString& user, const QString& requester, bool agree)
{
    const DemoUser* target = m_store.findUser(user);
    const DemoUser* from = m_store.findUser(requester);
    if (!target || !from) {
        return false;
    }
    auto& requests = m_store.friendRequests();
    // The newest pending request between the two.
    const auto it
        = std::find_if(requests.rbegin(), requests.rend(), [&](const DemoFriendRequest& r) {
              return r.from == from->id && r.to == target->id && r.status == 2;
          });
    if (it == requests.rend()) {
        return false;
    }
    answerFriendRequest(*this, *it, agree, 0);
    return true;
}

} // namespace vt::test
