#pragma once

#include "features/chat_panels/custom_sticker_list.h"
#include "features/chat_panels/emoji_grid_model.h"

#include <QObject>
#include <QPointer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

namespace vt {

class AppI18n;
class NoticeBus;
class PanelTarget;
class RecentEmojiNotifier;
class Router;

// The emoji panel under the composer: the recent page, the custom sticker page and the ten
// category pages, chosen by the tab strip. An emoji goes to the caret and to the front of the
// recent list; a sticker is sent at once. Lives while the panel is open.
class EmojiPanelController : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the composer panels factory")
    // -1 recent, -2 custom stickers, 0..9 a category.
    Q_PROPERTY(int tab READ tab NOTIFY tabChanged)
    // The tab strip after the recent and sticker tabs: { icon, name } per category.
    Q_PROPERTY(QVariantList categories READ categories CONSTANT)
    // The cells of the selected emoji page (a category or the recent list).
    Q_PROPERTY(vt::EmojiGridModel* page READ page CONSTANT)
    Q_PROPERTY(vt::CustomStickerList* stickers READ stickers CONSTANT)
public:
    static constexpr int kRecentTab = -1;
    static constexpr int kStickerTab = -2;
    static inline const QString kManageRoute = QStringLiteral("/message/emoji");

    EmojiPanelController(RecentEmojiNotifier& recent, CustomStickerList& stickers,
        NoticeBus& notices, AppI18n& i18n, Router& router, PanelTarget* target,
        QObject* parent = nullptr);

    [[nodiscard]] int tab() const { return m_tab; }
    [[nodiscard]] QVariantList categories() const;
    [[nodiscard]] EmojiGridModel* page() const { return m_page; }
    [[nodiscard]] CustomStickerList* stickers() const { return &m_stickers; }

    Q_INVOKABLE void selectTab(int tab);
    // Inserts the emoji at the caret, then moves it to the front of the recent list. An empty
    // cell does nothing.
    Q_INVOKABLE void chooseEmoji(const QString& glyph);
    // Sends the sticker of that row, or shows the muted toast.
    Q_INVOKABLE void chooseSticker(int row);
    Q_INVOKABLE void openManage();
    // Asks for the sticker list again after a failed load.
    Q_INVOKABLE void retryStickers();

Q_SIGNALS:
    void tabChanged();

private:
    void refreshPage();

    RecentEmojiNotifier& m_recent;
    CustomStickerList& m_stickers;
    NoticeBus& m_notices;
    AppI18n& m_i18n;
    Router& m_router;
    QPointer<PanelTarget> m_target;
    EmojiGridModel* m_page;
    int m_tab = 0;
};

} // namespace vt
