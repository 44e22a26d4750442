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
// The build-up's risers and hit start here and end by DROP_START.
constexpr double EFFECTS_START = 90.0;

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

// Buses covering `window` frames at a time of a track `frames` long.
Mix MakeMix(std::size_t frames, std::size_t window);
// The song in groups, played in order: a bar, or the build-up's four. Each group's events start
// at or after the group before ends, so once a group is played the frames before its end hold
// everything the arrangement puts there. The break before the drop silences all of it.
int ArrangementGroups();
// Plays group `group` into the mix and returns the time its events have filled up to.
double ArrangeGroup(Mix& mix, int group);
// Risers and the hit, which play through the break: between EFFECTS_START and DROP_START.
void AddEffects(Mix& mix);
