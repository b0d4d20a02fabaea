/*
 * Turns each group operation into one POST through the shared ApiClient, with the arguments packed
 * into a small JSON object. The client method chosen fixes the shape of the answer: a list, a
 * page, a map, or nothing. Only groupList awaits its reply, because it still has to convert the
 * rows; the others hand the client's task straight back, so results and exceptions reach the
 * caller untouched. The sole state is a reference to the client, which must outlive this object.
 */
#include "data/api/group_api.h"

#include "core/net/api_client.h"
#include "data/model/listed_contact.h"

#include <QJsonArray>

namespace vt {

GroupApi::GroupApi(ApiClient& client)
    : m_client(client)
{
}

// A coroutine, unlike its neighbours, since the rows become ListedContact values after the reply
// has arrived.
QCoro::Task<QList<ListedContact>> GroupApi::groupList()
{
    // A named empty body keeps the construction of a temporary out of the co_await expression.
    const QJsonObject none;
    const QList<QJsonObject> rows
        = co_await m_client.postListMaps(QStringLiteral("/enterprise/im/getGroupList"), none);
    co_return ListedContact::fromServerJson(rows);
}

// Same endpoint and empty body as groupList, but the entries are left unparsed for the caller to
// convert.
QCoro::Task<QList<QByteArray>> GroupApi::groupListTexts()
{
    return m_client.postListTexts(QStringLiteral("/enterprise/im/getGroupList"), QJsonObject {});
}

// The ids go out as a JSON array of strings, numeric ones included; an empty list is sent as an
// empty array.
QCoro::Task<QJsonObject> GroupApi::add(QStringList userIds)
{
    return m_client.postMap(QStringLiteral("/enterprise/group/add"),
        QJsonObject { { QStringLiteral("user_ids"), QJsonArray::fromStringList(userIds) } },
        { .notify = false });
}

// The group travels as "group_id" here and in joinGroup and the member lists, but as "id" in the
// methods that change a group. The keys are not interchangeable.
QCoro::Task<QJsonObject> GroupApi::groupInfo(QString groupId, bool notify)
{
    return m_client.postMap(QStringLiteral("/enterprise/group/groupInfo"),
        QJsonObject { { QStringLiteral("group_id"), groupId } }, { .notify = notify });
}

QCoro::Task<QJsonObject> GroupApi::joinGroup(QString groupId, QString inviteUid)
{
    return m_client.postMap(QStringLiteral("/enterprise/group/joinGroup"),
        QJsonObject {
            { QStringLiteral("group_id"), groupId },
            { QStringLiteral("inviteUid"), inviteUid },
        });
}

QCoro::Task<QJsonObject> GroupApi::groupSetting(QString id, QJsonObject setting)
{
    return m_client.postMap(QStringLiteral("/enterprise/group/groupSetting"),
        QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("setting"), setting } });
}

QCoro::Task<> GroupApi::editName(QString id, QString displayName)
{
    return m_client.postVoid(QStringLiteral("/enterprise/group/editGroupName"),
        QJsonObject {
            { QStringLiteral("id"), id },
            { QStringLiteral("displayName"), displayName },
        });
}

// Shares endpoint and body with userListMaps; choose this one when the ApiPage around the rows is
// needed and the other for the bare rows.
QCoro::Task<ApiPage> GroupApi::userListPage(QString groupId)
{
    return m_client.postPage(QStringLiteral("/enterprise/group/groupUserList"),
        QJsonObject { { QStringLiteral("group_id"), groupId } });
}

QCoro::Task<QList<QJsonObject>> GroupApi::userListMaps(QString groupId)
{
    return m_client.postListMaps(QStringLiteral("/enterprise/group/groupUserList"),
        QJsonObject { { QStringLiteral("group_id"), groupId } });
}

QCoro::Task<> GroupApi::addUser(QString id, QStringList userIds)
{
    return m_client.postVoid(QStringLiteral("/enterprise/group/addGroupUser"),
        QJsonObject {
            { QStringLiteral("id"), id },
            { QStringLiteral("user_ids"), QJsonArray::fromStringList(userIds) },
        });
}

// The flag keeps the JSON type the caller gave it, so 0 and false stay different on the wire. An
// undefined QJsonValue would drop "is_black" from the body, as QJsonObject does not store
// undefined values.
QCoro::Task<> GroupApi::removeUser(QString id, QString userId, QJsonValue isBlack)
{
    return m_client.postVoid(QStringLiteral("/enterprise/group/removeUser"),
        QJsonObject {
            { QStringLiteral("id"), id },
            { QStringLiteral("user_id"), userId },
            { QStringLiteral("is_black"), isBlack },
        });
}

QCoro::Task<> GroupApi::removeGroup(QString id)
{
    return m_client.postVoid(QStringLiteral("/enterprise/group/removeGroup"),
        QJsonObject { { QStringLiteral("id"), id } });
}

QCoro::Task<> GroupApi::clearMessage(QString id)
{
    return m_client.postVoid(QStringLiteral("/enterprise/group/clearMessage"),
        QJsonObject { { QStringLiteral("id"), id } });
}

// Both numbers are always sent, zeros included, and no range is checked here.
QCoro::Task<> GroupApi::setNoSpeak(QString id, QString userId, int noSpeakDay, int noSpeakTimer)
{
    return m_client.postVoid(QStringLiteral("/enterprise/group/setNoSpeak"),
        QJsonObject {
            { QStringLiteral("id"), id },
            { QStringLiteral("user_id"), userId },
            { QStringLiteral("noSpeakDay"), noSpeakDay },
            { QStringLiteral("noSpeakTimer"), noSpeakTimer },
        });
}

QCoro::Task<> GroupApi::setManager(QString id, QString userId, int role)
{
    return m_client.postVoid(QStringLiteral("/enterprise/group/setManager"),
        QJsonObject {
            { QStringLiteral("id"), id },
            { QStringLiteral("user_id"), userId },
            { QStringLiteral("role"), role },
        });
}

QCoro::Task<> GroupApi::changeOwner(QString id, QString userId)
{
    return m_client.postVoid(QStringLiteral("/enterprise/group/changeOwner"),
        QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("user_id"), userId } });
}

// An empty notice is still sent, as an empty string.
QCoro::Task<> GroupApi::setNotice(QString id, QString notice)
{
    return m_client.postVoid(QStringLiteral("/enterprise/group/setNotice"),
        QJsonObject { { QStringLiteral("id"), id }, { QStringLiteral("notice"), notice } });
}

} // namespace vt
