// Window and GL context on Win32 and WGL: opening (live or offscreen), closing, cursor, screen
// size, full screen. Messages are input.cpp's, frame timing frame.cpp's. Behaves as the desktop's
// SDL window does, down to its log lines.
#include "platform/windows/win32.h"
#include "platform/gl/gl_api.h"
#include "platform/gl/offscreen.h"
#include "platform/gl/renderer.h"
#include "platform/platform.h"

#include <GL/wglext.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

WindowsWindow windowsWindow;

static const wchar_t *const WINDOW_CLASS = L"QuillonDemoWindow";
static const int ICON_RESOURCE = 1;  // the program's icon, from its resource file
// The window a full-screen start returns to when full screen is turned off.
static const int WINDOWED_WIDTH = 1280;
static const int WINDOWED_HEIGHT = 720;
static const DWORD FRAMED_STYLE = WS_OVERLAPPEDWINDOW;
static const DWORD FIXED_FRAMED_STYLE = WS_OVERLAPPEDWINDOW & ~(WS_THICKFRAME | WS_MAXIMIZEBOX);
static const DWORD FULLSCREEN_STYLE = WS_POPUP;

void SetConfigFlags(unsigned int flags)
{
    windowsWindow.flags |= flags;
}

// Windows' text for an error code, without its line break.
static const char *ErrorText(DWORD code)
{
    static char text[256];
    DWORD length = FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr, code, 0, text, sizeof text, nullptr);
    while (length > 0 && (text[length - 1] == '\n' || text[length - 1] == '\r' || text[length - 1] == ' ' || text[length - 1] == '.')) length--;
    if (length == 0) snprintf(text, sizeof text, "error %lu", (unsigned long)code);
    else text[length] = '\0';
    return text;
}

// Undoes whatever a failed InitWindow had set up; IsWindowReady stays false.
static void AbandonWindow(void)
{
    if (windowsWindow.context != nullptr) {
        wglMakeCurrent(nullptr, nullptr);
        wglDeleteContext(windowsWindow.context);
    }
    if (windowsWindow.window != nullptr) DestroyWindow(windowsWindow.window);
    windowsWindow.context = nullptr;
    windowsWindow.deviceContext = nullptr;
    windowsWindow.window = nullptr;
}

static bool RegisterWindowClass(HINSTANCE instance)
{
    WNDCLASSEXW windowClass = {};
    if (GetClassInfoExW(instance, WINDOW_CLASS, &windowClass)) return true;
    windowClass.cbSize = sizeof windowClass;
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
    info.cbSize = sizeof info;
    GetMonitorInfoW(monitor, &info);
    *area = info.rcMonitor;
    *workArea = info.rcWork;
}

static int RefreshRate(void)
{
    DEVMODEW mode = {};
    mode.dmSize = sizeof mode;
    if (!EnumDisplaySettingsW(nullptr, ENUM_CURRENT_SETTINGS, &mode)) return 0;
    return mode.dmDisplayFrequency > 1 ? (int)mode.dmDisplayFrequency : 0;  // 0 and 1 mean "the hardware's default"
}

// The outer rectangle of a framed window whose client area is width x height, centred in area.
static RECT CentredFrame(DWORD style, int width, int height, RECT area)
{
    RECT frame = { 0, 0, width, height };
    AdjustWindowRectEx(&frame, style, FALSE, 0);
    const int outerWidth = frame.right - frame.left, outerHeight = frame.bottom - frame.top;
    const int left = area.left + ((area.right - area.left) - outerWidth) / 2;
    const int top = area.top + ((area.bottom - area.top) - outerHeight) / 2;
    return RECT{ left, top > area.top ? top : area.top, left + outerWidth, (top > area.top ? top : area.top) + outerHeight };
}

static void ReadClientSize(void)
{
    RECT client = {};
    GetClientRect(windowsWindow.window, &client);
    windowsWindow.screenWidth = windowsWindow.framebufferWidth = client.right - client.left;
    windowsWindow.screenHeight = windowsWindow.framebufferHeight = client.bottom - client.top;
}

