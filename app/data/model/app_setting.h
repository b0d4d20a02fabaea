#pragma once

#include <QJsonObject>

#include <optional>

namespace vt {

// The user's local switches.
struct AppSetting {
    bool voiceStatus = true; // play the new-message sound
    bool vibrateStatus = true; // vibrate on a new message
    bool circleAvatar = false; // show avatars as circles

    // None or an empty object gives the defaults.
    [[nodiscard]] static AppSetting fromJson(const std::optional<QJsonObject>& map);
    [[nodiscard]] QJsonObject toJson() const;
    [[nodiscard]] AppSetting copyWith(std::optional<bool> voiceStatus,
        std::optional<bool> vibrateStatus = {}, std::optional<bool> circleAvatar = {}) const;

    bool operator==(const AppSetting& other) const = default;
};

} // namespace vt
