// Show timeline and camera: the road travels from 7.5 s, sways from 37.5 s and settles after
// 67.5 s; at 97.5 s the camera moves into the tunnel and follows its centre line.
#include "show_state.h"

#include <cmath>

// Advances the one global state a frame at a time: UpdateShowState sets the latches first, then
// moves the road and sway or the tunnel distance, and places the camera last from those values.
// Distances and the settling sway build on the previous frame, so reaching the same state again
// takes the same frames in the same order, starting from InitShowState.
ShowState showState;

static float Clamp01(float x)
{
    float larger = (x > 0.0f) ? x : 0.0f;
    return (larger < 1.0f) ? larger : 1.0f;
}

void InitShowState(void)
{
    // UpdateShowState writes only the camera's position and target, so up, fovy and projection
    // must be set here.
    showState = ShowState{};
    showState.camera.up = Vector3{ 0.0f, 1.0f, 0.0f };
    showState.camera.fovy = 60.0f;
    showState.camera.projection = CAMERA_PERSPECTIVE;
}

Vector2 TunnelPathOffset(float z)
{
    float sway = showState.swayAmount;
    float vertical = cosf(z * 0.15f);
    return Vector2{ sinf(z * 0.2f) * 3.0f * sway, (vertical + vertical) * sway };
}

static float RoadSpeed(float t)
{
    if (t < SWAY_START) return 6.0f;
    // The change of speed takes two seconds: 6 at 37.5 s, 15 at 38.5 s and 24 from 39.5 s on.
    if (t < SWAY_END) return 6.0f + 18.0f * Clamp01((t - SWAY_START) * 0.5f);
    return 24.0f - 15.0f * Clamp01((t - SWAY_END) * 0.5f);
}

void UpdateShowState(float t, float frameTime)
{
    ShowState &s = showState;
    if (!s.sunRisen && t >= SUN_RISE_TIME) s.sunRisen = true;
    if (t >= TUNNEL_START && !s.tunnelMode) {
        s.tunnelDistance = 0.0f;
        s.tunnelMode = true;
    }

    if (t >= ROAD_TRAVEL_START && !s.tunnelMode) s.roadDistance = s.roadDistance - RoadSpeed(t) * frameTime;

    if (t >= SWAY_START && !s.tunnelMode) {
        if (t < SWAY_END) {
            float w = t - SWAY_START;
            s.cameraBobY = 0.03f * sinf(w * 6.0f);
            s.cameraSwayX = cosf(0.75f * w) * (0.5f * sinf(1.5f * w));
        } else {
            // Each frame removes the fraction k of what is left; from 69.5 s k is 1.
            float k = Clamp01((t - SWAY_END) * 0.5f);
            s.cameraBobY = s.cameraBobY + (0.0f - s.cameraBobY) * k;
            s.cameraSwayX = s.cameraSwayX + (0.0f - s.cameraSwayX) * k;
        }
    }

    if (s.tunnelMode) {
        s.tunnelDistance = frameTime * 9.0f + s.tunnelDistance;
        if (t < WANDER_START) s.swayAmount = 0.0f;
        else if (t > WANDER_END) s.swayAmount = 1.0f;
        else s.swayAmount = (t - WANDER_START) / 5.0f;
        float d = s.tunnelDistance;
        // TunnelPathOffset reads swayAmount from the global state, so swayAmount must already hold
        // this frame's value. Looking one unit ahead along the same curve turns the camera with
        // the path.
        Vector2 here = TunnelPathOffset(d);
        Vector2 ahead = TunnelPathOffset(d + 1.0f);
        s.camera.position = Vector3{ here.x, here.y, d };
        s.camera.target = Vector3{ ahead.x, ahead.y, d + 1.0f };
    } else {
        s.camera.position = Vector3{ s.cameraSwayX, s.cameraBobY + 2.0f, 6.0f };
        s.camera.target = Vector3{ s.cameraSwayX, s.cameraBobY + 1.0f, 0.0f };
    }
}