// A pixel format with 24 bits of depth and 8 of stencil where the window shows frames; the
// offscreen target carries its own. Returns the format's depth and stencil bits.
static bool SetPixelFormatFor(HDC deviceContext, bool offscreen, int *depthBits, int *stencilBits)
{
    PIXELFORMATDESCRIPTOR wanted = {};
    wanted.nSize = sizeof wanted;
    wanted.nVersion = 1;
    wanted.dwFlags = PFD_DRAW_TO_WINDOW | PFD_SUPPORT_OPENGL | (offscreen ? 0 : PFD_DOUBLEBUFFER);
    wanted.iPixelType = PFD_TYPE_RGBA;
    wanted.cColorBits = 24;
    wanted.cAlphaBits = 8;
    wanted.cDepthBits = offscreen ? 0 : 24;
    wanted.cStencilBits = offscreen ? 0 : 8;
    wanted.iLayerType = PFD_MAIN_PLANE;
    const int format = ChoosePixelFormat(deviceContext, &wanted);
    if (format == 0 || !SetPixelFormat(deviceContext, format, &wanted)) return false;
    PIXELFORMATDESCRIPTOR chosen = {};
    DescribePixelFormat(deviceContext, format, sizeof chosen, &chosen);
    *depthBits = chosen.cDepthBits;
    *stencilBits = chosen.cStencilBits;
    return true;
}

// An OpenGL 3.3 core context: a legacy context first, only to ask its driver for
// wglCreateContextAttribsARB, then the real one on the same pixel format.
static HGLRC CreateCoreContext(HDC deviceContext, const char **why)
{
    HGLRC legacy = wglCreateContext(deviceContext);
    if (legacy == nullptr || !wglMakeCurrent(deviceContext, legacy)) {
        *why = "the driver made no OpenGL context";
        if (legacy != nullptr) wglDeleteContext(legacy);
        return nullptr;
    }
    auto createContext = (PFNWGLCREATECONTEXTATTRIBSARBPROC)(void (*)(void))wglGetProcAddress("wglCreateContextAttribsARB");
    wglMakeCurrent(nullptr, nullptr);
    wglDeleteContext(legacy);
    if (createContext == nullptr) {
        *why = "the driver lacks wglCreateContextAttribsARB";
        return nullptr;
    }
    const int attributes[] = {
        WGL_CONTEXT_MAJOR_VERSION_ARB, 3, WGL_CONTEXT_MINOR_VERSION_ARB, 3,
        WGL_CONTEXT_PROFILE_MASK_ARB, WGL_CONTEXT_CORE_PROFILE_BIT_ARB, 0 };
    HGLRC context = createContext(deviceContext, nullptr, attributes);
    if (context == nullptr || !wglMakeCurrent(deviceContext, context)) {
        *why = "the driver refused a 3.3 core context";
        if (context != nullptr) wglDeleteContext(context);
        return nullptr;
    }
    return context;
}

static bool VersionAtLeast33(const char *version)
{
    int major = 0, minor = 0;
    if (version == nullptr || sscanf(version, "%d.%d", &major, &minor) != 2) return false;
    return major > 3 || (major == 3 && minor >= 3);
}

static const int VSYNC_PROBE_FRAMES = 30;

static void StartPacing(int hz, const char *why)
{
    windowsWindow.pace = true;
    windowsWindow.framePeriod = windowsWindow.counterFrequency / (uint64_t)hz;
    windowsWindow.nextDeadline = 0;
    TraceLog(LOG_INFO, "DISPLAY: VSync refused (%s), pacing frames to %d Hz", why, hz);
}

// Chooses VSync or self-pacing at the display's refresh rate (60 Hz when unknown).
static void SetUpPacing(int refreshRate)
{
    windowsWindow.pace = false;
    windowsWindow.vsyncProbeFrames = 0;
    windowsWindow.refreshRate = (refreshRate > 0) ? refreshRate : 60;
    if (windowsWindow.offscreen) return;
    auto swapInterval = (PFNWGLSWAPINTERVALEXTPROC)(void (*)(void))wglGetProcAddress("wglSwapIntervalEXT");
    const int wanted = (windowsWindow.flags & FLAG_VSYNC_HINT) != 0 ? 1 : 0;
    if (swapInterval == nullptr) {
        if (wanted != 0) StartPacing(windowsWindow.refreshRate, "no wglSwapIntervalEXT");
        return;
    }
    const bool set = swapInterval(wanted) != FALSE;
    if (wanted == 0) return;
    if (!set) {
        StartPacing(windowsWindow.refreshRate, ErrorText(GetLastError()));
        return;
    }
    windowsWindow.vsyncProbeFrames = VSYNC_PROBE_FRAMES + 1;  // the first frame's start is the probe's
}

