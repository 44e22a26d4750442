// The show state: latches, travelled distances and the camera, all advanced from the show time
// (seconds of music played) and the frame time. One instance for the whole run.
#pragma once

#include "platform/platform.h"

constexpr float BEAT_SECONDS = 0.46875f;        // one beat at 128 beats per minute
constexpr float SHOW_LENGTH_SECONDS = 137.0f;   // wall-clock length of the show

// Section starts, in seconds of show time.
constexpr float ROAD_TRAVEL_START = 7.5f;
constexpr float SKYLINE_START = 22.5f;
constexpr float SWAY_START = 37.5f;
constexpr float SWAY_END = 67.5f;
constexpr float SUN_RISE_TIME = 90.0f;
constexpr float FLASH_START = 96.5f;
constexpr float TUNNEL_START = 97.5f;
constexpr float WANDER_START = 112.5f;
constexpr float WANDER_END = 117.5f;
constexpr float BURST_TIME = 127.5f;

struct ShowState {
    bool tunnelMode;       // latched at 97.5 s: the tunnel half
    bool sunRisen;         // latched at 90 s: the sun brightens
    float roadDistance;    // road travel, negative and never increasing
    float cameraSwayX;     // sideways offset of the road camera
    float cameraBobY;      // vertical offset of the road camera
    float tunnelDistance;  // travel along +z since the tunnel began
    float swayAmount;      // 0..1, scale of the tunnel's wander
    bool burstTriggered;   // set by the burst capture
    float burstStartTime;  // show time of the burst capture
    Camera3D camera;       // the camera of the 3D pass
};

extern ShowState showState;

// Gives the show state its start values.
void InitShowState(void);
// Sets latches, distances and the camera for a frame at show time t.
void UpdateShowState(float t, float frameTime);
// Sideways (x) and vertical (y) offset of the tunnel's centre line at depth z.
Vector2 TunnelPathOffset(float z);
