// The petal swarm: 150 triangles seeded from the standard generator, which fall, spin about the
// vertical through their lowest corner and flicker. Respawn heights come from GetRandomValue,
// so rand's state is left to the seeding alone. Depends on the platform layer's DrawTriangle3D,
// ColorFromHSV, GetRandomValue, GetFrameTime and Vector3RotateByAxisAngle.
#include "road/petals.h"

#include <cmath>
#include <cstdlib>

std::vector<Petal> petals;

static const int PETAL_COUNT = 150;
static const unsigned int PETAL_SEED = 123;
static const float FALL_SPEED = 8.0f;    // units per second
static const float SPIN_SPEED = 90.0f;   // degrees per second
static const float DEG_TO_RAD = 0.017453292f;
static const Vector3 UP_AXIS = { 0.0f, 1.0f, 0.0f };
static const Vector3 RIGHT_EDGE = { 1.0f, 2.0f, 0.0f };
static const Vector3 LEFT_EDGE = { -1.0f, 2.0f, 0.0f };

void InitPetals(void)
{
    petals.clear();
    petals.reserve(PETAL_COUNT);
    srand(PETAL_SEED);
    for (int i = 0; i < PETAL_COUNT; i++) {
        float side = (i % 2 == 1) ? 1.0f : -1.0f;
        // Five rand calls per petal, in this order; the layout depends on it.
        float x = ((float)(rand() % 300) / 10.0f + 4.0f) * side;
        float y = (float)(rand() % 100) / 10.0f + 10.0f;
        float z = (float)(rand() % 80) - 40.0f;
        Color color = ColorFromHSV((float)(rand() % 360), 1.0f, 1.0f);
        float spin = (float)(rand() % 360);
        petals.push_back(Petal{ Vector3{ x, y, z }, spin, color });
    }
}

static Vector3 Add(Vector3 a, Vector3 b) { return Vector3{ a.x + b.x, a.y + b.y, a.z + b.z }; }

void UpdateDrawPetals(float t)
{
    float dt = GetFrameTime();
    for (Petal &petal : petals) {
        petal.position.y = petal.position.y - dt * FALL_SPEED;
        petal.spin = dt * SPIN_SPEED + petal.spin;
        // Strictly below the floor; how far it fell is not carried over.
        if (petal.position.y < 0.0f) petal.position.y = (float)GetRandomValue(0, 30) / 10.0f + 10.0f;

        // A flicker of 0 gives opaque black, never a transparent petal.
        float f = sinf(t * 30.0f + petal.position.z) * 0.5f + 0.5f;
        Color drawColor = { (unsigned char)((float)petal.color.r * f), (unsigned char)((float)petal.color.g * f),
                            (unsigned char)((float)petal.color.b * f), 255 };

        float theta = petal.spin * DEG_TO_RAD;
        Vector3 a = Vector3RotateByAxisAngle(RIGHT_EDGE, UP_AXIS, theta);
        Vector3 b = Vector3RotateByAxisAngle(LEFT_EDGE, UP_AXIS, theta);
        // This vertex order makes the front face +z at spin 0; culling hides the back.
        DrawTriangle3D(petal.position, Add(petal.position, a), Add(petal.position, b), drawColor);
    }
}
