// Measured run, not a test: the CPU time of building the batch for the heaviest frames
// (1,600 cubes, plus lines and cylinders) and the driver's time to flush and finish them,
// offscreen. Usage: render_measure [width height [frames]]; prints medians in microseconds.
#include "platform/gl/offscreen.h"
#include "platform/platform.h"

#include <epoxy/gl.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <vector>

// Two passes draw the same slowly turning tunnel, first the cubes alone and then with lines and
// cylinders added. Four clock readings in each frame separate the submit calls, EndMode3D and
// glFinish, and each pass reduces its own samples to medians. After both passes the last frame is
// read back for its coverage and saved as a PNG, so these two results describe the scene with the
// extras.
static const int CUBES = 1600;

static double Micros(std::chrono::steady_clock::time_point a, std::chrono::steady_clock::time_point b)
{
    return std::chrono::duration<double, std::micro>(b - a).count();
}

// Sorts the caller's vector in place, so the order of the frames is lost. It needs at least one
// value. An even count takes the upper of the two middle values: 200 samples give index 100.
static double Median(std::vector<double> &values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// A tunnel of cube rings ahead of the camera, about a third of the screen covered.
static void SubmitCubes(int frame)
{
    for (int i = 0; i < CUBES; i++) {
        // 1,600 cubes make 50 rings of 32: cube 1599 is slot 31 of ring 49, at z = -6 - 49 * 1.5 =
        // -79.5.
        int ring = i / 32, slot = i % 32;
        float angle = (float)slot * 6.2831853f / 32.0f + (float)frame * 0.01f;
        Vector3 p = { 5.0f * cosf(angle), 5.0f * sinf(angle), -6.0f - (float)ring * 1.5f };
        // The products stay within a byte: slot * 8 reaches 248 and 255 - ring * 5 goes down to
        // 10. Every third cube is translucent, so the scene mixes blended and opaque cubes.
        Color c = { (unsigned char)(slot * 8), (unsigned char)(255 - ring * 5), 200, (unsigned char)((i % 3 == 0) ? 160 : 255) };
        DrawCube(p, 0.5f, 0.5f, 0.5f, c);
    }
}

static void SubmitLinesAndCylinders(void)
{
    for (int i = 0; i < 200; i++) {
        float x = (float)(i - 100) * 0.2f;
        DrawLine3D(Vector3{ x, -2, 0 }, Vector3{ x, -2, -80 }, Color{ 255, 0, 255, 255 });
    }
    for (int i = 0; i < 40; i++) {
        float z = -2.0f - (float)i * 2.0f;
        DrawCylinderEx(Vector3{ 3, -2, z }, Vector3{ 3, 1, z }, 0.1f, 0.1f, 6, Color{ 0, 255, 255, 255 });
    }
}

int main(int argc, char **argv)
{
    // The size is taken only when both width and height are given; a lone argument leaves the
    // defaults.
    int width = (argc >= 3) ? atoi(argv[1]) : 1920;
    int height = (argc >= 3) ? atoi(argv[2]) : 1080;
    int frames = (argc >= 4) ? atoi(argv[3]) : 200;
    SetConfigFlags(FLAG_OFFSCREEN);
    InitWindow(width, height, "render measure");
    if (!IsWindowReady()) return 1;

    const Camera3D camera = { { 0, 0, 3 }, { 0, 0, -10 }, { 0, 1, 0 }, 60.0f, CAMERA_PERSPECTIVE };
    for (bool extras : { false, true }) {
        std::vector<double> build, flush, finish;
        build.reserve((size_t)frames);
        flush.reserve((size_t)frames);
        finish.reserve((size_t)frames);
        // Ten frames more than asked are drawn, so that dropping the warm-up still leaves the full
        // number of samples.
        for (int frame = 0; frame < frames + 10; frame++) {
            BeginDrawing();
            ClearBackground(Color{ 10, 5, 20, 255 });
            BeginMode3D(camera);
            auto t0 = std::chrono::steady_clock::now();
            SubmitCubes(frame);
            if (extras) SubmitLinesAndCylinders();
            auto t1 = std::chrono::steady_clock::now();
            EndMode3D();
            auto t2 = std::chrono::steady_clock::now();
            // glFinish returns only when the GL has completed the commands issued so far. Work the
            // driver already did during EndMode3D counts as flush time, not here.
            glFinish();
            auto t3 = std::chrono::steady_clock::now();
            EndDrawing();
            if (frame < 10) continue;  // warm-up
            build.push_back(Micros(t0, t1));
            flush.push_back(Micros(t1, t2));
            finish.push_back(Micros(t2, t3));
        }
        printf("%dx%d, %d cubes%s, %d frames (medians):\n", width, height, CUBES,
               extras ? " + 200 lines + 40 cylinders" : "", frames);
        printf("  build batch (show CPU): %8.1f us\n", Median(build));
        printf("  flush call (upload + draws issued): %8.1f us\n", Median(flush));
        printf("  glFinish after flush (rasterising): %8.1f us\n", Median(finish));
    }
    // Share of the frame the scene covers, for comparing runs.
    std::vector<unsigned char> pixels((size_t)width * (size_t)height * 4);
    if (ReadFrameRgba(pixels.data(), width, height)) {
        size_t covered = 0;
        // A pixel counts as covered when its red, green or blue differs from the clear colour, so
        // these numbers must match the ClearBackground call above. Alpha is ignored.
        for (size_t i = 0; i < pixels.size(); i += 4) covered += (pixels[i] != 10 || pixels[i + 1] != 5 || pixels[i + 2] != 20);
        printf("covered: %.0f %% of the frame\n", 100.0 * (double)covered / (double)((size_t)width * (size_t)height));
    }
    SaveScreenPng("render_measure.png");
    CloseWindow();
    return 0;
}
