// The heads-up display. Sized from the screen height so it stays small at any size; a dark
// translucent panel keeps it readable over the white flash. Depends on the platform layer's
// DrawRectangle, DrawText, MeasureText and GetScreenHeight.
#include "overlays/hud.h"

#include "platform/platform.h"
#include "show_state.h"

#include <cmath>
#include <cstdio>

static const Color PANEL_COLOR = { 0, 0, 0, 160 };
static const Color TEXT_COLOR = { 235, 235, 235, 255 };
static const int BEATS_PER_BAR = 4;

void FormatHud(const HudReadings &readings, char lines[HUD_LINES][HUD_LINE_SIZE])
{
    const float t = readings.showTime > 0.0f ? readings.showTime : 0.0f;
    const int centiseconds = (int)(t * 100.0f);
    const int beat = (int)(t / BEAT_SECONDS);
    snprintf(lines[0], HUD_LINE_SIZE, "%d:%02d.%02d  bar %d beat %d  %s", centiseconds / 6000, centiseconds / 100 % 60,
             centiseconds % 100, beat / BEATS_PER_BAR + 1, beat % BEATS_PER_BAR + 1, readings.section);
    snprintf(lines[1], HUD_LINE_SIZE, "%d fps  worst %.1f ms%s%s", readings.framesPerSecond, (double)readings.worstFrameMs,
             readings.paused ? "  paused" : "", readings.muted ? "  muted" : "");
    // Whole milliseconds: the delay moves in steps of 10, and rounding keeps 0.1 s from reading 99.
    const long latency = lroundf(readings.outputLatencyMs);
    const long delay = lroundf(readings.audioDelayMs);
    snprintf(lines[2], HUD_LINE_SIZE, "audio out %ld ms  delay %s%ld ms", latency, delay > 0 ? "+" : "", delay);
}

void DrawHud(const HudReadings &readings)
{
    char lines[HUD_LINES][HUD_LINE_SIZE];
    FormatHud(readings, lines);
    int fontSize = GetScreenHeight() / 45;
    if (fontSize < 10) fontSize = 10;
    const int margin = fontSize / 2;
    const int lineGap = fontSize / 4;
    int widest = 0;
    for (const char *line : lines) {
        const int width = MeasureText(line, fontSize);
        if (width > widest) widest = width;
    }
    const int height = HUD_LINES * fontSize + (HUD_LINES - 1) * lineGap + 2 * margin;
    DrawRectangle(margin, margin, widest + 2 * margin, height, PANEL_COLOR);
    for (int i = 0; i < HUD_LINES; i++) DrawText(lines[i], 2 * margin, 2 * margin + i * (fontSize + lineGap), fontSize, TEXT_COLOR);
}
