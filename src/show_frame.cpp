// Frame composition: which scenes draw when, in which order, over the cleared screen. A
// boundary time belongs to the section it starts.
#include "show_frame.h"

#include "overlays/starfield.h"
#include "overlays/texts.h"
#include "platform/platform.h"
#include "road/neon_road.h"
#include "road/petals.h"
#include "road/skyline.h"
#include "road/spiral_arcs.h"
#include "road/sun.h"
#include "show_state.h"
#include "tunnel/cube_tunnel.h"

static const Color BACKGROUND_COLOR = { 10, 5, 20, 255 };
static const float PETALS_END = 67.5f;
static const float TITLE_CARD_END = 8.5f;
static const float CLOSING_TEXT_START = 130.0f;

const ShowSection SHOW_SECTIONS[SHOW_SECTION_COUNT] = {
    { "title", 0.0f },           { "road", TITLE_CARD_END },  { "skyline", SKYLINE_START },
    { "petals", SWAY_START },    { "arcs", PETALS_END },      { "sun", SUN_RISE_TIME },
    { "flash", FLASH_START },    { "tunnel", TUNNEL_START },  { "burst", BURST_TIME },
    { "closing", CLOSING_TEXT_START },
};

const char *ShowSectionName(float t)
{
    int section = 0;
    while (section + 1 < SHOW_SECTION_COUNT && t >= SHOW_SECTIONS[section + 1].start) section++;
    return SHOW_SECTIONS[section].name;
}

static void (*showOverlay)(float t) = nullptr;

void SetShowOverlay(void (*drawOverlay)(float t))
{
    showOverlay = drawOverlay;
}

void InitShowLayouts(void)
{
    InitStarfield();
    InitPetals();
}

static void DrawScene3D(float t)
{
    if (!showState.tunnelMode) {
        DrawNeonRoad(t);
        DrawSkyline(t);
        if (t >= SWAY_START && t < PETALS_END) UpdateDrawPetals(t);
        DrawSpiralArcs(t);
    } else if (showState.burstTriggered) {
        DrawTunnelBurst(t);
    } else if (t >= BURST_TIME) {
        // The capture frame shows the burst at elapsed time 0: exactly this frame's tunnel.
        CaptureTunnelBurst(t);
        DrawTunnelBurst(t);
    } else {
        DrawCubeTunnel(t);
    }
}

void DrawShowFrame(float t)
{
    BeginDrawing();
    ClearBackground(BACKGROUND_COLOR);

    BeginMode3D(showState.camera);
    DrawScene3D(t);
    EndMode3D();

    DrawStarfield(t);
    if (!showState.tunnelMode) {
        DrawSun(t);
        if (t < TITLE_CARD_END) DrawTitleCard(t);
    }
    if (t >= CLOSING_TEXT_START && t <= SHOW_LENGTH_SECONDS) DrawClosingText();
    if (showOverlay != nullptr) showOverlay(t);

    EndDrawing();
}

bool ReplayShow(const ShowReplay &replay)
{
    SetFixedFrameTime(1.0f / (float)replay.framesPerSecond);
    if (replay.firstFrame > 0) {
        // The clock reports the fixed step only after a frame ends with it set: end an empty
        // one, so the first frame stepped has the frame time it had in a run from frame 0.
        SetDrawingEnabled(false);
        BeginDrawing();
        EndDrawing();
    }
    bool finished = true;
    for (int frame = replay.firstFrame; frame <= replay.lastFrame && finished; frame++) {
        bool drawn = frame >= replay.firstDrawnFrame;
        SetDrawingEnabled(drawn);
        float t = (float)frame / (float)replay.framesPerSecond;
        UpdateShowState(t, GetFrameTime());
        DrawShowFrame(t);
        if (drawn && replay.onFrameDrawn != nullptr) finished = replay.onFrameDrawn(frame, replay.context);
    }
    SetDrawingEnabled(true);
    return finished;
}
