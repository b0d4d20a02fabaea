#pragma once

#include <QCoroTask>

#include <functional>
#include <memory>

class QJsonArray;

namespace vt {

class CallMediaEngine;
class Composition;
class Router;
class ServiceContainer;
struct DesktopWindowArgs;
struct GroupCallPageServices;
struct LoginServices;

// One call per feature: its pages, services and hooks. composeMainWindow() calls them in
// this order.
void registerSplashFeature(Composition& app);
void registerLoginFeature(Composition& app);
void registerChatFeature(Composition& app);
// One-to-one calls: the controller, its signals, tones and presence, and their hooks.
void registerCallFeature(Composition& app);
// The desktop call window: its transport, the media proxy and the host (main window).
void registerCallWindowFeature(Composition& app);
// Whether this engine runs its calls' media in a call window.
[[nodiscard]] bool callWindowEnabled(ServiceContainer& services);
// Shows calls from here on: in the call window, or as the call page.
void startCallHost(ServiceContainer& services);
// The call window's own page and engine (the call window).
void registerCallWindowPage(Composition& app, const DesktopWindowArgs& args);
// Group calls' media: the local media and the SFU connection factory.
void registerGroupCallFeature(Composition& app);
// The group-call invitation banner, the mini bar of a call whose page is closed, and the
// push host of invitation notifications.
void registerGroupCallOverlayFeature(Composition& app);
// The group-call page ("/message/group/call").
void registerGroupCallPageFeature(Composition& app);
// The group-call page's services from an engine's container (also for screen tests).
[[nodiscard]] GroupCallPageServices groupCallPageServices(ServiceContainer& services);
// The calls' media engine as the app builds it: WebRTC with the configured STUN list, the
// backend's TURN servers and the devices the settings name.
[[nodiscard]] std::unique_ptr<CallMediaEngine> makeCallMediaEngine(ServiceContainer& services);
// The same engine over the ICE list `ice` and the TURN servers of `turn` (none: the list is
// all), with the desktop's screens and windows to share.
using CallTurnReader = std::function<QCoro::Task<QJsonArray>()>;
[[nodiscard]] std::unique_ptr<CallMediaEngine> makeCallMediaEngine(
    ServiceContainer& services, std::function<QJsonArray()> ice, CallTurnReader turn);
// The desktop's screens and windows, and the picker that offers them.
void registerScreenSharePicker(ServiceContainer& services);
void registerMediaViewerFeature(Composition& app);
void registerChatPanelsFeature(Composition& app);
void registerConversationsFeature(Composition& app);
void registerNoticeFeature(Composition& app);
void registerSessionFeature(Composition& app);
void registerTunoraFeature(Composition& app);
// The music service's store, client, operations and repository (also in music windows).
void registerTunoraServices(ServiceContainer& services);
// The music screens' pages (also in music windows).
void registerTunoraPages(Composition& app);
// Pushes the full player page unless it shows already.
void openTunoraPlayer(Router& router);
// The news reader's client, store, repository, list and covers (also in news windows).
void registerNewsFeature(Composition& app);
void registerNewsServices(ServiceContainer& services);
// The news list and article pages (the main window and the news and article windows).
void registerNewsPages(Composition& app);
void registerHomeFeature(Composition& app);
void registerContactsFeature(Composition& app);
// The confirmation and blocked pages of links (main window and child windows).
void registerLinkPages(Composition& app);
// The pages of planned features: a placeholder that says what will stand there.
void registerPlannedPages(Composition& app);
void registerPeopleFeature(Composition& app);
void registerChatInfoFeature(Composition& app);
// The report sheet other features open, and the complaint page.
void registerReportFeature(Composition& app);
// The group card's pages: the group notice and adding members.
void registerGroupCardFeature(Composition& app);
// The group members page and the profile card's member management.
void registerGroupMembersFeature(Composition& app);
// The me tab: its page, the settings, accounts, about, help and feature pages.
void registerMineFeature(Composition& app);

// The sign-in controllers' services from an engine's container (also for tests that build a
// controller without its page).
[[nodiscard]] LoginServices loginServices(ServiceContainer& services);

} // namespace vt
