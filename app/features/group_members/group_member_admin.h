#pragma once

#include "domain/group_admin/member_admin_actions.h"

#include <QPointer>

namespace vt {

class AppI18n;
class Clock;
class GroupAdminRepository;
class GroupMemberSheets;
class NoticeBus;

// The profile card's member block: mute, manager toggle and removal through the member
// sheets and the group administration repository. A refused step is logged and toasted and
// the card stays as it was.
class GroupMemberAdmin final : public MemberAdminActions {
    Q_OBJECT
public:
    GroupMemberAdmin(GroupAdminRepository& groups, GroupMemberSheets& sheets, NoticeBus& notices,
        AppI18n& i18n, Clock& clock, QObject* parent = nullptr);

    QCoro::Task<Outcome> run(Kind kind, QQuickItem* context, QString groupId, QString userId,
        QJsonObject userInfo) override;

Q_SIGNALS:
    // A flow is waiting for the server (a second tap is ignored meanwhile).
    void busyChanged(bool busy);

private:
    QCoro::Task<Outcome> remove(QPointer<QQuickItem> context, QString groupId, QString userId);
    QCoro::Task<Outcome> toggleManager(
        QPointer<QQuickItem> context, QString groupId, QString userId, QJsonObject userInfo);
    QCoro::Task<Outcome> mute(
        QPointer<QQuickItem> context, QString groupId, QString userId, QJsonObject userInfo);
    void refused(const QString& what, const QString& message);

    GroupAdminRepository& m_groups;
    GroupMemberSheets& m_sheets;
    NoticeBus& m_notices;
    AppI18n& m_i18n;
    Clock& m_clock;
    bool m_busy = false;
};

} // namespace vt
