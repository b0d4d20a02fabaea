#pragma once

#include <QString>
#include <QVariant>

#include <stdexcept>

namespace vt {

// The other side answered with an error.
class PlatformException : public std::runtime_error {
public:
    PlatformException(QString code, QString message, QVariant details = {})
        : std::runtime_error((code + QStringLiteral(": ") + message).toStdString())
        , m_code(std::move(code))
        , m_message(std::move(message))
        , m_details(std::move(details))
    {
    }
    [[nodiscard]] const QString& code() const { return m_code; }
    [[nodiscard]] const QString& message() const { return m_message; }
    [[nodiscard]] const QVariant& details() const { return m_details; }

private:
    QString m_code;
    QString m_message;
    QVariant m_details;
};

// Nobody answers the method: no handler on the channel, or the handler does not know it.
class MissingPluginException : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

} // namespace vt
