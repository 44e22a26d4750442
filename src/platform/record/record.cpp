// Recording implementation of the platform layer (see recorder.h).
#include "platform/record/recorder.h"

#include <cstdio>

// Stands in for a window, renderer and music device with a log and a set of scripted values. Calls
// that act pass through Record, which counts them and, if keeping is on, appends an entry that the
// caller then fills in, while most getters answer straight from the script. EndDrawing and
// PollInputEvents first run the script's hook and then move the scripted keys and window changes
// into the state that the key and window queries read. ResetRecorder has to come first: until it
// runs, the screen size is 0 by 0 and music files count as invalid.
RecorderScript recorder;

static std::vector<RecordedCall> calls;
static unsigned int configFlags = 0;
static bool windowReady = false;
static bool drawingEnabled = true;
static float fixedFrameTime = 0.0f;
// Frames ended since InitWindow, with drawing on or off; framesDrawn leaves out the undrawn ones
// and runs on until ResetRecorder.
static int framesDone = 0;
static int framesDrawn = 0;
static int pollsDone = 0;
// What the last poll saw; the script's keys are taken up at each poll.
static std::vector<int> keysPressed, keysRepeated;
static size_t keysTaken = 0;  // how many GetKeyPressed has handed out
static bool resized = false, exposed = false, fullscreen = false;

// Has to stay above the highest Call value: a kind at or past it is still logged, but Record does
// not count it and RecordedCount answers 0.
static const int CALL_KINDS = 64;
static int callCounts[CALL_KINDS];
static RecordedCall notKept;  // what calls write to while keepCalls is off

// The returned reference is for filling in the arguments at once: the next recorded call may move
// the log's storage or overwrite notKept.
static RecordedCall &Record(Call call)
{
    if ((int)call < CALL_KINDS) callCounts[(int)call]++;
    // Calls of frames stepped with drawing off are counted, not kept: a replay of thousands of
    // frames would drown the frames a test looks at.
    if (!recorder.keepCalls || !drawingEnabled) {
        // Emptied every time, so that no argument of an earlier unkept call shows through.
        notKept = RecordedCall{};
        notKept.call = call;
        return notKept;
    }
    RecordedCall entry{};
    entry.call = call;
    calls.push_back(entry);
    return calls.back();
}

void ResetRecorder(void)
{
    // The values are matched to RecorderScript's fields by position, so a field added in the
    // middle needs its value at the same place here. The last two, latency and audio delay, are
    // left to their defaults of 0. Both hooks are dropped too.
    recorder = RecorderScript{ 0.0, 0.0f, 0.0f, 1920, 1080, false, false, true, nullptr, true, {}, {}, {}, false, false, false, nullptr };
    calls.clear();
    for (int &count : callCounts) count = 0;
    configFlags = 0;
    windowReady = false;
    drawingEnabled = true;
    fixedFrameTime = 0.0f;
    framesDone = 0;
    framesDrawn = 0;
    pollsDone = 0;
    // keysTaken can stay as it is: with the list empty GetKeyPressed returns KEY_NULL, and the
    // next poll sets it to 0.
    keysPressed.clear();
    keysRepeated.clear();
    resized = exposed = fullscreen = false;
}

// This is the live log, not a copy: later calls grow it and a clear empties it, so hold no
// iterators across platform calls.
const std::vector<RecordedCall> &RecordedCalls(void) { return calls; }
// The counts stay, so RecordedCount can exceed the number of entries left in the log.
void ClearRecordedCalls(void) { calls.clear(); }
int RecordedCount(Call call) { return (int)call < CALL_KINDS ? callCounts[(int)call] : 0; }

// Returns copies, which outlast a later clear of the log.
std::vector<RecordedCall> CallsOf(Call call)
{
    std::vector<RecordedCall> found;
    for (const RecordedCall &entry : calls) {
        if (entry.call == call) found.push_back(entry);
    }
    return found;
}

// ---- Window and frame
void SetConfigFlags(unsigned int flags)
{
    configFlags |= flags;
    Record(Call::SET_CONFIG_FLAGS).number = (int)flags;
}

