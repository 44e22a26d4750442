// The sun: one-pixel bands grading from yellow at the rim to pink in the middle, under four
// faint glow discs that grow from 90 s. Between 96.5 and 97.5 s it first clears the screen to
// pale yellow, the flash into the tunnel: the 3D pass is wiped, the stars (still batched) stay.
#include "road/sun.h"

#include "show_state.h"

static const Color GLOW_COLOR = { 253, 249, 0, 255 };
static const float FLASH_PEAK = 96.75f;

static float Clamp01(float value)
{
    if (value < 0.0f) return 0.0f;
    return (value > 1.0f) ? 1.0f : value;
}

void DrawSun(float t)
{
    const float width = (float)GetScreenWidth();
    const float height = (float)GetScreenHeight();
    const Vector2 centre = { width * 0.5f, height / 6.2f };
    const float sunRadius = height * 0.15f;
    const int bandCount = (int)sunRadius;

    float brightening = 0.0f;
    if (showState.sunRisen && t >= FLASH_START && t < TUNNEL_START) {
        // Up to full over a quarter second, back to nothing over the next three quarters.
        float flashLevel = (t < FLASH_PEAK) ? (t - FLASH_START) * 4.0f : 1.0f - ((t - FLASH_PEAK) / 0.75f);
        ClearBackground(Color{ 255, 255, 100, (unsigned char)(255.0f * Clamp01(flashLevel)) });
    } else if (showState.sunRisen) {
        brightening = Clamp01((t - SUN_RISE_TIME) / 6.5f);
    }

    // Each band is one pixel smaller than the last and covers its middle.
    for (int i = 0; i < bandCount; i++) {
        float fraction = (float)i / sunRadius;
        Color band = { 255, (unsigned char)(255.0f - fraction * 205.0f), (unsigned char)(fraction * 150.0f), 255 };
        DrawCircleV(centre, sunRadius - (float)i, band);
    }
    for (int k = 0; k < 4; k++) {
        float radius = ((((float)k * 0.08f) + 1.1f) + (brightening * 0.5f)) * sunRadius;
        float alpha = (0.06f / ((float)k + 1.0f)) * ((brightening + brightening) + 1.0f);
        DrawCircleV(centre, radius, Fade(GLOW_COLOR, alpha));
    }
}
