// The Win32 window: opening (live, or hidden for offscreen frames), closing, cursor, screen size,
// full screen. Its GL context is context.cpp's, messages input.cpp's, frame timing frame.cpp's. Behaves as the desktop's
// SDL window does, down to its log lines.
#include "platform/windows/win32.h"
#include "platform/keyboard.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen.h"
#include "platform/gl/renderer.h"
#include "platform/platform.h"

#include <ctime>

// Opens, resizes and closes the one window, and keeps its state in a single record that the rest
// of the platform layer reads and updates. SetConfigFlags must come before InitWindow, which
// builds in a fixed order: window class, window, pixel format, GL context, GL functions, renderer,
// then timing. A failure part-way undoes the earlier steps and leaves ready false, so callers
// learn the outcome from IsWindowReady. CloseWindow takes things down in reverse, and the size
// getters and ToggleFullscreen work from the same record in between.
WindowsWindow windowsWindow;

static const wchar_t *const WINDOW_CLASS = L"QuillonDemoWindow";
// Must equal the icon's number in the resource file, since LoadIconW finds it by that number
// alone.
static const int ICON_RESOURCE = 1;  // the program's icon, from its resource file
// The window a full-screen start returns to when full screen is turned off.
static const int WINDOWED_WIDTH = 1280;
static const int WINDOWED_HEIGHT = 720;
static const DWORD FRAMED_STYLE = WS_OVERLAPPEDWINDOW;
// Without the thick frame and the maximise box the user cannot change the size; InitWindow picks
// this unless FLAG_WINDOW_RESIZABLE is set.
static const DWORD FIXED_FRAMED_STYLE = WS_OVERLAPPEDWINDOW & ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
static const DWORD FULLSCREEN_STYLE = WS_POPUP;

// Flags are only ever added here, and neither InitWindow nor CloseWindow clears them, so a window
// opened later in the run starts with the same ones. A call after InitWindow does not alter the
// open window.
void SetConfigFlags(unsigned int flags)
{
    windowsWindow.flags |= flags;
}

// Undoes whatever a failed InitWindow had set up; IsWindowReady stays false.
static void AbandonWindow(void)
{
    // The context has to stop being current before it is deleted, and goes before the window whose
    // device context it draws on. Each handle is tested, so this works from any stage of
    // InitWindow, and CloseWindow uses it too.
    if (windowsWindow.context != nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(windowsWindow.context);
    }
    if (windowsWindow.window != nullptr) DestroyWindow(windowsWindow.window);
    windowsWindow.context = nullptr;
    // Needs no ReleaseDC: the class has CS_OWNDC, so the device context belongs to the window and
    // ends with it.
    windowsWindow.deviceContext = nullptr;
    windowsWindow.window = nullptr;
}

static bool RegisterWindowClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass = {};
    // The class outlives the window, so a second InitWindow finds it here; registering the same
    // name again would fail.
    if (GetClassInfoExW(instance, WINDOW_CLASS, &windowClass)) return true;
    windowClass.cbSize = sizeof windowClass;
    // CS_OWNDC gives the window one device context for life, which keeps the pixel format and the
    // GL context bound to it valid between frames.
    windowClass.style = CS_OWNDC | CS_HREDRAW | CS_VREDRAW;
    windowClass.lpfnWndProc = ShowWindowProcedure;
    windowClass.hInstance = instance;
    windowClass.hIcon = LoadIconW(instance, MAKEINTRESOURCEW(ICON_RESOURCE));
    windowClass.hIconSm = windowClass.hIcon;
    windowClass.hCursor = LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW);
    windowClass.lpszClassName = WINDOW_CLASS;
    return RegisterClassExW(&windowClass) != 0;
}

// The primary monitor's whole area and its work area (without the task bar), in real pixels:
// the manifest makes the program per-monitor DPI aware, so nothing here is scaled.
static void PrimaryMonitor(RECT *area, RECT *workArea)
{
    HMONITOR monitor = MonitorFromPoint(POINT{ 0, 0 }, MONITOR_DEFAULTTOPRIMARY);
    MONITORINFO info = {};
    // Windows checks cbSize to tell which structure it was given, and the call fails if it is not
    // set first.
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    *area = info.rcMonitor;
    *workArea = info.rcWork;
}

