/*
 * Runs the call keep-alive adapter by hand and logs what it answers. Each button call spawns a
 * coroutine that awaits the adapter and appends its result; start and stop then go on to log the
 * running state too. The log keeps its lines in order of arrival, and the sheet sees only the
 * newest of them, in reverse. Opening the sheet creates this object under the page's item, and
 * closing the sheet stops further lines from being added.
 */
#include "features/call/call_keep_alive_self_check.h"

#include "core/platform/platform_adapters.h"
#include "core/ui/dialogs.h"
#include "core/util/spawn.h"

#include <QColor>
#include <QPointer>
#include <QQuickItem>
#include <QUrl>

namespace vt {

namespace {

const QString kCallKeepAliveSelfCheckTag = QStringLiteral("[通话]");
const QString kSheetUrl
    = QStringLiteral("qrc:/qt/qml/Vantorell/Call/CallKeepAliveSelfCheckSheet.qml");

QString yesNo(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

} // namespace

CallKeepAliveSelfCheck::CallKeepAliveSelfCheck(CallKeepAlive& keepAlive, QObject* parent)
    : QObject(parent)
    , m_keepAlive(keepAlive)
{
}

QString CallKeepAliveSelfCheck::intro() const
{
    return QStringLiteral(
        "支持：否（这个平台没有通话保活）\n桌面端进程不会被系统冻结，本来也不需要它。");
}

QStringList CallKeepAliveSelfCheck::shown() const
{
    // Walks back from the end of the log: with 15 lines it takes indexes 14 down to 3, and an
    // empty log gives an empty list.
    QStringList out;
    for (qsizetype i = m_log.size() - 1; i >= 0 && out.size() < kShownLines; --i) {
        out << m_log.at(i);
    }
    return out;
}

void CallKeepAliveSelfCheck::append(const QString& line)
{
    // Steps still waiting on the adapter are not cancelled when the sheet closes; their lines end
    // here, without a signal.
    if (m_closed) {
        return;
    }
    m_log << line;
    Q_EMIT logChanged();
}

void CallKeepAliveSelfCheck::start(bool video)
{
    // The call returns without waiting for the step, and no step waits for an earlier one, so the
    // lines of two steps can interleave if the adapter suspends.
    spawn(doStart(video), kCallKeepAliveSelfCheckTag, QStringLiteral("保活自检"));
}

void CallKeepAliveSelfCheck::stop()
{
    spawn(doStop(), kCallKeepAliveSelfCheckTag, QStringLiteral("保活自检"));
}

void CallKeepAliveSelfCheck::status()
{
    spawn(doStatus(), kCallKeepAliveSelfCheckTag, QStringLiteral("保活自检"));
}

void CallKeepAliveSelfCheck::permission(bool request)
{
    spawn(doPermission(request), kCallKeepAliveSelfCheckTag, QStringLiteral("保活自检"));
}

OwnedTask<> CallKeepAliveSelfCheck::doStart(bool video)
{
    append(QStringLiteral("起服务（%1）…")
               .arg(video ? QStringLiteral("视频") : QStringLiteral("语音")));
    // The error text is carried out of the handler so that success and failure share one log line,
    // and the status is asked for in both cases.
    QString failure;
    try {
        co_await m_keepAlive.start(video);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    append(failure.isEmpty() ? QStringLiteral("start 调用成功")
                             : QStringLiteral("start 抛异常：") + failure);
    co_await doStatus();
}

OwnedTask<> CallKeepAliveSelfCheck::doStop()
{
    append(QStringLiteral("停服务…"));
    QString failure;
    try {
        co_await m_keepAlive.stop();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    append(failure.isEmpty() ? QStringLiteral("stop 调用成功")
                             : QStringLiteral("stop 抛异常：") + failure);
    co_await doStatus();
}

OwnedTask<> CallKeepAliveSelfCheck::doStatus()
{
    // An exception from this call is not caught here: it passes to the awaiting step or to the
    // spawned task, and no status line is added.
    const bool running = co_await m_keepAlive.isRunning();
    append(QStringLiteral("isRunning = ") + yesNo(running));
}

OwnedTask<> CallKeepAliveSelfCheck::doPermission(bool request)
{
    // Read before the request, which may change the answer, so that the log can show both values.
    const bool before = co_await m_keepAlive.hasNotificationPermission();
    if (!request) {
        append(QStringLiteral("通知权限 = ") + yesNo(before));
        co_return;
    }
    const bool after = co_await m_keepAlive.requestNotificationPermission();
    append(QStringLiteral("申请通知权限：调用前 %1 → 调用后 %2").arg(yesNo(before), yesNo(after)));
}

QCoro::Task<> showCallKeepAliveSelfCheck(
    Dialogs& dialogs, CallKeepAlive& keepAlive, QPointer<QQuickItem> context)
{
    // The item becomes the parent of the check object, so without one there is nothing to own it
    // and no sheet is opened.
    if (!context) {
        co_return;
    }
    // Held by the page it opens over (the sheet's content may outlive its closing by a moment):
    // it goes with the page.
    QPointer<CallKeepAliveSelfCheck> check(new CallKeepAliveSelfCheck(keepAlive, context.data()));
    SheetOptions options;
    options.isScrollControlled = true;
    options.topRadius = 12;
    QVariantMap properties;
    properties.insert(QStringLiteral("check"), QVariant::fromValue(check.data()));
    const QUrl sheet(kSheetUrl);
    co_await dialogs.showAppSheet(context.data(), sheet, properties, QColor(Qt::white), options);
    // The page may have gone while the sheet was open and taken the check object with it.
    if (check) {
        // Dismissed or closed: answers that arrive later are dropped.
        check->sheetClosed();
    }
}

} // namespace vt
