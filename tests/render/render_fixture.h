// Helpers for the render tests: an offscreen window for the length of a test, frame read-back
// and colour comparison.
#pragma once

#include "platform/gl/offscreen.h"
#include "platform/platform.h"

#include <gtest/gtest.h>

#include <ostream>
#include <vector>

inline bool operator==(Color a, Color b) { return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a; }

inline std::ostream &operator<<(std::ostream &out, Color c)
{
    return out << "{" << (int)c.r << ", " << (int)c.g << ", " << (int)c.b << ", " << (int)c.a << "}";
}

constexpr Color BLACK = { 0, 0, 0, 255 };
constexpr Color RED = { 255, 0, 0, 255 };
constexpr Color GREEN = { 0, 255, 0, 255 };
constexpr Color BLUE = { 0, 0, 255, 255 };
constexpr Color YELLOW = { 255, 255, 0, 255 };

// A camera on +z looking at the origin: x right, y up on screen.
constexpr Camera3D FRONT_CAMERA = { { 0.0f, 0.0f, 5.0f }, { 0.0f, 0.0f, 0.0f }, { 0.0f, 1.0f, 0.0f }, 45.0f, CAMERA_PERSPECTIVE };

// Opens an offscreen window for one scope and reads its frames back.
struct OffscreenWindow {
    int width, height;
    std::vector<unsigned char> pixels;

    OffscreenWindow(int w, int h) : width(w), height(h), pixels((size_t)w * (size_t)h * 4)
    {
        SetConfigFlags(FLAG_OFFSCREEN);
        InitWindow(w, h, "render test");
    }
    ~OffscreenWindow() { CloseWindow(); }

    // Reads the last finished frame; the probes below look at this copy.
    bool Read() { return ReadFrameRgba(pixels.data(), width, height); }

    Color At(int x, int y) const
    {
        const unsigned char *p = &pixels[((size_t)y * (size_t)width + (size_t)x) * 4];
        return Color{ p[0], p[1], p[2], p[3] };
    }
};
