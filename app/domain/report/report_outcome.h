#pragma once

#include <QString>

#include <memory>

namespace vt {

class ApiException;

// What became of one submission.
struct ReportOutcome {
    enum class Kind { accepted, rejected, unavailable };

    Kind kind = Kind::accepted;
    // The error's text; empty when accepted.
    QString message;
    // Rejected: the translation key of the server's code, empty when it has none.
    QString key;
    // Unavailable: the error ends the session.
    bool needsRelogin = false;
    // Unavailable: the failure itself, so the caller can tell whose session it ended.
    std::shared_ptr<const ApiException> error;

    [[nodiscard]] static ReportOutcome accepted();
    // A business refusal is rejected (with the key of its code); any other failure leaves
    // the service unavailable.
    [[nodiscard]] static ReportOutcome fromApiException(const ApiException& error);
    // The key of a business refusal's code, empty for codes outside 4101..4106.
    [[nodiscard]] static QString keyOfCode(qint64 code);
};

} // namespace vt
