// One frame of the show: update the show state, then compose and present the picture. Both the
// live loop and the fixed-step replay go through here.
#pragma once

// Lays out the stars, then the petals, from their fixed seeds; call once after the window opens.
void InitShowLayouts(void);
// Draws the frame at show time t from the show state as UpdateShowState left it.
void DrawShowFrame(float t);
// Steps the show from show time 0 at a fixed rate, drawing only the last frame: frame n has
// show time n / framesPerSecond and frame time 1 / framesPerSecond (0 for the first).
void ReplayShowTo(int lastFrame, int framesPerSecond);