// The refresh rate of the monitor a window is on (of the primary one without a window).
static int RefreshRate(HWND window)
{
    MONITORINFOEXW info = {};
    info.cbSize = sizeof info;
    HMONITOR monitor = window != nullptr ? MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY)
                                         : MonitorFromPoint(POINT{ 0, 0 }, MONITOR_DEFAULTTOPRIMARY);
    DEVMODEW mode = {};
    mode.dmSize = sizeof mode;
    // If the monitor cannot be queried, the null name makes EnumDisplaySettingsW report on the
    // current display instead.
    const wchar_t *device = GetMonitorInfoW(monitor, &info) ? info.szDevice : nullptr;
    if (!EnumDisplaySettingsW(device, ENUM_CURRENT_SETTINGS, &mode)) return 0;
    // Zero stands for an unknown rate; SetUpPacing then takes 60 Hz.
    return mode.dmDisplayFrequency > 1 ? (int)mode.dmDisplayFrequency : 0;  // 0 and 1 mean "the hardware's default"
}

// The outer rectangle of a framed window whose client area is width x height, centred in area.
static RECT CentredFrame(DWORD style, int width, int height, RECT area)
{
    // AdjustWindowRectEx grows the client rectangle outward, so left and top turn negative and the
    // differences below give the outer size. If the frame adds 16 x 39, a 1280x720 client becomes
    // 1296x759, and in a 1920x1040 area it lands at left 312, top 140.
    RECT frame = { 0, 0, width, height };
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int outerWidth = frame.right - frame.left, outerHeight = frame.bottom - frame.top;
    const int left = area.left + ((area.right - area.left) - outerWidth) / 2;
    const int top = area.top + ((area.bottom - area.top) - outerHeight) / 2;
    // A window taller than the area would get a negative offset and lose its title bar above the
    // screen. An outer height of 1119 in 1040 gives -39, so top is held at the area's edge and the
    // excess runs off the bottom.
    return RECT{ left, top > area.top ? top : area.top, left + outerWidth, (top > area.top ? top : area.top) + outerHeight };
}

static void ReadClientSize(void)
{
    RECT client = {};
    GetClientRect(windowsWindow.window, &client);
    // Window units and rendered pixels are the same here because the program is DPI aware, so both
    // pairs take the client size.
    windowsWindow.screenWidth = windowsWindow.framebufferWidth = client.right - client.left;
    windowsWindow.screenHeight = windowsWindow.framebufferHeight = client.bottom - client.top;
}

