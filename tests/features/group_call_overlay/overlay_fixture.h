/*
 * Builds a complete group-call setting in memory, so that overlay code can be driven without a
 * server or real waiting. Tests feed the presence tracker through event() and shape the room with
 * setMembers(), while calls run through the host, which gets its controllers from
 * makeController(). Results are read from pushed() and toasts, after settle() has let queued
 * signals through. Several members are built from earlier ones, so their order of declaration
 * matters.
 */
#pragma once

// The banner, the mini bar and the push host on their real parts: the presence tracker and
// the session host over the room's stand-ins, a real router, the English texts, the toasts
// collected, all on the injected clock. The signed-in user is 10001.
#include "../../domain/group_call/sfu_room_fakes.h"
#include "await.h"
#include "manual_clock.h"

#include "core/i18n/app_i18n.h"
#include "core/notify/notice_bus.h"
#include "core/router/router.h"
#include "domain/call/call_busy.h"
#include "domain/group_call/group_call_controller.h"
#include "domain/group_call/group_call_presence_tracker.h"
#include "domain/group_call/group_call_session_host.h"
#include "features/group_call_overlay/group_call_overlay_services.h"

#include <QCoreApplication>
#include <QJsonObject>

#include <variant>

namespace vt::test {

struct OverlayFixture {
    ManualClock clock;
    AppI18n i18n;
    CallBusy callBusy;
    NoticeBus notices;
    Router router { { route("/"), route("/message/group/call") }, {} };
    QStringList toasts;
    // The query answers with no value, neither true nor false, so a test has to supply the state
    // of a call through event().
    GroupCallPresenceTracker presence {
        [](QString) -> QCoro::Task<std::optional<bool>> { co_return std::nullopt; }, clock
    };

    // The room's stand-ins and the session host that makes its controllers from them.
    FakeSfuApi api { clock };
    FakeLocalMedia media;
    std::shared_ptr<FakePeerConnection::Shared> pcs
        = std::make_shared<FakePeerConnection::Shared>();
    // The factory uses api, media and pcs. They are declared above the host, so they are still
    // there while it and the controllers it holds are destroyed.
    GroupCallSessionHost host {
        { [this](const QString& id, const QString& name) { return makeController(id, name); },
            clock, [] { return false; }, [](QString) -> QCoro::Task<bool> { co_return true; },
            nullptr }
    };

    OverlayFixture()
    {
        i18n.loadNow(QStringLiteral("en"));
        // The bus is also the context object, so the connection ends with it. Notices of other
        // kinds give a null get_if and are skipped.
        QObject::connect(&notices, &NoticeBus::noticePosted, &notices, [this](const AppNotice& n) {
            if (const auto* t = std::get_if<ToastNotice>(&n)) {
                toasts << t->text;
            }
        });
        setMembers({ QStringLiteral("10001"), QStringLiteral("10002") }, 1);
    }

    [[nodiscard]] GroupCallOverlayServices services()
    {
        return { i18n, callBusy, router, notices, clock };
    }

    // Static because the router's initializer calls it before the constructor body runs.
    static Route route(const char* pattern)
    {
        Route r;
        r.pattern = QString::fromLatin1(pattern);
        return r;
    }

    // Every location pushed over the first page.
    [[nodiscard]] QStringList pushed() const
    {
        QStringList out;
        // Starts at 1 to leave out the first page; the result is empty when nothing lies above it.
        for (qsizetype i = 1; i < router.pages().size(); ++i) {
            out << router.pages().at(i).match.location;
        }
        return out;
    }

    // One "sfuRoom" event for group `room`'s call.
    void event(const QString& room, const QString& callId, bool live = true, bool started = true,
        const QString& name = {}, const QString& starter = {}, const QString& current = {})
    {
        presence.onRoomEvent(
            QJsonObject { { QStringLiteral("room_id"), room }, { QStringLiteral("live"), live },
                { QStringLiteral("call_id"), callId }, { QStringLiteral("started"), started },
                { QStringLiteral("name"), name }, { QStringLiteral("starter"), starter } },
            current);
    }

    void setMembers(const QStringList& users, qint64 epoch)
    {
        // Replaces the whole list and sends no event itself. User 10002, for example, gets the
        // session "pub-10002" with one "mic"; the caller chooses the epoch.
        api.state.members.clear();
        for (const QString& user : users) {
            api.state.members.append(
                { user, QStringLiteral("pub-") + user, { QStringLiteral("mic") }, false });
        }
        api.state.epoch = epoch;
    }

    std::unique_ptr<GroupCallController> makeController(
        const QString& conversationId, const QString& name)
    {
        SfuRoomDeps deps { api,
            [this] {
                // The number is read before the connection is added, so it equals its index in
                // `made`: 0, then 1. The list does not own the connection; the caller does.
                auto pc = std::make_unique<FakePeerConnection>(pcs, int(pcs->made.size()));
                pcs->made << pc.get();
                return std::unique_ptr<SfuPeerConnection>(std::move(pc));
            },
            media, clock, QStringLiteral("10001"), [](const SfuFailure&) {} };
        GroupCallControllerDeps c;
        c.loadRoster = []() -> QCoro::Task<QList<GroupMember>> { co_return {}; };
        // The controller's own toasts are dropped here, so `toasts` holds only what is posted on
        // the bus.
        c.toast = [](const QString&) {};
        c.namedToast = [](const QString&, const QString&) {};
        c.writeRecord = [](qint64, qint64) -> QCoro::Task<> { co_return; };
        return std::make_unique<GroupCallController>(
            name, std::make_unique<SfuRoom>(deps, groupCallRoomId(conversationId)), std::move(c));
    }

    // Lets queued notifications (the host's, the toasts) arrive.
    static void settle()
    {
        // Handling one event may queue another, hence several rounds. processEvents does not wait,
        // and the injected clock stays where it is.
        for (int i = 0; i < 20; ++i) {
            QCoreApplication::processEvents();
        }
    }
};

} // namespace vt::test
