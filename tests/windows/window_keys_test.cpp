// The Windows window's messages as the show reads them: keys posted to a real window (pressed,
// repeated, held, tapped within one poll, their order, left and right modifiers), the messages
// that close it (close button, Escape, Alt+F4, the session's end, Ctrl+C), a resize and full
// screen.
#include "platform/platform.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <vector>

static const char *const TITLE = "Quillon Demo keys";

class WindowsWindowTest : public testing::Test {
protected:
    void SetUp() override
    {
        SetConfigFlags(FLAG_WINDOW_RESIZABLE);
        InitWindow(320, 200, TITLE);
        ASSERT_TRUE(IsWindowReady());
        window = FindWindowA(nullptr, TITLE);
        ASSERT_NE(window, nullptr);
        Poll();  // the messages of opening (paint, size) are not the test's
    }
    void TearDown() override { CloseWindow(); }

    // One poll, as a frame's end does it.
    static void Poll() { PollInputEvents(); }
    void Post(UINT message, WPARAM key, LPARAM lParam = 0) { ASSERT_TRUE(PostMessageA(window, message, key, lParam)); }
    // lParam as the system fills it: repeat count 1, scan code, extended key, previous state.
    static LPARAM KeyBits(UINT scanCode, bool extended, bool wasDown, bool released, bool alt = false)
    {
        return (LPARAM)(1u | (scanCode << 16) | (extended ? 1u << 24 : 0u) | (alt ? 1u << 29 : 0u) | (wasDown ? 1u << 30 : 0u) |
                        (released ? 1u << 31 : 0u));
    }
    void Down(WPARAM key, UINT scanCode = 0, bool extended = false, bool wasDown = false)
    {
        Post(WM_KEYDOWN, key, KeyBits(scanCode, extended, wasDown, false));
    }
    void Up(WPARAM key, UINT scanCode = 0, bool extended = false) { Post(WM_KEYUP, key, KeyBits(scanCode, extended, true, true)); }
    static std::vector<int> Presses()
    {
        std::vector<int> keys;
        for (int key = GetKeyPressed(); key != KEY_NULL; key = GetKeyPressed()) keys.push_back(key);
        return keys;
    }

    HWND window = nullptr;
};

TEST_F(WindowsWindowTest, VirtualKeysReadAsRaylibCodes)
{
    struct Case { WPARAM virtualKey; UINT scanCode; bool extended; int key; };
    const Case cases[] = {
        { 'A', 0x1E, false, 'A' }, { 'Z', 0x2C, false, 'Z' }, { '0', 0x0B, false, KEY_ZERO }, { '9', 0x0A, false, KEY_NINE },
        { VK_SPACE, 0x39, false, KEY_SPACE }, { VK_OEM_COMMA, 0x33, false, KEY_COMMA }, { VK_OEM_PERIOD, 0x34, false, KEY_PERIOD },
        { VK_OEM_MINUS, 0x0C, false, KEY_MINUS }, { VK_OEM_PLUS, 0x0D, false, KEY_EQUAL },
        { VK_SUBTRACT, 0x4A, false, KEY_KP_SUBTRACT }, { VK_ADD, 0x4E, false, KEY_KP_ADD },
        { VK_LEFT, 0x4B, true, KEY_LEFT }, { VK_RIGHT, 0x4D, true, KEY_RIGHT }, { VK_HOME, 0x47, true, KEY_HOME },
        // One virtual key for both Shifts and both Controls: the scan code and the extended bit tell them apart.
        { VK_SHIFT, 0x2A, false, KEY_LEFT_SHIFT }, { VK_SHIFT, 0x36, false, KEY_RIGHT_SHIFT },
        { VK_CONTROL, 0x1D, false, KEY_LEFT_CONTROL }, { VK_CONTROL, 0x1D, true, KEY_RIGHT_CONTROL },
    };
    for (const Case &c : cases) {
        Down(c.virtualKey, c.scanCode, c.extended);
        Poll();
        EXPECT_TRUE(IsKeyPressed(c.key)) << "virtual key " << c.virtualKey << ", scan code " << c.scanCode;
        EXPECT_TRUE(IsKeyDown(c.key)) << "virtual key " << c.virtualKey;
        EXPECT_EQ(Presses(), std::vector<int>{ c.key }) << "virtual key " << c.virtualKey;
        Up(c.virtualKey, c.scanCode, c.extended);
        Poll();
        EXPECT_TRUE(IsKeyDown(c.key)) << "virtual key " << c.virtualKey << ": down at the start of the poll that saw it go up";
        EXPECT_FALSE(IsKeyPressed(c.key));
        Poll();
        EXPECT_FALSE(IsKeyDown(c.key)) << "virtual key " << c.virtualKey << " after its release";
    }
    EXPECT_FALSE(WindowShouldClose()) << "no key of the table closes the window";
}

