#pragma once

#include <QByteArray>
#include <QString>

#include <exception>
#include <memory>
#include <optional>

namespace vt {

// The one failure family of the REST layer. Every failure of a backend call (transport, HTTP
// status, business code) arrives as one of the six concrete kinds below.
class ApiException : public std::exception {
public:
    enum class Kind { business, sessionExpired, unauthorized, server, networkUnavailable, unknown };

    explicit ApiException(QString message);
    ~ApiException() override;
    ApiException(const ApiException&);
    ApiException& operator=(const ApiException&);

    [[nodiscard]] const QString& message() const { return m_message; }
    [[nodiscard]] virtual Kind kind() const = 0;
    // True when the backend no longer accepts the session: the user must sign in again.
    [[nodiscard]] virtual bool endsSession() const { return false; }
    [[nodiscard]] virtual QString kindName() const = 0;
    // "Kind(message)"; a business failure prints "BusinessException(code, message)".
    [[nodiscard]] virtual QString toString() const;
    [[nodiscard]] const char* what() const noexcept override;

    // Rethrows this exception as its concrete kind.
    [[noreturn]] virtual void raise() const = 0;
    [[nodiscard]] virtual std::unique_ptr<ApiException> clone() const = 0;

    // Which session the failed request belonged to, set by ApiClient. A session-ending failure
    // asks for a new sign-in only when the request carried the token that is current now.
    struct RequestSession {
        std::optional<QByteArray> tokenDigest; // none: the request carried no token
        bool reloginAllowed = true; // false: only show the toast
    };
    void setRequestSession(RequestSession session) { m_session = std::move(session); }
    [[nodiscard]] const std::optional<RequestSession>& requestSession() const { return m_session; }

private:
    QString m_message;
    std::optional<RequestSession> m_session;
    mutable QByteArray m_what;
};

namespace detail {
template <typename Self, ApiException::Kind K> class ApiExceptionKind : public ApiException {
public:
    using ApiException::ApiException;
    [[nodiscard]] Kind kind() const override { return K; }
    [[noreturn]] void raise() const override { throw static_cast<const Self&>(*this); }
    [[nodiscard]] std::unique_ptr<ApiException> clone() const override
    {
        return std::make_unique<Self>(static_cast<const Self&>(*this));
    }
};
} // namespace detail

// An envelope whose code is neither 0 nor -1.
class BusinessException final
    : public detail::ApiExceptionKind<BusinessException, ApiException::Kind::business> {
public:
    BusinessException(qint64 code, QString message);
    [[nodiscard]] qint64 code() const { return m_code; }
    [[nodiscard]] QString kindName() const override;
    [[nodiscard]] QString toString() const override;

private:
    qint64 m_code;
};

// Envelope code -1.
class SessionExpiredException final
    : public detail::ApiExceptionKind<SessionExpiredException, ApiException::Kind::sessionExpired> {
public:
    explicit SessionExpiredException(QString message = defaultMessage());
    [[nodiscard]] static QString defaultMessage();
    [[nodiscard]] bool endsSession() const override { return true; }
    [[nodiscard]] QString kindName() const override;
};

// HTTP status 401.
class UnauthorizedException final
    : public detail::ApiExceptionKind<UnauthorizedException, ApiException::Kind::unauthorized> {
public:
    explicit UnauthorizedException(QString message = defaultMessage());
    [[nodiscard]] static QString defaultMessage();
    [[nodiscard]] bool endsSession() const override { return true; }
    [[nodiscard]] QString kindName() const override;
};

// HTTP status 500 and above.
class ServerException final
    : public detail::ApiExceptionKind<ServerException, ApiException::Kind::server> {
public:
    explicit ServerException(QString message = defaultMessage());
    [[nodiscard]] static QString defaultMessage();
    [[nodiscard]] QString kindName() const override;
};

// Timeouts and connection failures.
class NetworkUnavailableException final
    : public detail::ApiExceptionKind<NetworkUnavailableException,
          ApiException::Kind::networkUnavailable> {
public:
    explicit NetworkUnavailableException(QString message = noNetworkMessage());
    [[nodiscard]] static QString timeoutMessage();
    [[nodiscard]] static QString noNetworkMessage();
    [[nodiscard]] QString kindName() const override;
};

// Every other transport failure.
class UnknownApiException final
    : public detail::ApiExceptionKind<UnknownApiException, ApiException::Kind::unknown> {
public:
    explicit UnknownApiException(QString message = genericMessage());
    [[nodiscard]] static QString genericMessage();
    [[nodiscard]] static QString badReplyMessage(int httpStatus);
    [[nodiscard]] QString kindName() const override;
};

} // namespace vt