void InitWindow(int width, int height, const char *title)
{
    RecordedCall &entry = Record(Call::INIT_WINDOW);
    entry.number = width;
    entry.size[0] = (float)height;
    entry.text = title;
    if (recorder.windowFails) {
        TraceLog(LOG_FATAL, "WINDOW: Failed to initialize Graphic Device (scripted)");
        return;
    }
    // A size with a zero or negative side leaves the scripted size: InitWindow(0, 0) after a reset
    // keeps 1920x1080.
    if (width > 0 && height > 0) {
        recorder.screenWidth = width;
        recorder.screenHeight = height;
    }
    windowReady = true;
    // Makes the new window's first frame report a time of 0 again under fixed steps.
    framesDone = 0;
}

bool IsWindowReady(void) { return windowReady; }

void CloseWindow(void)
{
    Record(Call::CLOSE_WINDOW);
    windowReady = false;
}

bool WindowShouldClose(void) { return recorder.closeRequested; }
int GetScreenWidth(void) { return recorder.screenWidth; }
int GetScreenHeight(void) { return recorder.screenHeight; }
void HideCursor(void) { Record(Call::HIDE_CURSOR); }
void ShowCursor(void) { Record(Call::SHOW_CURSOR); }
void BeginDrawing(void) { Record(Call::BEGIN_DRAWING); }

// The poll of EndDrawing or PollInputEvents: the scripted keys and window changes become what
// the show reads until the next poll.
static void TakeUpScriptedInput(void)
{
    // The swap hands over the script's list, and the clear below empties the one it got back, so a
    // scripted press lasts for exactly one poll. keysDown is not touched: a held key stays down
    // until the script removes it.
    keysPressed.swap(recorder.keysPressed);
    keysTaken = 0;
    keysRepeated.swap(recorder.keysRepeated);
    recorder.keysPressed.clear();
    recorder.keysRepeated.clear();
    resized = recorder.resized;
    exposed = recorder.exposed;
    recorder.resized = recorder.exposed = false;
}

void EndDrawing(void)
{
    Record(Call::END_DRAWING);
    framesDone++;
    if (!drawingEnabled) return;  // a replay's stepped frame leaves the input for the next poll
    framesDrawn++;
    // After three frames with drawing off and one with it on, the hook gets 1 while framesDone is
    // 4. It has to run before the input is taken up, or its keys would arrive a frame late.
    if (recorder.onEndDrawing) recorder.onEndDrawing(framesDrawn);
    TakeUpScriptedInput();
}

void PollInputEvents(void)
{
    pollsDone++;
    if (recorder.onPollInputEvents) recorder.onPollInputEvents(pollsDone);
    TakeUpScriptedInput();
}

// Apart from a reset, nothing else here moves the clock: frames take no time unless the script
// adds it.
void WaitTime(double seconds)
{
    if (seconds > 0.0) recorder.time += seconds;  // the scripted clock moves as a sleep would
}

bool IsWindowResized(void) { return resized; }
// A close request otherwise stays set through every poll and would end the next show at once.
void ResetWindowForNextShow(void) { recorder.closeRequested = false; }
bool IsWindowExposed(void) { return exposed; }
bool IsWindowFullscreen(void) { return fullscreen; }

void ToggleFullscreen(void)
{
    Record(Call::TOGGLE_FULLSCREEN);
    fullscreen = !fullscreen;
}

static bool Holds(const std::vector<int> &keys, int key)
{
    for (int k : keys) {
        if (k == key) return true;
    }
    return false;
}
bool IsKeyPressed(int key) { return Holds(keysPressed, key); }
bool IsKeyPressedRepeat(int key) { return Holds(keysRepeated, key); }
bool IsKeyDown(int key) { return Holds(recorder.keysDown, key); }
// Hands out the poll's presses in order, then KEY_NULL; IsKeyPressed still reports a key that was
// handed out.
int GetKeyPressed(void) { return keysTaken < keysPressed.size() ? keysPressed[keysTaken++] : KEY_NULL; }

void ClearBackground(Color color)
{
    // With drawing off this returns before Record, so the call is not even counted; the shape and
    // text calls do the same, while BeginMode3D and the music calls still count.
    if (!drawingEnabled) return;
    Record(Call::CLEAR_BACKGROUND).color = color;
}

void BeginMode3D(Camera3D camera) { Record(Call::BEGIN_MODE_3D).camera = camera; }
void EndMode3D(void) { Record(Call::END_MODE_3D); }
double GetTime(void) { return recorder.time; }

