#pragma once

#include "data/model/group_member.h"
#include "domain/chat/group_permissions.h"
#include "domain/group_admin/no_speak_choice.h"

#include <QObject>
#include <QString>

#include <QCoroTask>

#include <optional>

class QQuickItem;

namespace vt {

class AppI18n;
class Dialogs;

// What the mute sheet answers: apply a choice, or (no choice) lift the mute.
struct NoSpeakSheetResult {
    std::optional<NoSpeakChoice> choice;

    // "NoSpeakSheetResult.apply(<choice>)" or "NoSpeakSheetResult.cancelMute()".
    [[nodiscard]] QString toString() const;
    friend bool operator==(const NoSpeakSheetResult&, const NoSpeakSheetResult&) = default;
};

// The dialogs of member management, shared by the members page and the profile card. They
// only ask; the caller does the server step. Each opens over the window of `context`.
class GroupMemberSheets : public QObject {
    Q_OBJECT
public:
    GroupMemberSheets(Dialogs& dialogs, AppI18n& i18n, QObject* parent = nullptr);

    // The member's options ("owner", "manager", "nospeak", "remove"); empty when dismissed
    // or cancelled, or when the flags do not let it open. On the wide desktop layout they
    // open as a popover at `context`, the control that asks for them.
    QCoro::Task<QString> showMemberOptions(
        QQuickItem* context, GroupMember member, MemberActionFlags flags);
    // None when dismissed or cancelled.
    QCoro::Task<std::optional<NoSpeakSheetResult>> showNoSpeakSheet(
        QQuickItem* context, int muteDays, bool muted);
    // None when cancelled, else whether to block the member as well.
    QCoro::Task<std::optional<bool>> showRemoveMemberSheet(QQuickItem* context);
    // True only when confirmed.
    QCoro::Task<bool> showGroupConfirm(QQuickItem* context, QString message);

Q_SIGNALS:
    // A sheet's content is on screen (tests drive it).
    void sheetOpened(QObject* content);

private:
    QCoro::Task<QVariant> show(QQuickItem* context, const char* file, QVariantMap properties);

    Dialogs& m_dialogs;
    AppI18n& m_i18n;
};

} // namespace vt
