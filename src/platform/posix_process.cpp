// Stop signals and the file check of the POSIX platforms (desktop, page, recording): SIGINT and
// SIGTERM are caught with sigaction and only noted.
#include "platform/platform.h"

#include <sys/stat.h>

#include <cerrno>
#include <csignal>

static volatile sig_atomic_t caughtSignal = 0;
static bool catchingSignals = false;
static struct sigaction previousInterrupt, previousTerminate;

static void NoteStopSignal(int signal)
{
    caughtSignal = signal;
}

void CatchStopSignals(void)
{
    if (catchingSignals) return;
    struct sigaction action = {};
    action.sa_handler = NoteStopSignal;
    sigemptyset(&action.sa_mask);
    action.sa_flags = SA_RESTART;  // file writes and waits carry on; the run checks the flag
    caughtSignal = 0;
    sigaction(SIGINT, &action, &previousInterrupt);
    sigaction(SIGTERM, &action, &previousTerminate);
    catchingSignals = true;
}

int CaughtStopSignal(void)
{
    return caughtSignal;
}

const char *StopSignalName(int signal)
{
    return signal == SIGINT ? "SIGINT" : "SIGTERM";
}

void ReleaseStopSignals(void)
{
    if (!catchingSignals) return;
    sigaction(SIGINT, &previousInterrupt, nullptr);
    sigaction(SIGTERM, &previousTerminate, nullptr);
    catchingSignals = false;
}

bool NothingAtPath(const char *path)
{
    struct stat info;
    // lstat: a dangling link is still something there, to be reported.
    return lstat(path, &info) != 0 && errno == ENOENT;
}