void InitWindow(int width, int height, const char *title)
{
    if (windowsWindow.ready) {
        TraceLog(LOG_WARNING, "WINDOW: already open");
        return;
    }
    windowsWindow.offscreen = (windowsWindow.flags & FLAG_OFFSCREEN) != 0;
    HINSTANCE instance = GetModuleHandleW(nullptr);
    if (!RegisterWindowClass(instance)) {
        TraceLog(LOG_FATAL, "WINDOW: the window class could not be registered: %s", ErrorText(GetLastError()));
        return;
    }
    RECT monitor, workArea;
    PrimaryMonitor(&monitor, &workArea);
    const int monitorWidth = monitor.right - monitor.left, monitorHeight = monitor.bottom - monitor.top;
    TraceLog(LOG_INFO, "DISPLAY: %dx%d @ %d Hz (Win32)", monitorWidth, monitorHeight, RefreshRate(nullptr));

    const bool fullscreen = !windowsWindow.offscreen && (windowsWindow.flags & FLAG_FULLSCREEN_MODE) != 0;
    // One dimension of zero or less is enough to replace both with the monitor's.
    if (width <= 0 || height <= 0) {
        width = monitorWidth;
        height = monitorHeight;
    }
    wchar_t wideTitle[256];
    // The conversion returns 0 for a title that does not fit in 256 wide characters, terminator
    // included; the window then opens with an empty title.
    if (MultiByteToWideChar(CP_UTF8, 0, title, -1, wideTitle, 256) == 0) wideTitle[0] = L'\0';
    const DWORD framedStyle = (windowsWindow.flags & FLAG_WINDOW_RESIZABLE) != 0 ? FRAMED_STYLE : FIXED_FRAMED_STYLE;
    DWORD style = fullscreen ? FULLSCREEN_STYLE : framedStyle;
    // Full screen covers the monitor with a borderless window, as SDL's desktop full screen does;
    // a size asked for with full screen is the window's, still borderless.
    RECT frame = fullscreen ? RECT{ monitor.left, monitor.top, monitor.left + width, monitor.top + height }
                            : CentredFrame(style, width, height, workArea);
    if (windowsWindow.offscreen) {
        style = WS_POPUP;
        // The offscreen window exists only to supply a device context for GL. It is never shown,
        // and one pixel is enough because frames go to the renderer's own framebuffer.
        frame = RECT{ 0, 0, 1, 1 };
    }
    windowsWindow.window = CreateWindowExW(0, WINDOW_CLASS, wideTitle, style | WS_CLIPCHILDREN | WS_CLIPSIBLINGS, frame.left, frame.top,
                                           frame.right - frame.left, frame.bottom - frame.top, nullptr, nullptr, instance, nullptr);
    if (windowsWindow.window == nullptr) {
        TraceLog(LOG_FATAL, "WINDOW: CreateWindowEx %dx%d failed: %s", width, height, ErrorText(GetLastError()));
        return;
    }
    windowsWindow.deviceContext = GetDC(windowsWindow.window);
    int depthBits = 0, stencilBits = 0;
    // The pixel format has to be set before the context is created, as wgl builds the context for
    // that format.
    if (!SetPixelFormatFor(windowsWindow.deviceContext, windowsWindow.offscreen, &depthBits, &stencilBits)) {
        TraceLog(LOG_FATAL, "GL: no OpenGL pixel format: %s", ErrorText(GetLastError()));
        AbandonWindow();
        return;
    }
    const char *why = nullptr;
    windowsWindow.context = CreateCoreContext(windowsWindow.deviceContext, &why);
    if (windowsWindow.context == nullptr) {
        TraceLog(LOG_FATAL, "GL: no OpenGL 3.3 core context: %s", why);
        AbandonWindow();
        return;
    }
    // glGetString answers only with a current context, which CreateCoreContext has just provided.
    const char *version = (const char *)glGetString(GL_VERSION);
    if (!VersionAtLeast33(version)) {
        TraceLog(LOG_FATAL, "GL: version %s is below 3.3", version != nullptr ? version : "(none)");
        AbandonWindow();
        return;
    }
    const char *missing = nullptr;
    if (!LoadGlFunctions(&missing)) {
        TraceLog(LOG_FATAL, "GL: the driver lacks %s", missing);
        AbandonWindow();
        return;
    }
    TraceLog(LOG_INFO, "GL: %s, %s", version, (const char *)glGetString(GL_RENDERER));

    windowsWindow.fullscreen = fullscreen;
    if (windowsWindow.offscreen) {
        windowsWindow.screenWidth = windowsWindow.framebufferWidth = width;
        windowsWindow.screenHeight = windowsWindow.framebufferHeight = height;
    } else {
        ShowWindow(windowsWindow.window, SW_SHOW);
        SetForegroundWindow(windowsWindow.window);
        // Read back after showing, because Windows may have given the window a different size from
        // the one asked for; offscreen keeps the requested size instead.
        ReadClientSize();
    }
    if (!RendererInit(windowsWindow.framebufferWidth, windowsWindow.framebufferHeight, windowsWindow.offscreen)) {
        // Releases what a partly started renderer holds while its context still exists, hence
        // before AbandonWindow.
        RendererShutdown();
        AbandonWindow();
        return;
    }
    RendererWarmUp(windowsWindow.screenWidth, windowsWindow.screenHeight, windowsWindow.framebufferWidth, windowsWindow.framebufferHeight);
    TraceLog(LOG_INFO, "WINDOW: %dx%d%s, depth %d bits, stencil %d bits", windowsWindow.screenWidth, windowsWindow.screenHeight,
             windowsWindow.offscreen ? " offscreen" : "", depthBits, stencilBits);

    LARGE_INTEGER frequency;
    QueryPerformanceFrequency(&frequency);
    windowsWindow.counterFrequency = (uint64_t)frequency.QuadPart;
    windowsWindow.counterStart = CounterNow();
    // Asks for the window's own monitor, which can differ from the primary one logged above.
    SetUpPacing(RefreshRate(windowsWindow.window));
    windowsWindow.nextDeadline = 0;
    windowsWindow.lastFrameEnd = 0;
    windowsWindow.frameCount = 0;
    windowsWindow.frameTime = 0.0f;
    windowsWindow.shouldClose = false;
    // A full-screen start has no framed size to go back to, so it gets 1280x720, and the rectangle
    // below is what ToggleFullscreen will restore.
    windowsWindow.windowedWidth = fullscreen ? WINDOWED_WIDTH : width;
    windowsWindow.windowedHeight = fullscreen ? WINDOWED_HEIGHT : height;
    windowsWindow.windowedRect = CentredFrame(FRAMED_STYLE, windowsWindow.windowedWidth, windowsWindow.windowedHeight, workArea);
    ResetKeyboard();
    // Mixing in the performance counter gives different seeds to two starts within the same
    // second.
    SetRandomSeed((unsigned int)time(nullptr) ^ (unsigned int)windowsWindow.counterStart);
    // Set last, so functions that test ready do nothing until the renderer and timing are in
    // place.
    windowsWindow.ready = true;
    batch.active = windowsWindow.drawingEnabled;
}

