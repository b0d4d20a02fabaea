/*
 * Assembles the chat page from its parts and places it in the home shell. The parts are made in
 * order of need: conversation and sending first, then the message window over both, the header,
 * the row actions, the composer, and last the controller that takes them all. The information
 * panel is added next, and QML receives the whole as a map of named objects. Emoji, more and voice
 * panels reach the composer through a small adapter that does nothing once the composer is gone.
 * Registration also starts the chat synchronisation and ties it to signing in and out.
 */
#include "composition/chat_pages.h"
#include "composition/composition.h"
#include "composition/feature_services.h"
#include "composition/features.h"

#include "composition/chat_panels_factory.h"
#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/platform/platform_adapters.h"
#include "core/router/app_router.h"
#include "core/store/credential_store.h"
#include "core/ui/permission_guide.h"
#include "core/util/clock.h"
#include "core/util/service_container.h"
#include "data/repo/conversation_repository.h"
#include "data/repo/search_repository.h"
#include "data/store/session_store.h"
#include "domain/chat/message_sender.h"
#include "domain/chat_sync/chat_sync_service.h"
#include "domain/window/link_opener.h"
#include "features/chat/chat_content_actions.h"
#include "features/chat/chat_controller.h"
#include "features/chat/chat_conversation.h"
#include "features/chat/chat_header_controller.h"
#include "features/chat/chat_message_actions.h"
#include "features/chat/chat_record_controller.h"
#include "features/chat/chat_sending.h"
#include "features/chat/chat_services.h"
#include "features/chat/chat_window_controller.h"
#include "features/chat/composer_controller.h"
#include "features/chat/message_list_model.h"
#include "features/chat_info/chat_info_panel_controller.h"
#include "features/chat_info/chat_info_panel_state.h"
#include "features/chat_panels/composer_panels.h"
#include "features/chat_panels/panel_target.h"
#include "features/home/home_pages.h"

namespace vt {

namespace {

// The panels' view of a chat page's composer.
class ComposerTarget final : public PanelTarget {
public:
    ComposerTarget(ComposerController& composer, QObject* parent)
        : PanelTarget(parent)
        , m_composer(&composer)
    {
    }

