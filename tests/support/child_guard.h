#pragma once

namespace vt::test {

// Makes the processes a test program starts end with it, however it ends: a crash, an abort
// at its deadline, a kill, or a plain exit with a helper still running. The program goes on in
// a child process while the calling one stays behind as its guard, which takes in every
// process the test leaves without a parent, ends them all once the test has ended (a polite
// SIGTERM, then SIGKILL), and exits as the test did. Signals that stop the guard (SIGINT,
// SIGTERM, SIGHUP, SIGQUIT) are passed on to the test. Call it first in main, before any
// thread starts; it returns in the test's process only.
void guardChildren();

} // namespace vt::test
