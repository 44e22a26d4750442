// Spiral arcs: two fans of small rainbow cubes beside the road from 67.5 s.
#pragma once

#include "platform/platform.h"

#include <vector>

// Tables that DrawSpiralArcs fills on its first call at or after 67.5 s and reuses from then on:
// 24 unit directions (0, 15, ..., 345 degrees) and 36 colours (hue 0, 10, ..., 350). Empty
// before; only DrawSpiralArcs writes them.
extern std::vector<Vector2> arcDirections;
extern std::vector<Color> arcColors;

// Draws the fans (nothing before 67.5 s, when its tables are built); call inside the 3D pass.
void DrawSpiralArcs(float t);
