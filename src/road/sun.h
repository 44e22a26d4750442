// The sun: banded disc with glow in screen space; brightens from 90 s and flashes before 97.5 s.
#pragma once

// Draws the sun; during the flash it first clears the screen. Call after the 3D pass.
void DrawSun(float t);
