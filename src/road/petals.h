// The petal swarm: 150 seeded triangles that fall, spin and flicker beside the road.
#pragma once

#include "platform/platform.h"

#include <vector>

struct Petal {
    Vector3 position;  // the lowest corner, in world units
    float spin;        // degrees about the vertical axis; grows without wrapping
    Color color;       // base colour
};

extern std::vector<Petal> petals;

// Empties petals and lays out 150 from the standard generator under seed 123.
void InitPetals(void);
// Moves every petal by the frame time and draws it; call inside the 3D pass.
void UpdateDrawPetals(float t);
