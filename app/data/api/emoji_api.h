#pragma once

#include <QJsonObject>
#include <QList>

#include <QCoroTask>

namespace vt {

class ApiClient;

// The user's saved stickers. Failures are shown, then thrown.
class EmojiApi {
public:
    explicit EmojiApi(ApiClient& client);

    QCoro::Task<QList<QJsonObject>> list();
    QCoro::Task<> add(qint64 fileId);
    QCoro::Task<> del(QList<qint64> ids);
    // Moves the stickers to the front.
    QCoro::Task<> move(QList<qint64> ids);

private:
    ApiClient& m_client;
};

} // namespace vt
