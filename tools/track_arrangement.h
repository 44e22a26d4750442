// The song itself: which events play when. 128 BPM, A minor.
#pragma once

#include <vector>

#include "track_dsp.h"

constexpr double BEAT = 60.0 / 128.0;
constexpr double BAR = 4.0 * BEAT;
constexpr double TRACK_SECONDS = 138.0;
// The show cuts to silence here and lands on the drop a second later.
constexpr double BREAK_START = 96.5;
constexpr double DROP_START = 97.5;

// The kick pushes the tonal parts down for a moment after each hit.
struct Pump {
    double start;
    double depth;
};

constexpr double PUMP_SECONDS = 0.3;

struct Mix {
    Bus music; // tonal parts, ducked by the kick
    Bus drums; // drums, risers and hits
    Mono send; // feeds the echo, which lands in music
    std::vector<Pump> pumps;
};

Mix MakeMix(std::size_t frames);
// Everything that the break before the drop silences.
void Arrange(Mix& mix);
// Risers and the hit, which play through the break.
void AddEffects(Mix& mix);
