// Road frames rendered by --shot and probed where the camera puts known geometry: the skyline's
// buildings and window lights at 30 s, the petals at 50 s and the spiral arcs at 75 s. The petals
// and the show state are worked out in this process by a 60 fps run whose frames all last
// exactly 1/60 s; the shot must show the same.
#include "program_run.h"
#include "overlays/starfield.h"
#include "platform/record/recorder.h"
#include "road/petals.h"
#include "road/spiral_arcs.h"
#include "show_state.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

const int WIDTH = 1280, HEIGHT = 720;
const unsigned int SHOT_RANDOM_SEED = 20261215;  // what --shot seeds GetRandomValue with
const Color CLEAR_COLOR = { 10, 5, 20, 255 };

// Show state and petals of a run at exactly 60 frames a second up to lastFrame, seeded as --shot
// seeds. Only the last frame's drawing is recorded.
void RunAt60Fps(int lastFrame)
{
    ResetRecorder();
    recorder.screenWidth = WIDTH;
    recorder.screenHeight = HEIGHT;
    SetRandomSeed(SHOT_RANDOM_SEED);
    InitShowState();
    InitStarfield();
    InitPetals();
    SetDrawingEnabled(false);
    for (int frame = 0; frame <= lastFrame; frame++) {
        float t = (float)frame / 60.0f;
        recorder.frameTime = (frame == 0) ? 0.0f : 1.0f / 60.0f;
        SetDrawingEnabled(frame == lastFrame);
        UpdateShowState(t, recorder.frameTime);
        if (!showState.tunnelMode && t >= 37.5f && t < 67.5f) UpdateDrawPetals(t);
    }
    SetDrawingEnabled(true);
}

struct ScreenPoint { double x, y, depth; };

// Where the camera of the 3D pass puts p on a 1280x720 frame (pixels, y down).
ScreenPoint Project(const Camera3D &camera, Vector3 p)
{
    const double pos[3] = { camera.position.x, camera.position.y, camera.position.z };
    double f[3] = { camera.target.x - pos[0], camera.target.y - pos[1], camera.target.z - pos[2] };
    double fl = sqrt(f[0] * f[0] + f[1] * f[1] + f[2] * f[2]);
    for (double &c : f) c /= fl;
    const double up[3] = { camera.up.x, camera.up.y, camera.up.z };
    double r[3] = { f[1] * up[2] - f[2] * up[1], f[2] * up[0] - f[0] * up[2], f[0] * up[1] - f[1] * up[0] };
    double rl = sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
    for (double &c : r) c /= rl;
    double u[3] = { r[1] * f[2] - r[2] * f[1], r[2] * f[0] - r[0] * f[2], r[0] * f[1] - r[1] * f[0] };
    double d[3] = { p.x - pos[0], p.y - pos[1], p.z - pos[2] };
    double xv = d[0] * r[0] + d[1] * r[1] + d[2] * r[2];
    double yv = d[0] * u[0] + d[1] * u[1] + d[2] * u[2];
    double zv = d[0] * f[0] + d[1] * f[1] + d[2] * f[2];
    double tanHalf = tan((double)camera.fovy * 0.5 * M_PI / 180.0);
    double ndcX = xv / (zv * tanHalf * ((double)WIDTH / HEIGHT));
    double ndcY = yv / (zv * tanHalf);
    return ScreenPoint{ (ndcX + 1.0) * 0.5 * WIDTH, (1.0 - ndcY) * 0.5 * HEIGHT, zv };
}

// Stars are drawn over the 3D pass; probes keep clear of them.
bool NearStar(int x, int y)
{
    for (const Star &star : stars) {
        if (fabs((double)star.x - x) <= 1.5 && fabs((double)(star.yFraction * ((float)HEIGHT * 0.37f)) - y) <= 1.5) return true;
    }
    return false;
}

