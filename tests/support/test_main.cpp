#include "test_main.h"

#include "child_guard.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include <unistd.h>

namespace vt::test {

namespace {

std::vector<TestEntry>& entries()
{
    // Filled by static initialisers of the test sources, so made on first use.
    static std::vector<TestEntry> all;
    return all;
}

// The class name, or the end of the source's path at a folder boundary
// ("features/mine/test_account.cpp").
bool matches(const TestEntry& entry, std::string_view selector)
{
    if (selector.empty())
        return false;
    if (selector == entry.className)
        return true;
    const std::string_view file(entry.file);
    return file.size() > selector.size() && file.ends_with(selector)
        && file[file.size() - selector.size() - 1] == '/';
}

} // namespace

void watchDeadline()
{
    // CTest kills a program that runs past its limit without a word of where it stood. A
    // little before that limit the program ends itself as Qt Test's own function timeout does:
    // every thread's stack (through gdb, where installed), then a fatal message that names the
    // test function.
    const int seconds = qEnvironmentVariableIntValue("VANTORELL_TEST_DEADLINE_S");
    if (seconds <= 0)
        return;
    std::thread([seconds] {
        std::this_thread::sleep_for(std::chrono::seconds(seconds));
        std::fprintf(stderr, "\n=== still running after %d s: every thread's stack ===\n", seconds);
        std::fflush(stderr);
        const std::string gdb = "gdb --nx --batch -ex 'thread apply all bt' --pid "
            + std::to_string(getpid()) + " 1>&2 2>/dev/null";
        // Its result does not matter: the fatal message below says enough without it.
        [[maybe_unused]] const int traced = std::system(gdb.c_str());
        std::fprintf(stderr, "=== end of the stacks ===\n");
        qFatal("the test program still runs after %d s: it hangs, or waits far too long", seconds);
    }).detach();
}

int registerTest(const TestEntry& entry)
{
    entries().push_back(entry);
    return int(entries().size());
}

} // namespace vt::test

int main(int argc, char* argv[])
{
    vt::test::guardChildren();
    using vt::test::entries;
    const vt::test::TestEntry* chosen = nullptr;
    if (argc > 1) {
        for (const auto& entry : entries()) {
            if (vt::test::matches(entry, argv[1])) {
                if (chosen) {
                    std::fprintf(stderr, "%s: \"%s\" names more than one test\n", argv[0], argv[1]);
                    return 2;
                }
                chosen = &entry;
            }
        }
    }
    if (chosen) {
        // The selector is the program's, not Qt Test's.
        for (int i = 1; i + 1 < argc; ++i)
            argv[i] = argv[i + 1];
        argv[--argc] = nullptr;
    } else if (entries().size() == 1) {
        chosen = &entries().front();
    } else {
        std::fprintf(stderr, "usage: %s <test> [Qt Test arguments]\ntests:\n", argv[0]);
        for (const auto& entry : entries())
            std::fprintf(stderr, "  %s  (%s)\n", entry.className, entry.file);
        return 2;
    }
    return chosen->run(argc, argv);
}
