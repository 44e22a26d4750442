// The skyline: 54 buildings with window lights that rise on the horizon from 22.5 s.
#pragma once

// Draws the skyline (nothing before 22.5 s); call inside the 3D pass.
void DrawSkyline(float t);
