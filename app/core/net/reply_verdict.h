#pragma once

#include "core/net/api_exception.h"

#include <QNetworkReply>

#include <memory>

namespace vt {

// What a finished reply stands for before its body is looked at, from its HTTP status (0 when
// it has none), the transport's error and whether the call's own limit cut it off.
struct ReplyVerdict {
    enum class Outcome {
        readBody, // a reply: its body is the envelope
        noConnection, // no connection was made; worth one more attempt
        failed, // `failure` says how
    };
    Outcome outcome = Outcome::readBody;
    std::unique_ptr<ApiException> failure;
};

[[nodiscard]] ReplyVerdict judgeReply(int status, QNetworkReply::NetworkError error, bool timedOut);

} // namespace vt
