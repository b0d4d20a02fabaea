#include "test_main.h"

#include <cstdio>
#include <cstring>
#include <string_view>
#include <vector>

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

int registerTest(const TestEntry& entry)
{
    entries().push_back(entry);
    return int(entries().size());
}

} // namespace vt::test

int main(int argc, char* argv[])
{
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
