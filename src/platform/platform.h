// The platform layer: the subset of raylib's API that the show uses, with raylib's names and
// behaviour, plus a few additions the show needs beyond raylib (headless rendering, a fixed-step
// clock, start-up checks). Three implementations exist, chosen at link time:
//   platform/desktop  SDL2 window and audio, OpenGL 3.3 core (platform/gl) through libepoxy, libsndfile
//   platform/web      a web page's canvas, WebGL2 (platform/gl) and Web Audio, under emscripten
//   platform/record   records every call for tests and plays back a scripted clock
// All also link platform/common.cpp (colour and vector helpers, random values, log lines) and
// platform/font (the embedded font and MeasureText, so text is measured alike in all).
//
// Contract every implementation keeps:
//   - Draw calls are executed in submission order; nothing is ever sorted or dropped.
//   - ClearBackground clears colour and depth at once; shapes submitted earlier but not yet
//     flushed are drawn after the clear. BeginMode3D, EndMode3D and EndDrawing flush.
//   - Back-face culling (counter-clockwise is front) in 2D and 3D, depth writes always on,
//     depth test only inside the 3D pass, alpha blending SRC_ALPHA / ONE_MINUS_SRC_ALPHA.
#pragma once

#include <cstdint>

//------------------------------------------------------------------------------------------------
// Types
//------------------------------------------------------------------------------------------------
struct Vector2 { float x, y; };
struct Vector3 { float x, y, z; };
struct Color { unsigned char r, g, b, a; };

enum CameraProjection { CAMERA_PERSPECTIVE = 0, CAMERA_ORTHOGRAPHIC = 1 };

struct Camera3D {
    Vector3 position;  // where the camera stands
    Vector3 target;    // the point it looks at
    Vector3 up;        // which way is up
    float fovy;        // vertical field of view in degrees
    int projection;    // CAMERA_PERSPECTIVE
};

// A music stream decoded while it plays. ctxData belongs to the implementation; a stream with
// ctxData null holds no music and every call on it does nothing.
struct Music {
    unsigned int frameCount;  // length in sample frames
    unsigned int sampleRate;  // frames per second of the file
    unsigned int channels;    // channels of the file
    bool looping;             // true after loading, as in raylib
    void *ctxData;
};

enum ConfigFlags {
    FLAG_FULLSCREEN_MODE = 0x00000002,   // full screen at the primary monitor's size
    FLAG_WINDOW_RESIZABLE = 0x00000004,  // the window may be resized by the user
    FLAG_VSYNC_HINT = 0x00000040,        // pace frames by vertical sync
    FLAG_OFFSCREEN = 0x00010000,         // beyond raylib: render into an offscreen target, no display (web: a canvas of exactly the size asked)
};

// raylib's key codes, those the show's controls use.
enum KeyboardKey {
    KEY_NULL = 0, KEY_SPACE = 32, KEY_COMMA = 44, KEY_PERIOD = 46,
    KEY_ZERO = 48, KEY_ONE, KEY_TWO, KEY_THREE, KEY_FOUR, KEY_FIVE, KEY_SIX, KEY_SEVEN, KEY_EIGHT, KEY_NINE,
    KEY_MINUS = 45, KEY_EQUAL = 61,
    KEY_F = 70, KEY_H = 72, KEY_J = 74, KEY_K = 75, KEY_L = 76, KEY_M = 77,
    KEY_ESCAPE = 256, KEY_RIGHT = 262, KEY_LEFT = 263, KEY_HOME = 268,
    KEY_KP_SUBTRACT = 333, KEY_KP_ADD = 334,
    KEY_LEFT_SHIFT = 340, KEY_LEFT_CONTROL = 341, KEY_RIGHT_SHIFT = 344, KEY_RIGHT_CONTROL = 345,
};

enum TraceLogLevel { LOG_ALL = 0, LOG_TRACE, LOG_DEBUG, LOG_INFO, LOG_WARNING, LOG_ERROR, LOG_FATAL, LOG_NONE };

