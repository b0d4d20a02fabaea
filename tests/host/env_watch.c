/* Preloaded into the real program by its start test: says on the error stream when the
   environment changes while a second thread runs, where glibc's getenv in that thread can read
   a freed array and crash. */
#define _GNU_SOURCE
#include <dirent.h>
#include <dlfcn.h>
#include <stdio.h>
#include <stdlib.h>

static int threadCount(void)
{
    int count = 0;
    DIR* tasks = opendir("/proc/self/task");
    if (tasks == NULL) {
        return 1;
    }
    for (const struct dirent* entry; (entry = readdir(tasks)) != NULL;) {
        count += entry->d_name[0] != '.';
    }
    closedir(tasks);
    return count;
}

static void report(const char* call, const char* name)
{
    const int threads = threadCount();
    if (threads > 1) {
        fprintf(stderr, "env-watch: %s %s beside %d threads\n", call, name, threads);
        fflush(stderr);
    }
}

int setenv(const char* name, const char* value, int overwrite)
{
    report("setenv", name);
    int (*next)(const char*, const char*, int) = dlsym(RTLD_NEXT, "setenv");
    return next(name, value, overwrite);
}

int unsetenv(const char* name)
{
    report("unsetenv", name);
    int (*next)(const char*) = dlsym(RTLD_NEXT, "unsetenv");
    return next(name);
}

int putenv(char* assignment)
{
    report("putenv", assignment);
    int (*next)(char*) = dlsym(RTLD_NEXT, "putenv");
    return next(assignment);
}
