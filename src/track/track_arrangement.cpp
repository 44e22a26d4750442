// Arrangement of the default track. Sections start on bar lines (a bar is
// 1.875 s), except the build-up's one-second break, which is timed in seconds
// because the show cuts there.
#include "track_arrangement.h"

#include <algorithm>
#include <array>

#include "track_instruments.h"

namespace {

// Writes the track's events into a Mix, one group at a time: ArrangeGroup turns a group number
// into an ordinary bar, the four-bar build-up or the outro. For an ordinary bar, PlayBar derives
// the part, its Style and the chord from the bar number alone and hands them to the layer
// functions. Kicks also record a pump in the mix, which is how the drums come to duck the tonal
// parts. AddEffects stands apart from the groups and is called separately.
struct Chord {
    int bass;
    std::array<int, 4> tones;
};

constexpr Chord AM{33, {57, 60, 64, 69}};
constexpr Chord F{29, {53, 57, 60, 65}};
constexpr Chord C{36, {55, 60, 64, 67}};
constexpr Chord G{31, {55, 59, 62, 67}};
constexpr Chord EM{28, {55, 59, 64, 67}};
constexpr Chord E{28, {56, 59, 64, 68}};

enum class Part { Intro, Groove, Arp, Energy, Breakdown, Return, Build, Drop, Variation, Climax, Outro };

constexpr int BUILD_BAR = 48;     // 90 s
// Comparing doubles with == works here because a beat, 60 / 128, is exact in binary, so 48 bars of
// 1.875 s come to exactly 90.
static_assert(BUILD_BAR * BAR == EFFECTS_START);
constexpr int DROP_BAR = 52;      // 97.5 s
constexpr int VARIATION_BAR = 60; // 112.5 s
constexpr int OUTRO_BAR = 70;     // 131.25 s
// First bar of each part, in the order of Part.
constexpr int FIRST_BAR[] = {0, 4, 12, 20, 36, 44, BUILD_BAR, DROP_BAR, VARIATION_BAR, 68, OUTRO_BAR};
// The first bars of Energy and Drop, and both bars of the Climax. These are plain numbers, so
// moving a part in FIRST_BAR does not move its crash.
constexpr int CRASH_BARS[] = {20, 52, 68, 69};

enum class Kicks { None, EveryBeat, HalfTime };
enum class Hats { None, Offbeats, Sixteenths, WithOpen };
// Backbeat is the second and fourth beats, BeatThree the third alone. WithSnare claps on the
// backbeat a little softer and lays a snare over it.
enum class Claps { None, Backbeat, BeatThree, WithSnare };
enum class BassPattern { None, Eighths, Rolling, Held, Offbeats };
enum class LeadPart { None, Melody, MelodyHigh, LongNotes };

// What plays in a part; members left out stay silent.
struct Style {
    // Zero leaves the pad out altogether, as PlayBar tests it before calling Pad.
    double padVelocity = 0.0;
    double padCutoff = 1000.0;
    Kicks kicks = Kicks::None;
    Hats hats = Hats::None;
    Claps claps = Claps::None;
    BassPattern bass = BassPattern::None;
    double bassCutoff = 300.0;
    // Doubles as the switch for the arpeggio: zero means none is played.
    double arp = 0.0; // brightness
    LeadPart lead = LeadPart::None;
    double pump = 0.0;
};

// The lead: eight bars over Am F C G, as {beat, length in beats, MIDI note}.
constexpr std::array<std::array<double, 3>, 30> MELODY = {{
    {0, 1.5, 76}, {1.5, 0.5, 74}, {2, 1, 72}, {3, 1, 69},
    {4, 1.5, 69}, {5.5, 0.5, 72}, {6, 1, 77}, {7, 1, 76},
    {8, 1.5, 76}, {9.5, 0.5, 74}, {10, 1, 72}, {11, 1, 67},
    {12, 1.5, 71}, {13.5, 0.5, 72}, {14, 2, 74},
    {16, 1.5, 76}, {17.5, 0.5, 79}, {18, 1, 76}, {19, 1, 74},
    {20, 1.5, 72}, {21.5, 0.5, 69}, {22, 1, 72}, {23, 1, 77},
    {24, 1, 76}, {25, 1, 79}, {26, 1, 76}, {27, 1, 72},
    {28, 2, 74}, {30, 1, 71}, {31, 1, 74},
}};

// The last entry not above bar wins, so FIRST_BAR must ascend and match the order of Part. Bar 21
// passes 0, 4, 12 and 20, which gives index 3, Energy.
Part PartOfBar(int bar)
{
    int index = 0;
    for (int i = 0; i < static_cast<int>(std::size(FIRST_BAR)); ++i) {
        if (bar >= FIRST_BAR[i]) {
            index = i;
        }
    }
    return static_cast<Part>(index);
}

Chord ChordOfBar(int bar)
{
    constexpr std::array<Chord, 4> MAIN = {AM, F, C, G};
    constexpr std::array<Chord, 4> DREAM = {F, G, EM, AM};
    // The remainder is taken from the absolute bar number. The parts that use a four-chord table
    // all start on a multiple of four, so each opens on its table's first chord.
    switch (PartOfBar(bar)) {
    case Part::Breakdown:
        return DREAM[bar % 4];
    case Part::Climax:
        // Bar 68 takes F and bar 69 takes E, whose G sharp leads into the A minor the outro stays
        // on.
        return bar % 2 == 0 ? F : E;
    case Part::Outro:
        return AM;
    default:
        return MAIN[bar % 4];
    }
}

Style StyleOf(Part part)
{
    switch (part) {
    case Part::Intro:
        return {.padVelocity = 0.6, .padCutoff = 900};
    case Part::Groove:
        return {.padVelocity = 0.45, .padCutoff = 1200, .kicks = Kicks::EveryBeat, .claps = Claps::Backbeat,
            .bass = BassPattern::Eighths, .bassCutoff = 320, .pump = 0.3};
    case Part::Arp:
        return {.padVelocity = 0.45, .padCutoff = 1300, .kicks = Kicks::EveryBeat, .hats = Hats::Sixteenths,
            .claps = Claps::Backbeat, .bass = BassPattern::Eighths, .bassCutoff = 340, .arp = 0.6, .pump = 0.3};
    case Part::Energy:
        return {.padVelocity = 0.45, .padCutoff = 1800, .kicks = Kicks::EveryBeat, .hats = Hats::WithOpen,
            .claps = Claps::WithSnare, .bass = BassPattern::Rolling, .bassCutoff = 600, .arp = 0.8, .pump = 0.55};
    case Part::Breakdown:
        return {.padVelocity = 0.85, .padCutoff = 2400, .bass = BassPattern::Held, .bassCutoff = 250, .arp = 0.3};
    case Part::Return:
        return {.padVelocity = 0.45, .padCutoff = 1500, .kicks = Kicks::EveryBeat, .hats = Hats::Offbeats,
            .claps = Claps::BeatThree, .bass = BassPattern::Offbeats, .bassCutoff = 380, .arp = 0.6, .pump = 0.4};
    case Part::Drop:
        return {.padVelocity = 0.5, .padCutoff = 2600, .kicks = Kicks::EveryBeat, .hats = Hats::WithOpen,
            .claps = Claps::Backbeat, .bass = BassPattern::Rolling, .bassCutoff = 600, .arp = 0.9,
            .lead = LeadPart::Melody, .pump = 0.6};
    case Part::Variation:
        // Half time with the hats and arpeggio gone: room for the lead an octave up.
        return {.padVelocity = 0.35, .padCutoff = 900, .kicks = Kicks::HalfTime, .claps = Claps::BeatThree,
            .bass = BassPattern::Offbeats, .bassCutoff = 600, .lead = LeadPart::MelodyHigh, .pump = 0.6};
    case Part::Climax:
        return {.padVelocity = 0.65, .padCutoff = 3400, .kicks = Kicks::EveryBeat, .hats = Hats::WithOpen,
            .claps = Claps::WithSnare, .bass = BassPattern::Rolling, .bassCutoff = 700, .arp = 0.9,
            .lead = LeadPart::LongNotes, .pump = 0.6};
    // Build and Outro end up here with nothing playing, because BuildUp and Outro place their
    // events themselves instead of going through PlayBar.
    default:
        return {};
    }
}

// Kept sorted by start: the mixdown reads them in time order while later bars still add theirs.
void Pump(Mix& mix, double start, double depth)
{
    // upper_bound puts an equal start after those already there. When groups are played in order
    // each new start is the latest, so the insertion lands at the end and moves nothing.
    const auto later = std::upper_bound(mix.pumps.begin(), mix.pumps.end(), start,
        [](double t, const auto& pump) { return t < pump.start; });
    mix.pumps.insert(later, {start, depth});
}

void Drums(Mix& mix, double t, const Style& style)
{
    for (int beat = 0; beat < 4; ++beat) {
        const double b = t + beat * BEAT;
        if (style.kicks == Kicks::EveryBeat || (style.kicks == Kicks::HalfTime && beat % 2 == 0)) {
            Kick(mix.drums, b, 0.9);
            Pump(mix, b, style.pump);
        }
        const bool backbeat = beat % 2 == 1;
        if ((style.claps == Claps::Backbeat && backbeat) || (style.claps == Claps::BeatThree && beat == 2)) {
            Clap(mix.drums, b, 0.5);
        }
        if (style.claps == Claps::WithSnare && backbeat) {
            Clap(mix.drums, b, 0.45);
            Snare(mix.drums, b, 0.35, 0.09);
        }
        for (int step = 0; step < 4; ++step) {
            const double s = b + step * BEAT / 4.0;
            // Steps are sixteenths, so step 2 lies halfway between two beats.
            const bool offbeat = step == 2;
            if (style.hats == Hats::Offbeats && offbeat) {
                Hat(mix.drums, s, 0.45, 0.03, 0.3);
            } else if (style.hats == Hats::Sixteenths) {
                Hat(mix.drums, s, offbeat ? 0.45 : 0.2, 0.025, 0.3);
            } else if (style.hats == Hats::WithOpen) {
                // The offbeat hit gets 0.11 where the others get 0.025, which sets the open hat
                // apart from the closed ones. The beat itself is accented over the remaining
                // sixteenths, 0.3 against 0.22.
                Hat(mix.drums, s, offbeat ? 0.36 : (step == 0 ? 0.3 : 0.22), offbeat ? 0.11 : 0.025, 0.3);
            }
        }
    }
}

void BassLine(Mix& mix, double t, const Chord& chord, const Style& style)
{
    const double velocity = 0.35;
    // Held is one note as long as the bar, so it never enters the step loop.
    if (style.bass == BassPattern::Held) {
        Bass(mix.music, {t, BAR, static_cast<double>(chord.bass), velocity}, style.bassCutoff, 200.0);
        return;
    }
    const bool rolling = style.bass == BassPattern::Rolling;
    // Rolling steps in sixteenths of about 0.117 s, the other patterns in eighths of about 0.234
    // s.
    const int steps = rolling ? 16 : 8;
    const double step = BAR / steps;
    for (int i = 0; i < steps; ++i) {
        int pitch = chord.bass;
        // Lifts the note halfway through each beat by an octave.
        if (rolling && i % 4 == 2) {
            pitch += 12;
        }
        if (style.bass == BassPattern::Offbeats) {
            if (i % 2 == 0) {
                continue;
            }
            // Only i = 1, 3, 5 and 7 get this far, and i / 2 is odd for 3 and 7. Over A minor the
            // bar therefore plays 33, 45, 33, 45.
            pitch += (i / 2) % 2 == 1 ? 12 : 0;
        }
        const double envAmount = rolling ? 2.5 * style.bassCutoff : 1000.0;
        // Sounding for 88 percent of the step leaves a short gap before the next note.
        Bass(mix.music, {t + i * step, step * 0.88, static_cast<double>(pitch), velocity},
            style.bassCutoff, envAmount);
    }
}

void Arpeggio(Mix& mix, double t, const Chord& chord, double brightness, double velocity, int octave)
{
    constexpr int PATTERN[8] = {0, 1, 2, 3, 4, 3, 2, 1};
    // The fifth tone is the chord's second an octave higher, the peak of PATTERN. A minor runs 57,
    // 60, 64, 69, 72, 69, 64, 60, twice in a bar.
    const std::array<int, 5> tones = {chord.tones[0], chord.tones[1], chord.tones[2], chord.tones[3],
        chord.tones[1] + 12};
    for (int i = 0; i < 16; ++i) {
        const double pitch = tones[PATTERN[i % 8]] + 12.0 * octave;
        Pluck(mix.music, mix.send, {t + i * BEAT / 4.0, 0.3, pitch, velocity}, brightness,
            i % 2 == 0 ? -0.35 : 0.35);
    }
}

void Melody(Mix& mix, int bar, bool high)
{
    // The phrase is 32 beats, eight bars, the same length as the Drop and the Variation, so each
    // part plays it through exactly once.
    const double phraseStart = (high ? VARIATION_BAR : DROP_BAR) * BAR;
    for (const auto& n : MELODY) {
        const double start = phraseStart + n[0] * BEAT;
        // Only notes starting within this bar are added, so calling this for each bar in turn
        // places every note once. The range is half open: a note on a bar line belongs to the bar
        // it opens. Bar 53 covers beats 4 up to 8 and plays 69, 72, 77 and 76.
        if (start >= bar * BAR && start < (bar + 1) * BAR) {
            const double transpose = high ? 12.0 : 0.0;
            const double velocity = high ? 0.16 : 0.22;
            Lead(mix.music, mix.send, {start, n[1] * BEAT * 0.92, n[2] + transpose, velocity});
        }
    }
}

void PlayBar(Mix& mix, int bar)
{
    const Part part = PartOfBar(bar);
    const Style style = StyleOf(part);
    const Chord chord = ChordOfBar(bar);
    const double t = bar * BAR;
    if (style.padVelocity > 0.0) {
        Pad(mix.music, t, BAR, chord.tones, style.padVelocity, style.padCutoff, style.padCutoff);
    }
    Drums(mix, t, style);
    if (style.bass != BassPattern::None) {
        BassLine(mix, t, chord, style);
    }
    if (style.arp > 0.0) {
        // The arpeggio moves up an octave in the two fullest parts.
        const int octave = part == Part::Drop || part == Part::Climax ? 1 : 0;
        Arpeggio(mix, t, chord, style.arp, 0.26, octave);
    }
    if (style.lead == LeadPart::Melody || style.lead == LeadPart::MelodyHigh) {
        Melody(mix, bar, style.lead == LeadPart::MelodyHigh);
    } else if (style.lead == LeadPart::LongNotes) {
        // 81 is an A, the third of the F chord on bar 68, and 80 a G sharp, the third of the E
        // chord on bar 69. Changing the Climax chords means changing these too.
        Lead(mix.music, mix.send, {t, BAR * 0.95, bar % 2 == 0 ? 81.0 : 80.0, 0.2});
    }
    if (std::find(std::begin(CRASH_BARS), std::end(CRASH_BARS), bar) != std::end(CRASH_BARS)) {
        Crash(mix.drums, t, 0.5);
    }
}

// 90 s to 96.5 s: the filter opens, the snare roll speeds up, noise rises.
void BuildUp(Mix& mix)
{
    const double start = BUILD_BAR * BAR;
    const Style bass = {.bass = BassPattern::Eighths};
    for (int i = 0; i < 4; ++i) {
        const int bar = BUILD_BAR + i;
        const double t = bar * BAR;
        // The fourth bar starts at 95.625 s, so it is cut to 0.875 s to stop at the break; the
        // first three keep their full 1.875 s.
        const double length = std::min(BAR, BREAK_START - t);
        // Each bar opens the filter by 900 from where the bar before left it, so the pads join
        // into one rise from 500 to 4100.
        const double open = 500.0 + 900.0 * i;
        Pad(mix.music, t, length, ChordOfBar(bar).tones, 0.45, open, open + 900.0);
        if (i >= 1) {
            // Kicks enter in the second bar, and the last bar doubles them to eighths.
            const double kickStep = i == 3 ? BEAT / 2.0 : BEAT;
            // The 0.01 s margin keeps a hit from landing on the end of the bar, where the next one
            // begins.
            for (int n = 0; n * kickStep < length - 0.01; ++n) {
                Kick(mix.drums, t + n * kickStep, 0.8);
                Pump(mix, t + n * kickStep, 0.4);
            }
        }
        if (i >= 2) {
            // BassLine takes no length and fills the whole bar, so in the fourth bar it also
            // writes notes later than BREAK_START.
            BassLine(mix, t, ChordOfBar(bar), bass);
        }
        // Halves the step every bar: quarters, eighths, sixteenths, then thirty-seconds of about
        // 0.059 s.
        const double rollStep = BEAT / (1 << i);
        for (int n = 0; n * rollStep < length - 0.01; ++n) {
            const double hit = t + n * rollStep;
            // Runs from 0 at 90 s towards 1 at the break, making the snare louder while its last
            // argument shrinks. At 93.75 s x is about 0.58 and the level about 0.49.
            const double x = (hit - start) / (BREAK_START - start);
            Snare(mix.drums, hit, 0.2 + 0.5 * x, 0.07 - 0.03 * x);
        }
    }
}

// 131.25 s onward: resolve to A minor and let the layers fall away.
void Outro(Mix& mix)
{
    const double t = OUTRO_BAR * BAR;
    // Lasts 5.95 s, ending 0.8 s before the track does.
    Pad(mix.music, t, TRACK_SECONDS - 0.8 - t, AM.tones, 0.55, 2200.0, 600.0);
    Lead(mix.music, mix.send, {t, BAR * 1.5, 81.0, 0.18});
    Crash(mix.drums, t, 0.3);
    const Style tail = {.kicks = Kicks::EveryBeat, .hats = Hats::Offbeats, .bass = BassPattern::Eighths, .pump = 0.3};
    // Drums and the moving bass play for one bar only; the second bar has a single held A, and the
    // arpeggio goes on alone into the third.
    Drums(mix, t, tail);
    BassLine(mix, t, AM, tail);
    Bass(mix.music, {t + BAR, BAR, 33.0, 0.3}, 250.0, 100.0);
    for (int i = 0; i < 3; ++i) {
        // Brightness falls 0.6, 0.4, 0.2 and velocity 0.14, 0.10, 0.06 over the three bars.
        Arpeggio(mix, t + i * BAR, AM, 0.6 - 0.2 * i, 0.14 - 0.04 * i, 0);
    }
}

} // namespace

