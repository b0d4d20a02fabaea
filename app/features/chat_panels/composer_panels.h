#pragma once

#include "features/chat_panels/emoji_panel_controller.h"
#include "features/chat_panels/more_panel_controller.h"
#include "features/chat_panels/voice_record_controller.h"

#include <QObject>
#include <QPointer>
#include <QtQml/qqmlregistration.h>

namespace vt {

class ComposerController;
class ServiceContainer;
class PanelTarget;

// The composer's panels for one chat page: the emoji panel, the more panel (made again when
// the chat's kind or calls change) and hold to talk, all acting on the page's composer.
class ComposerPanels : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("built by the chat page factory")
    Q_PROPERTY(vt::EmojiPanelController* emoji READ emoji CONSTANT)
    Q_PROPERTY(vt::MorePanelController* more READ more NOTIFY moreChanged)
    Q_PROPERTY(vt::VoiceRecordController* voice READ voice CONSTANT)
public:
    ComposerPanels(ServiceContainer& services, ComposerController& composer, QObject* parent);

    [[nodiscard]] EmojiPanelController* emoji() const { return m_emoji; }
    [[nodiscard]] MorePanelController* more() const { return m_more; }
    [[nodiscard]] VoiceRecordController* voice() const { return m_voice; }

Q_SIGNALS:
    void moreChanged();

private:
    void rebuildMore();

    ServiceContainer& m_services;
    ComposerController& m_composer;
    PanelTarget* m_target;
    EmojiPanelController* m_emoji;
    QPointer<MorePanelController> m_more;
    VoiceRecordController* m_voice;
};

} // namespace vt
