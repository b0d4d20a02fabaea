#pragma once

#include <QObject>

namespace vt {

class EmojiManageController;
class EmojiPanelController;
class MorePanelController;
class PanelTarget;
class ServiceContainer;
class VoiceRecordController;

// Builds the composer panels' controllers with the engine's services. The composer owns what
// it builds here and gives each its PanelTarget.
namespace ChatPanelsFactory {

[[nodiscard]] EmojiPanelController* emojiPanel(
    ServiceContainer& services, PanelTarget* target, QObject* parent);
[[nodiscard]] MorePanelController* morePanel(
    ServiceContainer& services, PanelTarget* target, bool isGroup, QObject* parent);
[[nodiscard]] VoiceRecordController* voiceRecord(
    ServiceContainer& services, PanelTarget* target, QObject* parent);
// The custom sticker page's controller ("/message/emoji").
[[nodiscard]] EmojiManageController* emojiManage(ServiceContainer& services, QObject* parent);

} // namespace ChatPanelsFactory

} // namespace vt
