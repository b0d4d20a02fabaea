#pragma once

#include "data/model/message.h"

#include <QString>

#include <optional>

namespace vt {

// The outcome of one send or resend.
struct SendResult {
    // The message after the attempt, with its local id; "sent" or "failed".
    Message message;
    // The server accepted the message.
    bool ok = false;
    // On failure the user-facing text of the error (or the resend refusal); none on success.
    std::optional<QString> error;

    // "SendResult(ok=true, <msg_id, else client id, else local id>)".
    [[nodiscard]] QString toString() const;
};

} // namespace vt
