#include "features/window/desktop_child_root.h"

#include "core/channel/method_channel.h"
#include "core/i18n/app_i18n.h"
#include "core/platform/desktop_window_native.h"
#include "core/router/app_router.h"
#include "core/util/log.h"
#include "core/util/outside_text.h"
#include "core/util/spawn.h"
#include "domain/window/desktop_window_service.h"
#include "features/window/web_tabs_controller.h"

#include <QCoroTimer>
#include <QPointer>

namespace vt {

namespace {

const QString kArticle = QStringLiteral("/news/detail");

QCoro::Task<MethodResult> answerOf(QPointer<DesktopChildRoot> root, MethodCall call)
{
    if (!root) {
        co_return MethodResult::notImplemented();
    }
    co_return co_await root->answer(std::move(call));
}

MethodResult ok()
{
    return MethodResult::success(QVariantMap { { QStringLiteral("ok"), true } });
}

QString textOf(const QVariantMap& map, const QString& key)
{
    const QVariant v = map.value(key);
    return v.typeId() == QMetaType::QString ? v.toString() : QString();
}

} // namespace

DesktopChildRoot::DesktopChildRoot(DesktopWindowArgs args, DesktopWindowNative& window,
    AppRouter& router, AppI18n& i18n, MessengerEnd* end, QObject* parent)
    : QObject(parent)
    , m_args(std::move(args))
    , m_window(window)
    , m_router(router)
    , m_i18n(i18n)
    , m_end(end)
{
    if (m_args.kind == DesktopWindowKind::web) {
        m_tabs = std::make_unique<WebTabsController>(m_args.title, m_args.url);
    }
}

DesktopChildRoot::~DesktopChildRoot() = default;

bool DesktopChildRoot::shell() const
{
    return m_args.kind != DesktopWindowKind::web && m_args.kind != DesktopWindowKind::call;
}

QString DesktopChildRoot::title() const
{
    // Titles come from outside (a peer's card, a feed, a page): shown by the one rule.
    if (const QString shown = outside::shownName(m_args.title); !shown.isEmpty()) {
        return shown;
    }
    if (m_args.kind == DesktopWindowKind::web) {
        return webWindowTitleOf(m_args.url);
    }
    return m_i18n.t(QStringLiteral("tunora.title"));
}

void DesktopChildRoot::start()
{
    if (m_args.kind == DesktopWindowKind::article && !m_args.id.isEmpty()) {
        openArticle(m_args.id, m_args.card);
    }
    // Answering from the start, not only once shown: a window that is still setting itself up
    // is alive, and a second link must not make a second window of the kind.
    listen();
    spawn(setUp(), QStringLiteral("[窗口]"), QStringLiteral("窗口设置失败"));
}

OwnedTask<> DesktopChildRoot::setUp()
{
    const QSize size = windowSizeOf(m_args.kind, m_args.video);
    const QString title = this->title();
    // Hidden until here, so it is first seen at its size and place.
    co_await m_window.setTitle(title);
    const double width = size.width();
    const double height = size.height();
    co_await m_window.setSize(width, height);
    co_await m_window.center();
    co_await m_window.show();
    log::line(QStringLiteral("[窗口] ") + kindName() + QStringLiteral(" 窗口就绪：title=") + title
        + QStringLiteral(" id=") + m_args.id);
}

void DesktopChildRoot::listen()
{
    if (m_args.kind == DesktopWindowKind::call) {
        return; // the call window speaks a protocol of its own
    }
    if (!m_end) {
        log::line(QStringLiteral("[窗口] 主窗口那条线没挂上（换内容/对账会失效）：没有通道"));
        return;
    }
    QPointer<DesktopChildRoot> self(this);
    m_channel = new MethodChannel(DesktopWindowService::channelOf(m_args.kind), m_end, this);
    m_channel->setMethodCallHandler(
        [self](MethodCall call) { return answerOf(self, std::move(call)); });
}

QCoro::Task<MethodResult> DesktopChildRoot::answer(MethodCall call)
{
    const QVariantMap args = call.arguments.toMap();
    if (call.method == u"ping") {
        QString title = this->title();
        if (m_tabs && m_tabs->active()) {
            title = outside::shownName(m_tabs->active()->label());
        }
        co_return MethodResult::success(QVariantMap {
            { QStringLiteral("kind"), kindName() }, { QStringLiteral("title"), title } });
    }
    if (call.method == u"open_url") {
        const QString url = textOf(args, QStringLiteral("url"));
        if (!url.isEmpty() && m_tabs) {
            m_tabs->open(textOf(args, QStringLiteral("title")), url);
        }
        co_return ok();
    }
    if (call.method == u"open_article") {
        co_return co_await openArticleCall(call.arguments);
    }
    co_return MethodResult::error(
        QStringLiteral("unimplemented"), QStringLiteral("窗口不认识这个调用：") + call.method);
}

QCoro::Task<MethodResult> DesktopChildRoot::openArticleCall(QVariant arguments)
{
    // A plain task with a guard on purpose: the main window's call is answered even when this
    // window went while its title was being set.
    QPointer<DesktopChildRoot> self(this);
    const QVariantMap args
        = arguments.typeId() == QMetaType::QVariantMap ? arguments.toMap() : QVariantMap();
    const QString id = textOf(args, QStringLiteral("id"));
    if (id.isEmpty()) {
        co_return ok();
    }
    const QVariant cardValue = args.value(QStringLiteral("card"));
    std::optional<NewsCard> card;
    if (cardValue.typeId() == QMetaType::QVariantMap) {
        card = NewsCard::fromExt(cardValue.toMap());
    }
    const QString title = args.contains(QStringLiteral("title"))
        ? outside::shownName(args.value(QStringLiteral("title")).toString())
        : this->title();
    co_await m_window.setTitle(title);
    // One turn of the loop, so the new title is up before the page changes.
    co_await QCoro::sleepFor(std::chrono::milliseconds(0));
    if (self) {
        openArticle(id, card);
    }
    co_return ok();
}

void DesktopChildRoot::openArticle(const QString& id, const std::optional<NewsCard>& card)
{
    const QString location = buildLocation(kArticle, { { QStringLiteral("id"), id } });
    const QVariant extra = card ? QVariant::fromValue(*card) : QVariant();
    if (m_router.path() == kArticle) {
        m_router.replace(location, extra);
    } else {
        m_router.push(location, extra);
    }
}

} // namespace vt
