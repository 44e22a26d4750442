// Stop requests, thread priority and the file check on Windows. The console's events (Ctrl+C,
// Ctrl+Break, its close, log-off, shut-down) arrive on a thread of their own: they are noted,
// and for the last three, after which Windows ends the process once the handler returns, the
// handler waits for the show's orderly shutdown (ReleaseStopSignals) a little while first.
#include "platform/windows/win32.h"
#include "platform/platform.h"

// What CaughtStopSignal reports: the console event's number plus one, or the session's end
// seen by the window.
static const int SESSION_END = 100;
// Windows gives a handler of the console's close 5 s; log-off and shut-down no less.
static const DWORD SHUTDOWN_WAIT_MS = 4500;

static volatile LONG caughtSignal = 0;
static bool catchingSignals = false;
static HANDLE shutdownDone;  // set by ReleaseStopSignals

static BOOL WINAPI NoteConsoleEvent(DWORD event)
{
    switch (event) {
    case CTRL_C_EVENT:
    case CTRL_BREAK_EVENT: InterlockedCompareExchange(&caughtSignal, (LONG)event + 1, 0); return TRUE;
    case CTRL_CLOSE_EVENT:
    case CTRL_LOGOFF_EVENT:
    case CTRL_SHUTDOWN_EVENT:
        InterlockedCompareExchange(&caughtSignal, (LONG)event + 1, 0);
        if (shutdownDone != nullptr) WaitForSingleObject(shutdownDone, SHUTDOWN_WAIT_MS);
        return TRUE;
    default: return FALSE;
    }
}

void CatchStopSignals(void)
{
    if (catchingSignals) return;
    if (shutdownDone == nullptr) shutdownDone = CreateEventW(nullptr, TRUE, FALSE, nullptr);
    ResetEvent(shutdownDone);
    InterlockedExchange(&caughtSignal, 0);
    SetConsoleCtrlHandler(NoteConsoleEvent, TRUE);
    catchingSignals = true;
}

void NoteSessionEnd(void)
{
    InterlockedCompareExchange(&caughtSignal, SESSION_END, 0);
    windowsWindow.shouldClose = true;
}

int CaughtStopSignal(void)
{
    return (int)InterlockedCompareExchange(&caughtSignal, 0, 0);
}

const char *StopSignalName(int signal)
{
    switch (signal) {
    case CTRL_C_EVENT + 1: return "Ctrl+C";
    case CTRL_BREAK_EVENT + 1: return "Ctrl+Break";
    case CTRL_CLOSE_EVENT + 1: return "the console's close";
    case CTRL_LOGOFF_EVENT + 1: return "log-off";
    case CTRL_SHUTDOWN_EVENT + 1: return "shut-down";
    default: return "the session's end";
    }
}

void ReleaseStopSignals(void)
{
    if (!catchingSignals) return;
    SetConsoleCtrlHandler(NoteConsoleEvent, FALSE);
    SetEvent(shutdownDone);
    catchingSignals = false;
}

void LowerThreadPriority(void)
{
    SetThreadPriority(GetCurrentThread(), THREAD_PRIORITY_BELOW_NORMAL);
}

bool NothingAtPath(const char *path)
{
    wchar_t widePath[MAX_PATH];
    if (MultiByteToWideChar(CP_UTF8, 0, path, -1, widePath, MAX_PATH) == 0) return false;
    if (GetFileAttributesW(widePath) != INVALID_FILE_ATTRIBUTES) return false;
    const DWORD error = GetLastError();
    return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}
