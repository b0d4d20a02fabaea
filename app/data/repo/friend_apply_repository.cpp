/*
 * Friend requests go straight through to the REST API and nothing is kept here: one call reads a
 * page of rows into models, the other sends the answer to one request.
 */
#include "data/repo/friend_apply_repository.h"

#include "core/net/api_exception.h"
#include "core/net/api_response.h"
#include "data/api/friend_api.h"

namespace vt {

FriendApplyRepository::FriendApplyRepository(FriendApi& api, QObject* parent)
    : QObject(parent)
    , m_api(api)
{
}

QCoro::Task<ApplyPageResult> FriendApplyRepository::page(int page, ApplyTab tab)
{
    const ApiPage answer = co_await m_api.applyPage(page, kPageSize, isMineValue(tab));
    // The page number asked for travels back with the rows.
    co_return ApplyPageResult { parseApplyRows(answer.rows), int(answer.count), page };
}

QCoro::Task<QString> FriendApplyRepository::respond(bool agree, QString friendId)
{
    if (friendId.isEmpty()) {
        throw UnknownApiException(QStringLiteral("这条申请缺少 friend_id，无法处理"));
    }
    co_return co_await m_api.acceptApply(friendId, agree);
}

} // namespace vt
