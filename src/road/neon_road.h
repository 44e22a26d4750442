// The neon road: floor lines, road strip, centre dashes and beat-coloured posts.
#pragma once

// Draws the road scrolled by the show state's roadDistance; call inside the 3D pass.
void DrawNeonRoad(float t);