TEST_F(WindowsWindowTest, KeysTheShowDoesNotReadAndCharactersPressNothing)
{
    Down(VK_F1, 0x3B);
    Post(WM_CHAR, 'k', KeyBits(0x25, false, false, false));
    Poll();
    EXPECT_EQ(Presses(), std::vector<int>{});
    EXPECT_FALSE(IsKeyDown(KEY_K));
}

TEST_F(WindowsWindowTest, PressRepeatHoldAndTapFollowTheDesktop)
{
    Down('L', 0x26);
    Poll();
    EXPECT_TRUE(IsKeyPressed(KEY_L));
    EXPECT_FALSE(IsKeyPressedRepeat(KEY_L));

    // The system repeats a held key with its previous state set: a repeat, not a new press.
    Down('L', 0x26, false, true);
    Down('L', 0x26, false, true);
    Poll();
    EXPECT_FALSE(IsKeyPressed(KEY_L));
    EXPECT_TRUE(IsKeyPressedRepeat(KEY_L));
    EXPECT_TRUE(IsKeyDown(KEY_L));
    EXPECT_EQ(Presses(), std::vector<int>{});

    // Held without a message: down, neither pressed nor repeated.
    Poll();
    EXPECT_TRUE(IsKeyDown(KEY_L));
    EXPECT_FALSE(IsKeyPressed(KEY_L));
    EXPECT_FALSE(IsKeyPressedRepeat(KEY_L));

    // Released and tapped again within one poll: down at a moment of it, and pressed once.
    Up('L', 0x26);
    Down('L', 0x26);
    Up('L', 0x26);
    Poll();
    EXPECT_TRUE(IsKeyPressed(KEY_L));
    EXPECT_TRUE(IsKeyDown(KEY_L));
    EXPECT_EQ(Presses(), std::vector<int>{ KEY_L });
    Poll();
    EXPECT_FALSE(IsKeyDown(KEY_L)) << "the tap is over by the next poll";
    EXPECT_FALSE(IsKeyPressed(KEY_L));
}

TEST_F(WindowsWindowTest, PressesOfOnePollComeInOrder)
{
    Down('K', 0x25);
    Down(VK_RIGHT, 0x4D, true);
    Down('M', 0x32);
    Poll();
    EXPECT_EQ(Presses(), (std::vector<int>{ KEY_K, KEY_RIGHT, KEY_M }));
    EXPECT_EQ(GetKeyPressed(), KEY_NULL) << "the queue stays empty once taken";
}

TEST_F(WindowsWindowTest, KeysHeldWhenTheKeyboardGoesElsewhereAreLetGo)
{
    Down(VK_SHIFT, 0x2A);
    Poll();
    ASSERT_TRUE(IsKeyDown(KEY_LEFT_SHIFT));
    SendMessageA(window, WM_KILLFOCUS, 0, 0);
    Poll();
    Poll();
    EXPECT_FALSE(IsKeyDown(KEY_LEFT_SHIFT));
}

