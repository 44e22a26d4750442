// The batch itself, read before it is flushed: the merge rule, and the geometry the shapes
// write (faces wound outward, discs of 36 segments at the right radius).
#include "platform/gl/renderer.h"
#include "render_fixture.h"

#include <cmath>
#include <vector>

// Submits shapes between BeginDrawing and EndDrawing in a small offscreen window and inspects the
// global batch while its commands and vertices are still pending. PendingTriangles turns the
// commands back into plain triangles, and InwardFaces judges their winding against a point inside
// the solid. The other tests compare command and vertex counts, or vertex positions, directly.
// These reads must come before EndDrawing, which empties the batch.
struct Triangle { Vector3 a, b, c; };

static Vector3 Position(const Vertex &v) { return Vector3{ v.x, v.y, v.z }; }

// Triangles of everything pending, cubes expanded through their index pattern.
static std::vector<Triangle> PendingTriangles(void)
{
    std::vector<Triangle> out;
    for (int i = 0; i < batch.commandCount; i++) {
        const DrawCommand &command = batch.commands[i];
        const Vertex *v = &batch.vertices[command.firstVertex];
        if (command.kind == DRAW_TRIANGLES) {
            for (int k = 0; k + 2 < command.vertexCount; k += 3) out.push_back({ Position(v[k]), Position(v[k + 1]), Position(v[k + 2]) });
        } else if (command.kind == DRAW_CUBES) {
            // A cube is stored as 8 shared corners, and the pattern's indices count from the
            // cube's own first vertex. Without adding the offset, a second cube in the same
            // command would come out as a copy of the first. Commands of other kinds, such as
            // lines, add no triangles.
            for (int cube = 0; cube < command.vertexCount; cube += CUBE_VERTEX_COUNT) {
                for (int k = 0; k < CUBE_INDEX_COUNT; k += 3) {
                    out.push_back({ Position(v[cube + CUBE_INDEX_PATTERN[k]]), Position(v[cube + CUBE_INDEX_PATTERN[k + 1]]),
                                    Position(v[cube + CUBE_INDEX_PATTERN[k + 2]]) });
                }
            }
        }
    }
    return out;
}

// Counts triangles of a convex solid around centre whose counter-clockwise normal points
// inward; flat (zero-area) triangles are skipped and counted apart.
static int InwardFaces(const std::vector<Triangle> &triangles, Vector3 centre, int *flat)
{
    int inward = 0;
    *flat = 0;
    for (const Triangle &t : triangles) {
        double u[3] = { t.b.x - t.a.x, t.b.y - t.a.y, t.b.z - t.a.z };
        double w[3] = { t.c.x - t.a.x, t.c.y - t.a.y, t.c.z - t.a.z };
        // The cross product of the two edges lies along the normal and is twice the triangle's
        // area long, so the limit below drops areas under 5e-7.
        double n[3] = { u[1] * w[2] - u[2] * w[1], u[2] * w[0] - u[0] * w[2], u[0] * w[1] - u[1] * w[0] };
        double area = std::sqrt(n[0] * n[0] + n[1] * n[1] + n[2] * n[2]);
        if (area < 1e-6) {
            (*flat)++;
            continue;
        }
        double m[3] = { (t.a.x + t.b.x + t.c.x) / 3 - centre.x, (t.a.y + t.b.y + t.c.y) / 3 - centre.y, (t.a.z + t.b.z + t.c.z) / 3 - centre.z };
        // From a point inside a convex solid, an outward normal makes a positive dot product with
        // the direction to the face. Around the origin, (1,0,0), (1,1,0), (1,0,1) has normal
        // (1,0,0) and gives 1; swapping the last two corners gives -1 and is counted. Zero counts
        // as inward too.
        if (n[0] * m[0] + n[1] * m[1] + n[2] * m[2] <= 0.0) inward++;
    }
    return inward;
}

TEST(Batch, ConsecutiveShapesOfOneKindShareADraw)
{
    OffscreenWindow window(16, 16);
    ASSERT_TRUE(IsWindowReady());
    BeginDrawing();
    const Vector3 p = { 0, 0, 0 };
    DrawCube(p, 1, 1, 1, RED);
    DrawCube(p, 1, 1, 1, RED);
    DrawLine3D(p, p, RED);
    DrawLine3D(p, p, RED);
    DrawCube(p, 1, 1, 1, RED);
    DrawTriangle3D(p, p, p, RED);
    DrawPixelV(Vector2{ 0, 0 }, RED);

    struct Expected { DrawKind kind; int firstVertex, vertexCount; };
    const Expected expected[] = { { DRAW_CUBES, 0, 16 }, { DRAW_LINES, 16, 4 }, { DRAW_CUBES, 20, 8 }, { DRAW_TRIANGLES, 28, 9 } };
    ASSERT_EQ(batch.commandCount, 4);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(batch.commands[i].kind, expected[i].kind) << i;
        EXPECT_EQ(batch.commands[i].firstVertex, expected[i].firstVertex) << i;
        EXPECT_EQ(batch.commands[i].vertexCount, expected[i].vertexCount) << i;
    }
    EndDrawing();
    EXPECT_EQ(batch.commandCount, 0);
    EXPECT_EQ(batch.vertexCount, 0);
}

