/*
 * Fills one shared grid model with the glyphs of the selected tab and turns taps into inserts,
 * sends or navigation. A tab change and a change of the recent list both end in refreshPage, which
 * replaces the grid's glyphs; the sticker page has a list of its own. Picks reach the composer
 * through a QPointer that can become null, and the asynchronous work is started with spawn, so the
 * QML callers do not wait for it.
 */
#include "features/chat_panels/emoji_panel_controller.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/router.h"
#include "core/util/spawn.h"
#include "data/store/recent_emoji_notifier.h"
#include "features/chat_panels/emoji_categories.h"
#include "features/chat_panels/panel_target.h"

namespace vt {

EmojiPanelController::EmojiPanelController(RecentEmojiNotifier& recent, CustomStickerList& stickers,
    NoticeBus& notices, AppI18n& i18n, Router& router, PanelTarget* target, QObject* parent)
    : QObject(parent)
    , m_recent(recent)
    , m_stickers(stickers)
    , m_notices(notices)
    , m_i18n(i18n)
    , m_router(router)
    , m_target(target)
    , m_page(new EmojiGridModel(this))
{
    // Other tabs can ignore the change, because entering the recent tab reads the list afresh.
    connect(&m_recent, &RecentEmojiNotifier::changed, this, [this] {
        if (m_tab == kRecentTab) {
            refreshPage();
        }
    });
    m_stickers.ensureLoaded();
    refreshPage();
}

QVariantList EmojiPanelController::categories() const
{
    QVariantList out;
    for (const EmojiCategory& c : EmojiCategory::all()) {
        out << QVariantMap { { QStringLiteral("icon"), c.shownIcon() },
            { QStringLiteral("name"), m_i18n.t(c.nameKey) } };
    }
    return out;
}

void EmojiPanelController::selectTab(int tab)
{
    // Valid tabs run from -2 to the category count minus one: with ten categories 9 is accepted
    // and 10 refused. Selecting the current tab again emits nothing.
    if (tab < kStickerTab || tab >= EmojiCategory::all().size() || tab == m_tab) {
        return;
    }
    m_tab = tab;
    refreshPage();
    Q_EMIT tabChanged();
}

void EmojiPanelController::refreshPage()
{
    if (m_tab == kRecentTab) {
        m_page->setGlyphs(m_recent.emoji());
    } else if (m_tab >= 0) {
        m_page->setGlyphs(EmojiCategory::all().at(m_tab).glyphs());
    } else {
        m_page->setGlyphs({});
    }
}

void EmojiPanelController::chooseEmoji(const QString& glyph)
{
    if (glyph.isEmpty()) {
        return;
    }
    // Without a composer nothing is inserted, but the pick below is still recorded.
    if (m_target) {
        m_target->insertAtCaret(glyph);
    }
    // Plain: a save; the pick is kept when the panel goes meanwhile.
    spawn(&m_recent, m_recent.use(glyph).then([](bool) {}), QStringLiteral("表情"),
        QStringLiteral("保存最近表情失败："));
}

void EmojiPanelController::chooseSticker(int row)
{
    if (row < 0 || row >= m_stickers.stickers().size() || !m_target) {
        return;
    }
    if (!m_target->canSpeak()) {
        m_notices.toast(m_i18n.t(QStringLiteral("group.noSpeakNoSend")));
        return;
    }
    // The chat's send, bound to the chat: it goes on after the panel closes.
    spawn(
        [](PanelTarget* target, text::CustomEmoji sticker) -> OwnedTask<> {
            // Target and sticker are parameters, not captures: a coroutine keeps its parameters in
            // its own frame, while captures would die with the temporary lambda.
            co_await target->sendSticker(std::move(sticker));
        }(m_target, m_stickers.stickers().at(row)),
        QStringLiteral("聊天"), QStringLiteral("发送表情失败："));
}

void EmojiPanelController::retryStickers()
{
    // Only a failed list is asked for again; in any other state the call does nothing.
    if (m_stickers.state() != CustomStickerList::State::Failed) {
        return;
    }
    spawn(m_stickers.refresh(), QStringLiteral("表情"), QStringLiteral("加载自定义表情失败："));
}

void EmojiPanelController::openManage()
{
    m_router.push(kManageRoute);
}

} // namespace vt