float GetFrameTime(void)
{
    // With a fixed step of 0.02 the first frame reads 0 and later ones 0.02, as no frame has ended
    // before the first. A step of zero or less gives the scripted time back.
    if (fixedFrameTime > 0.0f) return (framesDone == 0) ? 0.0f : fixedFrameTime;
    return recorder.frameTime;
}

void SetFixedFrameTime(float seconds) { fixedFrameTime = seconds; }
void SetDrawingEnabled(bool enabled) { drawingEnabled = enabled; }
void SetWindowFramesExact(bool) {}

bool SaveScreenPng(const char *fileName)
{
    (void)fileName;
    // Writes no file; success only means that the window is open.
    return windowReady;
}

// Nothing is rendered, so there is no frame to read back.
bool InitFrameReadback(int slots)
{
    (void)slots;
    return false;
}
void ShutdownFrameReadback(void) {}
bool BeginFrameReadback(int slot)
{
    (void)slot;
    return false;
}
const unsigned char *MapFrameReadback(int slot)
{
    (void)slot;
    return nullptr;
}
void EndFrameReadback(int slot) { (void)slot; }

// ---- Shapes
void DrawLine3D(Vector3 startPos, Vector3 endPos, Color color)
{
    if (!drawingEnabled) return;
    RecordedCall &entry = Record(Call::DRAW_LINE_3D);
    entry.v[0] = startPos;
    entry.v[1] = endPos;
    entry.color = color;
}

void DrawCube(Vector3 position, float width, float height, float length, Color color)
{
    if (!drawingEnabled) return;
    RecordedCall &entry = Record(Call::DRAW_CUBE);
    entry.v[0] = position;
    entry.size[0] = width;
    entry.size[1] = height;
    entry.size[2] = length;
    entry.color = color;
}

void DrawCylinderEx(Vector3 startPos, Vector3 endPos, float startRadius, float endRadius, int sides, Color color)
{
    if (!drawingEnabled) return;
    RecordedCall &entry = Record(Call::DRAW_CYLINDER_EX);
    entry.v[0] = startPos;
    entry.v[1] = endPos;
    entry.size[0] = startRadius;
    entry.size[1] = endRadius;
    entry.number = sides;
    entry.color = color;
}

void DrawTriangle3D(Vector3 v1, Vector3 v2, Vector3 v3, Color color)
{
    if (!drawingEnabled) return;
    RecordedCall &entry = Record(Call::DRAW_TRIANGLE_3D);
    entry.v[0] = v1;
    entry.v[1] = v2;
    entry.v[2] = v3;
    entry.color = color;
}

void DrawCircleV(Vector2 center, float radius, Color color)
{
    if (!drawingEnabled) return;
    RecordedCall &entry = Record(Call::DRAW_CIRCLE_V);
    // 2D points share the 3D slots, with z set to 0.
    entry.v[0] = Vector3{ center.x, center.y, 0.0f };
    entry.size[0] = radius;
    entry.color = color;
}

void DrawPixelV(Vector2 position, Color color)
{
    if (!drawingEnabled) return;
    RecordedCall &entry = Record(Call::DRAW_PIXEL_V);
    entry.v[0] = Vector3{ position.x, position.y, 0.0f };
    entry.color = color;
}

void DrawRectangle(int posX, int posY, int width, int height, Color color)
{
    if (!drawingEnabled) return;
    RecordedCall &entry = Record(Call::DRAW_RECTANGLE);
    entry.v[0] = Vector3{ (float)posX, (float)posY, 0.0f };
    entry.size[0] = (float)width;
    entry.size[1] = (float)height;
    entry.color = color;
}

// Text: MeasureText is the shared layout's (platform/font), the same width as on screen.
void DrawText(const char *text, int posX, int posY, int fontSize, Color color)
{
    if (!drawingEnabled) return;
    RecordedCall &entry = Record(Call::DRAW_TEXT);
    entry.v[0] = Vector3{ (float)posX, (float)posY, 0.0f };
    entry.number = fontSize;
    entry.color = color;
    // Skips the string copy when the entry is thrown away, which could allocate for each text
    // drawn.
    if (recorder.keepCalls) entry.text = (text != nullptr) ? text : "";
}

