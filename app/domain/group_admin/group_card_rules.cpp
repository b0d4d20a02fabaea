/*
 * Reads and edits the group settings held in a conversation's extra map, and lists the choices of
 * the management sheet. The settings sit one level down, under "setting", with the notice beside
 * them, so groupSettingOf comes before groupSettingOn or groupNoSpeakOf. The functions that write
 * change a copy and store nothing; the caller has to save the result.
 */
#include "domain/group_admin/group_card_rules.h"

#include "core/util/json.h"

namespace vt {

namespace {

const QString kSetting = QStringLiteral("setting");
const QString kNotice = QStringLiteral("notice");
const QString kInvite = QStringLiteral("invite");
const QString kNoSpeak = QStringLiteral("nospeak");
const QString kOn = QStringLiteral("1");
const QString kOff = QStringLiteral("0");

} // namespace

GroupCardRows groupCardRowsOf(const QJsonObject& extra, bool owner, bool manager)
{
    GroupCardRows rows;
    // With {"setting": {"invite": "1"}} this is true; without a setting map the lookup finds no
    // value and gives false.
    rows.qrCode = groupSettingOn(groupSettingOf(extra), kInvite);
    rows.management = owner || manager;
    rows.noticeAuth = rows.management ? kOn : kOff;
    return rows;
}

QJsonObject groupSettingOf(const QJsonObject& extra)
{
    return json::asMap(extra.value(kSetting));
}

QString groupNoticeOf(const QJsonObject& extra)
{
    return json::asText(extra.value(kNotice));
}

bool groupSettingOn(const QJsonObject& setting, const QString& key)
{
    return json::asText(setting.value(key)) == kOn;
}

int groupNoSpeakOf(const QJsonObject& setting)
{
    return int(json::asInt(setting.value(kNoSpeak), 0));
}

QJsonObject withGroupSwitch(QJsonObject setting, const QString& key, bool on)
{
    // The other keys must survive, because GroupAdminRepository::saveSettings posts and stores the
    // map as a whole.
    setting.insert(key, on ? kOn : kOff);
    return setting;
}

QJsonObject withGroupNoSpeak(QJsonObject setting, int value)
{
    // -1 is written as "0" and 2 as "2".
    setting.insert(kNoSpeak, QString::number(value < 0 ? 0 : value));
    return setting;
}

const QList<GroupSettingSwitch>& groupSettingSwitches()
{
    // Built on first use and shared by reference afterwards; each key is one that groupSettingOn
    // and withGroupSwitch can take.
    static const QList<GroupSettingSwitch> switches {
        { QStringLiteral("manage"), QStringLiteral("group.ownerOrManage"),
            QStringLiteral("group.qihoansg") },
        { QStringLiteral("invite"), QStringLiteral("group.allowUserToInvite"),
            QStringLiteral("group.quasdbnan") },
        { QStringLiteral("history"), QStringLiteral("group.viewHistoryMsg"),
            QStringLiteral("group.qyxiasbn") },
        { QStringLiteral("profile"), QStringLiteral("group.allowToGroupUserAdd"),
            QStringLiteral("group.qwinqdqdqa") },
    };
    return switches;
}

const QList<GroupSpeakOption>& groupSpeakOptions()
{
    static const QList<GroupSpeakOption> options {
        { 0, QStringLiteral("common.close") },
        { 1, QStringLiteral("group.manageSpeak") },
        { 2, QStringLiteral("group.ownerSpeak") },
    };
    return options;
}

} // namespace vt
