#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>

namespace vt {

// Which optional rows of a group's card a user sees, from the stored conversation's extra map
// and the user's rank in the group.
struct GroupCardRows {
    bool qrCode = false; // inviting is open ("invite" reads "1")
    bool management = false; // owners and managers
    QString noticeAuth; // "1" lets the notice page edit, else "0"

    bool operator==(const GroupCardRows&) const = default;
};

// One switch of the group management sheet.
struct GroupSettingSwitch {
    QString key;
    QString titleKey;
    QString subtitleKey;
};

// One choice of who may speak, with the value stored under "nospeak".
struct GroupSpeakOption {
    int value = 0;
    QString labelKey;
};

[[nodiscard]] GroupCardRows groupCardRowsOf(const QJsonObject& extra, bool owner, bool manager);

// The stored "setting" map; empty when missing or not a map.
[[nodiscard]] QJsonObject groupSettingOf(const QJsonObject& extra);
// The stored notice text; empty when there is none.
[[nodiscard]] QString groupNoticeOf(const QJsonObject& extra);

// A switch is on only when the text of its value is exactly "1" (the number 1 counts).
[[nodiscard]] bool groupSettingOn(const QJsonObject& setting, const QString& key);
// "nospeak" read as an integer, 0 when missing or unreadable.
[[nodiscard]] int groupNoSpeakOf(const QJsonObject& setting);

// The copy with the switch written as "1" or "0"; other keys keep their values and types.
[[nodiscard]] QJsonObject withGroupSwitch(QJsonObject setting, const QString& key, bool on);
// The copy with "nospeak" written as decimal text; a cleared choice (below 0) writes "0".
[[nodiscard]] QJsonObject withGroupNoSpeak(QJsonObject setting, int value);

// The four switches of the sheet, in the order shown.
[[nodiscard]] const QList<GroupSettingSwitch>& groupSettingSwitches();
// The three speaking choices, in the order shown.
[[nodiscard]] const QList<GroupSpeakOption>& groupSpeakOptions();

} // namespace vt
