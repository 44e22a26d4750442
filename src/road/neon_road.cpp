// The neon road. Every element sits on a fixed grid shifted by roadDistance modulo its period,
// so the pattern slides toward the camera without end.
#include "road/neon_road.h"

#include "show_state.h"

#include <cmath>

static const Color FLOOR_LINE_COLOR = { 200, 0, 255, 255 };
static const Color ROAD_STRIP_COLOR = { 20, 20, 20, 255 };
static const Color DASH_COLOR = { 255, 255, 255, 200 };
static const Color POST_EVEN_BEAT_COLOR = { 255, 255, 100, 255 };
static const Color POST_ODD_BEAT_COLOR = { 50, 10, 100, 255 };

void DrawNeonRoad(float t)
{
    float lineOffset = fmodf(showState.roadDistance, 10.0f);
    for (int i = 0; i <= 20; i++) {
        float z = (((float)i * 10.0f) - 100.0f) - lineOffset;
        DrawLine3D(Vector3{ -200.0f, 0.0f, z }, Vector3{ 200.0f, 0.0f, z }, FLOOR_LINE_COLOR);
    }

    for (int i = 0; i < 20; i++) {
        float z = ((((float)i * 10.0f) - 100.0f) - lineOffset) + 5.0f;
        DrawCube(Vector3{ 0.0f, 0.08f, z }, 4.0f, 0.02f, 10.0f, ROAD_STRIP_COLOR);
    }

    float dashOffset = fmodf(showState.roadDistance, 4.5f);
    float dashY = 0.08f + 0.01f;  // one float step below 0.09f; kept as the sum
    for (int j = 0; j < 40; j++) {
        float z = ((((float)j * 4.5f) - 100.0f) - dashOffset) + 0.75f;
        DrawCube(Vector3{ 0.0f, dashY, z }, 0.2f, 0.01f, 1.5f, DASH_COLOR);
    }

    if (t < ROAD_TRAVEL_START) return;
    int beatIndex = (int)(t / BEAT_SECONDS);
    Color postColor = (beatIndex % 2 == 0) ? POST_EVEN_BEAT_COLOR : POST_ODD_BEAT_COLOR;
    for (int i = 0; i < 20; i++) {
        float z = (((float)i * 10.0f) - 100.0f) - lineOffset;
        DrawCylinderEx(Vector3{ -4.3f, 0.0f, z }, Vector3{ -4.3f, 1.8f, z }, 0.05f, 0.05f, 6, postColor);
        DrawCylinderEx(Vector3{ 4.3f, 0.0f, z }, Vector3{ 4.3f, 1.8f, z }, 0.05f, 0.05f, 6, postColor);
    }
}
