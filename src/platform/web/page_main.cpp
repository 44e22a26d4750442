// The entry of the page. The page's script turns its query into options (?t= and size= into
// --shot and --size, start= into --start); the options decide between one frame drawn by the
// fixed-step replay of --shot and the live show, which waits for song.wav and a click, then draws
// one frame per animation frame with the same frame function as the desktop's loop.
#include "main_loop.h"
#include "options.h"
#include "platform/platform.h"
#include "platform/web/web.h"

#include <emscripten/emscripten.h>
#include <emscripten/html5.h>

EM_JS(void, SetPageState, (const char *state), { quillonPage.setState(UTF8ToString(state)); });
EM_JS(void, SetPageShowTime, (double seconds), { quillonPage.showTime = seconds; });
// Shows the last FATAL line on the page, in state error, and stops the audio.
EM_JS(void, FailPage, (void), { quillonPage.fail(); });
EM_JS(void, WhenSongSettled, (void), { quillonPage.songSettled.then(() => Module['_QuillonSongSettled']()); });

static ShowOptions options;
static LiveShow show;
static bool playing;

static EM_BOOL DrawLiveFrame(double, void *)
{
    const bool goesOn = LiveShowFrame(&show);
    SetPageShowTime((double)show.stats.lastShowTime);
    if (goesOn) return EM_TRUE;
    StopLiveShow(&show);
    ShowCursor();
    playing = false;
    SetPageState("ended");
    return EM_FALSE;
}

// Called by the page once song.wav is decoded, or failed to download or decode.
extern "C" EMSCRIPTEN_KEEPALIVE void QuillonSongSettled(void)
{
    if (!CheckShowMusic(MUSIC_FILE_NAME)) {
        CloseWindow();
        FailPage();
        return;
    }
    SetPageState("ready");
}

// Called by the page from the click that starts (or restarts) the show, after it resumed audio.
extern "C" EMSCRIPTEN_KEEPALIVE void QuillonPlay(void)
{
    if (playing || !IsWindowReady()) return;
    playing = true;
    ResetForNextShow();
    HideCursor();
    StartLiveShow(&show, options, MUSIC_FILE_NAME);
    SetPageState("playing");
    emscripten_request_animation_frame_loop(DrawLiveFrame, nullptr);
}

static int DrawShot(void)
{
    SetConfigFlags(FLAG_OFFSCREEN);
    InitWindow(options.width, options.height, "Quillon Demo");
    if (!IsWindowReady()) {
        FailPage();
        return 1;
    }
    SetPageShowTime(ReplayShotFrame(options.shotSeconds));
    TraceLog(LOG_INFO, "SHOT: canvas %dx%d at %.3f s", options.width, options.height, (double)options.shotSeconds);
    SetPageState("shot");
    return 0;
}

int main(int argc, char **argv)
{
    char error[256];
    if (!ParseOptions(argc, argv, &options, error, (int)sizeof(error))) {
        TraceLog(LOG_FATAL, "PAGE: %s", error);
        FailPage();
        return 2;
    }
    if (options.mode == ShowMode::SHOT) return DrawShot();
    if (options.mode != ShowMode::LIVE) {
        TraceLog(LOG_FATAL, "PAGE: only the live show and single frames run in a browser");
        FailPage();
        return 2;
    }
    // The page fills the browser's window; full screen follows the click that starts the show.
    options.windowed = false;
    if (!OpenShowWindow(options)) {
        FailPage();
        return 1;
    }
    ShowCursor();  // hidden again while the show plays
    WhenSongSettled();
    return 0;
}
