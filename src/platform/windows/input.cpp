// Messages and the keyboard on Win32: close requests (the close button, Alt+F4, Escape, the
// session's end), the keys the show's controls read with raylib's codes, size changes and
// requests to paint again. A key that goes down and up between two polls still counts as pressed
// once, and a key the system repeats while held counts as repeated, as on the desktop.
#include "platform/keyboard.h"
#include "platform/windows/win32.h"
#include "platform/platform.h"


static const UINT LEFT_SHIFT_SCAN_CODE = 0x2A;

// A virtual key as raylib's code, or KEY_NULL for a key the show does not read. Shift and
// Control come as one virtual key each: the scan code (Shift) or the extended bit (Control)
// tells left from right.
static int RaylibKey(WPARAM virtualKey, LPARAM lParam)
{
    const UINT scanCode = (UINT)((lParam >> 16) & 0xFF);
    const bool extended = ((lParam >> 24) & 1) != 0;
    if (virtualKey >= 'A' && virtualKey <= 'Z') return (int)virtualKey;
    if (virtualKey >= '0' && virtualKey <= '9') return KEY_ZERO + (int)(virtualKey - '0');
    switch (virtualKey) {
    case VK_SPACE: return KEY_SPACE;
    case VK_OEM_COMMA: return KEY_COMMA;
    case VK_OEM_PERIOD: return KEY_PERIOD;
    case VK_OEM_MINUS: return KEY_MINUS;
    case VK_OEM_PLUS: return KEY_EQUAL;  // the key that carries = and +
    case VK_SUBTRACT: return KEY_KP_SUBTRACT;
    case VK_ADD: return KEY_KP_ADD;
    case VK_ESCAPE: return KEY_ESCAPE;
    case VK_RIGHT: return KEY_RIGHT;
    case VK_LEFT: return KEY_LEFT;
    case VK_HOME: return KEY_HOME;
    case VK_LSHIFT: return KEY_LEFT_SHIFT;
    case VK_RSHIFT: return KEY_RIGHT_SHIFT;
    case VK_SHIFT: return scanCode == LEFT_SHIFT_SCAN_CODE ? KEY_LEFT_SHIFT : KEY_RIGHT_SHIFT;
    case VK_LCONTROL: return KEY_LEFT_CONTROL;
    case VK_RCONTROL: return KEY_RIGHT_CONTROL;
    case VK_CONTROL: return extended ? KEY_RIGHT_CONTROL : KEY_LEFT_CONTROL;
    default: return KEY_NULL;
    }
}

static void NoteKey(WPARAM virtualKey, LPARAM lParam, bool down)
{
    const int code = RaylibKey(virtualKey, lParam);
    const bool wasDown = ((lParam >> 30) & 1) != 0;  // the system repeats a held key with this set
    NoteKeyEvent(code, down, down && wasDown && code != KEY_NULL && keyboard.down[code]);
}

LRESULT CALLBACK ShowWindowProcedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message) {
    case WM_CLOSE: windowsWindow.shouldClose = true; return 0;
    case WM_QUERYENDSESSION:
        // Agree, and close in order from this poll on: Windows ends the process soon after
        // WM_ENDSESSION, so the show's shutdown starts now rather than then.
        NoteSessionEnd();
        return TRUE;
    case WM_ENDSESSION:
        if (wParam) NoteSessionEnd();
        return 0;
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
        if (wParam == VK_ESCAPE) windowsWindow.shouldClose = true;
        if (message == WM_SYSKEYDOWN && wParam == VK_F4) windowsWindow.shouldClose = true;  // Alt+F4
        NoteKey(wParam, lParam, true);
        return 0;  // no menu activation by Alt or F10: the show has no menu
    case WM_KEYUP:
    case WM_SYSKEYUP: NoteKey(wParam, lParam, false); return 0;
    case WM_SYSCHAR: return 0;  // no beep for Alt and a letter
    case WM_KILLFOCUS: ReleaseAllKeys(); break;
    case WM_SETCURSOR:
        if (windowsWindow.cursorHidden && LOWORD(lParam) == HTCLIENT) {
            SetCursor(nullptr);
            return TRUE;
        }
        break;
    case WM_ERASEBKGND: return 1;  // every frame covers the whole window
    case WM_PAINT: {
        PAINTSTRUCT paint;
        BeginPaint(window, &paint);
        EndPaint(window, &paint);
        windowsWindow.exposed = true;
        return 0;
    }
    case WM_DISPLAYCHANGE: windowsWindow.exposed = true; break;
    case WM_DPICHANGED: {
        // Moved to a monitor of another scale: take the size Windows suggests for it.
        const RECT *suggested = (const RECT *)lParam;
        SetWindowPos(window, nullptr, suggested->left, suggested->top, suggested->right - suggested->left,
                     suggested->bottom - suggested->top, SWP_NOZORDER | SWP_NOACTIVATE);
        windowsWindow.exposed = true;
        return 0;
    }
    default: break;
    }
    return DefWindowProcW(window, message, wParam, lParam);
}

// A live window's viewport follows its client area from the next frame; the offscreen target
// keeps its size, and a minimised window (0x0) keeps the last.
static void FollowClientSize(void)
{
    if (windowsWindow.offscreen || windowsWindow.window == nullptr) return;
    RECT client = {};
    GetClientRect(windowsWindow.window, &client);
    const int width = client.right - client.left, height = client.bottom - client.top;
    if (width <= 0 || height <= 0) return;
    if (width == windowsWindow.screenWidth && height == windowsWindow.screenHeight) return;
    windowsWindow.screenWidth = windowsWindow.framebufferWidth = width;
    windowsWindow.screenHeight = windowsWindow.framebufferHeight = height;
    windowsWindow.resized = true;
}

void PollWindowEvents(void)
{
    BeginKeyboardPoll();
    windowsWindow.resized = false;
    windowsWindow.exposed = false;
    MSG message;
    while (PeekMessageW(&message, nullptr, 0, 0, PM_REMOVE)) {
        if (message.message == WM_QUIT) windowsWindow.shouldClose = true;
        DispatchMessageW(&message);
    }
    // Sizes are compared after the messages, so a change made between polls (ToggleFullscreen
    // sends its WM_SIZE at once) is still reported by the next poll.
    FollowClientSize();
}

void PollInputEvents(void)
{
    if (windowsWindow.ready) PollWindowEvents();
}

bool IsWindowResized(void) { return windowsWindow.resized; }
bool IsWindowExposed(void) { return windowsWindow.exposed; }

void ResetWindowForNextShow(void)
{
    windowsWindow.shouldClose = false;
    windowsWindow.lastFrameEnd = 0;
    windowsWindow.frameTime = 0.0f;
}
