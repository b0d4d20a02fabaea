#pragma once

#include <QVariant>

#include <optional>

namespace vt::host {

// A number from an argument map: integers and reals are accepted alike; anything else is none.
[[nodiscard]] inline std::optional<double> numberArg(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong:
        return value.toDouble();
    default:
        return std::nullopt;
    }
}

[[nodiscard]] inline QString stringArg(const QVariant& value)
{
    return value.typeId() == QMetaType::QString ? value.toString() : QString();
}

[[nodiscard]] inline bool boolArg(const QVariant& value)
{
    return value.typeId() == QMetaType::Bool && value.toBool();
}

[[nodiscard]] inline bool isMap(const QVariant& value)
{
    return value.typeId() == QMetaType::QVariantMap;
}

} // namespace vt::host
