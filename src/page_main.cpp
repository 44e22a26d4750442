// The entry of the page. The page's script turns its query into options (?t= and size= into
// --shot and --size, start= into --start, audio-delay= into --audio-delay); the options decide between one frame drawn by the
// fixed-step replay of --shot and the live show. Either opens its window in steps, each a task of
// its own, so the browser paints and answers the viewer between them, and draws as soon as the
// window is open. The live show then waits for the music and a click, then draws one frame per
// animation frame with the same frame function as the desktop's loop.
#include "main_loop.h"
#include "options.h"
#include "show_frame.h"
#include "show_state.h"
#include "platform/platform.h"
#include "platform/web/web.h"

#include <emscripten/emscripten.h>
#include <emscripten/eventloop.h>
#include <emscripten/html5.h>

EM_JS(void, SetPageState, (const char *state), { quillonPage.setState(UTF8ToString(state)); });
EM_JS(void, SetPageShowTime, (double seconds), { quillonPage.showTime = seconds; });
// The music's clock reads the position heard at the animation frame's own time while it draws.
EM_JS(void, SetPageFrameTime, (double milliseconds), { quillonPage.clock.frameAt = milliseconds / 1000; });
// The live show's state for the page's control bar, after every frame and every call below.
EM_JS(void, SetPageShowState, (int paused, int muted), { quillonPage.controls.follow(paused !== 0, muted !== 0); });
// The show's own sections, for the marks on the page's seek bar.
EM_JS(void, AddPageSection, (const char *name, double start, double showLength), {
    quillonPage.controls.addSection(UTF8ToString(name), start, showLength);
});
// Shows the last FATAL line on the page, in state error, and stops the audio.
EM_JS(void, FailPage, (void), { quillonPage.fail(); });
// The music's download starts once the first picture is on the canvas.
EM_JS(void, LoadMusicThenSettle, (void), { quillonPage.loadMusic().then(() => Module['_QuillonSongSettled']()); });

// A site with no music files makes the default track: its failures name that, not song.wav.
EM_JS(int, SiteMakesTrack, (void), { return document.body.dataset.music === 'made' ? 1 : 0; });

static const char *PageMusicName(void)
{
    return SiteMakesTrack() != 0 ? "default track" : MUSIC_FILE_NAME;
}

static ShowOptions options;
static LiveShow show;
static bool playing;
static bool waiting;  // the first picture is up and no show has started yet

// The picture the show starts with, drawn as --shot draws it; the live show lays itself out
// again from its own seed when it starts.
static void DrawFirstPicture(void)
{
    ReplayShotFrame(options.startSeconds);
    SetRandomSeed((unsigned int)emscripten_get_now());
}

// Until the show starts, the first picture follows the canvas's size (a rotated phone, a
// resized window) and comes back with a lost WebGL context.
static EM_BOOL KeepFirstPicture(double, void *)
{
    if (!waiting) return EM_FALSE;
    PollInputEvents();  // a new size clears the canvas; a restored context asks to be painted
    if (IsWindowResized() || IsWindowExposed()) DrawFirstPicture();
    return EM_TRUE;
}

static void TellPage(void)
{
    SetPageShowTime((double)show.stats.lastShowTime);
    SetPageShowState(show.paused ? 1 : 0, show.muted ? 1 : 0);
}

static EM_BOOL DrawLiveFrame(double frameMs, void *)
{
    SetPageFrameTime(frameMs);
    const bool goesOn = LiveShowFrame(&show);
    SetPageFrameTime(0.0);
    TellPage();
    if (goesOn) return EM_TRUE;
    StopLiveShow(&show);
    ShowCursor();
    playing = false;
    SetPageState("ended");
    return EM_FALSE;
}

// Called by the page once the music is decoded (or its first piece made), or no music file could
// be downloaded and decoded (or the track's Worker did not load).
extern "C" EMSCRIPTEN_KEEPALIVE void QuillonSongSettled(void)
{
    if (!CheckShowMusic(PageMusicName())) {
        waiting = false;
        CloseWindow();
        FailPage();
        return;
    }
    SetPageState("ready");
}

