// The heads-up display: a small panel in the top-left corner with the show time, the bar and beat
// at 128 beats per minute, the section, the frame rate and the worst frame time of the last
// second, whether the show is paused, and the sound's timing: how late the output reports it
// plays, and the viewer's own audio delay. Off unless the viewer asks for it.
#pragma once

struct HudReadings {
    float showTime;        // seconds
    const char *section;   // the section's name
    int framesPerSecond;   // frames drawn in the last whole second
    float worstFrameMs;    // the longest of them
    bool paused;
    bool muted;
    float outputLatencyMs; // GetAudioOutputLatency
    float audioDelayMs;    // GetAudioDelay
};

// The three lines of the panel, as drawn: "1:08.50  bar 37 beat 2  petals",
// "60 fps  worst 17.2 ms  paused" and "audio out 42 ms  delay +100 ms". Each buffer holds at least
// HUD_LINE_SIZE characters.
constexpr int HUD_LINE_SIZE = 96;
constexpr int HUD_LINES = 3;
void FormatHud(const HudReadings &readings, char lines[HUD_LINES][HUD_LINE_SIZE]);
// Draws the panel over whatever the frame holds.
void DrawHud(const HudReadings &readings);
