/*
 * Posts the requests that list, add, delete and move stickers. Deleting and moving share idsBody,
 * so their bodies are alike and the path alone tells them apart.
 */
#include "data/api/emoji_api.h"

#include "core/net/api_client.h"

#include <QJsonArray>

namespace vt {

namespace {

// Keeps the order and any duplicates: 3 then 1 gives {"ids":[3,1]}. An empty list gives
// {"ids":[]}, which is still posted.
QJsonObject idsBody(const QList<qint64>& ids)
{
    QJsonArray list;
    for (const qint64 id : ids) {
        list.append(id);
    }
    return QJsonObject { { QStringLiteral("ids"), list } };
}

} // namespace

EmojiApi::EmojiApi(ApiClient& client)
    : m_client(client)
{
}

QCoro::Task<QList<QJsonObject>> EmojiApi::list()
{
    return m_client.postListMaps(QStringLiteral("/enterprise/emoji/index"), QJsonObject {});
}

QCoro::Task<> EmojiApi::add(qint64 fileId)
{
    return m_client.postVoid(QStringLiteral("/enterprise/emoji/add"),
        QJsonObject { { QStringLiteral("file_id"), fileId } });
}

QCoro::Task<> EmojiApi::del(QList<qint64> ids)
{
    return m_client.postVoid(QStringLiteral("/enterprise/emoji/del"), idsBody(ids));
}

QCoro::Task<> EmojiApi::move(QList<qint64> ids)
{
    return m_client.postVoid(QStringLiteral("/enterprise/emoji/move"), idsBody(ids));
}

} // namespace vt
