// Spiral arcs: in each of two mirrored fans, four arms of twelve cubes travel outward from the
// fan's centre over a 1.2 s cycle, shrinking and fading, in hues that cycle ten steps a second;
// from 82.5 s every cube also swings in a figure of eight. Depends on the platform layer's
// DrawCube, Fade and ColorFromHSV.
#include "road/spiral_arcs.h"

#include <cmath>

std::vector<Vector2> arcDirections;
std::vector<Color> arcColors;

static const float ARCS_START = 67.5f;
static const float SWING_START = 82.5f;
static const int DIRECTION_COUNT = 24;
static const int COLOR_COUNT = 36;
static const int GROUP_COUNT = 4;
static const int CUBES_PER_ARM = 12;
static const float CYCLE_SECONDS = 1.2f;
static const float MIN_LIFE = 0.05f;
static const float DEG_TO_RAD = 0.017453292f;

static void BuildArcTables(void)
{
    arcDirections.reserve(DIRECTION_COUNT);
    for (int i = 0; i < DIRECTION_COUNT; i++) {
        float a = (((float)i * 360.0f) / 24.0f) * DEG_TO_RAD;
        arcDirections.push_back(Vector2{ cosf(a), sinf(a) });
    }
    arcColors.reserve(COLOR_COUNT);
    for (int i = 0; i < COLOR_COUNT; i++) arcColors.push_back(ColorFromHSV((float)i * 10.0f, 0.8f, 1.0f));
}

void DrawSpiralArcs(float t)
{
    if (t < ARCS_START) return;
    if (arcDirections.empty()) BuildArcTables();
    bool wobble = (t >= SWING_START);
    float arcFade = fminf(1.0f, fmaxf(0.0f, (t - ARCS_START) * 0.5f));
    int colorStep = (int)(t * 10.0f);

    // The cubes are translucent but write depth: this order decides which one hides which.
    for (int g = 0; g < GROUP_COUNT; g++) {
        float groupPhase = (float)g * 0.3f;
        for (int s = -1; s <= 1; s += 2) {
            float centreX = (float)s * 10.5f;
            for (int k = 0; k < CUBES_PER_ARM; k++) {
                Vector2 d = arcDirections[(size_t)(k % DIRECTION_COUNT)];
                float m = sinf((float)k + t) * 0.4f + 2.0f;
                float o = fmodf(((float)k * 0.1f + t) + groupPhase, CYCLE_SECONDS);
                float r = 1.0f - o / CYCLE_SECONDS;
                if (r < MIN_LIFE) continue;
                float x = (((float)s * d.x) * m) * o + centreX;
                float y = ((d.y * m) * o) + 0.05f;
                if (wobble) {
                    float w = ((float)k * 0.2f + t) + (float)g * 0.15f;
                    x = sinf(w) * 1.2f + x;
                    y = sinf(w + w) * 0.6f + y;
                }
                if (y < 0.0f) continue;
                Color color = arcColors[(size_t)((3 * k + colorStep) % COLOR_COUNT)];
                float size = r * 0.03f + 0.05f;
                DrawCube(Vector3{ x, y, -10.0f }, size, size, size, Fade(color, r * arcFade));
            }
        }
    }
}
