#include "features/chat/composer_panels.h"

#include "features/chat/composer_controller.h"
#include "features/chat_panels/chat_panels_factory.h"
#include "features/chat_panels/panel_target.h"

namespace vt {

namespace {

// The panels' view of the composer.
class ComposerTarget final : public PanelTarget {
public:
    ComposerTarget(ComposerController& composer, QObject* parent)
        : PanelTarget(parent)
        , m_composer(&composer)
    {
    }

    [[nodiscard]] bool canSpeak() const override { return m_composer && m_composer->canSpeak(); }
    void insertAtCaret(const QString& text) override
    {
        if (m_composer) {
            m_composer->insertAtCaret(text);
        }
    }
    void leaveVoiceMode() override
    {
        if (m_composer) {
            m_composer->leaveVoiceMode();
        }
    }
    void closePanel() override
    {
        if (m_composer) {
            m_composer->closePanel();
        }
    }
    QCoro::Task<> sendSticker(text::CustomEmoji sticker) override
    {
        QPointer<ComposerController> composer = m_composer;
        if (composer) {
            co_await composer->sendStickerNow(std::move(sticker));
        }
    }
    QCoro::Task<> sendMedia(PickedMedia media) override
    {
        QPointer<ComposerController> composer = m_composer;
        if (composer) {
            co_await composer->sendMediaNow(std::move(media));
        }
    }
    QCoro::Task<> sendContactCard(Contact contact) override
    {
        QPointer<ComposerController> composer = m_composer;
        if (composer) {
            co_await composer->sendContactCardNow(ContactCard::fromContact(contact));
        }
    }
    [[nodiscard]] bool hasCall() const override { return m_composer && m_composer->callable(); }
    [[nodiscard]] bool hasGroupCall() const override
    {
        return m_composer && m_composer->groupCallable();
    }
    void startCall(int kind) override
    {
        if (m_composer) {
            m_composer->call(kind);
        }
    }
    void startGroupCall() override
    {
        if (m_composer) {
            m_composer->groupCall();
        }
    }

private:
    QPointer<ComposerController> m_composer;
};

} // namespace

ComposerPanels::ComposerPanels(
    ServiceContainer& services, ComposerController& composer, QObject* parent)
    : QObject(parent)
    , m_services(services)
    , m_composer(composer)
    , m_target(new ComposerTarget(composer, this))
    , m_emoji(ChatPanelsFactory::emojiPanel(services, m_target, this))
    , m_voice(ChatPanelsFactory::voiceRecord(services, m_target, this))
{
    // A newly opened emoji panel starts on the first category.
    connect(&composer, &ComposerController::panelChanged, this, [this] {
        if (m_composer.panel() == ComposerController::Panel::Emoji) {
            m_emoji->selectTab(0);
        }
    });
    connect(&composer, &ComposerController::isGroupChanged, this, &ComposerPanels::rebuildMore);
    connect(&composer, &ComposerController::callsChanged, this, &ComposerPanels::rebuildMore);
    rebuildMore();
}

void ComposerPanels::rebuildMore()
{
    MorePanelController* old = m_more;
    m_more = ChatPanelsFactory::morePanel(m_services, m_target, m_composer.isGroup(), this);
    Q_EMIT moreChanged();
    if (old) {
        old->deleteLater();
    }
}

} // namespace vt
