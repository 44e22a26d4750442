// Internal to the real platforms: read-back of the offscreen target, for SaveScreenPng, the
// render tests and video capture. Valid only for a window opened with FLAG_OFFSCREEN.
#pragma once

// Copies the last finished frame into pixels (width * height * 4 bytes, RGBA, top row first,
// alpha as rendered). Returns false outside offscreen mode or when the size is not the target's.
bool ReadFrameRgba(unsigned char *pixels, int width, int height);

// Asynchronous read-back through a ring of pixel buffer objects, for capture: a frame is copied
// into a slot after EndDrawing without waiting, and the slot is mapped a frame later, so the
// driver's copy overlaps the drawing of the next frame. A mapped slot may be read on any thread;
// map, unmap and copy run on the thread of the GL context.
constexpr int READBACK_MAX_SLOTS = 4;

bool InitFrameReadback(int slots);               // slots buffers of the target's size; false logs an ERROR
void ShutdownFrameReadback(void);                // unmaps and frees them; CloseWindow does this too
bool BeginFrameReadback(int slot);               // copy the last finished frame into an unmapped slot
const unsigned char *MapFrameReadback(int slot); // wait for its copy: RGBA rows, bottom row first; null on failure
void EndFrameReadback(int slot);                 // unmap, so the slot can take the next frame
