// Mixes the arranged track down to interleaved 16-bit stereo.
#pragma once

#include <cstdint>
#include <vector>

std::vector<std::int16_t> RenderTrack();
