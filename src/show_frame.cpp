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

    EndDrawing();
}

bool ReplayShow(const ShowReplay &replay)
{
    SetFixedFrameTime(1.0f / (float)replay.framesPerSecond);
    bool finished = true;
    for (int frame = 0; frame <= replay.lastFrame && finished; frame++) {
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