TEST_F(WindowsWindowTest, CloseRequestsEndTheShow)
{
    struct Case { const char *what; UINT message; WPARAM wParam; LPARAM lParam; };
    const Case cases[] = {
        { "the close button", WM_CLOSE, 0, 0 },
        { "Escape", WM_KEYDOWN, VK_ESCAPE, KeyBits(0x01, false, false, false) },
        { "Alt+F4", WM_SYSKEYDOWN, VK_F4, KeyBits(0x3E, false, false, false, true) },
    };
    for (const Case &c : cases) {
        ResetWindowForNextShow();
        Poll();
        ASSERT_FALSE(WindowShouldClose()) << c.what;
        Post(c.message, c.wParam, c.lParam);
        Poll();
        EXPECT_TRUE(WindowShouldClose()) << c.what;
        EXPECT_TRUE(IsWindowReady()) << c.what << ": the window stays until the show closes it";
    }
}

TEST_F(WindowsWindowTest, TheSessionsEndIsAStopRequest)
{
    CatchStopSignals();
    EXPECT_EQ(CaughtStopSignal(), 0);
    EXPECT_EQ(SendMessageA(window, WM_QUERYENDSESSION, 0, ENDSESSION_LOGOFF), TRUE) << "the show lets the session end";
    Poll();
    EXPECT_NE(CaughtStopSignal(), 0);
    EXPECT_STREQ(StopSignalName(CaughtStopSignal()), "the session's end");
    EXPECT_TRUE(WindowShouldClose());
    ReleaseStopSignals();
}

TEST_F(WindowsWindowTest, AResizeIsSeenByTheNextPoll)
{
    RECT frame = { 0, 0, 400, 260 };
    AdjustWindowRectEx(&frame, (DWORD)GetWindowLongA(window, GWL_STYLE), FALSE, 0);
    ASSERT_TRUE(SetWindowPos(window, nullptr, 0, 0, frame.right - frame.left, frame.bottom - frame.top, SWP_NOMOVE | SWP_NOZORDER));
    Poll();
    EXPECT_TRUE(IsWindowResized());
    EXPECT_EQ(GetScreenWidth(), 400);
    EXPECT_EQ(GetScreenHeight(), 260);
    Poll();
    EXPECT_FALSE(IsWindowResized()) << "reported once";
    BeginDrawing();
    ClearBackground(Color{ 10, 20, 30, 255 });
    EndDrawing();
    EXPECT_EQ(GetScreenWidth(), 400) << "a frame drawn at the new size keeps it";
}

TEST_F(WindowsWindowTest, FullScreenCoversTheMonitorAndReturnsToTheWindow)
{
    ToggleFullscreen();
    Poll();
    EXPECT_TRUE(IsWindowFullscreen());
    EXPECT_TRUE(IsWindowResized());
    EXPECT_EQ(GetScreenWidth(), GetSystemMetrics(SM_CXSCREEN));
    EXPECT_EQ(GetScreenHeight(), GetSystemMetrics(SM_CYSCREEN));
    ToggleFullscreen();
    Poll();
    EXPECT_FALSE(IsWindowFullscreen());
    EXPECT_EQ(GetScreenWidth(), 320);
    EXPECT_EQ(GetScreenHeight(), 200);
}

TEST(WindowsStopRequests, CtrlCInTheConsoleIsNotedAndNamed)
{
    // A console of the test's own, as the show has its terminal's once attached. (Wine sends no
    // Ctrl+Break to a console's processes: GenerateConsoleCtrlEvent refuses it.)
    FreeConsole();
    ASSERT_TRUE(AllocConsole());
    CatchStopSignals();
    ASSERT_EQ(CaughtStopSignal(), 0);
    ASSERT_TRUE(GenerateConsoleCtrlEvent(CTRL_C_EVENT, 0));
    // The handler runs on a thread of its own: wait for it, a second at most.
    for (int i = 0; i < 100 && CaughtStopSignal() == 0; i++) Sleep(10);
    EXPECT_STREQ(StopSignalName(CaughtStopSignal()), "Ctrl+C");
    ReleaseStopSignals();
    FreeConsole();
}
