/*
 * Turns the user's switches into a JSON object and back, and makes changed copies of them. Both
 * directions share the same three key names, so a key renamed on one side only would no longer be
 * read back.
 */
#include "data/model/app_setting.h"

#include "core/util/json.h"

namespace vt {

AppSetting AppSetting::fromJson(const std::optional<QJsonObject>& map)
{
    AppSetting s;
    if (!map || map->isEmpty()) {
        return s;
    }
    // The fallback is the member's own initial value, so the defaults stay in the struct alone.
    s.voiceStatus = json::asBool(map->value(QLatin1String("voiceStatus")), s.voiceStatus);
    s.vibrateStatus = json::asBool(map->value(QLatin1String("vibrateStatus")), s.vibrateStatus);
    s.circleAvatar = json::asBool(map->value(QLatin1String("circleAvatar")), s.circleAvatar);
    return s;
}

QJsonObject AppSetting::toJson() const
{
    return QJsonObject {
        { QStringLiteral("voiceStatus"), voiceStatus },
        { QStringLiteral("vibrateStatus"), vibrateStatus },
        { QStringLiteral("circleAvatar"), circleAvatar },
    };
}

AppSetting AppSetting::copyWith(std::optional<bool> voiceStatus, std::optional<bool> vibrateStatus,
    std::optional<bool> circleAvatar) const
{
    AppSetting s = *this;
    // An empty optional keeps the current value, while an explicit false overwrites it.
    s.voiceStatus = voiceStatus.value_or(s.voiceStatus);
    s.vibrateStatus = vibrateStatus.value_or(s.vibrateStatus);
    s.circleAvatar = circleAvatar.value_or(s.circleAvatar);
    return s;
}

} // namespace vt
