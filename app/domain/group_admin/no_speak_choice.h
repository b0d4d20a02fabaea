#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

#include <optional>

namespace vt {

// The mute chosen for one member: a preset (code 1 to 4, the server turns it into a length)
// or, with code 0, a number of days.
struct NoSpeakChoice {
    static constexpr int kMinDays = 1;
    static constexpr int kMaxDays = 365;

    int presetCode = 0;
    int days = 1;

    [[nodiscard]] static NoSpeakChoice preset(int code) { return { code, 1 }; }
    [[nodiscard]] static NoSpeakChoice custom(int days) { return { 0, days }; }

    [[nodiscard]] bool isCustom() const { return presetCode == 0; }
    // The days held within 1 and 365.
    [[nodiscard]] int clampedDays() const;
    // "NoSpeakChoice.preset(<code>)" or "NoSpeakChoice.custom(<clamped days> 天)".
    [[nodiscard]] QString toString() const;

    friend bool operator==(const NoSpeakChoice&, const NoSpeakChoice&) = default;
};

// One preset of the mute sheet: its code and the translation key of its label.
struct NoSpeakPreset {
    int code = 0;
    QString labelKey;
};

// The four presets in the order the sheet shows them.
[[nodiscard]] const QList<NoSpeakPreset>& noSpeakPresets();

// The body of a mute: {"id", "user_id", "noSpeakDay", "noSpeakTimer"}. A preset sends 1 and
// its code, a custom choice its clamped days and 0, no choice (lifting the mute) 0 and 0.
[[nodiscard]] QJsonObject noSpeakPayload(
    const std::optional<NoSpeakChoice>& choice, const QString& groupId, const QString& userId);

} // namespace vt
