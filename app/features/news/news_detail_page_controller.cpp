#include "features/news/news_detail_page_controller.h"

#include "core/format/time_format.h"
#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/router.h"
#include "core/util/clock.h"
#include "core/util/log.h"
#include "core/util/spawn.h"
#include "data/model/conversation.h"
#include "data/news/news_feed.h"
#include "data/store/session_store.h"
#include "domain/chat/message_sender.h"
#include "domain/window/link_opener.h"
#include "features/news/news_list_controller.h"
#include "features/news/news_list_view.h"

#include <QPointer>
#include <QQuickItem>

namespace vt {

namespace {

const QString kNewsTag = QStringLiteral("资讯");

// A chat as the sender needs it: only the target's id, name, avatar and group flag.
Conversation conversationOf(const ForwardTarget& target)
{
    return Conversation(target.id, target.displayName, target.avatar, QString(), 0,
        QStringLiteral("text"), target.isGroup, 0, 0, 0, 1, 0, 0, 0, QString(), QJsonObject());
}

// The card as a message carries it: its extension map as JSON.
struct SentNewsCard {
    const NewsCard& card;
    [[nodiscard]] QString content(const std::function<QString(const QString&)>& t) const
    {
        return card.content(t);
    }
    [[nodiscard]] QJsonObject toExt() const { return QJsonObject::fromVariantMap(card.toExt()); }
};

// Sends the card to each chat, one after another so the chats get it in the order they were
// picked. It is not the page's: the rest are still sent when the page goes; a closed window
// takes its engine's services too, and then nothing more is sent.
QCoro::Task<int> shareCards(QPointer<MessageSender> sender, QPointer<AppI18n> i18n, NewsCard card,
    QList<ForwardTarget> targets, UserInfo user)
{
    const SentNewsCard sent { card };
    const MessageSender::Translate t
        = [i18n](const QString& key) { return i18n ? i18n->t(key) : key; };
    int shared = 0;
    for (const ForwardTarget& target : targets) {
        if (!sender || !i18n) {
            break;
        }
        Conversation conversation = conversationOf(target);
        try {
            const SendResult result
                = co_await sender->sendNewsCard(sent, std::move(conversation), user, t);
            if (result.ok) {
                ++shared;
            }
        } catch (const std::exception& e) {
            log::line(QStringLiteral("[资讯] 分享失败（%1）：%2")
                          .arg(target.displayName, QString::fromUtf8(e.what())));
        }
    }
    co_return shared;
}

} // namespace

NewsDetailPageController::NewsDetailPageController(
    Services services, QString id, std::optional<NewsCard> card, QObject* parent)
    : QObject(parent)
    , m_s(std::move(services))
    , m_id(std::move(id))
    , m_card(std::move(card))
{
    connect(&m_s.list, &NewsListController::stateChanged, this, &NewsDetailPageController::changed);
    connect(
        &m_s.covers, &NewsCoversService::coversChanged, this, &NewsDetailPageController::changed);
    connect(&m_s.i18n, &AppI18n::changed, this, &NewsDetailPageController::changed);
    connect(&m_s.router, &Router::changed, this, &NewsDetailPageController::changed);
    // An article from a chat card is never marked read; one from the list is, also before
    // this window has a list (the mark is kept and later frames carry it).
    if (!m_card) {
        spawn(m_s.list.markRead(m_id), kNewsTag, QStringLiteral("标记已读失败"));
    }
}

NewsDetailPageController::~NewsDetailPageController() = default;

std::optional<NewsArticle> NewsDetailPageController::article() const
{
    if (auto listed = newsArticleById(m_s.list.data(), m_id)) {
        return listed;
    }
    if (m_card) {
        return m_card->toArticle();
    }
    return std::nullopt;
}

QString NewsDetailPageController::barTitle() const
{
    const auto a = article();
    const auto feed = a ? newsFeedByKey(a->source) : std::nullopt;
    return m_s.i18n.t(feed ? feed->nameKey : QStringLiteral("news.title"));
}

QString NewsDetailPageController::title() const
{
    const auto a = article();
    return a ? a->title : QString();
}

QString NewsDetailPageController::sourceName() const
{
    const auto a = article();
    const auto feed = a ? newsFeedByKey(a->source) : std::nullopt;
    return feed ? m_s.i18n.t(feed->nameKey) : QString();
}

QColor NewsDetailPageController::sourceColor() const
{
    const auto a = article();
    return NewsSourceStyle::of(a ? a->source : QString()).color;
}

QString NewsDetailPageController::sourceLabel() const
{
    const auto a = article();
    return NewsSourceStyle::of(a ? a->source : QString()).label;
}

QString NewsDetailPageController::timeText() const
{
    const auto a = article();
    if (!a || !a->published) {
        return {};
    }
    return format::timeFormat(a->published->toMSecsSinceEpoch(), m_s.i18n, m_s.clock.nowMs());
}

QString NewsDetailPageController::image() const
{
    const auto a = article();
    return a ? newsImageOf(*a, m_s.covers.covers()) : QString();
}

QStringList NewsDetailPageController::paragraphs() const
{
    const auto a = article();
    QStringList out;
    if (!a) {
        return out;
    }
    for (const QString& piece : a->summary.split(QLatin1Char('\n'))) {
        const QString text = piece.trimmed();
        if (!text.isEmpty()) {
            out << text;
        }
    }
    return out;
}

bool NewsDetailPageController::hasLink() const
{
    const auto a = article();
    return a && !a->link.isEmpty();
}

bool NewsDetailPageController::canGoBack() const
{
    return m_s.router.canPop();
}

void NewsDetailPageController::ensureCover()
{
    QMetaObject::invokeMethod(
        this, [this] { ensureCoverNow(); }, Qt::QueuedConnection);
}

void NewsDetailPageController::ensureCoverNow()
{
    // Only the list's own articles: a card a peer sent never makes this window fetch a page.
    if (auto listed = newsArticleById(m_s.list.data(), m_id)) {
        m_s.covers.ensure({ *listed });
    }
}

void NewsDetailPageController::retry()
{
    spawn(m_s.list.refresh(), kNewsTag, QStringLiteral("刷新失败"));
}

void NewsDetailPageController::readOriginal()
{
    const auto a = article();
    if (a && !a->link.isEmpty()) {
        m_s.links.openChatLink(a->link);
    }
}

void NewsDetailPageController::goBack()
{
    m_s.router.pop();
}

void NewsDetailPageController::share(QQuickItem* context)
{
    if (m_sharing) {
        return;
    }
    spawn(shareNow(context), kNewsTag, QStringLiteral("分享失败"));
}

OwnedTask<> NewsDetailPageController::shareNow(QPointer<QQuickItem> context)
{
    const auto shown = article();
    if (m_sharing || !shown || !m_s.pick) {
        co_return;
    }
    m_sharing = true;
    Q_EMIT sharingChanged();
    const PickTargets pick = m_s.pick;
    const QString none;
    std::optional<QList<ForwardTarget>> targets;
    try {
        targets = co_await pick(context, none);
    } catch (const std::exception& e) {
        // A picker that could not open is a cancelled share; the button works again.
        log::warn(kNewsTag, u"选择聊天失败", QString::fromUtf8(e.what()));
    }
    const std::optional<UserInfo> user = m_s.session.state().user;
    if (!targets || targets->isEmpty() || !user) {
        m_sharing = false;
        Q_EMIT sharingChanged();
        co_return;
    }
    const int shared = co_await shareCards(
        &m_s.sender(), &m_s.i18n, NewsCard::fromArticle(*shown), std::move(*targets), *user);
    m_sharing = false;
    Q_EMIT sharingChanged();
    if (shared > 0) {
        const QString key = shared == 1 ? QStringLiteral("news.sharedCount.one")
                                        : QStringLiteral("news.sharedCount");
        m_s.notices.toast(m_s.i18n.t(key, { { QStringLiteral("count"), shared } }));
    } else {
        m_s.notices.toast(m_s.i18n.t(QStringLiteral("news.shareFailed")));
    }
}

} // namespace vt
