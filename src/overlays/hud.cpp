// The heads-up display. Sized from the screen height so it stays small at any size; a dark
// translucent panel keeps it readable over the white flash. Depends on the platform layer's
// DrawRectangle, DrawText, MeasureText and GetScreenHeight.
#include "overlays/hud.h"

#include "platform/platform.h"
#include "show_state.h"

#include <cstdio>

static const Color PANEL_COLOR = { 0, 0, 0, 160 };
static const Color TEXT_COLOR = { 235, 235, 235, 255 };
static const int BEATS_PER_BAR = 4;

void FormatHud(const HudReadings &readings, char *timeLine, char *rateLine)
{
    const float t = readings.showTime > 0.0f ? readings.showTime : 0.0f;
    const int centiseconds = (int)(t * 100.0f);
    const int beat = (int)(t / BEAT_SECONDS);
    snprintf(timeLine, HUD_LINE_SIZE, "%d:%02d.%02d  bar %d beat %d  %s", centiseconds / 6000, centiseconds / 100 % 60,
             centiseconds % 100, beat / BEATS_PER_BAR + 1, beat % BEATS_PER_BAR + 1, readings.section);
    snprintf(rateLine, HUD_LINE_SIZE, "%d fps  worst %.1f ms%s%s", readings.framesPerSecond, (double)readings.worstFrameMs,
             readings.paused ? "  paused" : "", readings.muted ? "  muted" : "");
}

void DrawHud(const HudReadings &readings)
{
    char timeLine[HUD_LINE_SIZE];
    char rateLine[HUD_LINE_SIZE];
    FormatHud(readings, timeLine, rateLine);
    int fontSize = GetScreenHeight() / 45;
    if (fontSize < 10) fontSize = 10;
    const int margin = fontSize / 2;
    const int lineGap = fontSize / 4;
    const int timeWidth = MeasureText(timeLine, fontSize);
    const int rateWidth = MeasureText(rateLine, fontSize);
    const int width = (timeWidth > rateWidth ? timeWidth : rateWidth) + 2 * margin;
    const int height = 2 * fontSize + lineGap + 2 * margin;
    DrawRectangle(margin, margin, width, height, PANEL_COLOR);
    DrawText(timeLine, 2 * margin, 2 * margin, fontSize, TEXT_COLOR);
    DrawText(rateLine, 2 * margin, 2 * margin + fontSize + lineGap, fontSize, TEXT_COLOR);
}
