// Recording implementation of the platform layer (see recorder.h).
#include "platform/record/recorder.h"

#include <cstdio>

RecorderScript recorder;

static std::vector<RecordedCall> calls;
static unsigned int configFlags = 0;
static bool windowReady = false;
static bool drawingEnabled = true;
static float fixedFrameTime = 0.0f;
static int framesDone = 0;

static const int CALL_KINDS = 64;
static int callCounts[CALL_KINDS];
static RecordedCall notKept;  // what calls write to while keepCalls is off

static RecordedCall &Record(Call call)
{
    if ((int)call < CALL_KINDS) callCounts[(int)call]++;
    if (!recorder.keepCalls) {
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
    recorder = RecorderScript{ 0.0, 0.0f, 0.0f, 1920, 1080, false, false, true, nullptr, true };
    calls.clear();
    for (int &count : callCounts) count = 0;
    configFlags = 0;
    windowReady = false;
    drawingEnabled = true;
    fixedFrameTime = 0.0f;
    framesDone = 0;
}

const std::vector<RecordedCall> &RecordedCalls(void) { return calls; }
void ClearRecordedCalls(void) { calls.clear(); }
int RecordedCount(Call call) { return (int)call < CALL_KINDS ? callCounts[(int)call] : 0; }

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
    if (width > 0 && height > 0) {
        recorder.screenWidth = width;
        recorder.screenHeight = height;
    }
    windowReady = true;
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

void EndDrawing(void)
{
    Record(Call::END_DRAWING);
    framesDone++;
    if (recorder.onEndDrawing) recorder.onEndDrawing(framesDone);
}

void ClearBackground(Color color)
{
    if (!drawingEnabled) return;
    Record(Call::CLEAR_BACKGROUND).color = color;
}

void BeginMode3D(Camera3D camera) { Record(Call::BEGIN_MODE_3D).camera = camera; }
void EndMode3D(void) { Record(Call::END_MODE_3D); }
double GetTime(void) { return recorder.time; }

float GetFrameTime(void)
{
    if (fixedFrameTime > 0.0f) return (framesDone == 0) ? 0.0f : fixedFrameTime;
    return recorder.frameTime;
}

void SetFixedFrameTime(float seconds) { fixedFrameTime = seconds; }
void SetDrawingEnabled(bool enabled) { drawingEnabled = enabled; }

bool SaveScreenPng(const char *fileName)
{
    (void)fileName;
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

// Text: MeasureText is the shared layout's (platform/font), the same width as on screen.
void DrawText(const char *text, int posX, int posY, int fontSize, Color color)
{
    if (!drawingEnabled) return;
    RecordedCall &entry = Record(Call::DRAW_TEXT);
    entry.v[0] = Vector3{ (float)posX, (float)posY, 0.0f };
    entry.number = fontSize;
    entry.color = color;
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
        music.frameCount = 44100u * 140u;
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
}
float GetMusicTimePlayed(Music music) { return IsMusicValid(music) ? recorder.musicTime : 0.0f; }

float GetMusicTimeLength(Music music)
{
    return IsMusicValid(music) ? (float)music.frameCount / (float)music.sampleRate : 0.0f;
}
