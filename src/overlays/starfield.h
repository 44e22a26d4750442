// The starfield: 200 twinkling one-pixel stars over the top of the screen, then all of it.
#pragma once

#include <vector>

struct Star {
    float x;           // pixels, a whole number below the width read at seeding
    float yFraction;   // position within the star band, 0 to 0.999
    float brightness;  // peak opacity factor, 0.40 to 0.99
};

extern std::vector<Star> stars;

// Empties stars and lays out 200 from the standard generator under seed 42.
void InitStarfield(void);
// Draws the stars in the top 37 % of the screen, or all of it in the tunnel half.
void DrawStarfield(float t);
