#pragma once

#include "core/util/owned_task.h"
#include "data/model/group_join_info.h"
#include "features/people/people_page_controller.h"

#include <QCoroTask>
#include <QObject>
#include <QtQml/qqmlregistration.h>

#include <optional>

namespace vt {

class AppI18n;
class AppRouter;
class GroupAdminRepository;
class NoticeBus;

// A group's card from a scanned or shared code: its picture, name and size, and one button
// that joins it (when invitations are open) or, for a member, opens its chat.
class GroupJoinController : public vt::PeoplePageController {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the people routes")
    Q_PROPERTY(QString groupId READ groupId CONSTANT)
    Q_PROPERTY(bool loading READ loading NOTIFY stateChanged)
    Q_PROPERTY(bool hasInfo READ hasInfo NOTIFY stateChanged)
    Q_PROPERTY(QString errorText READ errorText NOTIFY stateChanged)
    Q_PROPERTY(QString avatar READ avatar NOTIFY stateChanged)
    // The name, with the member count in brackets when there is one.
    Q_PROPERTY(QString title READ title NOTIFY stateChanged)
    Q_PROPERTY(bool joined READ joined NOTIFY stateChanged)
    Q_PROPERTY(bool joining READ joining NOTIFY stateChanged)
public:
    // What the page works with.
    struct Services {
        GroupAdminRepository& groups;
        AppI18n& i18n;
        AppRouter& router;
        NoticeBus& notices;
    };

    GroupJoinController(Services services, QString groupId, std::optional<GroupJoinInfo> info,
        QObject* parent = nullptr);

    [[nodiscard]] QString groupId() const { return m_groupId; }
    [[nodiscard]] bool loading() const { return m_loading; }
    [[nodiscard]] bool hasInfo() const { return m_info.has_value(); }
    [[nodiscard]] QString errorText() const;
    [[nodiscard]] QString avatar() const { return m_info ? m_info->avatar : QString(); }
    [[nodiscard]] QString title() const;
    [[nodiscard]] bool joined() const { return m_info && m_info->joined; }
    [[nodiscard]] bool joining() const { return m_joining; }
    [[nodiscard]] const std::optional<GroupJoinInfo>& info() const { return m_info; }

    Q_INVOKABLE void load();
    // Joins, or opens the chat of a group the user is in.
    Q_INVOKABLE void act();

Q_SIGNALS:
    void stateChanged();
    void loaded();
    void joinFinished();

private:
    OwnedTask<> doLoad();
    OwnedTask<> doJoin(GroupJoinInfo info);
    void openChat();

    Services m_services;
    QString m_groupId;
    std::optional<GroupJoinInfo> m_info;
    bool m_given = false;
    bool m_loading = true;
    QString m_error;
    bool m_joining = false;
};

} // namespace vt