// Called by the page from the click that starts (or restarts) the show, after it resumed audio.
extern "C" EMSCRIPTEN_KEEPALIVE void QuillonPlay(void)
{
    // The page asks only from its start and end cards, so neither is expected: said, not silent.
    if (playing || !IsWindowReady()) {
        TraceLog(LOG_WARNING, "PAGE: the click did not start the show: %s", playing ? "it is playing" : "no window");
        return;
    }
    playing = true;
    waiting = false;
    ResetWindowForNextShow();
    HideCursor();
    StartLiveShow(&show, options, PageMusicName());
    SetPageState("playing");
    emscripten_request_animation_frame_loop(DrawLiveFrame, nullptr);
}

// The page's control bar: the same steps as the keys, each drawing at once what it changes.
extern "C" EMSCRIPTEN_KEEPALIVE void QuillonSeek(double seconds)
{
    if (!playing) return;
    SeekLiveShow(&show, seconds);
    TellPage();
}

extern "C" EMSCRIPTEN_KEEPALIVE void QuillonSetPaused(int paused)
{
    if (!playing) return;
    SetLiveShowPaused(&show, paused != 0);
    TellPage();
}

extern "C" EMSCRIPTEN_KEEPALIVE void QuillonSetMuted(int muted)
{
    if (!playing) return;
    SetLiveShowMuted(&show, muted != 0);
    TellPage();
}

static const char *const WINDOW_TITLE = "Quillon Demo";

// The window opens one step a task (web.h), then whenOpen runs. The live show's sections go to
// the page while the browser links the shaders, or else once the first picture is drawn, before
// the page can be ready.
static void (*whenOpen)(void);
static bool sectionsDue;
// Then, in a later step of that wait, the first picture's frame is stepped once with drawing off:
// the browser compiles each WebAssembly function on its first call, and that compiling was most
// of the first picture's own task. The picture itself lays the show out again from the seed.
static bool rehearsalDue;

static void SendSections(void)
{
    sectionsDue = false;
    for (const ShowSection &section : SHOW_SECTIONS) AddPageSection(section.name, (double)section.start, (double)SHOW_LENGTH_SECONDS);
}

static void RunWhenOpen(void *)
{
    whenOpen();
    if (sectionsDue) SendSections();
}

static void TakeWindowStep(void *)
{
    switch (OpenWindowStep()) {
    case WindowOpening::GOING: break;
    case WindowOpening::WAITING:
        if (sectionsDue) {
            SendSections();
        } else if (rehearsalDue) {
            rehearsalDue = false;
            RehearseShotFrame(options.startSeconds);
        }
        break;
    case WindowOpening::FAILED: FailPage(); return;
    case WindowOpening::OPEN:
        // The first picture in a task of its own: the last step checked the links.
        emscripten_set_timeout(RunWhenOpen, 0.0, nullptr);
        return;
    }
    emscripten_set_timeout(TakeWindowStep, 0.0, nullptr);
}

static void StartWindowThenStep(void *)
{
    const bool shot = options.mode == ShowMode::SHOT;
    if (shot) SetConfigFlags(FLAG_OFFSCREEN);
    // The page fills the browser's window; full screen follows the click that starts the show.
    if (!StartWindow(shot ? options.width : 0, shot ? options.height : 0, WINDOW_TITLE)) {
        FailPage();
        return;
    }
    emscripten_set_timeout(TakeWindowStep, 0.0, nullptr);
}

static void DrawShot(void)
{
    SetPageShowTime(ReplayShotFrame(options.shotSeconds));
    TraceLog(LOG_INFO, "SHOT: canvas %dx%d at %.3f s", options.width, options.height, (double)options.shotSeconds);
    SetPageState("shot");
}

static void ShowFirstPicture(void)
{
    DrawFirstPicture();
    waiting = true;
    emscripten_request_animation_frame_loop(KeepFirstPicture, nullptr);
    LoadMusicThenSettle();
}

int main(int argc, char **argv)
{
    char error[256];
    if (!ParseOptions(argc, argv, &options, error, (int)sizeof(error))) {
        TraceLog(LOG_FATAL, "PAGE: %s", error);
        FailPage();
        return 2;
    }
    if (options.mode == ShowMode::SHOT) {
        whenOpen = DrawShot;
    } else if (options.mode == ShowMode::LIVE) {
        whenOpen = ShowFirstPicture;
        sectionsDue = true;
        rehearsalDue = true;
    } else {
        TraceLog(LOG_FATAL, "PAGE: only the live show and single frames run in a browser");
        FailPage();
        return 2;
    }
    // The window opens in the tasks after this one, which compiled and started the show's code.
    emscripten_set_timeout(StartWindowThenStep, 0.0, nullptr);
    return 0;
}