//------------------------------------------------------------------------------------------------
// Window and frame
//------------------------------------------------------------------------------------------------
void SetConfigFlags(unsigned int flags);                   // OR flags into those InitWindow reads
void InitWindow(int width, int height, const char *title); // open window and GL context; 0x0 + full screen: monitor size
bool IsWindowReady(void);                                  // true once InitWindow succeeded (on failure it logs FATAL)
void CloseWindow(void);                                    // destroy window and context; leaves audio alone
bool WindowShouldClose(void);                              // close button or Escape seen by the last event poll
int GetScreenWidth(void);                                  // current width in pixels
int GetScreenHeight(void);                                 // current height in pixels
void HideCursor(void);                                     // hide the cursor over the window
void ShowCursor(void);                                     // show it again
void BeginDrawing(void);                                   // start a frame (time bookkeeping only)
void EndDrawing(void);                                     // flush, present, measure frame time, poll events
void ClearBackground(Color color);                         // clear colour and depth now, without flushing
void BeginMode3D(Camera3D camera);                         // flush; perspective + look-at, depth test on
void EndMode3D(void);                                      // flush; back to 2D pixels, depth test off
double GetTime(void);                                      // seconds since InitWindow, high resolution
float GetFrameTime(void);                                  // duration of the previous frame; 0 in the first
void PollInputEvents(void);                                // what EndDrawing polls, without drawing a frame
void WaitTime(double seconds);                             // sleep; the process uses no CPU meanwhile
bool IsWindowResized(void);                                // the last poll saw a new size
void ToggleFullscreen(void);                               // full screen (at the monitor's size) on and off
bool IsWindowFullscreen(void);                             // true while full screen

//------------------------------------------------------------------------------------------------
// Keyboard: the state of the last poll (EndDrawing or PollInputEvents)
//------------------------------------------------------------------------------------------------
bool IsKeyPressed(int key);        // went down during the last poll, however briefly
bool IsKeyPressedRepeat(int key);  // the system repeated it, held, during the last poll
bool IsKeyDown(int key);           // down at some moment of the last poll (held, or tapped in it)
int GetKeyPressed(void);           // the keys that went down in the last poll, one a call, in order; then 0

//------------------------------------------------------------------------------------------------
// Shapes
//------------------------------------------------------------------------------------------------
void DrawLine3D(Vector3 startPos, Vector3 endPos, Color color);                  // one 1-pixel line
void DrawCube(Vector3 position, float width, float height, float length, Color color); // box centred on position
void DrawCylinderEx(Vector3 startPos, Vector3 endPos, float startRadius, float endRadius, int sides, Color color);
void DrawTriangle3D(Vector3 v1, Vector3 v2, Vector3 v3, Color color);            // front when counter-clockwise
void DrawCircleV(Vector2 center, float radius, Color color);                     // 36-segment filled disc
void DrawPixelV(Vector2 position, Color color);                                  // 1x1 quad at (x, y)
void DrawRectangle(int posX, int posY, int width, int height, Color color);      // filled, top-left at (x, y)
void DrawText(const char *text, int posX, int posY, int fontSize, Color color);  // top-left at (x, y), fontSize tall
int MeasureText(const char *text, int fontSize);                                 // width DrawText draws

//------------------------------------------------------------------------------------------------
// Colours, vectors, random values, log
//------------------------------------------------------------------------------------------------
Color Fade(Color color, float alpha);                                   // alpha clamped to 0..1, a = 255 * alpha truncated
Color ColorFromHSV(float hue, float saturation, float value);           // hue in degrees, alpha 255
Vector3 Vector3RotateByAxisAngle(Vector3 v, Vector3 axis, float angle); // right-handed, angle in radians
int GetRandomValue(int min, int max);                                   // inclusive; own generator, never rand()
void SetRandomSeed(unsigned int seed);                                  // InitWindow seeds it from the clock
void TraceLog(int logLevel, const char *text, ...);                     // "INFO: text" etc. on standard output

//------------------------------------------------------------------------------------------------
// Audio
//------------------------------------------------------------------------------------------------
void InitAudioDevice(void);                      // open playback; without a device, a silent clock stands in
void CloseAudioDevice(void);                     // close playback
bool IsAudioDeviceReady(void);                   // true while a real device is open
Music LoadMusicStream(const char *fileName);     // open a WAV for streaming; looping is on after loading
bool IsMusicValid(Music music);                  // true when the stream holds music
void UnloadMusicStream(Music music);             // close the file and free the stream
void PlayMusicStream(Music music);               // start from the beginning
void StopMusicStream(Music music);               // stop and rewind
void SeekMusicStream(Music music, float position); // move a playing or paused stream to position seconds
void PauseMusicStream(Music music);              // hold a playing stream where it is heard
void ResumeMusicStream(Music music);             // play a paused stream on from where it was held
void SetMusicVolume(Music music, float volume);  // 1 full, 0 silent; the clock runs on either way
void UpdateMusicStream(Music music);             // refill the stream from the file; call every frame
float GetMusicTimePlayed(Music music);           // seek position + seconds the output consumed since; never goes back between seeks; held while paused
float GetMusicTimeLength(Music music);           // length of the track in seconds