// ---- Audio
static int validMusicMarker;

void InitAudioDevice(void) { Record(Call::INIT_AUDIO_DEVICE); }
void CloseAudioDevice(void) { Record(Call::CLOSE_AUDIO_DEVICE); }
bool IsAudioDeviceReady(void) { return true; }

bool CheckMusicFile(const char *fileName, char *why, int whySize)
{
    if (recorder.musicFileValid) return true;
    // Cut to whySize including the terminator; on success the buffer is left unwritten.
    snprintf(why, (size_t)whySize, "No such file or directory (scripted, %s)", fileName);
    return false;
}

Music LoadMusicStream(const char *fileName)
{
    RecordedCall &entry = Record(Call::LOAD_MUSIC_STREAM);
    entry.text = fileName;
    Music music{};
    music.looping = true;
    if (recorder.musicFileValid) {
        music.sampleRate = 44100;
        music.channels = 2;
        // 6,174,000 frames, which GetMusicTimeLength turns into 140 seconds.
        music.frameCount = 44100u * 140u;
        // Only the address matters: a non-null ctxData is what IsMusicValid tests. All valid
        // streams share this marker, and also the one scripted position and pause flag.
        music.ctxData = &validMusicMarker;
    }
    return music;
}

// Recorded as a load whose text is "samples": the scripted clock plays them as it plays a file.
Music LoadMusicStreamFromSamples(MusicSamples samples)
{
    RecordedCall &entry = Record(Call::LOAD_MUSIC_STREAM);
    entry.text = "samples";
    Music music{};
    music.looping = true;
    // Without samples or a positive rate the stream stays invalid. Otherwise its length follows
    // the data: 88200 frames at 44100 give 2 seconds.
    if (samples.samples != nullptr && samples.sampleRate > 0) {
        music.sampleRate = samples.sampleRate;
        music.channels = samples.channels;
        music.frameCount = samples.frameCount;
        music.ctxData = &validMusicMarker;
    }
    return music;
}

bool IsMusicValid(Music music) { return music.ctxData != nullptr; }
void UnloadMusicStream(Music music) { Record(Call::UNLOAD_MUSIC_STREAM).looping = music.looping; }
void PlayMusicStream(Music music) { Record(Call::PLAY_MUSIC_STREAM).looping = music.looping; }
void StopMusicStream(Music music) { Record(Call::STOP_MUSIC_STREAM).looping = music.looping; }
void UpdateMusicStream(Music music) { Record(Call::UPDATE_MUSIC_STREAM).looping = music.looping; }

void SeekMusicStream(Music music, float position)
{
    RecordedCall &entry = Record(Call::SEEK_MUSIC_STREAM);
    entry.looping = music.looping;
    entry.size[0] = position;
    // The position is taken unclamped, and an invalid stream leaves the script alone though the
    // seek is still recorded.
    if (IsMusicValid(music)) recorder.musicTime = position;
}

void PauseMusicStream(Music music)
{
    Record(Call::PAUSE_MUSIC_STREAM);
    // Sets only the flag; musicTime is the script's to hold still or move on.
    if (IsMusicValid(music)) recorder.musicPaused = true;
}

void ResumeMusicStream(Music music)
{
    Record(Call::RESUME_MUSIC_STREAM);
    if (IsMusicValid(music)) recorder.musicPaused = false;
}

void SetMusicVolume(Music music, float volume)
{
    (void)music;
    Record(Call::SET_MUSIC_VOLUME).size[0] = volume;
}

float GetAudioOutputLatency(void) { return recorder.outputLatency; }

void SetAudioDelay(float seconds)
{
    RecordedCall &entry = Record(Call::SET_AUDIO_DELAY);
    entry.size[0] = seconds;
    recorder.audioDelay = ClampAudioDelay(seconds);
    entry.size[1] = recorder.audioDelay;
}

float GetAudioDelay(void) { return recorder.audioDelay; }

float GetMusicTimePlayed(Music music) { return IsMusicValid(music) ? recorder.musicTime : 0.0f; }

float GetMusicTimeLength(Music music)
{
    // The validity check also keeps an unloaded stream's rate of 0 out of the division.
    return IsMusicValid(music) ? (float)music.frameCount / (float)music.sampleRate : 0.0f;
}
