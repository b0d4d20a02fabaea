#pragma once

// Alice's engine composed as the app composes it, on the real SFU: a Janus of its own behind
// the demo backend, her microphone a GStreamer test source, and the engine's clock walked on
// with the real time while media flow. For the programs that run in the call network
// namespace (scripts/with-call-netns).
#include "signed_in_fixture.h"

#include "data/sfu/sfu_live_track.h"
#include "data/sfu/sfu_local_media.h"
#include "demo_sfu.h"
#include "demo_sfu_bots.h"
#include "demo_sfu_janus.h"
#include "domain/group_call/group_call_session_host.h"

#include <QTest>
#include <QTimer>

namespace vt::test {

// The Janus goes after the engine, whose leaving still reaches it through the demo backend.
struct OwnJanus {
    JanusProcess janus;
    QString janusError;
    bool janusStarted = janus.start(&janusError);
};

struct LiveGroupCallFixture : OwnJanus, ComposedFixture {
    QTimer walk;

    // Alice's microphone: an audiotestsrc with these properties, e.g. "wave=silence".
    explicit LiveGroupCallFixture(const QString& microphone)
        : ComposedFixture([microphone](ComposedFixture& fx) {
            fx.container->override<SfuLocalMedia, WebrtcSfuLocalMedia>(
                std::make_unique<WebrtcSfuLocalMedia>(microphoneOnly(microphone)));
        })
    {
        if (!janusStarted) {
            return;
        }
        DemoSfu::of(demo)->setJanusUrl(janus.url());
        start();
        QObject::connect(&walk, &QTimer::timeout, &walk, [this, walking = false]() mutable {
            // The walk processes events: never inside itself.
            if (!walking) {
                walking = true;
                clock->advance(50);
                walking = false;
            }
        });
        walk.start(50);
    }

    [[nodiscard]] GroupCallSessionHost& host() const
    {
        return container->get<GroupCallSessionHost>();
    }
    [[nodiscard]] DemoSfuBots& bots() { return *DemoSfuBots::of(demo); }

    // Bob and carol, the demo backend's bots, join group-1's call and both send media.
    [[nodiscard]] bool bobAndCarolJoin(int timeoutMs)
    {
        return bots().join({ bob, carol }, productGroup) == QStringLiteral("joining 2")
            && QTest::qWaitFor([this] { return bots().sending() == 2; }, timeoutMs);
    }

    // Alice's call has joined its room, with bob and carol in it.
    [[nodiscard]] bool threeInTheCall() const
    {
        const GroupCallSession* session = host().session();
        return session && session->view().phase == SfuRoomPhase::joined
            && session->memberCount() == 3;
    }

    // Alice hangs up and the bots leave; the test's own views go before the fixture does.
    void endCall()
    {
        if (janusStarted) {
            vt::test::await(host().end());
            bots().leaveAll();
        }
    }

private:
    static SfuCapture microphoneOnly(const QString& microphone)
    {
        SfuCapture capture;
        capture.microphone = [microphone]() -> QCoro::Task<SfuStream> {
            SfuStream stream;
            stream.audio << std::make_shared<SfuLiveTrack>(QStringLiteral("mic"),
                QStringLiteral("audio"), QStringLiteral("audiotestsrc is-live=true ") + microphone);
            co_return stream;
        };
        return capture;
    }
};

} // namespace vt::test
