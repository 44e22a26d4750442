// The title card and the closing text: lines centred with MeasureText at their own size, the
// title over 24 pink copies shifted up to two pixels, "thank you!" over four growing faint
// passes. Whole pixels throughout; each halving truncates on its own.
#include "overlays/texts.h"

#include "platform/platform.h"

static const char *const TITLE_LINE = "sailing over embers";
static const char *const CREDIT_LINES[2] = { "song and code", "by Tamsin Orrevald" };
static const char *const CLOSING_LINE = "thank you!";

static const Color TITLE_GLOW_COLOR = { 255, 109, 194, 255 };
static const Color TITLE_COLOR = { 255, 255, 255, 255 };
static const Color CREDIT_COLOR = { 200, 200, 200, 255 };
static const Color CLOSING_COLOR = { 255, 255, 255, 255 };

static const float FADE_START = 6.0f;
static const float FADE_END = 7.5f;

// Full strength up to 6 s, then a smoothstep down to nothing at 7.5 s.
static float TitleFade(float t)
{
    float fade = 1.0f;
    if (t > FADE_START) {
        float s = (FADE_END - t) / 1.5f;
        if (s < 0.0f) s = 0.0f;
        if (s > 1.0f) s = 1.0f;
        fade = (3.0f - 2.0f * s) * (s * s);
    }
    return fade;
}

void DrawTitleCard(float t)
{
    const float fade = TitleFade(t);
    const int width = GetScreenWidth();
    const int height = GetScreenHeight();
    const int titleSize = height / 7;
    const int titleWidth = MeasureText(TITLE_LINE, titleSize);
    const Color glowColor = Fade(TITLE_GLOW_COLOR, fade * 0.4f);
    const int titleY = (int)((double)height / 1.62);
    const int titleX = width / 2 - titleWidth / 2;

    for (int dx = -2; dx <= 2; dx++) {
        for (int dy = -2; dy <= 2; dy++) {
            if (dx == 0 && dy == 0) continue;
            DrawText(TITLE_LINE, titleX + dx, titleY + dy, titleSize, glowColor);
        }
    }
    DrawText(TITLE_LINE, titleX, titleY, titleSize, Fade(TITLE_COLOR, fade));

    const int creditSize = height / 30;
    int y = titleY + titleSize + 20;
    for (const char *line : CREDIT_LINES) {
        int lineWidth = MeasureText(line, creditSize);
        DrawText(line, width / 2 - lineWidth / 2, y, creditSize, Fade(CREDIT_COLOR, fade));
        y = y + creditSize + 4;
    }
}

void DrawClosingText(void)
{
    const int width = GetScreenWidth();
    const int height = GetScreenHeight();
    const int size = height / 7;
    const int textWidth = MeasureText(CLOSING_LINE, size);
    const int x0 = width / 2 - textWidth / 2;
    const int y0 = height / 2 - size / 2;

    // Largest and faintest first; the larger size reaches further right and down.
    for (int n = 4; n >= 1; n--) {
        const Color glow = { 255, 255, 255, (unsigned char)(10 / n) };
        const int glowSize = size + 6 * n;
        const int d = 2 * n;
        DrawText(CLOSING_LINE, x0 - d, y0 - d, glowSize, glow);
        DrawText(CLOSING_LINE, x0 + d, y0 - d, glowSize, glow);
        DrawText(CLOSING_LINE, x0 - d, y0 + d, glowSize, glow);
        DrawText(CLOSING_LINE, x0 + d, y0 + d, glowSize, glow);
    }
    DrawText(CLOSING_LINE, x0, y0, size, CLOSING_COLOR);
}
