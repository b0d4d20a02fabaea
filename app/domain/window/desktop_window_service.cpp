/*
 * Shows a child window of a wanted kind by reusing a live one or creating another. The public open
 * methods fill a DesktopWindowArgs and pass it to open(), which lets one request through at a time
 * and logs failures. openNow() then has findAlive() go through the known windows, and revive()
 * shows each candidate and pings it, with PingRace keeping the first of answer, failure and time
 * limit. A window that answers is given its new content by tell(); if none does, create() gets the
 * encoded arguments.
 */
#include "domain/window/desktop_window_service.h"

#include "core/channel/channel_errors.h"
#include "core/platform/multi_window.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/next_emission.h"
#include "core/util/plain_task.h"
#include "core/util/spawn.h"

#include <QCoroSignal>
#include <QPointer>

#include <memory>

namespace vt {

namespace {

// Whichever comes first: the answer to a ping, its failure or the time limit.
class PingRace : public QObject {
    Q_OBJECT
public:
    void finish(bool answered, QString error = {})
    {
        // Whoever comes second, ping or timer, stops here, so the first result stands and
        // settled() is emitted at most once.
        if (m_settled) {
            return;
        }
        m_settled = true;
        m_answered = answered;
        m_error = std::move(error);
        Q_EMIT settled();
    }
    [[nodiscard]] bool isSettled() const { return m_settled; }
    [[nodiscard]] bool answered() const { return m_answered; }
    [[nodiscard]] const QString& error() const { return m_error; }

Q_SIGNALS:
    void settled();

private:
    bool m_settled = false;
    bool m_answered = false;
    QString m_error;
};

// How often a window that has not put up its side of the channel yet is asked again.
constexpr qint64 kStartingRetryMs = 50;

// Asks until an answer, a real failure, or the race is settled by its time limit. A window
// still starting (no handler on its channel yet) is asked again: it is alive. It belongs to
// the race: once the waiting side has dropped it, no answer is read any more.
OwnedTask<> ping(PingRace* race, QPointer<MultiWindow> windows, QPointer<Clock> clock, qint64 id,
    QString channel)
{
    while (!race->isSettled()) {
        bool starting = false;
        try {
            // The window component and the clock are the engine's, not the race's.
            if (!windows) {
                throw MissingPluginException("no multi-window component");
            }
            const QString method = QStringLiteral("ping");
            const QVariant none;
            co_await windows->invokeMethod(id, channel, method, none);
            race->finish(true);
            co_return;
        } catch (const PlatformException& e) {
            // A co_await is not allowed inside a catch handler, so the retry is only noted here
            // and the sleep comes after the handlers. Testing clock as well keeps the sleep() call
            // below from going through a null pointer.
            starting = e.code() == u"NO_HANDLER" && clock;
            if (!starting) {
                race->finish(false, QString::fromUtf8(e.what()));
                co_return;
            }
        } catch (const std::exception& e) {
            race->finish(false, QString::fromUtf8(e.what()));
            co_return;
        }
        // With a limit of 800 ms, about sixteen of these pauses fit in before the timer settles
        // the race and the loop ends.
        const qint64 pause = kStartingRetryMs;
        co_await clock->sleep(pause);
    }
}

} // namespace

DesktopWindowService::DesktopWindowService(MultiWindow& windows, Clock& clock, QObject* parent)
    : QObject(parent)
    , m_windows(windows)
    , m_clock(clock)
{
}

DesktopWindowService::~DesktopWindowService() = default;

QString DesktopWindowService::channelOf(DesktopWindowKind kind)
{
    return QStringLiteral("vantorell/window/") + nameOf(kind);
}

QCoro::Task<> DesktopWindowService::openArticle(
    QString id, QString title, std::optional<NewsCard> shared)
{
    DesktopWindowArgs args;
    args.kind = DesktopWindowKind::article;
    args.id = std::move(id);
    args.title = std::move(title);
    args.card = std::move(shared);
    return plainTask(open(std::move(args)));
}

QCoro::Task<> DesktopWindowService::openNews(QString title)
{
    // The title matters only to a newly created window: tell() sends nothing for this kind, so a
    // live one is just shown.
    DesktopWindowArgs args;
    args.kind = DesktopWindowKind::news;
    args.title = std::move(title);
    return plainTask(open(std::move(args)));
}

QCoro::Task<> DesktopWindowService::openTunora(QString title)
{
    DesktopWindowArgs args;
    args.kind = DesktopWindowKind::tunora;
    args.title = std::move(title);
    return plainTask(open(std::move(args)));
}

QCoro::Task<> DesktopWindowService::openWeb(QString title, QString url)
{
    DesktopWindowArgs args;
    args.kind = DesktopWindowKind::web;
    args.title = std::move(title);
    args.url = std::move(url);
    return plainTask(open(std::move(args)));
}

OwnedTask<> DesktopWindowService::open(DesktopWindowArgs args)
{
    // A loop, not a single test: one openFinished can wake several waiters, and the first to
    // resume sets m_opening again, so the others must go back to waiting.
    while (m_opening) {
        co_await nextEmission(this, &DesktopWindowService::openFinished);
    }
    m_opening = true;
    const QString kind = nameOf(args.kind);
    try {
        co_await openNow(std::move(args));
    } catch (const std::exception& e) {
        log::line(QStringLiteral("[窗口] 开 ") + kind + QStringLiteral(" 窗口失败：")
            + QString::fromUtf8(e.what()));
    }
    // Reached after success and after a caught failure alike. The flag must fall before the
    // signal, or a waiter woken by it would find the flag still set and wait for another emission
    // that may not come.
    m_opening = false;
    Q_EMIT openFinished();
}

OwnedTask<> DesktopWindowService::openNow(DesktopWindowArgs args)
{
    const std::optional<qint64> alive = co_await findAlive(args.kind);
    if (alive) {
        co_await m_windows.show(*alive);
        // args lives in this coroutine's frame and tell() is awaited, so the reference it takes
        // stays valid until it ends.
        co_await tell(*alive, args);
        co_return;
    }
    const QString launchArg = args.encode();
    co_await m_windows.create(launchArg);
    log::line(QStringLiteral("[窗口] 开了 ") + nameOf(args.kind) + QStringLiteral(" 窗口：")
        + args.title);
}

OwnedTask<std::optional<qint64>> DesktopWindowService::findAlive(DesktopWindowKind kind)
{
    const QList<MultiWindow::Window> windows = co_await m_windows.windows();
    for (const MultiWindow::Window& window : windows) {
        const std::optional<DesktopWindowArgs> args = DesktopWindowArgs::decode(window.launchArg);
        // Only the kind is taken from the launch argument. Its content may be out of date, as
        // tell() can have changed what the window shows since it was created.
        if (!args || args->kind != kind) {
            continue;
        }
        // Candidates are asked one after another, so each silent one can hold up the open for the
        // full 800 ms.
        const bool answered = co_await revive(window.id, kind);
        if (answered) {
            co_return window.id;
        }
    }
    co_return std::nullopt;
}

OwnedTask<bool> DesktopWindowService::revive(qint64 id, DesktopWindowKind kind)
{
    co_await m_windows.show(id);
    const auto race = std::make_unique<PingRace>();
    PingRace* raw = race.get();
    m_clock.singleShot(kPingLimitMs, raw,
        [raw] { raw->finish(false, QStringLiteral("%1 ms 内没有回应").arg(kPingLimitMs)); });
    spawn(ping(raw, QPointer<MultiWindow>(&m_windows), QPointer<Clock>(&m_clock), id,
              channelOf(kind)),
        QStringLiteral("[窗口]"));
    // If the race is already settled, its signal has gone out and no later finish() emits it
    // again, so waiting for it here would never end.
    if (!raw->isSettled()) {
        co_await qCoro(raw, &PingRace::settled);
    }
    if (!raw->answered()) {
        log::line(QStringLiteral("[窗口] 那颗 ") + nameOf(kind)
            + QStringLiteral(" 窗口叫不出来了，当作已经关掉：") + raw->error());
    }
    co_return raw->answered();
}

OwnedTask<> DesktopWindowService::tell(qint64 id, const DesktopWindowArgs& args)
{
    const QString channel = channelOf(args.kind);
    if (args.kind == DesktopWindowKind::article) {
        QVariantMap call { { QStringLiteral("id"), args.id },
            { QStringLiteral("title"), args.title } };
        if (args.card) {
            call.insert(QStringLiteral("card"), args.card->toExt());
        }
        // A failure is logged and goes no further: the live window is already in front, and
        // openNow() makes no second one because of it.
        try {
            const QString method = QStringLiteral("open_article");
            co_await m_windows.invokeMethod(id, channel, method, call);
        } catch (const std::exception& e) {
            log::line(QStringLiteral("[窗口] 让文章窗换一篇失败（忽略）：")
                + QString::fromUtf8(e.what()));
        }
    } else if (args.kind == DesktopWindowKind::web) {
        const QVariantMap call { { QStringLiteral("url"), args.url },
            { QStringLiteral("title"), args.title } };
        try {
            const QString method = QStringLiteral("open_url");
            co_await m_windows.invokeMethod(id, channel, method, call);
        } catch (const std::exception& e) {
            log::line(QStringLiteral("[窗口] 让网页窗换个地址失败（忽略）：")
                + QString::fromUtf8(e.what()));
        }
    }
}

} // namespace vt

#include "desktop_window_service.moc"
