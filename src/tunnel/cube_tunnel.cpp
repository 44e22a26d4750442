// The cube tunnel: 40 rings of 28 rainbow cubes rebuilt every frame from the distance flown, the
// wander and the show time; at the burst the same walk freezes them into flying particles.
#include "tunnel/cube_tunnel.h"

#include "show_state.h"

#include <cmath>

std::vector<BurstParticle> burstParticles;

static const int RING_COUNT = 40;
static const int CUBES_PER_RING = 28;
static const float RING_SPACING = 3.0f;
static const float RING_RADIUS = 4.5f;
static const float ANGLE_STEP = 0.22439948f;  // 2 pi / 28 in single precision
static const float CUBE_SIZE = 0.75f;
static const float BURST_SPEED = 10.0f;

Color TunnelCubeColor(float phase)
{
    return Color{
        (unsigned char)(int)(sinf(phase) * 127.0f + 128.0f),
        (unsigned char)(int)(sinf(phase + 2.0f) * 127.0f + 128.0f),
        (unsigned char)(int)(sinf(phase + 4.0f) * 127.0f + 128.0f),
        255,
    };
}

// One cube of the tunnel as this frame places it.
struct TunnelCube {
    Vector3 radial;  // from the ring's centre line to the cube's centre
    Vector3 centre;
    Color color;
};

// Walks the ring window nearest first, cube by cube: the one walk both the tunnel and the burst
// capture use, so the capture frame's picture is the tunnel's by construction.
template <typename Visit>
static void WalkTunnel(float t, Visit visit)
{
    int firstRing = (int)(showState.tunnelDistance / RING_SPACING);
    for (int r = firstRing; r < firstRing + RING_COUNT; r++) {
        float z = (float)r * RING_SPACING;
        Vector2 offset = TunnelPathOffset(z);
        float ringPhase = (float)r * 0.4f;
        for (int j = 0; j < CUBES_PER_RING; j++) {
            float angle = (float)j * ANGLE_STEP;
            float phase = ((float)j * 0.2f + t) + ringPhase;
            Vector3 radial = { cosf(angle) * RING_RADIUS, sinf(angle) * RING_RADIUS, 0.0f };
            Vector3 centre = { radial.x + offset.x, radial.y + offset.y, z };
            visit(TunnelCube{ radial, centre, TunnelCubeColor(phase) });
        }
    }
}

void DrawCubeTunnel(float t)
{
    WalkTunnel(t, [](const TunnelCube &cube) { DrawCube(cube.centre, CUBE_SIZE, CUBE_SIZE, CUBE_SIZE, cube.color); });
}

void CaptureTunnelBurst(float t)
{
    showState.burstTriggered = true;
    showState.burstStartTime = t;
    burstParticles.reserve(burstParticles.size() + (size_t)(RING_COUNT * CUBES_PER_RING));
    WalkTunnel(t, [](const TunnelCube &cube) {
        Vector3 r = cube.radial;
        float length = sqrtf(r.x * r.x + r.y * r.y + r.z * r.z);
        Vector3 direction = r;
        if (length != 0.0f) {
            float inverse = 1.0f / length;
            direction = Vector3{ r.x * inverse, r.y * inverse, r.z * inverse };
        }
        Vector3 velocity = { direction.x * BURST_SPEED, direction.y * BURST_SPEED, direction.z * BURST_SPEED };
        burstParticles.push_back(BurstParticle{ cube.centre, velocity, cube.color });
    });
}

void DrawTunnelBurst(float t)
{
    float elapsed = t - showState.burstStartTime;
    for (const BurstParticle &p : burstParticles) {
        Vector3 centre = {
            p.velocity.x * elapsed + p.position.x,
            p.velocity.y * elapsed + p.position.y,
            p.velocity.z * elapsed + p.position.z,
        };
        DrawCube(centre, CUBE_SIZE, CUBE_SIZE, CUBE_SIZE, p.color);
    }
}
