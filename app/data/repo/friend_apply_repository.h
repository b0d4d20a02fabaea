#pragma once

#include "data/model/friend_apply.h"

#include <QObject>

#include <QCoroTask>

namespace vt {

class FriendApi;

// Pages of friend requests and the answer to one.
class FriendApplyRepository : public QObject {
    Q_OBJECT
public:
    static constexpr int kPageSize = 10;

    explicit FriendApplyRepository(FriendApi& api, QObject* parent = nullptr);

    // Ten requests of `tab` from `page` on. Failures pass on (already shown).
    QCoro::Task<ApplyPageResult> page(int page, ApplyTab tab);
    // Agrees to or refuses a request; answers the server's message (empty when none). An
    // empty id fails before anything is sent.
    QCoro::Task<QString> respond(bool agree, QString friendId);

private:
    FriendApi& m_api;
};

} // namespace vt
