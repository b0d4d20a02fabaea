#include "data/api/reply_message.h"

#include "core/net/api_client.h"

namespace vt {

QCoro::Task<QString> replyMessage(ApiClient& client, QString path, QJsonObject body)
{
    const ApiResponse reply = co_await client.send(std::move(path), std::move(body));
    co_return reply.msg.value_or(QString());
}

} // namespace vt
