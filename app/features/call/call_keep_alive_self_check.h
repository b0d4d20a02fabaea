#pragma once

#include "core/platform/call_self_check_sheet.h"
#include "core/util/owned_task.h"

#include <QObject>
#include <QPointer>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QCoroTask>

class QQuickItem;

namespace vt {

class CallKeepAlive;
class Dialogs;

// The debug sheet that tries the call keep-alive by hand: each button runs one step against
// the platform's adapter and appends what it answered to a log that only grows. This
// platform has no keep-alive, so its adapter answers at once.
class CallKeepAliveSelfCheck : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the call settings")
    Q_PROPERTY(QString intro READ intro CONSTANT)
    // The 12 newest lines, newest first.
    Q_PROPERTY(QStringList shown READ shown NOTIFY logChanged)
public:
    static constexpr int kShownLines = 12;

    explicit CallKeepAliveSelfCheck(CallKeepAlive& keepAlive, QObject* parent = nullptr);

    [[nodiscard]] QString intro() const;
    [[nodiscard]] QStringList shown() const;
    [[nodiscard]] const QStringList& log() const { return m_log; }

    Q_INVOKABLE void start(bool video);
    Q_INVOKABLE void stop();
    Q_INVOKABLE void status();
    Q_INVOKABLE void permission(bool request);
    // The sheet has gone: lines that arrive later are dropped.
    Q_INVOKABLE void sheetClosed() { m_closed = true; }

Q_SIGNALS:
    void logChanged();

private:
    void append(const QString& line);
    OwnedTask<> doStart(bool video);
    OwnedTask<> doStop();
    OwnedTask<> doStatus();
    OwnedTask<> doPermission(bool request);

    CallKeepAlive& m_keepAlive;
    QStringList m_log;
    bool m_closed = false;
};

// Opens the self-check sheet over `context` (a white, scroll-controlled bottom sheet with the
// top corners rounded by 12) and ends when it closes.
QCoro::Task<> showCallKeepAliveSelfCheck(
    Dialogs& dialogs, CallKeepAlive& keepAlive, QPointer<QQuickItem> context);

// The sheet as the call settings open it.
class KeepAliveSelfCheckSheet final : public CallSelfCheckSheet {
public:
    KeepAliveSelfCheckSheet(Dialogs& dialogs, CallKeepAlive& keepAlive)
        : m_dialogs(dialogs)
        , m_keepAlive(keepAlive)
    {
    }
    QCoro::Task<> show(QPointer<QQuickItem> context) override
    {
        return showCallKeepAliveSelfCheck(m_dialogs, m_keepAlive, std::move(context));
    }

private:
    Dialogs& m_dialogs;
    CallKeepAlive& m_keepAlive;
};

} // namespace vt
