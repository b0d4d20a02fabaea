/*
 * Converts a mute choice into its log text and the two server fields, reading the stored days only
 * through clampedDays() so that both agree.
 */
#include "domain/group_admin/no_speak_choice.h"

#include <algorithm>

namespace vt {

int NoSpeakChoice::clampedDays() const
{
    // The stored days stay as given, so 0 yields 1 and 400 yields 365 here, while operator== still
    // tells custom(400) from custom(365).
    return std::clamp(days, kMinDays, kMaxDays);
}

QString NoSpeakChoice::toString() const
{
    if (!isCustom()) {
        return QStringLiteral("NoSpeakChoice.preset(%1)").arg(presetCode);
    }
    return QStringLiteral("NoSpeakChoice.custom(%1 天)").arg(clampedDays());
}

const QList<NoSpeakPreset>& noSpeakPresets()
{
    // Built on the first call and shared afterwards, so the returned reference stays valid.
    static const QList<NoSpeakPreset> presets {
        { 1, QStringLiteral("common.tenM") },
        { 2, QStringLiteral("common.oneHour") },
        { 3, QStringLiteral("common.threeHour") },
        { 4, QStringLiteral("common.oneDay") },
    };
    return presets;
}

QJsonObject noSpeakPayload(
    const std::optional<NoSpeakChoice>& choice, const QString& groupId, const QString& userId)
{
    int day = 0;
    int timer = 0;
    if (choice && !choice->isCustom()) {
        day = 1;
        timer = choice->presetCode;
    } else if (choice) {
        day = choice->clampedDays();
    }
    return QJsonObject {
        { QStringLiteral("id"), groupId },
        { QStringLiteral("user_id"), userId },
        { QStringLiteral("noSpeakDay"), day },
        { QStringLiteral("noSpeakTimer"), timer },
    };
}

} // namespace vt