Mix MakeMix(std::size_t frames, std::size_t window)
{
    return Mix{MakeBus(frames, window), MakeBus(frames, window), MakeMono(frames, window), {}};
}

// Bars up to the build-up, the build-up, the bars after it, the outro.
int ArrangementGroups()
{
    // 48 + 1 + 18 + 1 = 68 groups, numbered 0 to 67.
    return BUILD_BAR + 1 + (OUTRO_BAR - DROP_BAR) + 1;
}

double ArrangeGroup(Mix& mix, int group)
{
    if (group < BUILD_BAR) {
        PlayBar(mix, group);
        return (group + 1) * BAR;
    }
    if (group == BUILD_BAR) {
        BuildUp(mix);
        // The build-up counts as filled up to the drop, not just to the break, because its four
        // bars run to 97.5 s.
        return DROP_BAR * BAR;
    }
    // Skips the four bars the build-up covered with one group: group 49 is bar 52, group 66 is bar
    // 69, and group 67 gives bar 70, the outro.
    const int bar = DROP_BAR + group - (BUILD_BAR + 1);
    if (bar < OUTRO_BAR) {
        PlayBar(mix, bar);
        return (bar + 1) * BAR;
    }
    Outro(mix);
    return TRACK_SECONDS;
}

// Everything here goes to the drums bus, so the pumps, which duck only the tonal parts, leave it
// alone.
void AddEffects(Mix& mix)
{
    // The build-up's rising noise, then a hit and a riser into the drop.
    NoiseSweep(mix.drums, BUILD_BAR * BAR, BREAK_START, 350.0, 4.6, 0.03, 0.32);
    Boom(mix.drums, BREAK_START, 0.45);
    NoiseSweep(mix.drums, BREAK_START, DROP_START, 1500.0, 2.5, 0.0, 0.3);
    ToneSweep(mix.drums, BREAK_START, DROP_START, 48.0, 72.0, 0.01, 0.08);
}
