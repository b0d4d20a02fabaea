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
    QStringList out;
    for (qsizetype i = m_log.size() - 1; i >= 0 && out.size() < kShownLines; --i) {
        out << m_log.at(i);
    }
    return out;
}

void CallKeepAliveSelfCheck::append(const QString& line)
{
    if (m_closed) {
        return;
    }
    m_log << line;
    Q_EMIT logChanged();
}

void CallKeepAliveSelfCheck::start(bool video)
{
    spawn(this, doStart(video), kCallKeepAliveSelfCheckTag, QStringLiteral("保活自检"));
}

void CallKeepAliveSelfCheck::stop()
{
    spawn(this, doStop(), kCallKeepAliveSelfCheckTag, QStringLiteral("保活自检"));
}

void CallKeepAliveSelfCheck::status()
{
    spawn(this, doStatus(), kCallKeepAliveSelfCheckTag, QStringLiteral("保活自检"));
}

void CallKeepAliveSelfCheck::permission(bool request)
{
    spawn(this, doPermission(request), kCallKeepAliveSelfCheckTag, QStringLiteral("保活自检"));
}

QCoro::Task<> CallKeepAliveSelfCheck::doStart(bool video)
{
    QPointer<CallKeepAliveSelfCheck> self(this);
    append(QStringLiteral("起服务（%1）…")
               .arg(video ? QStringLiteral("视频") : QStringLiteral("语音")));
    QString failure;
    try {
        co_await m_keepAlive.start(video);
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self) {
        co_return;
    }
    append(failure.isEmpty() ? QStringLiteral("start 调用成功")
                             : QStringLiteral("start 抛异常：") + failure);
    co_await doStatus();
}

QCoro::Task<> CallKeepAliveSelfCheck::doStop()
{
    QPointer<CallKeepAliveSelfCheck> self(this);
    append(QStringLiteral("停服务…"));
    QString failure;
    try {
        co_await m_keepAlive.stop();
    } catch (const std::exception& e) {
        failure = QString::fromUtf8(e.what());
    }
    if (!self) {
        co_return;
    }
    append(failure.isEmpty() ? QStringLiteral("stop 调用成功")
                             : QStringLiteral("stop 抛异常：") + failure);
    co_await doStatus();
}

QCoro::Task<> CallKeepAliveSelfCheck::doStatus()
{
    QPointer<CallKeepAliveSelfCheck> self(this);
    const bool running = co_await m_keepAlive.isRunning();
    if (self) {
        append(QStringLiteral("isRunning = ") + yesNo(running));
    }
}

QCoro::Task<> CallKeepAliveSelfCheck::doPermission(bool request)
{
    QPointer<CallKeepAliveSelfCheck> self(this);
    const bool before = co_await m_keepAlive.hasNotificationPermission();
    if (!self) {
        co_return;
    }
    if (!request) {
        append(QStringLiteral("通知权限 = ") + yesNo(before));
        co_return;
    }
    const bool after = co_await m_keepAlive.requestNotificationPermission();
    if (self) {
        append(
            QStringLiteral("申请通知权限：调用前 %1 → 调用后 %2").arg(yesNo(before), yesNo(after)));
    }
}

QCoro::Task<> showCallKeepAliveSelfCheck(
    Dialogs& dialogs, CallKeepAlive& keepAlive, QPointer<QQuickItem> context)
{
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
    if (check) {
        // Dismissed or closed: answers that arrive later are dropped.
        check->sheetClosed();
    }
}

} // namespace vt
