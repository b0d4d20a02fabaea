#include "core/ws/ws_event.h"

#include "core/util/json.h"

#include <QVariant>

#include <cmath>

namespace vt {

std::optional<WsEvent> WsEvent::tryParse(const QString& text)
{
    if (text.isEmpty()) {
        return std::nullopt;
    }
    auto frame = json::decodeObject(text.toUtf8());
    if (!frame) {
        return std::nullopt;
    }
    WsEvent event;
    event.type = json::asText(frame->value(QLatin1String("type")));
    if (event.type.isEmpty()) {
        return std::nullopt;
    }
    const QJsonValue data = frame->value(QLatin1String("data"));
    if (data.isObject()) {
        event.data = data.toObject();
    }
    event.frame = std::move(*frame);
    return event;
}

std::optional<qint64> WsEvent::intValue(const QString& key) const
{
    const QJsonValue v = data.value(key);
    if (v.isDouble()) {
        if (v.toVariant().typeId() == QMetaType::LongLong) {
            return v.toInteger();
        }
        const double t = std::trunc(v.toDouble());
        if (!std::isfinite(t) || t >= 9223372036854775808.0 || t < -9223372036854775808.0) {
            return std::nullopt;
        }
        return static_cast<qint64>(t);
    }
    if (v.isString()) {
        return json::parseInt(v.toString());
    }
    return std::nullopt;
}

QString WsEvent::toString() const
{
    return QStringLiteral("WsEvent(") + type + QLatin1Char(')');
}

} // namespace vt
