/*
 * Maps the errors of a group-call step to a few kinds a caller can act on. fromApiException
 * classifies a REST error and keeps a copy of it as the cause; fromCode makes a failure that has
 * no REST error behind it. The queries then work from the kind or the cause, and the text for
 * what() is built once in the constructor.
 */
#include "data/api/sfu_failure.h"

#include "core/net/api_exception.h"

namespace vt {

QString sfuFailureKindName(SfuFailureKind kind)
{
    switch (kind) {
    case SfuFailureKind::rejected:
        return QStringLiteral("rejected");
    case SfuFailureKind::sessionGone:
        return QStringLiteral("sessionGone");
    case SfuFailureKind::sessionConflict:
        return QStringLiteral("sessionConflict");
    case SfuFailureKind::unauthorized:
        return QStringLiteral("unauthorized");
    case SfuFailureKind::unknownOutcome:
        return QStringLiteral("unknownOutcome");
    }
    // Reached only by a value outside the enumerators. The switch has no default, so compilers can
    // warn when a new kind is not handled.
    return QStringLiteral("unknownOutcome");
}

// m_what must stay the last member declared: its initializer calls toString(), which reads the
// kind, message, code and operation set before it.
SfuFailure::SfuFailure(
    SfuFailureKind kind, QString message, std::optional<qint64> code, QString operation)
    : m_kind(kind)
    , m_message(std::move(message))
    , m_code(code)
    , m_operation(std::move(operation))
    , m_what(toString().toUtf8())
{
}

SfuFailure SfuFailure::fromApiException(const ApiException& error, QString operation)
{
    SfuFailureKind kind = SfuFailureKind::unknownOutcome;
    std::optional<qint64> code;
    switch (error.kind()) {
    case ApiException::Kind::business: {
        // The cast relies on kind() being `business` for BusinessException objects alone. Only
        // this branch sets a code.
        code = static_cast<const BusinessException&>(error).code();
        switch (*code) {
        case kSessionGoneCode:
            kind = SfuFailureKind::sessionGone;
            break;
        case kConflictCode:
            kind = SfuFailureKind::sessionConflict;
            break;
        case kForbiddenCode:
            kind = SfuFailureKind::unauthorized;
            break;
        case kUnknownOutcomeCode:
            kind = SfuFailureKind::unknownOutcome;
            break;
        // A business code without its own case is a plain refusal: 4002 gives sessionGone, while
        // 4010 would give rejected.
        default:
            kind = SfuFailureKind::rejected;
        }
        break;
    }
    case ApiException::Kind::sessionExpired:
    case ApiException::Kind::unauthorized:
        kind = SfuFailureKind::unauthorized;
        break;
    case ApiException::Kind::server:
    case ApiException::Kind::networkUnavailable:
    case ApiException::Kind::unknown:
        kind = SfuFailureKind::unknownOutcome;
        break;
    }
    SfuFailure failure { kind, error.message(), code, std::move(operation) };
    // Cloned because the caught exception may be gone once its handler ends, while the failure
    // travels on.
    failure.m_cause = std::shared_ptr<const ApiException>(error.clone());
    return failure;
}

SfuFailure SfuFailure::fromCode(QString message, QString operation)
{
    return { SfuFailureKind::unknownOutcome, std::move(message), kUnknownOutcomeCode,
        std::move(operation) };
}

// False without a cause, so a failure from fromCode never ends the sign-in.
bool SfuFailure::endsSession() const
{
    return m_cause && m_cause->endsSession();
}

// Codes 4002 and 4005 lead to true, 4003 and 4004 to false.
bool SfuFailure::requiresRebuild() const
{
    return m_kind == SfuFailureKind::sessionGone || m_kind == SfuFailureKind::unknownOutcome;
}

// Without a code that part is skipped, as in "SfuFailure(unauthorized, leave): message".
QString SfuFailure::toString() const
{
    QString text = QStringLiteral("SfuFailure(") + sfuFailureKindName(m_kind);
    if (m_code) {
        text += QStringLiteral(", code=") + QString::number(*m_code);
    }
    return text + QStringLiteral(", ") + m_operation + QStringLiteral("): ") + m_message;
}

// The pointer stays valid only as long as this object.
const char* SfuFailure::what() const noexcept
{
    return m_what.constData();
}

} // namespace vt