// Beyond raylib: the music's clock follows what is heard, not what is handed to the output.
// Seconds the sound system and the device still hold of what they were handed, as the output last
// reported it: how much later than handed over a sample is heard. 0 without a device, or where
// the output reports nothing. GetMusicTimePlayed already leaves it out.
float GetAudioOutputLatency(void);
// A viewer's correction for delay the output does not report (a television's picture processing,
// some headsets): positive when the sound comes later. The music's clock reads that much earlier;
// a change glides there and never takes the clock back. Clamped to +-AUDIO_DELAY_LIMIT; 0 at start.
constexpr float AUDIO_DELAY_LIMIT = 1.0f;
void SetAudioDelay(float seconds);
float GetAudioDelay(void);
// What SetAudioDelay keeps of seconds: clamped to the limits, 0 for a value that is not finite.
float ClampAudioDelay(float seconds);

//------------------------------------------------------------------------------------------------
// Beyond raylib
//------------------------------------------------------------------------------------------------
// Opens the file with the decoder and closes it again. On failure returns false and writes the
// cause (for example "No such file or directory", "not a regular file", "Format not recognised.")
// into why.
bool CheckMusicFile(const char *fileName, char *why, int whySize);
// Music that is made while it plays rather than read from a file: frameCount frames of
// interleaved 16-bit samples, which their maker writes in order. framesMade(maker) tells how many
// are written so far; it only grows, and is read with acquire ordering.
struct MusicSamples {
    const short *samples;
    unsigned int frameCount;
    unsigned int sampleRate;
    unsigned int channels;
    unsigned int (*framesMade)(void *maker);
    void *maker;
};
// A stream of such samples, played, sought and paused as a file's. It plays no frame before it is
// made: until then its clock holds where it is and the output waits. The samples must outlive it.
Music LoadMusicStreamFromSamples(MusicSamples samples);
// A made sample as the float a 16-bit WAV file holding it reads as (libsndfile's scale).
inline float MusicSampleToFloat(short sample) { return (float)sample * (1.0f / 32768.0f); }
// Fixed-step clock: with seconds > 0, GetFrameTime reports seconds from the second frame on
// instead of measuring, and EndDrawing neither waits nor paces. 0 returns to measuring.
void SetFixedFrameTime(float seconds);
// With drawing disabled, clears and shapes return at once; frame bookkeeping still runs, so a
// show can be stepped through frames it does not need to draw.
void SetDrawingEnabled(bool enabled);
// With exact frames on, a live window shows the very pixels a window opened with FLAG_OFFSCREEN
// draws (a driver may settle a few depth ties otherwise in a window's own framebuffer), at the
// cost of a copy a frame; off, frames go straight to the window. Offscreen windows and the page
// always draw such frames.
void SetWindowFramesExact(bool exact);
// The window system asked for the window to be painted again (exposed, moved to another
// display, a page's WebGL context restored) during the last poll; a program that draws only on
// change redraws then.
bool IsWindowExposed(void);
// For a host that plays the show again in the same window (a page's "play again"): forgets a
// close request and the frame timing, so the next show starts as after InitWindow.
void ResetWindowForNextShow(void);
// The state of GetRandomValue's generator, so a run can be taken up again where it was.
struct RandomState { uint32_t words[4]; };
RandomState GetRandomState(void);
void SetRandomState(RandomState state);
// Writes the last finished frame (after EndDrawing) as an opaque RGB PNG. Returns false and logs
// an ERROR naming the file and the cause when it cannot.
bool SaveScreenPng(const char *fileName);

// Stop requests from outside the window (SIGINT and SIGTERM on Linux; Ctrl+C, Ctrl+Break, the
// console's close, log-off and shut-down on Windows): from CatchStopSignals on they only note
// that they arrived, so a run can end in order. CaughtStopSignal is the one noted, or 0;
// StopSignalName names it for the log ("SIGINT"). ReleaseStopSignals gives the handlers back.
void CatchStopSignals(void);
int CaughtStopSignal(void);
const char *StopSignalName(int signal);
void ReleaseStopSignals(void);
// True when nothing at all is at path, not even a dangling link; false when something is, or
// when the check fails for another reason.
bool NothingAtPath(const char *path);
// Lowers the calling thread's priority below the show's, for work done in the time it leaves.
void LowerThreadPriority(void);

// Frame read-back, for capture from a window opened with FLAG_OFFSCREEN: after EndDrawing the
// frame is copied into one of a ring of slots, mapped frames later, so a driver that copies in
// the background overlaps the copy with the next frames (llvmpipe copies at once, when the frame
// is drawn). Begin, map and end run on the window's thread; a mapped slot may be read on any
// thread until it is ended.
constexpr int FRAME_READBACK_MAX_SLOTS = 8;
bool InitFrameReadback(int slots);               // slots of the window's size; false logs an ERROR
void ShutdownFrameReadback(void);                // unmaps and frees them; CloseWindow does this too
bool BeginFrameReadback(int slot);               // start copying the last finished frame into an unmapped slot
const unsigned char *MapFrameReadback(int slot); // wait for its copy: RGBA rows, bottom row first; null on failure
void EndFrameReadback(int slot);                 // unmap, so the slot can take another frame