    // A composer that no longer exists answers as one that may not speak. The call queries below
    // follow the same pattern, so a panel that outlives its composer sees everything switched off.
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
        // Copies the guarded pointer into the coroutine's frame, so nothing after this line reads
        // the adapter itself, which may be deleted while the send is suspended. The two sends
        // below do the same. The sticker is taken by value for a similar reason: a reference could
        // end before the send does.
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
            // The panel deals in contacts and the composer in cards, so the conversion happens
            // here, before the send begins.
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
            // The kind is passed on unchanged; the adapter gives it no meaning of its own.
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
    // Guarded and not owning: it turns null when the composer is destroyed, and each method tests
    // it before use.
    QPointer<ComposerController> m_composer;
};

// The emoji, more and voice panels of a chat page, acting on its composer.
ComposerPanels* makeComposerPanels(
    ServiceContainer& s, ComposerController& composer, QObject* parent)
{
    // The three makers hold the container by reference and run when the panels call them, so the
    // container must outlive the panels. They differ in their arguments: only the more panel is
    // told whether the chat is a group.
    ComposerPanelMakers makers {
        [&s](PanelTarget* target, QObject* owner) {
            return ChatPanelsFactory::emojiPanel(s, target, owner);
        },
        [&s](PanelTarget* target, bool isGroup, QObject* owner) {
            return ChatPanelsFactory::morePanel(s, target, isGroup, owner);
        },
        [&s](PanelTarget* target, QObject* owner) {
            return ChatPanelsFactory::voiceRecord(s, target, owner);
        },
    };
    // The group flag is read once here, at a moment when the composer may not yet have its final
    // value; the rebuild below follows later changes.
    auto* panels = new ComposerPanels(
        std::move(makers), new ComposerTarget(composer, nullptr), composer.isGroup(), parent);
    // Naming panels as the context object ends the connection when the panels are destroyed, and
    // the composer as sender ends it on the other side. The raw references in the lambda are
    // therefore valid whenever it runs; the two connections below rely on the same rule.
    QObject::connect(&composer, &ComposerController::panelChanged, panels, [&composer, panels] {
        // Only a change to the emoji panel is passed on. Closing it or switching to another panel
        // has no effect here.
        if (composer.panel() == ComposerController::Panel::Emoji) {
            panels->emojiOpened();
        }
    });
    // Shared by two signals: the more panel depends on whether the chat is a group and on which
    // calls are possible. The flag is read when the signal arrives, not when the connection is
    // made.
    const auto rebuild = [&composer, panels] { panels->rebuildMore(composer.isGroup()); };
    QObject::connect(&composer, &ComposerController::isGroupChanged, panels, rebuild);
    QObject::connect(&composer, &ComposerController::callsChanged, panels, rebuild);
    return panels;
}

// What a row's tap works with, on the chat page and on the history search page.
ChatContentActions::Services contentServices(const ChatServices& s)
{
    // Designated initialisers must follow the order in which the struct declares its fields, so a
    // new service has to be added at its declared place, here and in the lists below.
    return {
        .conversations = s.conversations,
        .session = s.session,
        .i18n = s.i18n,
        .router = s.router,
        .notices = s.notices,
        .groupCallPresence = s.groupCallPresence,
        .voice = s.voice,
        .saver = s.saver,
        .cards = s.cards,
        .seams = s.seams,
    };
}

} // namespace

ChatController* makeChatController(
    ServiceContainer& s, const QString& conversationId, bool embedded, QObject* parent)
{
    const ChatServices services = chatServices(s);
    ChatController::Parts parts;
    // Made first because the window and the header below take it by reference. Moving either of
    // them above this line would dereference a pointer that is not set yet.
    parts.conversation
        = new ChatConversation(conversationId, services.conversations, services.session);
    // Serves three later parts: the window and the message actions hold a reference to it, and the
    // composer's callbacks are made from it.
    parts.sending = new ChatSending(conversationId,
        {
            .conversations = services.conversations,
            .messages = services.messages,
            .session = services.session,
            .i18n = services.i18n,
            .notices = services.notices,
            .sender = services.sender,
            .compressor = services.compressor,
            .cleared = services.cleared,
            .dialogs = services.dialogs,
            .videoLength = services.videoLength,
        });
    parts.window = new ChatWindowController(*parts.conversation, *parts.sending,
        {
            .conversations = services.conversations,
            .messages = services.messages,
            .manualUnread = services.manualUnread,
            .session = services.session,
            .i18n = services.i18n,
            .clock = services.clock,
            .backgrounds = services.backgrounds,
            .voice = services.voice,
            .links = services.links,
        });
    // Only the header is told whether the page is embedded. Its last three services are not part
    // of the chat bundle and come straight from the container.
    parts.header = new ChatHeaderController(*parts.conversation, *parts.window, embedded,
        {
            .conversations = services.conversations,
            .session = services.session,
            .i18n = services.i18n,
            .router = services.router,
            .notices = services.notices,
            .callBusy = services.callBusy,
            .groupCallBusy = services.groupCallBusy,
            .calls = services.calls,
            .groupCallPresence = services.groupCallPresence,
            .groupCallSessions = services.groupCallSessions,
            .permissions = s.get<PermissionGuide>(),
            .health = s.get<BackgroundHealth>(),
            .prefs = s.get<CredentialStore>(),
        });
    // Both action objects below get this one model, so a tap and a message action work on the same
    // rows.
    MessageListModel& rows = *parts.window->messages();
    // The call action below can run after the header has been destroyed. The guarded pointer then
    // reads null and the tap starts no call.
    const QPointer<ChatHeaderController> header(parts.header);
    // Set only now because the content actions need the header, while the header itself needs the
    // window. Both action objects are children of the window and are destroyed with it.
    parts.window->setRowActions(new ChatContentActions(
                                    contentServices(services), rows,
                                    [header](int kind) {
                                        if (header) {
                                            header->startCall(kind);
                                        }
                                    },
                                    parts.window),
        new ChatMessageActions(conversationId,
            {
                .messages = services.messages,
                .conversations = services.conversations,
                .session = services.session,
                .i18n = services.i18n,
                .clock = services.clock,
                .notices = services.notices,
                .dialogs = services.dialogs,
                .emojis = services.emojis,
                .forwardPicker = services.forwardPicker,
                .seams = services.seams,
            },
            rows, *parts.sending, parts.window));
    // The composer does not get the sending part itself, only callbacks made from it, so a new way
    // to send has to be added to composerCallbacks as well.
    parts.composer = new ComposerController(conversationId, QString(),
        ChatController::composerCallbacks(parts.sending), services.members, services.notices,
        services.i18n);
    // The parts must be complete at this point, as the controller takes them in one struct. The
    // panels follow in a second step because the controller is their parent and has to exist
    // first.
    auto* controller = new ChatController(parts, parent);
    controller->setPanels(makeComposerPanels(s, *parts.composer, controller));
    return controller;
}

QVariantMap chatPageObjects(
    ServiceContainer& s, const QString& conversationId, bool embedded, QObject* owner)
{
    // The owner becomes the controller's parent and the controller that of the information panel,
    // so deleting the owner takes both down. With a null owner the controller has no parent, and
    // the caller must see to its deletion.
    ChatController* controller = makeChatController(s, conversationId, embedded, owner);
    const QString id = controller->conversationId();
    ChatHeaderController* header = controller->header();
    // The panel receives a function and asks for a controller by kind when it needs one. The id is
    // captured by copy, since the parameter of this function is gone by then.
    auto* info = new ChatInfoPanelController(
        s.get<ChatInfoPanelState>(), embedded,
        [&s, id](int kind, QObject* parent) {
            // Embedded beside the chat: its clear row is the chat page's.
            return makeChatInfoController(s, id, kind, true, false, parent);
        },
        controller);
    // The information panel does not watch the conversation itself. The header tells it on each
    // change whether the conversation exists and of which kind it is.
    QObject::connect(header, &ChatHeaderController::conversationChanged, info,
        [header, info] { info->setConversation(header->exists(), header->kind()); });
    QObject::connect(
        header, &ChatHeaderController::infoPanelToggled, info, &ChatInfoPanelController::toggle);
    // The map holds plain pointers and owns none of the objects, so it must not be used after the
    // controller is gone. The keys are the names the page looks for; renaming one here needs the
    // same change in the QML.
    return QVariantMap {
        { QStringLiteral("conversationId"), id },
        { QStringLiteral("header"), QVariant::fromValue(header) },
        { QStringLiteral("messageWindow"), QVariant::fromValue(controller->window()) },
        { QStringLiteral("composer"), QVariant::fromValue(controller->composer()) },
        { QStringLiteral("sending"), QVariant::fromValue(controller->sending()) },
        { QStringLiteral("panels"), QVariant::fromValue(controller->panels()) },
        { QStringLiteral("messages"), QVariant::fromValue(controller->window()->messages()) },
        { QStringLiteral("info"), QVariant::fromValue(info) },
    };
}

void registerChatFeature(Composition& app)
{
    ServiceContainer& s = app.services();
    // The chat page gets its controller, its message window and its information panel. It
    // shows in the home shell's chat slot: the chat route's screen puts it in the desktop
    // frame's pane or alone.
    s.get<HomePages>().set(QStringLiteral("chat"),
        { Composition::qml("Chat", "ChatPage"), {}, [&s](const QVariantMap& args) {
             // Missing arguments fall back to Qt's defaults: an empty id, not embedded and a null
             // owner. With only conversationId "42" the call becomes chatPageObjects(s, "42",
             // false, nullptr).
             return chatPageObjects(s, args.value(QStringLiteral("conversationId")).toString(),
                 args.value(QStringLiteral("embedded")).toBool(),
                 args.value(QStringLiteral("owner")).value<QObject*>());
         } });
    // The server-side search of one conversation's history.
    app.page(QStringLiteral("/message/record"), Composition::qml("Chat", "ChatRecordPage"),
        [](ServiceContainer& c, const QVariantMap& args) -> QObject* {
            // The arguments are the two that the route table prepares for this path. A missing
            // isGroup reads as 0.
            return new ChatRecordController(args.value(QStringLiteral("conversationId")).toString(),
                args.value(QStringLiteral("isGroup")).toInt(),
                {
                    .conversations = c.get<ConversationRepository>(),
                    .session = c.get<SessionStore>(),
                    .i18n = c.get<AppI18n>(),
                    .clock = c.get<Clock>(),
                    .router = c.get<AppRouter>(),
                    .notices = c.get<NoticeBus>(),
                    .links = c.get<LinkOpener>(),
                },
                contentServices(chatServices(c)), c.get<SearchRepository>());
        });
    app.onStartup(
        StartupHooks::Stage::Session, QStringLiteral("chatSync"), [&s]() -> QCoro::Task<> {
            s.get<ChatSyncService>().start();
            // Nothing is awaited here; the co_return only makes the lambda a coroutine, so that it
            // returns the task the hook expects.
            co_return;
        });
    // Hands back the service's own task, so the sign-out hook can wait until the synchronisation
    // has finished its part.
    app.onSession(SessionHooks::Point::SignedOut, QStringLiteral("chatLoggedOut"),
        [&s] { return s.get<ChatSyncService>().onLoggedOut(); });
    app.onSession(
        SessionHooks::Point::SignedIn, QStringLiteral("chatCatchUp"), [&s]() -> QCoro::Task<> {
            // The sender first: its start fails the sends left "going". Nothing is sent before
            // a sign-in, so the sign-in page does not open the database for it.
            s.get<MessageSender>();
            // Only when the connection is up; otherwise its connected edge starts the
            // catch-up.
            s.get<ChatSyncService>().catchUpIfLive();
            co_return;
        });
}

} // namespace vt
