// The cube tunnel of the second half and its burst into flying cubes.
#pragma once

#include "platform/platform.h"

#include <vector>

struct BurstParticle {
    Vector3 position;  // cube centre at the capture
    Vector3 velocity;  // world units per second, length 10, z 0
    Color color;       // colour at the capture
};

extern std::vector<BurstParticle> burstParticles;

// Rainbow colour of a tunnel cube at a colour phase.
Color TunnelCubeColor(float phase);
// Draws the 40 rings of 28 cubes ahead of the camera; call inside the 3D pass.
void DrawCubeTunnel(float t);
// Freezes this frame's tunnel into burstParticles and marks the burst as started. Draws nothing.
void CaptureTunnelBurst(float t);
// Draws every burst particle moved outward for the time since the capture.
void DrawTunnelBurst(float t);
