// The program is a GUI program, so a double-click opens no console. Started from a terminal, it
// writes its log lines there: standard output and error the parent handed over (a pipe, a file)
// are kept, and those it did not are the parent's console, attached before main runs.
#include <windows.h>

#include <cstdio>

static bool Inherited(DWORD stream)
{
    HANDLE handle = GetStdHandle(stream);
    return handle != nullptr && handle != INVALID_HANDLE_VALUE && GetFileType(handle) != FILE_TYPE_UNKNOWN;
}

static bool AttachParentConsole(void)
{
    const bool output = Inherited(STD_OUTPUT_HANDLE), error = Inherited(STD_ERROR_HANDLE);
    if (output && error) return true;
    if (!AttachConsole(ATTACH_PARENT_PROCESS)) return false;  // no terminal: nothing to write to
    if (!output && freopen("CONOUT$", "w", stdout) == nullptr) return false;
    if (!error && freopen("CONOUT$", "w", stderr) == nullptr) return false;
    return true;
}

static const bool attached = AttachParentConsole();
