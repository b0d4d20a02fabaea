#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QJsonValue>
#include <QList>
#include <QString>
#include <QStringList>

#include <QCoroTask>

namespace vt {

class ApiClient;
struct ApiPage;
struct ListedContact;

// Group administration. Unless noted, failures are shown to the user, then thrown.
class GroupApi {
public:
    explicit GroupApi(ApiClient& client);

    // The user's groups.
    QCoro::Task<QList<ListedContact>> groupList();
    // The same list as the text of each entry, for reading a long list one entry at a time.
    QCoro::Task<QList<QByteArray>> groupListTexts();

    // A new group with these members; the reply holds its "id". Quiet: the caller shows
    // its own text.
    QCoro::Task<QJsonObject> add(QStringList userIds);
    QCoro::Task<QJsonObject> groupInfo(QString groupId, bool notify = true);
    QCoro::Task<QJsonObject> joinGroup(QString groupId, QString inviteUid);
    // The whole settings map of the group.
    QCoro::Task<QJsonObject> groupSetting(QString id, QJsonObject setting);
    QCoro::Task<> editName(QString id, QString displayName);
    QCoro::Task<ApiPage> userListPage(QString groupId);
    QCoro::Task<QList<QJsonObject>> userListMaps(QString groupId);
    QCoro::Task<> addUser(QString id, QStringList userIds);
    // `isBlack` as the caller holds it: the number 0 when leaving the group oneself, the
    // caller's choice when removing a member.
    QCoro::Task<> removeUser(QString id, QString userId, QJsonValue isBlack);
    QCoro::Task<> removeGroup(QString id);
    QCoro::Task<> clearMessage(QString id);
    QCoro::Task<> setNoSpeak(QString id, QString userId, int noSpeakDay, int noSpeakTimer);
    // Role 2 appoints a manager, 3 makes a plain member.
    QCoro::Task<> setManager(QString id, QString userId, int role);
    QCoro::Task<> changeOwner(QString id, QString userId);
    QCoro::Task<> setNotice(QString id, QString notice);

private:
    ApiClient& m_client;
};

} // namespace vt
