// Seeking: the show's state at any frame of the fixed-step replay (the replay of --shot), reached
// from the nearest of the snapshots that one replay from the seed keeps every second, so a
// seek steps at most a second of frames instead of the whole show.
#pragma once

constexpr int SNAPSHOT_INTERVAL_FRAMES = 60;

// Frame n of the replay shows show time n / SHOT_FRAMES_PER_SECOND; the last one is the one
// before the show's length.
int ShowFrameAt(double seconds);  // the nearest frame, clamped to 0 .. LastShowFrame()
int LastShowFrame(void);
float ShowFrameTime(int frame);   // the show time of frame n

// Puts everything a run of the show accumulates back to the seed's state, what every replay
// starts from: the random generator seeded, the show state as at start-up, the stars and petals
// laid out afresh, no burst.
void ResetShowToSeed(void);
// One replay from the seed through the whole show with drawing off, keeping a snapshot of the
// show state, the petals, the random generator and the burst every interval. Allocates them all
// here, once; later seeks allocate nothing. Leaves the clock measuring frames again.
void TakeShowSnapshots(void);
// Restores the nearest snapshot at or before frame (the seed when none were taken), lays the
// stars out for the current screen, and steps to frame: it is drawn and presented when draw is
// true; otherwise all frames before it are stepped and the next frame to draw is frame itself.
// The fixed-step clock stays on; the caller turns it off.
void ReplayToFrame(int frame, bool draw);
