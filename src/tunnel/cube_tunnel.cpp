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

// The colour from the sines of phase, phase + 2 and phase + 4.
static Color ColorFromSines(float s0, float s2, float s4)
{
    return Color{ (unsigned char)(int)(s0 * 127.0f + 128.0f), (unsigned char)(int)(s2 * 127.0f + 128.0f),
                  (unsigned char)(int)(s4 * 127.0f + 128.0f), 255 };
}

Color TunnelCubeColor(float phase)
{
    return ColorFromSines(sinf(phase), sinf(phase + 2.0f), sinf(phase + 4.0f));
}

// Where each cube of a ring sits around the ring's centre line: the same for every ring, so
// worked out once with the very cosf and sinf results the walk would compute.
struct RingLayout {
    Vector3 radial[CUBES_PER_RING];
};

static RingLayout MakeRingLayout(void)
{
    RingLayout layout;
    for (int j = 0; j < CUBES_PER_RING; j++) {
        float angle = (float)j * ANGLE_STEP;
        layout.radial[j] = Vector3{ cosf(angle) * RING_RADIUS, sinf(angle) * RING_RADIUS, 0.0f };
    }
    return layout;
}

static const RingLayout RING_LAYOUT = MakeRingLayout();

// One cube of the tunnel as this frame places it.
struct TunnelCube {
    Vector3 radial;  // from the ring's centre line to the cube's centre
    Vector3 centre;
    Color color;
};

// A frame's colour phases step 0.2 along a ring and 0.4 from ring to ring, and a cube's three
// channels take the sines of its phase, + 2 and + 4: so the 3,360 sines of a frame fall on about
// 130 phases, number j + 2 i + 10 c for cube j of the i-th ring drawn, channel c. Each number
// keeps the last float asked of it with its sinf, reused only for that very float: every colour
// stays bit for bit TunnelCubeColor's, and rounding only decides how often sinf runs again.
constexpr int PHASE_NUMBERS = (CUBES_PER_RING - 1) + 2 * (RING_COUNT - 1) + 2 * 10 + 1;

struct SineMemo {
    float phase[PHASE_NUMBERS];
    float sine[PHASE_NUMBERS];
};

static float MemoSine(SineMemo *memo, int number, float phase)
{
    if (memo->phase[number] != phase) {
        memo->phase[number] = phase;
        memo->sine[number] = sinf(phase);
    }
    return memo->sine[number];
}

// Walks the ring window nearest first, cube by cube: the one walk both the tunnel and the burst
// capture use, so the capture frame's picture is the tunnel's by construction.
template <typename Visit>
static void WalkTunnel(float t, Visit visit)
{
    SineMemo memo;
    for (float &phase : memo.phase) phase = NAN;  // equal to no phase
    int firstRing = (int)(showState.tunnelDistance / RING_SPACING);
    for (int r = firstRing; r < firstRing + RING_COUNT; r++) {
        float z = (float)r * RING_SPACING;
        Vector2 offset = TunnelPathOffset(z);
        float ringPhase = (float)r * 0.4f;
        for (int j = 0; j < CUBES_PER_RING; j++) {
            float phase = ((float)j * 0.2f + t) + ringPhase;
            int number = j + 2 * (r - firstRing);
            Color color = ColorFromSines(MemoSine(&memo, number, phase), MemoSine(&memo, number + 10, phase + 2.0f),
                                         MemoSine(&memo, number + 20, phase + 4.0f));
            Vector3 radial = RING_LAYOUT.radial[j];
            Vector3 centre = { radial.x + offset.x, radial.y + offset.y, z };
            visit(TunnelCube{ radial, centre, color });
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
