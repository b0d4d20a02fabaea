#pragma once

#include <QString>

#include <stdexcept>

namespace vt {

// The recorder or a player could not do what was asked (missing element, device error).
class AudioError : public std::runtime_error {
public:
    explicit AudioError(const QString& message)
        : std::runtime_error(message.toStdString())
    {
    }
    [[nodiscard]] QString message() const { return QString::fromStdString(what()); }
};

} // namespace vt
