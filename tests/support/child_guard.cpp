#include "child_guard.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <sys/prctl.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace vt::test {

namespace {

volatile sig_atomic_t g_test = 0;

constexpr int kPassedOn[] = { SIGINT, SIGTERM, SIGHUP, SIGQUIT };
// Fifty-millisecond rounds: about two seconds of SIGTERM before SIGKILL.
constexpr int kPoliteRounds = 40;

void passOn(int sig)
{
    if (g_test > 0) {
        ::kill(pid_t(g_test), sig);
    }
}

struct Process {
    pid_t pid = 0;
    std::string name;
};

// The live processes whose parent is `parent`, from /proc.
std::vector<Process> childrenOf(pid_t parent)
{
    std::vector<Process> out;
    DIR* proc = ::opendir("/proc");
    if (!proc) {
        return out;
    }
    while (const dirent* entry = ::readdir(proc)) {
        char* end = nullptr;
        const long pid = std::strtol(entry->d_name, &end, 10);
        if (pid <= 0 || *end != '\0') {
            continue;
        }
        char path[64];
        std::snprintf(path, sizeof path, "/proc/%ld/stat", pid);
        const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        char line[512];
        const ssize_t n = ::read(fd, line, sizeof line - 1);
        ::close(fd);
        if (n <= 0) {
            continue;
        }
        line[n] = '\0';
        // "pid (name) state ppid ...": the name may hold blanks and brackets, the last ")"
        // ends it.
        const char* open = std::strchr(line, '(');
        const char* close = std::strrchr(line, ')');
        if (!open || !close || close < open) {
            continue;
        }
        char state = 0;
        long ppid = 0;
        if (std::sscanf(close + 1, " %c %ld", &state, &ppid) == 2 && ppid == parent
            && state != 'Z') {
            out.push_back({ pid_t(pid), std::string(open + 1, close) });
        }
    }
    ::closedir(proc);
    return out;
}

void reapAll()
{
    while (::waitpid(-1, nullptr, WNOHANG) > 0) { }
}

// Every process the test left behind has become the guard's child (it is their reaper):
// each is asked to end, then made to; their own children come to the guard in turn.
void endLeftovers(pid_t guard)
{
    bool told = false;
    for (int round = 0;; ++round) {
        reapAll();
        const std::vector<Process> left = childrenOf(guard);
        if (left.empty()) {
            return;
        }
        if (!told) {
            std::string names;
            for (const Process& p : left) {
                names += ' ' + p.name + '(' + std::to_string(p.pid) + ')';
            }
            std::fprintf(stderr, "the test left processes running, ended now:%s\n", names.c_str());
            told = true;
        }
        const int sig = round < kPoliteRounds ? SIGTERM : SIGKILL;
        for (const Process& p : left) {
            ::kill(p.pid, sig);
        }
        const timespec pause { 0, 50'000'000 };
        ::nanosleep(&pause, nullptr);
    }
}

[[noreturn]] void exitAs(int status)
{
    if (WIFSIGNALED(status)) {
        const int sig = WTERMSIG(status);
        // The test wrote its own core, if any.
        const rlimit none { 0, 0 };
        ::setrlimit(RLIMIT_CORE, &none);
        ::signal(sig, SIG_DFL);
        sigset_t only;
        sigemptyset(&only);
        sigaddset(&only, sig);
        ::sigprocmask(SIG_UNBLOCK, &only, nullptr);
        ::raise(sig);
        ::_exit(128 + sig);
    }
    ::_exit(WIFEXITED(status) ? WEXITSTATUS(status) : 1);
}

} // namespace

void guardChildren()
{
    const pid_t guard = ::getpid();
    if (::prctl(PR_SET_CHILD_SUBREAPER, 1) != 0) {
        return; // unguarded, as before
    }
    std::fflush(nullptr);
    const pid_t test = ::fork();
    if (test < 0) {
        ::prctl(PR_SET_CHILD_SUBREAPER, 0);
        return;
    }
    if (test == 0) {
        // A guard that is killed takes the test with it.
        ::prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (::getppid() != guard) {
            ::raise(SIGKILL);
        }
        return;
    }
    g_test = test;
    struct sigaction pass { };
    pass.sa_handler = passOn;
    sigemptyset(&pass.sa_mask);
    pass.sa_flags = SA_RESTART;
    for (const int sig : kPassedOn) {
        ::sigaction(sig, &pass, nullptr);
    }
    // Until the test ends, reaping what ends before it.
    int status = 0;
    while (true) {
        int s = 0;
        const pid_t ended = ::waitpid(-1, &s, 0);
        if (ended == test) {
            status = s;
            break;
        }
        if (ended < 0 && errno != EINTR) {
            status = 1 << 8;
            break;
        }
    }
    g_test = 0;
    endLeftovers(guard);
    exitAs(status);
}

} // namespace vt::test
