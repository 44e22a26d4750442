// The skyline: a still row of buildings 80 units ahead, with a gap for the road. From 22.5 s the
// buildings grow out of the ground and fade in over two seconds; each carries a grid of window
// lights on its front face. Depends on the platform layer's DrawCube and Fade.
#include "road/skyline.h"

#include "platform/platform.h"
#include "show_state.h"

static const int BUILDING_COUNT = 55;  // indices 0..54, 27 left out for the road
static const int ROAD_GAP_INDEX = 27;
static const int WINDOW_ROWS = 8;
static const int WINDOW_COLUMNS = 4;
static const Color BUILDING_COLOR = { 100, 100, 255, 255 };
static const Color WINDOW_BRIGHT_COLOR = { 255, 200, 120, 255 };
static const Color WINDOW_WARM_COLOR = { 255, 160, 80, 255 };

static float Clamp01(float x)
{
    float larger = (x > 0.0f) ? x : 0.0f;
    return (larger < 1.0f) ? larger : 1.0f;
}

// Window lights of building i; sizes are the full-grown ones, only the heights follow the rise.
static void DrawWindows(int i, float x, int w, int h, float skylineRise)
{
    float cw = ((float)w - 0.4f) * 0.25f;
    float ch = ((float)h - 0.4f) * 0.125f;
    Color bright = Fade(WINDOW_BRIGHT_COLOR, skylineRise);
    Color warm = Fade(WINDOW_WARM_COLOR, skylineRise);
    for (int row = 0; row < WINDOW_ROWS; row++) {
        for (int column = 0; column < WINDOW_COLUMNS; column++) {
            int cell = i + row + column;
            if (cell % 5 == 0) continue;
            float wx = (((x - ((float)w * 0.5f)) + 0.2f) + ((float)column * cw)) + (cw * 0.5f);
            float wy = ((((float)row * ch) + 0.2f) + (ch * 0.5f)) * skylineRise;
            DrawCube(Vector3{ wx, wy, -78.7f }, cw * 0.6f, ch * 0.5f, 0.05f, (cell % 3 == 0) ? bright : warm);
        }
    }
}

void DrawSkyline(float t)
{
    if (t < SKYLINE_START) return;
    float skylineRise = Clamp01((t - SKYLINE_START) * 0.5f);
    Color buildingColor = Fade(BUILDING_COLOR, skylineRise);

    // Translucent cubes write depth, so each building goes before its own windows.
    for (int i = 0; i < BUILDING_COUNT; i++) {
        if (i == ROAD_GAP_INDEX) continue;
        float x = (float)(i - ROAD_GAP_INDEX) * 3.5f;
        int h = ((7 * i) % 5) + 2;
        int w = (i % 2) + 2;
        DrawCube(Vector3{ x, ((float)h * 0.5f) * skylineRise, -80.0f }, (float)w, (float)h * skylineRise, 2.5f, buildingColor);
        if (skylineRise > 0.01f) DrawWindows(i, x, w, h, skylineRise);
    }
}