::testing::AssertionResult PixelNear(const Image &image, int x, int y, Color expected, int tolerance)
{
    const unsigned char *p = image.At(x, y);
    if (abs(p[0] - expected.r) <= tolerance && abs(p[1] - expected.g) <= tolerance && abs(p[2] - expected.b) <= tolerance)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is {" << (int)p[0] << ", " << (int)p[1] << ", "
                                         << (int)p[2] << "}, expected {" << (int)expected.r << ", " << (int)expected.g << ", "
                                         << (int)expected.b << "}";
}

TEST(SkylineShots, BuildingsAndWindowLightsAtThirtySeconds)
{
    Image image = Shot("30", "skyline");
    ASSERT_EQ(image.width, WIDTH);
    RunAt60Fps(30 * 60);
    const Camera3D camera = showState.camera;
    // The two wide towers (w 3, h 6) left and right, clear of the sun: every window light in
    // its colour, every cell left out in the building's colour.
    int probes = 0;
    for (int i : { 17, 37 }) {
        float x = (float)(i - 27) * 3.5f, w = 3.0f, h = 6.0f;
        float cw = (w - 0.4f) * 0.25f, ch = (h - 0.4f) * 0.125f;
        for (int row = 0; row < 8; row++) {
            for (int column = 0; column < 4; column++) {
                float cx = x - w * 0.5f + 0.2f + cw * ((float)column + 0.5f);
                float cy = 0.2f + ch * ((float)row + 0.5f);
                bool leftOut = (i + row + column) % 5 == 0;
                ScreenPoint p = Project(camera, Vector3{ cx, cy, leftOut ? -78.75f : -78.7f });
                int px = (int)p.x, py = (int)p.y;
                if (NearStar(px, py)) continue;
                Color expected = leftOut ? Color{ 100, 100, 255, 255 }
                                         : ((i + row + column) % 3 == 0) ? Color{ 255, 200, 120, 255 } : Color{ 255, 160, 80, 255 };
                EXPECT_TRUE(PixelIs(image, px, py, expected.r, expected.g, expected.b)) << "building " << i << " row " << row << " column " << column;
                probes++;
            }
        }
        // Full grown: the face just below the top is the building's, just above it the sky.
        ScreenPoint top = Project(camera, Vector3{ x, h - 0.18f, -78.75f });
        ScreenPoint sky = Project(camera, Vector3{ x, h + 0.4f, -78.75f });
        EXPECT_TRUE(PixelIs(image, (int)top.x, (int)top.y, 100, 100, 255)) << "building " << i;
        EXPECT_TRUE(PixelIs(image, (int)sky.x, (int)sky.y, CLEAR_COLOR.r, CLEAR_COLOR.g, CLEAR_COLOR.b)) << "building " << i;
    }
    EXPECT_GE(probes, 60);
}

// Twice the signed area of a screen triangle, positive when counter-clockwise on the screen.
double Winding(ScreenPoint a, ScreenPoint b, ScreenPoint c) { return (b.x - a.x) * (a.y - c.y) - (a.y - b.y) * (c.x - a.x); }

// Distance of q inside the edge a-b of a counter-clockwise screen triangle (negative outside).
double Inside(ScreenPoint a, ScreenPoint b, double qx, double qy)
{
    double ex = b.x - a.x, ey = a.y - b.y;  // y flipped to point up
    return (ex * (a.y - qy) - ey * (qx - a.x)) / sqrt(ex * ex + ey * ey);
}

TEST(SkylineShots, PetalsAtFiftySecondsAsIn60FpsRun)
{
    Image image = Shot("50", "petals");
    ASSERT_EQ(image.width, WIDTH);
    RunAt60Fps(50 * 60);
    const Camera3D camera = showState.camera;
    std::vector<RecordedCall> triangles = CallsOf(Call::DRAW_TRIANGLE_3D);
    ASSERT_EQ(triangles.size(), 150u);

    struct Screen { ScreenPoint a, b, c; bool front; };
    std::vector<Screen> screen;
    for (const RecordedCall &tri : triangles) {
        Screen s{ Project(camera, tri.v[0]), Project(camera, tri.v[1]), Project(camera, tri.v[2]), false };
        s.front = s.a.depth > 0.1 && s.b.depth > 0.1 && s.c.depth > 0.1 && Winding(s.a, s.b, s.c) > 0.0;
        screen.push_back(s);
    }
    // Probe each petal that shows its front at its centroid, well inside its outline, above the
    // posts' tops (horizon row 256), away from the sun, stars and every other petal.
    int probes = 0;
    for (size_t n = 0; n < screen.size(); n++) {
        const Screen &s = screen[n];
        if (!s.front) continue;
        double cx = (s.a.x + s.b.x + s.c.x) / 3.0, cy = (s.a.y + s.b.y + s.c.y) / 3.0;
        int px = (int)cx, py = (int)cy;
        double qx = px + 0.5, qy = py + 0.5;
        if (px < 2 || py < 2 || px >= WIDTH - 2 || py >= 250) continue;
        if (Inside(s.a, s.b, qx, qy) < 2.5 || Inside(s.b, s.c, qx, qy) < 2.5 || Inside(s.c, s.a, qx, qy) < 2.5) continue;
        if (hypot(qx - 640.0, qy - 116.0) < 170.0 || NearStar(px, py)) continue;
        bool covered = false;
        for (size_t m = 0; m < screen.size(); m++) {
            const Screen &o = screen[m];
            if (m == n || o.a.depth <= 0.1 || o.b.depth <= 0.1 || o.c.depth <= 0.1) continue;
            double sign = Winding(o.a, o.b, o.c) > 0.0 ? 1.0 : -1.0;
            if (sign * Inside(o.a, o.b, qx, qy) > -3.0 && sign * Inside(o.b, o.c, qx, qy) > -3.0 && sign * Inside(o.c, o.a, qx, qy) > -3.0) covered = true;
        }
        if (covered) continue;
        const Color c = triangles[n].color;
        EXPECT_TRUE(PixelIs(image, px, py, c.r, c.g, c.b)) << "petal " << n;
        probes++;
    }
    EXPECT_GE(probes, 4);
}

TEST(SkylineShots, SpiralArcsAtSeventyFiveSeconds)
{
    Image image = Shot("75", "arcs");
    ASSERT_EQ(image.width, WIDTH);
    RunAt60Fps(75 * 60);
    const Camera3D camera = showState.camera;
    ClearRecordedCalls();
    DrawSpiralArcs(75.0f);
    std::vector<RecordedCall> cubes = CallsOf(Call::DRAW_CUBE);
    ASSERT_FALSE(cubes.empty());

    // The posts nearer than the fans (z > -10) can stand in front of them.
    float lineOffset = fmodf(showState.roadDistance, 10.0f);
    std::vector<Vector3> postFeet;
    for (int i = 0; i < 20; i++) {
        float z = (((float)i * 10.0f) - 100.0f) - lineOffset;
        if (z > -10.0f && z < 5.0f) for (float x : { -4.3f, 4.3f }) postFeet.push_back(Vector3{ x, 0.0f, z });
    }

    // Each cube alone in its neighbourhood, below the skyline's foot (row 271), shows its colour
    // blended by its alpha over the ground: the clear colour or a floor line.
    int probes = 0;
    for (size_t n = 0; n < cubes.size(); n++) {
        const RecordedCall &cube = cubes[n];
        ScreenPoint p = Project(camera, cube.v[0]);
        int px = (int)p.x, py = (int)p.y;
        if (py < 280) continue;
        bool crowded = false;
        for (size_t m = 0; m < cubes.size(); m++) {
            ScreenPoint o = Project(camera, cubes[m].v[0]);
            if (m != n && fabs(o.x - p.x) < 6.0 && fabs(o.y - p.y) < 6.0) crowded = true;
        }
        for (Vector3 foot : postFeet) {
            ScreenPoint bottom = Project(camera, foot), top = Project(camera, Vector3{ foot.x, 1.8f, foot.z });
            if (p.y > top.y - 4.0 && p.y < bottom.y + 4.0 && fabs(p.x - bottom.x) < 12.0 && fabs(p.x - top.x) < 12.0) crowded = true;
        }
        if (crowded) continue;
        float a = (float)cube.color.a / 255.0f;
        auto Over = [&](Color under) {
            return Color{ (unsigned char)lroundf((float)cube.color.r * a + (float)under.r * (1.0f - a)),
                          (unsigned char)lroundf((float)cube.color.g * a + (float)under.g * (1.0f - a)),
                          (unsigned char)lroundf((float)cube.color.b * a + (float)under.b * (1.0f - a)), 255 };
        };
        ::testing::AssertionResult overClear = PixelNear(image, px, py, Over(CLEAR_COLOR), 2);
        ::testing::AssertionResult overLine = PixelNear(image, px, py, Over(Color{ 200, 0, 255, 255 }), 2);
        EXPECT_TRUE(overClear || overLine) << "cube " << n << ": " << overClear.message();
        probes++;
    }
    EXPECT_GE(probes, 8);
}

}  // namespace
