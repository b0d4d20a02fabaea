/*
 * Opens the member sheets and turns their loosely typed answers into results the callers can use.
 * The three QML sheets go through show(), which yields an invalid QVariant when a sheet cannot be
 * opened; the confirmation goes straight to the dialogs. Each sheet method decides what a missing
 * answer means: an empty string for the options, nullopt for mute and removal.
 */
#include "features/group_members/group_member_sheets.h"

#include "core/i18n/app_i18n.h"
#include "core/ui/dialogs.h"
#include "features/group_members/member_rules.h"
#include "features/group_members/no_speak_sheet_state.h"

#include <QColor>
#include <QPointer>
#include <QQmlEngine>
#include <QQuickItem>

namespace vt {

QString NoSpeakSheetResult::toString() const
{
    // A result without a choice stands for lifting the mute; a cancelled sheet gives no result at
    // all.
    return choice ? QStringLiteral("NoSpeakSheetResult.apply(%1)").arg(choice->toString())
                  : QStringLiteral("NoSpeakSheetResult.cancelMute()");
}

GroupMemberSheets::GroupMemberSheets(Dialogs& dialogs, AppI18n& i18n, QObject* parent)
    : QObject(parent)
    , m_dialogs(dialogs)
    , m_i18n(i18n)
{
}

QCoro::Task<QVariant> GroupMemberSheets::show(
    QQuickItem* context, const char* file, QVariantMap properties)
{
    // Without an item that belongs to a QML engine there is nothing to load the sheet with, so
    // callers see the same as for no answer.
    if (!context || !qmlEngine(context)) {
        co_return QVariant();
    }
    const QUrl url(
        QStringLiteral("qrc:/qt/qml/Vantorell/GroupMembers/%1.qml").arg(QLatin1String(file)));
    QPointer<GroupMemberSheets> self(this);
    // Passes on the popup only while this sheet is awaited. Without the disconnect below, each
    // call would leave one more connection and sheetOpened would be emitted several times per
    // popup.
    const auto opened = connect(&m_dialogs, &Dialogs::popupOpened, this,
        [this](QObject* popup) { Q_EMIT sheetOpened(popup); });
    SheetOptions options;
    options.topRadius = 12;
    const QColor white(Qt::white);
    const QVariant answer
        = co_await m_dialogs.showAppSheet(context, url, std::move(properties), white, options);
    // If this object was destroyed during the wait, Qt has already dropped the connection, as this
    // was its context.
    if (self) {
        disconnect(opened);
    }
    co_return answer;
}

QCoro::Task<QString> GroupMemberSheets::showMemberOptions(
    QQuickItem* context, GroupMember member, MemberActionFlags flags)
{
    const QList<MemberSheetEntry> entries = memberSheetEntries(member, flags);
    // No permitted action means no sheet; the caller gets the same empty string as for a sheet
    // closed without an answer.
    if (entries.isEmpty()) {
        co_return QString();
    }
    QVariantList rows;
    for (const MemberSheetEntry& e : entries) {
        rows.append(QVariantMap { { QStringLiteral("answer"), e.answer },
            { QStringLiteral("label"), m_i18n.t(e.labelKey) },
            { QStringLiteral("color"), e.color } });
    }
    QVariantMap properties {
        { QStringLiteral("entries"), rows },
        { QStringLiteral("name"), member.displayName },
        { QStringLiteral("avatar"), member.avatar },
        { QStringLiteral("manager"), member.role == 2 },
    };
    const QVariant answer = co_await show(context, "MemberOptionsSheet", std::move(properties));
    co_return answer.toString();
}

QCoro::Task<std::optional<NoSpeakSheetResult>> GroupMemberSheets::showNoSpeakSheet(
    QQuickItem* context, int muteDays, bool muted)
{
    // Kept with the page: the sheet's content may still read it while it closes.
    QPointer<NoSpeakSheetState> state
        = new NoSpeakSheetState(muteDays, muted, context ? static_cast<QObject*>(context) : this);
    QVariantMap properties { { QStringLiteral("choice"),
        QVariant::fromValue<QObject*>(state.data()) } };
    const QVariant answer = co_await show(context, "NoSpeakSheet", std::move(properties));
    // Three outcomes: "lift" gives a result without a choice, "apply" one with the choice read
    // from the state, and anything else leaves nullopt. The state belongs to the page, so it may
    // be gone by now, and "apply" then counts as no answer.
    std::optional<NoSpeakSheetResult> result;
    const QString kind = answer.toString();
    if (kind == u"lift") {
        result = NoSpeakSheetResult {};
    } else if (kind == u"apply" && state) {
        result = NoSpeakSheetResult { state->choice() };
    }
    co_return result;
}

QCoro::Task<std::optional<bool>> GroupMemberSheets::showRemoveMemberSheet(QQuickItem* context)
{
    const QVariant answer = co_await show(context, "RemoveMemberSheet", {});
    // Tested before toBool(), which would turn a dismissed sheet into false, and false is a real
    // answer here.
    if (!answer.isValid() || answer.isNull()) {
        co_return std::nullopt;
    }
    co_return answer.toBool();
}

QCoro::Task<bool> GroupMemberSheets::showGroupConfirm(QQuickItem* context, QString message)
{
    ConfirmOptions options;
    options.confirmLabel = m_i18n.t(QStringLiteral("common.ok"));
    options.cancelLabel = m_i18n.t(QStringLiteral("common.cancel"));
    // Does not pass through show(), so sheetOpened is not emitted for this question.
    co_return co_await m_dialogs.showZavixConfirm(context, std::move(message), options);
}

} // namespace vt
