#pragma once

#include <QList>
#include <QString>

namespace vt::test {

// Where a run kills the client (SIGKILL), each on an event, never on a timer.
enum class KillPoint {
    bound, // its connection was bound to the user, before any catch-up page
    firstPage, // the catch-up asked for the conversation's first page (its answer is lost)
    secondPage, // the catch-up asked for the second page: the first one was stored
    synced, // the missed-message pass has just ended, pushes arriving
    commits, // after a few committed writes of pushes, more on their way
    scrolling, // while the chat's window pages up through the history (its answer is lost)
};

struct BurstKillOptions {
    QString client; // the burst_client program
    QList<KillPoint> kills;
    // The other side's pace: `perTick` messages every `tickMs`.
    int perTick = 2;
    int tickMs = 10;
    // Messages sent while the client is dead, before it starts again.
    int whileAway = 60;
    // KillPoint::commits: committed writes of the message table after the pass before the kill.
    int commitsBeforeKill = 3;
    // KillPoint::scrolling: pages asked below a message (a gap, or older history) after the
    // chat opened, the kill coming with the last one.
    int scrollRequestsBeforeKill = 1;
    // ... or this many moves of the window, whichever comes first.
    int scrollStepsBeforeKill = 10;
    // For each awaited event.
    int timeoutMs = 90000;
};

struct BurstKillFigures {
    int sent = 0;
    int kills = 0;
    // Distinct messages of the burst in the client's file, and rows beyond one per message.
    int storedAfterCatchUp = 0;
    int storedAfterScroll = 0;
    int duplicates = 0;
    int gapsLeft = -1; // recorded gaps of the conversation at the end
    int scrollSteps = 0;
    QString error; // empty when the run went through
};

// The loopback demo backend in this process; one seed user writes to another at the given
// pace, while the other's client (a child process on one folder) is killed at each point,
// started again, and at last scrolled to its oldest message. Counts from the client's SQLite
// file. Runs this thread's event loop.
[[nodiscard]] BurstKillFigures runBurstKill(const BurstKillOptions& options);

[[nodiscard]] QString toString(KillPoint point);

} // namespace vt::test
