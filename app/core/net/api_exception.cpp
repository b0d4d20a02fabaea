/*
 * Holds the user-facing messages and the printed forms of the REST layer's failures. The base
 * class prints a failure from the virtual kindName and its message, and what() returns that text
 * as bytes; the business kind adds its code. The default messages serve as default constructor
 * arguments, so a kind thrown without a text still has one to show.
 */
#include "core/net/api_exception.h"

namespace vt {

ApiException::ApiException(QString message)
    : m_message(std::move(message))
{
}

ApiException::~ApiException() = default;
ApiException::ApiException(const ApiException&) = default;
ApiException& ApiException::operator=(const ApiException&) = default;

QString ApiException::toString() const
{
    return kindName() + QLatin1Char('(') + m_message + QLatin1Char(')');
}

const char* ApiException::what() const noexcept
{
    // The text is kept in the exception because the returned pointer must stay valid after the
    // call. It is never empty once built, as it holds at least the kind's name and brackets, so
    // empty means not built yet.
    if (m_what.isEmpty()) {
        m_what = toString().toUtf8();
    }
    return m_what.constData();
}

BusinessException::BusinessException(qint64 code, QString message)
    : ApiExceptionKind(std::move(message))
    , m_code(code)
{
}

QString BusinessException::kindName() const
{
    return QStringLiteral("BusinessException");
}

QString BusinessException::toString() const
{
    // The message goes in last, so a "%1" inside it is left as it is.
    return QStringLiteral("BusinessException(%1, %2)").arg(m_code).arg(message());
}

SessionExpiredException::SessionExpiredException(QString message)
    : ApiExceptionKind(std::move(message))
{
}

// Worded differently from UnauthorizedException's, so the two causes can be told apart on screen.
QString SessionExpiredException::defaultMessage()
{
    return QStringLiteral("登录状态已失效，请重新登录");
}

QString SessionExpiredException::kindName() const
{
    return QStringLiteral("SessionExpiredException");
}

UnauthorizedException::UnauthorizedException(QString message)
    : ApiExceptionKind(std::move(message))
{
}

QString UnauthorizedException::defaultMessage()
{
    return QStringLiteral("登录状态已过期，请重新登录");
}

QString UnauthorizedException::kindName() const
{
    return QStringLiteral("UnauthorizedException");
}

ServerException::ServerException(QString message)
    : ApiExceptionKind(std::move(message))
{
}

QString ServerException::defaultMessage()
{
    return QStringLiteral("服务器繁忙，请稍后再试");
}

QString ServerException::kindName() const
{
    return QStringLiteral("ServerException");
}

NetworkUnavailableException::NetworkUnavailableException(QString message)
    : ApiExceptionKind(std::move(message))
{
}

// Has to be passed explicitly: the constructor's default is the no-network message.
QString NetworkUnavailableException::timeoutMessage()
{
    return QStringLiteral("请求超时，请检查网络后重试");
}

QString NetworkUnavailableException::noNetworkMessage()
{
    return QStringLiteral("当前网络不可用，请检查网络设置");
}

QString NetworkUnavailableException::kindName() const
{
    return QStringLiteral("NetworkUnavailableException");
}

UnknownApiException::UnknownApiException(QString message)
    : ApiExceptionKind(std::move(message))
{
}

QString UnknownApiException::genericMessage()
{
    return QStringLiteral("请求失败，请稍后再试");
}

// A status of 404 gives "请求失败（HTTP 404）".
QString UnknownApiException::badReplyMessage(int httpStatus)
{
    return QStringLiteral("请求失败（HTTP %1）").arg(httpStatus);
}

QString UnknownApiException::kindName() const
{
    return QStringLiteral("UnknownApiException");
}

} // namespace vt