bool IsWindowReady(void)
{
    return windowsWindow.ready;
}

void CloseWindow(void)
{
    if (!windowsWindow.ready) return;
    // Drawing stops first, then readback and renderer free their GL objects while the context is
    // still current; AbandonWindow deletes it at the end.
    batch.active = false;
    ShutdownFrameReadback();
    RendererShutdown();
    windowsWindow.ready = false;
    AbandonWindow();
}

// Writes both sizes even when it returns false, so the result must be checked before they are
// taken as an offscreen frame's.
bool OffscreenFrameSize(int *width, int *height)
{
    *width = windowsWindow.screenWidth;
    *height = windowsWindow.screenHeight;
    return windowsWindow.ready && windowsWindow.offscreen;
}

bool WindowShouldClose(void)
{
    return windowsWindow.shouldClose;
}

int GetScreenWidth(void)
{
    return windowsWindow.screenWidth;
}

int GetScreenHeight(void)
{
    return windowsWindow.screenHeight;
}

void HideCursor(void)
{
    if (!windowsWindow.ready) return;
    windowsWindow.cursorHidden = true;
    // Hides the pointer at once; the flag keeps it hidden when later WM_SETCURSOR messages arrive.
    SetCursor(nullptr);
}

void ShowCursor(void)
{
    if (!windowsWindow.ready) return;
    windowsWindow.cursorHidden = false;
    SetCursor(LoadCursorW(nullptr, (LPCWSTR)IDC_ARROW));
}

bool IsWindowFullscreen(void)
{
    return windowsWindow.ready && windowsWindow.fullscreen;
}

void ToggleFullscreen(void)
{
    if (!windowsWindow.ready || windowsWindow.offscreen) return;
    HWND window = windowsWindow.window;
    if (windowsWindow.fullscreen) {
        const RECT &r = windowsWindow.windowedRect;
        // This call replaces the whole style, so WS_VISIBLE and the clipping bits must be
        // repeated. The new frame takes effect only with SWP_FRAMECHANGED in the SetWindowPos that
        // follows.
        SetWindowLongPtrW(window, GWL_STYLE, (LONG_PTR)(FRAMED_STYLE | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS));
        SetWindowPos(window, HWND_NOTOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    } else {
        // Saved before the style changes, while the outer rectangle still includes the frame; this
        // is the position the next toggle returns to.
        GetWindowRect(window, &windowsWindow.windowedRect);
        RECT monitor, workArea;
        PrimaryMonitor(&monitor, &workArea);
        // The monitor the window is on, not the primary one, once it has been moved.
        MONITORINFO info = {};
        info.cbSize = sizeof info;
        // If the query fails, the primary monitor's area from above stays in use.
        if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) monitor = info.rcMonitor;
        SetWindowLongPtrW(window, GWL_STYLE, (LONG_PTR)(FULLSCREEN_STYLE | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS));
        SetWindowPos(window, HWND_TOP, monitor.left, monitor.top, monitor.right - monitor.left, monitor.bottom - monitor.top,
                     SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    }
    windowsWindow.fullscreen = !windowsWindow.fullscreen;
    // The new size arrives as WM_SIZE; the scenes follow it from the next frame.
}
