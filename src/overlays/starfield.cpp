// The starfield: laid out once from the standard generator under a fixed seed, then drawn as
// one-pixel dots that twinkle with show time.
#include "overlays/starfield.h"

#include "platform/platform.h"
#include "show_state.h"

#include <cmath>
#include <cstdlib>

std::vector<Star> stars;

static const int STAR_COUNT = 200;
static const unsigned int STAR_SEED = 42;
static const float ROAD_BAND_FRACTION = 0.37f;

void InitStarfield(void)
{
    stars.clear();
    srand(STAR_SEED);
    int width = GetScreenWidth();
    stars.reserve(STAR_COUNT);
    for (int i = 0; i < STAR_COUNT; i++) {
        // Three rand calls a star, in this order.
        float x = (float)(rand() % width);
        float yFraction = (float)(rand() % 1000) / 1000.0f;
        float brightness = (float)(rand() % 60) / 100.0f + 0.4f;
        stars.push_back(Star{ x, yFraction, brightness });
    }
}

void DrawStarfield(float t)
{
    float bandHeight = (float)GetScreenHeight();
    if (!showState.tunnelMode) bandHeight = bandHeight * ROAD_BAND_FRACTION;
    for (const Star &star : stars) {
        float phase = star.x * 0.01f + (t + t);
        float twinkle = sinf(phase) * 0.2f + 0.8f;
        unsigned char alpha = (unsigned char)(int)(twinkle * (star.brightness * 255.0f));
        DrawPixelV(Vector2{ star.x, star.yFraction * bandHeight }, Color{ 255, 255, 255, alpha });
    }
}
