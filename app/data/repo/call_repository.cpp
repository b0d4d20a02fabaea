/*
 * Passes a call signal's body to ChatApi and returns its reply, letting exceptions through to the
 * caller.
 */
#include "data/repo/call_repository.h"

#include "data/api/chat_api.h"

namespace vt {

CallRepository::CallRepository(ChatApi& api, QObject* parent)
    : QObject(parent)
    , m_api(api)
{
}

QCoro::Task<QJsonObject> CallRepository::sendSignal(QJsonObject body)
{
    co_return co_await m_api.sendToMsg(std::move(body));
}

} // namespace vt