TEST(Batch, CubeDrawSplitsWhereTheIndexBufferEnds)
{
    OffscreenWindow window(16, 16);
    ASSERT_TRUE(IsWindowReady());
    BeginDrawing();
    // One cube more than a draw can index, so the last one must open a second command although its
    // kind is the same.
    for (int i = 0; i < MAX_CUBES_PER_DRAW + 1; i++) DrawCube(Vector3{ 0, 0, 0 }, 1, 1, 1, RED);
    ASSERT_EQ(batch.commandCount, 2);
    EXPECT_EQ(batch.commands[0].vertexCount, MAX_CUBES_PER_DRAW * CUBE_VERTEX_COUNT);
    EXPECT_EQ(batch.commands[1].vertexCount, CUBE_VERTEX_COUNT);
    EndDrawing();
}

TEST(Batch, SolidsAreWoundOutward)
{
    struct Case {
        const char *name;
        Vector3 start, end;  // cylinder axis; a cube is drawn centred between them
        float startRadius, endRadius;
        int faces, flatFaces;  // of 7 sides: caps and sides with area, and those without
    };
    // Seven sides give 14 side triangles and two caps of 7, 28 in all. The cone's zero end radius
    // leaves 21 submitted, of which 7 have collapsed to no area.
    const Case cases[] = {
        { "along x", { -1, 0, 0 }, { 2, 0, 0 }, 1, 1, 28, 0 },
        { "along -y", { 0, 1, 0 }, { 0, -2, 0 }, 0.5f, 1, 28, 0 },
        { "along z", { 0, 0, -1 }, { 0, 0, 1 }, 1, 0.5f, 28, 0 },
        { "diagonal", { 1, 2, 3 }, { -2, 0.5f, 4 }, 0.7f, 0.3f, 28, 0 },
        { "equal components", { 0, 0, 0 }, { 1, 1, 1 }, 1, 1, 28, 0 },
        { "cone", { 0, 0, 0 }, { 0, 3, 1 }, 1, 0, 14, 7 },
    };
    OffscreenWindow window(16, 16);
    ASSERT_TRUE(IsWindowReady());
    for (const Case &test : cases) {
        SCOPED_TRACE(test.name);
        // The midpoint of the axis lies inside the cylinder, the cone and the cube alike, as the
        // winding check requires.
        const Vector3 centre = { (test.start.x + test.end.x) / 2, (test.start.y + test.end.y) / 2, (test.start.z + test.end.z) / 2 };
        int flat = 0;
        BeginDrawing();
        DrawCylinderEx(test.start, test.end, test.startRadius, test.endRadius, 7, RED);
        std::vector<Triangle> triangles = PendingTriangles();
        EXPECT_EQ(InwardFaces(triangles, centre, &flat), 0);
        EXPECT_EQ(flat, test.flatFaces);
        EXPECT_EQ((int)triangles.size() - flat, test.faces);
        EndDrawing();

        BeginDrawing();
        DrawCube(centre, test.startRadius + 0.5f, 2, 3, RED);
        triangles = PendingTriangles();
        EXPECT_EQ(triangles.size(), 12u);
        EXPECT_EQ(InwardFaces(triangles, centre, &flat), 0);
        EXPECT_EQ(flat, 0);
        EndDrawing();
    }
}

TEST(Batch, DiscIs36SegmentsAtItsRadius)
{
    struct Case { float radius, expected; };
    // Zero and negative radii are expected to be drawn at 0.1, not skipped or mirrored.
    const Case cases[] = { { 5, 5 }, { 0, 0.1f }, { -3, 0.1f } };
    OffscreenWindow window(16, 16);
    ASSERT_TRUE(IsWindowReady());
    const Vector2 centre = { 8, 6 };
    for (const Case &test : cases) {
        BeginDrawing();
        DrawCircleV(centre, test.radius, RED);
        ASSERT_EQ(batch.vertexCount, 36 * 3);
        for (int i = 0; i < batch.vertexCount; i++) {
            const Vertex &v = batch.vertices[i];
            float distance = std::hypot(v.x - centre.x, v.y - centre.y);
            if (i % 3 == 0) EXPECT_EQ(distance, 0.0f);
            else EXPECT_NEAR(distance, test.expected, 1e-5f) << "radius " << test.radius;
        }
        // The rim advances 10 degrees per segment.
        const Vertex &first = batch.vertices[2], &next = batch.vertices[1];
        // Each triangle holds the centre, then the further rim point, then the nearer one, so
        // index 2 comes before index 1 in angle. The difference should be 10 degrees, about 0.1745
        // radians; 36 of these close the circle.
        float step = std::atan2(next.y - centre.y, next.x - centre.x) - std::atan2(first.y - centre.y, first.x - centre.x);
        EXPECT_NEAR(step, 10.0f * 3.14159265f / 180.0f, 1e-4f);
        EndDrawing();
    }
}
