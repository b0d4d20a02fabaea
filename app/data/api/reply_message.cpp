#include "data/api/reply_message.h"

#include "core/net/api_client.h"

namespace vt {

QCoro::Task<QString> replyMessage(ApiClient& client, QString path, QJsonObject body)
{
    // Converted before the await: GCC 12 mishandles temporaries converted inside it.
    const QJsonValue payload = std::move(body);
    const ApiResponse reply = co_await client.send(std::move(path), payload);
    co_return reply.msg.value_or(QString());
}

} // namespace vt
