// One frame of the show: update the show state, then compose and present the picture. Both the
// live loop and the fixed-step replay go through here.
#pragma once

// Lays out the stars, then the petals, from their fixed seeds; call once after the window opens.
void InitShowLayouts(void);
// Draws the frame at show time t from the show state as UpdateShowState left it.
void DrawShowFrame(float t);
// A fixed-step run of the show from show time 0, the one loop behind --shot, --capture and
// --start: frame n has show time n / framesPerSecond and frame time 1 / framesPerSecond (0 for
// frame 0). Frames before firstDrawnFrame are stepped with drawing off, so every latch, distance
// and petal advances exactly as in a drawn run.
struct ShowReplay {
    int framesPerSecond;
    int firstDrawnFrame;  // past lastFrame: nothing is drawn
    int lastFrame;        // the last frame stepped
    bool (*onFrameDrawn)(int frame, void *context);  // after each drawn frame's EndDrawing; false stops
    void *context;
};

// Steps frames 0 to replay.lastFrame, leaving the fixed-step clock on. Returns false when
// onFrameDrawn stopped the run.
bool ReplayShow(const ShowReplay &replay);
