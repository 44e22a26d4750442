// Frame composition: which scenes draw when, in which order, over the cleared screen.
#include "show_frame.h"

#include "platform/platform.h"
#include "road/neon_road.h"
#include "show_state.h"

static const Color BACKGROUND_COLOR = { 10, 5, 20, 255 };

void DrawShowFrame(float t)
{
    BeginDrawing();
    ClearBackground(BACKGROUND_COLOR);

    BeginMode3D(showState.camera);
    if (!showState.tunnelMode) {
        DrawNeonRoad(t);
    }
    EndMode3D();

    EndDrawing();
}

void ReplayShowTo(int lastFrame, int framesPerSecond)
{
    SetFixedFrameTime(1.0f / (float)framesPerSecond);
    for (int frame = 0; frame <= lastFrame; frame++) {
        SetDrawingEnabled(frame == lastFrame);
        float t = (float)frame / (float)framesPerSecond;
        UpdateShowState(t, GetFrameTime());
        DrawShowFrame(t);
    }
    SetDrawingEnabled(true);
}
