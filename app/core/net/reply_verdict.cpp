#include "core/net/reply_verdict.h"

#include <algorithm>

namespace vt {

namespace {

bool isConnectionError(QNetworkReply::NetworkError e)
{
    switch (e) {
    case QNetworkReply::ConnectionRefusedError:
    case QNetworkReply::HostNotFoundError:
    case QNetworkReply::TemporaryNetworkFailureError:
    case QNetworkReply::NetworkSessionFailedError:
    case QNetworkReply::UnknownNetworkError:
    case QNetworkReply::ProxyConnectionRefusedError:
    case QNetworkReply::ProxyNotFoundError:
        return true;
    default:
        return false;
    }
}

bool isBadReply(QNetworkReply::NetworkError e)
{
    return e == QNetworkReply::ProtocolFailure || e == QNetworkReply::ProtocolUnknownError
        || e == QNetworkReply::ProtocolInvalidOperationError;
}

template <typename E> ReplyVerdict failed(E exception)
{
    return { ReplyVerdict::Outcome::failed, std::make_unique<E>(std::move(exception)) };
}

} // namespace

ReplyVerdict judgeReply(int status, QNetworkReply::NetworkError error, bool timedOut)
{
    if (timedOut) {
        return failed(NetworkUnavailableException(NetworkUnavailableException::timeoutMessage()));
    }
    if (status == 401) {
        return failed(UnauthorizedException());
    }
    if (status > 499) {
        return failed(ServerException());
    }
    // Network-layer failures (the connection lost mid-reply too) are transport failures
    // whatever status line came before; HTTP error statuses are replies to read (Qt names a
    // 400 an invalid operation: it is read like a 404).
    const bool transportFailure
        = (error != QNetworkReply::NoError && error < QNetworkReply::ContentAccessDenied)
        || error == QNetworkReply::ProtocolFailure || error == QNetworkReply::ProtocolUnknownError;
    if (status > 0 && !transportFailure) {
        return {};
    }
    if (isConnectionError(error)) {
        return { ReplyVerdict::Outcome::noConnection, nullptr };
    }
    if (isBadReply(error)) {
        // The status line may have been fine while what followed it was not.
        return failed(
            UnknownApiException(UnknownApiException::badReplyMessage(std::max(status, 0))));
    }
    return failed(UnknownApiException());
}

} // namespace vt