void CheckVsyncHolds(void)
{
    if (windowsWindow.vsyncProbeFrames == 0 || windowsWindow.fixedFrameTime > 0.0f) return;
    const uint64_t now = CounterNow();
    if (windowsWindow.vsyncProbeFrames == VSYNC_PROBE_FRAMES + 1) windowsWindow.vsyncProbeStart = now;
    if (--windowsWindow.vsyncProbeFrames > 0) return;
    // Swaps that wait for the display take a refresh period each; half of that is far from it.
    const double seconds = (double)(now - windowsWindow.vsyncProbeStart) / (double)windowsWindow.counterFrequency;
    const double expected = (double)VSYNC_PROBE_FRAMES / (double)windowsWindow.refreshRate;
    if (seconds < 0.5 * expected) {
        char why[96];
        snprintf(why, sizeof why, "accepted, but %d frames took %.1f ms", VSYNC_PROBE_FRAMES, seconds * 1000.0);
        StartPacing(windowsWindow.refreshRate, why);
    }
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
    const int refreshRate = RefreshRate();
    TraceLog(LOG_INFO, "DISPLAY: %dx%d @ %d Hz (Win32)", monitorWidth, monitorHeight, refreshRate);

    const bool fullscreen = !windowsWindow.offscreen && (windowsWindow.flags & FLAG_FULLSCREEN_MODE) != 0;
    if (width <= 0 || height <= 0) {
        width = monitorWidth;
        height = monitorHeight;
    }
    wchar_t wideTitle[256];
    if (MultiByteToWideChar(CP_UTF8, 0, title, -1, wideTitle, 256) == 0) wideTitle[0] = L'\0';
    const DWORD framedStyle = (windowsWindow.flags & FLAG_WINDOW_RESIZABLE) != 0 ? FRAMED_STYLE : FIXED_FRAMED_STYLE;
    DWORD style = fullscreen ? FULLSCREEN_STYLE : framedStyle;
    // Full screen covers the monitor with a borderless window, as SDL's desktop full screen does;
    // a size asked for with full screen is the window's, still borderless.
    RECT frame = fullscreen ? RECT{ monitor.left, monitor.top, monitor.left + width, monitor.top + height }
                            : CentredFrame(style, width, height, workArea);
    if (windowsWindow.offscreen) {
        style = WS_POPUP;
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
        ReadClientSize();
    }
    if (!RendererInit(windowsWindow.framebufferWidth, windowsWindow.framebufferHeight, windowsWindow.offscreen)) {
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
    SetUpPacing(refreshRate);
    windowsWindow.nextDeadline = 0;
    windowsWindow.lastFrameEnd = 0;
    windowsWindow.frameCount = 0;
    windowsWindow.frameTime = 0.0f;
    windowsWindow.shouldClose = false;
    windowsWindow.windowedWidth = fullscreen ? WINDOWED_WIDTH : width;
    windowsWindow.windowedHeight = fullscreen ? WINDOWED_HEIGHT : height;
    windowsWindow.windowedRect = CentredFrame(FRAMED_STYLE, windowsWindow.windowedWidth, windowsWindow.windowedHeight, workArea);
    ResetKeyboard();
    SetRandomSeed((unsigned int)time(nullptr) ^ (unsigned int)windowsWindow.counterStart);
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
    batch.active = false;
    ShutdownFrameReadback();
    RendererShutdown();
    windowsWindow.ready = false;
    AbandonWindow();
}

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
        SetWindowLongPtrW(window, GWL_STYLE, (LONG_PTR)(FRAMED_STYLE | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS));
        SetWindowPos(window, HWND_NOTOPMOST, r.left, r.top, r.right - r.left, r.bottom - r.top, SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    } else {
        GetWindowRect(window, &windowsWindow.windowedRect);
        RECT monitor, workArea;
        PrimaryMonitor(&monitor, &workArea);
        // The monitor the window is on, not the primary one, once it has been moved.
        MONITORINFO info = {};
        info.cbSize = sizeof info;
        if (GetMonitorInfoW(MonitorFromWindow(window, MONITOR_DEFAULTTONEAREST), &info)) monitor = info.rcMonitor;
        SetWindowLongPtrW(window, GWL_STYLE, (LONG_PTR)(FULLSCREEN_STYLE | WS_VISIBLE | WS_CLIPCHILDREN | WS_CLIPSIBLINGS));
        SetWindowPos(window, HWND_TOP, monitor.left, monitor.top, monitor.right - monitor.left, monitor.bottom - monitor.top,
                     SWP_FRAMECHANGED | SWP_NOOWNERZORDER);
    }
    windowsWindow.fullscreen = !windowsWindow.fullscreen;
    // The new size arrives as WM_SIZE; the scenes follow it from the next frame.
}
