// One frame of the show: update the show state, then compose and present the picture. Both the
// live loop and the fixed-step replay go through here.
#pragma once

// The show's sections by name, in order, each from its start to the next one's: the times the
// composition below switches scenes at.
struct ShowSection {
    const char *name;
    float start;  // show time, seconds
};
constexpr int SHOW_SECTION_COUNT = 10;
extern const ShowSection SHOW_SECTIONS[SHOW_SECTION_COUNT];
// The section show time t falls in.
const char *ShowSectionName(float t);

// Lays out the stars, then the petals, from their fixed seeds; call once after the window opens.
void InitShowLayouts(void);
// Draws the frame at show time t from the show state as UpdateShowState left it.
void DrawShowFrame(float t);
// Something drawn over every frame after the show's own layers (the heads-up display), or null
// for nothing. Off unless set.
void SetShowOverlay(void (*drawOverlay)(float t));
// The fixed step and the seed of every replay: frame n of a replay at SHOT_FRAMES_PER_SECOND is
// the frame --shot draws at show time n / 60, and the same seed gives the same petal respawns.
constexpr int SHOT_FRAMES_PER_SECOND = 60;           // the fixed step of --shot, --start and seeking
constexpr unsigned int SHOT_RANDOM_SEED = 20261215;  // the same petal respawns in every replay

// A fixed-step run of the show from show time 0, the one loop behind --shot, --capture and
// --start: frame n has show time n / framesPerSecond and frame time 1 / framesPerSecond (0 for
// frame 0). Frames before firstDrawnFrame are stepped with drawing off, so every latch, distance
// and petal advances exactly as in a drawn run. A run may take up from firstFrame when the show
// state holds what frames 0 to firstFrame - 1 left (a snapshot).
struct ShowReplay {
    int framesPerSecond;
    int firstDrawnFrame;  // past lastFrame: nothing is drawn
    int lastFrame;        // the last frame stepped
    bool (*onFrameDrawn)(int frame, void *context);  // after each drawn frame's EndDrawing; false stops
    void *context;
    int firstFrame = 0;   // the first frame stepped
};

// Steps frames replay.firstFrame to replay.lastFrame, leaving the fixed-step clock on. Returns false when
// onFrameDrawn stopped the run.
bool ReplayShow(const ShowReplay &replay);
