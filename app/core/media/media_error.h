#pragma once

#include <QString>

#include <stdexcept>

namespace vt {

// A download, copy or save of media that failed; the message is for the log.
class MediaError : public std::runtime_error {
public:
    explicit MediaError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    [[nodiscard]] QString message() const { return QString::fromStdString(what()); }
};

} // namespace vt
