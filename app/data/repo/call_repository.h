#pragma once

#include <QJsonObject>
#include <QObject>

#include <QCoroTask>

namespace vt {

class ChatApi;

// Posts call signals to the peer. A signal goes at most once: a post that fails is not
// tried again behind the caller's back.
class CallRepository : public QObject {
    Q_OBJECT
public:
    explicit CallRepository(ChatApi& api, QObject* parent = nullptr);

    // The reply's data map; failures raise the REST errors, without a toast.
    virtual QCoro::Task<QJsonObject> sendSignal(QJsonObject body);

private:
    ChatApi& m_api;
};

} // namespace vt
