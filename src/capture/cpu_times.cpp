// CPU time of the process and its threads (cpu_times.h), from the kernel's accounting.
#include "capture/cpu_times.h"

#include <dirent.h>
#include <sys/resource.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <ctime>

double ThreadCpuSeconds(void)
{
    timespec now{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return (double)now.tv_sec + (double)now.tv_nsec * 1e-9;
}

// User and system seconds of one thread of this process from /proc, when its name starts with
// prefix; 0 otherwise.
static double NamedThreadSeconds(const char *task, const char *prefix)
{
    char path[300], name[32] = "";
    snprintf(path, sizeof(path), "/proc/self/task/%s/comm", task);
    FILE *file = fopen(path, "r");
    if (file == nullptr) return 0.0;
    const bool named = fgets(name, sizeof(name), file) != nullptr && strncmp(name, prefix, strlen(prefix)) == 0;
    fclose(file);
    if (!named) return 0.0;
    snprintf(path, sizeof(path), "/proc/self/task/%s/stat", task);
    file = fopen(path, "r");
    if (file == nullptr) return 0.0;
    unsigned long user = 0, system = 0;
    // Fields 14 and 15 (user and system ticks) follow the name in parentheses and 11 fields.
    const int read = fscanf(file, "%*d (%*[^)]) %*c %*d %*d %*d %*d %*d %*u %*u %*u %*u %*u %lu %lu", &user, &system);
    fclose(file);
    return read == 2 ? (double)(user + system) / (double)sysconf(_SC_CLK_TCK) : 0.0;
}

CpuTimes ReadCpuTimes(void)
{
    CpuTimes times{};
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    times.process = (double)usage.ru_utime.tv_sec + (double)usage.ru_utime.tv_usec * 1e-6 + (double)usage.ru_stime.tv_sec +
                    (double)usage.ru_stime.tv_usec * 1e-6;
    times.drawing = ThreadCpuSeconds();
    DIR *tasks = opendir("/proc/self/task");
    if (tasks == nullptr) return times;
    while (const dirent *task = readdir(tasks)) {
        if (task->d_name[0] != '.') times.drawing += NamedThreadSeconds(task->d_name, "llvmpipe");
    }
    closedir(tasks);
    return times;
}
