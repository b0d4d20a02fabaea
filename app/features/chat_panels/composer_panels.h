#pragma once

#include "features/chat_panels/emoji_panel_controller.h"
#include "features/chat_panels/more_panel_controller.h"
#include "features/chat_panels/voice_record_controller.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

#include <functional>

namespace vt {

class PanelTarget;

// How the panels' controllers are made, each acting on the target it is given.
struct ComposerPanelMakers {
    std::function<EmojiPanelController*(PanelTarget* target, QObject* parent)> emoji;
    std::function<MorePanelController*(PanelTarget* target, bool isGroup, QObject* parent)> more;
    std::function<VoiceRecordController*(PanelTarget* target, QObject* parent)> voice;
};

// The composer's panels for one chat page: the emoji panel, the more panel (made again when
// the chat's kind or calls change) and hold to talk, all acting on the page's composer
// through `target` (which the panels own).
class ComposerPanels : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the chat feature")
    Q_PROPERTY(vt::EmojiPanelController* emoji READ emoji CONSTANT)
    Q_PROPERTY(vt::MorePanelController* more READ more NOTIFY moreChanged)
    Q_PROPERTY(vt::VoiceRecordController* voice READ voice CONSTANT)
public:
    ComposerPanels(
        ComposerPanelMakers makers, PanelTarget* target, bool isGroup, QObject* parent = nullptr);

    [[nodiscard]] EmojiPanelController* emoji() const { return m_emoji; }
    [[nodiscard]] MorePanelController* more() const { return m_more; }
    [[nodiscard]] VoiceRecordController* voice() const { return m_voice; }

    // The emoji panel opened: it starts on the first category.
    void emojiOpened();
    // The chat's kind or calls changed: the more panel is made again.
    void rebuildMore(bool isGroup);

Q_SIGNALS:
    void moreChanged();

private:
    ComposerPanelMakers m_makers;
    PanelTarget* m_target;
    EmojiPanelController* m_emoji;
    QPointer<MorePanelController> m_more;
    VoiceRecordController* m_voice;
};

} // namespace vt
