#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace vt {

class ApiException;

enum class SfuFailureKind {
    rejected, // the server refused the step; the session stays usable
    sessionGone, // the server no longer has the session
    sessionConflict, // business code 4003
    unauthorized, // not allowed, or the sign-in is no longer valid
    unknownOutcome, // network, server and unknown errors, business code 4005
};

[[nodiscard]] QString sfuFailureKindName(SfuFailureKind kind);

// The error of every control step of a group call.
class SfuFailure : public std::exception {
public:
    static constexpr int kNoSessionCode = 4001;
    static constexpr int kSessionGoneCode = 4002;
    static constexpr int kConflictCode = 4003;
    static constexpr int kForbiddenCode = 4004;
    static constexpr int kUnknownOutcomeCode = 4005;

    SfuFailure(SfuFailureKind kind, QString message, std::optional<qint64> code, QString operation);

    [[nodiscard]] static SfuFailure fromApiException(const ApiException& error, QString operation);
    // Code 4005: the outcome of the step is not known (ICE did not connect in time).
    [[nodiscard]] static SfuFailure fromCode(QString message, QString operation);

    [[nodiscard]] SfuFailureKind kind() const { return m_kind; }
    [[nodiscard]] const QString& message() const { return m_message; }
    [[nodiscard]] std::optional<qint64> code() const { return m_code; }
    [[nodiscard]] const QString& operation() const { return m_operation; }
    // The REST failure it came from, or null.
    [[nodiscard]] const std::shared_ptr<const ApiException>& cause() const { return m_cause; }
    // The backend no longer accepts the sign-in (not a refusal of this one step).
    [[nodiscard]] bool endsSession() const;
    // The server session and its connection can no longer be trusted.
    [[nodiscard]] bool requiresRebuild() const;
    // "SfuFailure(kind, code=4002, publish): message"
    [[nodiscard]] QString toString() const;
    [[nodiscard]] const char* what() const noexcept override;

private:
    SfuFailureKind m_kind;
    QString m_message;
    std::optional<qint64> m_code;
    QString m_operation;
    std::shared_ptr<const ApiException> m_cause;
    QByteArray m_what;
};

} // namespace vt
