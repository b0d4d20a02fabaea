/*
 * Collects from the service container what the chat panels and the custom sticker page need, and
 * hands it to their controllers' constructors. Nothing is kept between calls: each one returns a
 * new controller whose parent is the caller's. The three panels also receive the PanelTarget they
 * work on, while the sticker page gets a confirmation callback instead.
 */
#include "composition/chat_panels_factory.h"

#include "core/audio/speech_to_text_service.h"
#include "core/audio/voice_recorder.h"
#include "core/i18n/app_i18n.h"
#include "core/media/media_picker.h"
#include "core/notify/notice_bus.h"
#include "core/router/app_router.h"
#include "core/ui/desktop_flags.h"
#include "core/ui/dialogs.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "data/repo/emoji_repository.h"
#include "data/store/recent_emoji_notifier.h"
#include "data/store/session_store.h"
#include "domain/contacts/contact_lists.h"
#include "features/chat_panels/emoji_manage_controller.h"
#include "features/chat_panels/emoji_panel_controller.h"
#include "features/chat_panels/more_panel_controller.h"
#include "features/chat_panels/voice_record_controller.h"

namespace vt::ChatPanelsFactory {

EmojiPanelController* emojiPanel(ServiceContainer& s, PanelTarget* target, QObject* parent)
{
    return new EmojiPanelController(s.get<RecentEmojiNotifier>(), s.get<CustomStickerList>(),
        s.get<NoticeBus>(), s.get<AppI18n>(), s.get<AppRouter>(), target, parent);
}

MorePanelController* morePanel(
    ServiceContainer& s, PanelTarget* target, bool isGroup, QObject* parent)
{
    MorePanelController::Options options;
    // The desktop features and the avatar setting are read once, while the panel is built; only
    // `isGroup` comes from the caller.
    options.desktop = s.get<DesktopFlags>().features();
    options.isGroup = isGroup;
    options.circularAvatars = s.get<SessionStore>().state().setting.circleAvatar;
    return new MorePanelController(s.get<MediaPicker>(), s.get<ContactLists>().friends(),
        s.get<NoticeBus>(), s.get<AppI18n>(), target, options, parent);
}

VoiceRecordController* voiceRecord(ServiceContainer& s, PanelTarget* target, QObject* parent)
{
    return new VoiceRecordController(s.get<VoiceRecorder>(), s.get<SpeechToTextService>(),
        s.get<Clock>(), s.get<NoticeBus>(), s.get<AppI18n>(), target, parent);
}

EmojiManageController* emojiManage(ServiceContainer& s, QObject* parent)
{
    // The callback below keeps this reference and moves into the controller, so Dialogs has to
    // outlive that controller.
    Dialogs& dialogs = s.get<Dialogs>();
    EmojiManageController::Confirm confirm = [&dialogs](QString message) {
        ConfirmOptions options;
        options.danger = true;
        // Shown without a specific parent (nullptr) and styled as dangerous; whatever the dialog
        // call returns goes straight back to the controller.
        return dialogs.showZavixConfirm(nullptr, std::move(message), options);
    };
    return new EmojiManageController(s.get<CustomStickerList>(), s.get<EmojiRepository>(),
        s.get<MediaPicker>(), s.get<NoticeBus>(), s.get<AppI18n>(), s.get<AppRouter>(),
        std::move(confirm), parent);
}

} // namespace vt::ChatPanelsFactory
