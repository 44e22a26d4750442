// The shape calls of platform.h: each writes its vertices into the batch (renderer.h) in
// submission order. Geometry and winding follow raylib's so culling keeps the same faces.
#include "platform/gl/renderer.h"

#include <cmath>
#include <numbers>

// Texture coordinates (0, 0) with the white texel bound read full coverage, so the shape takes
// exactly the vertex colour.
static inline void PutVertex(Vertex *v, float x, float y, float z, Color c)
{
    *v = Vertex{ x, y, z, 0.0f, 0.0f, c.r, c.g, c.b, c.a };
}

static inline void PutVertex(Vertex *v, Vector3 p, Color c)
{
    PutVertex(v, p.x, p.y, p.z, c);
}

void DrawLine3D(Vector3 startPos, Vector3 endPos, Color color)
{
    if (!batch.active) return;
    // The pointer is good only until the next BatchAppend, which may flush and start again at the
    // front of the array, so both vertices are written at once.
    Vertex *v = BatchAppend(DRAW_LINES, 2);
    PutVertex(&v[0], startPos, color);
    PutVertex(&v[1], endPos, color);
}

// The position is the cube's centre. Only eight corners are stored; the static index buffer turns
// them into twelve triangles, so the corner order decides which way the faces look.
void DrawCube(Vector3 position, float width, float height, float length, Color color)
{
    if (!batch.active) return;
    const float x0 = position.x - width * 0.5f, x1 = position.x + width * 0.5f;
    const float y0 = position.y - height * 0.5f, y1 = position.y + height * 0.5f;
    const float z0 = position.z - length * 0.5f, z1 = position.z + length * 0.5f;
    // Corner order matches CUBE_INDEX_PATTERN: bit 0 picks x, bit 1 y, bit 2 z.
    Vertex *v = BatchAppend(DRAW_CUBES, CUBE_VERTEX_COUNT);
    PutVertex(&v[0], x0, y0, z0, color);
    PutVertex(&v[1], x1, y0, z0, color);
    PutVertex(&v[2], x0, y1, z0, color);
    PutVertex(&v[3], x1, y1, z0, color);
    PutVertex(&v[4], x0, y0, z1, color);
    PutVertex(&v[5], x1, y0, z1, color);
    PutVertex(&v[6], x0, y1, z1, color);
    PutVertex(&v[7], x1, y1, z1, color);
}

// Vertices go in as given: with back-face culling on, the triangle shows only from the side where
// v1, v2, v3 run counter-clockwise.
void DrawTriangle3D(Vector3 v1, Vector3 v2, Vector3 v3, Color color)
{
    if (!batch.active) return;
    Vertex *v = BatchAppend(DRAW_TRIANGLES, 3);
    PutVertex(&v[0], v1, color);
    PutVertex(&v[1], v2, color);
    PutVertex(&v[2], v3, color);
}

static Vector3 Sub(Vector3 a, Vector3 b) { return Vector3{ a.x - b.x, a.y - b.y, a.z - b.z }; }
static Vector3 Cross(Vector3 a, Vector3 b) { return Vector3{ a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x }; }

static Vector3 Normalise(Vector3 v)
{
    float length = sqrtf(v.x * v.x + v.y * v.y + v.z * v.z);
    // A zero vector comes back unchanged, since dividing by its length would give NaN.
    if (length == 0.0f) return v;
    return Vector3{ v.x / length, v.y / length, v.z / length };
}

// Angle 0 (s = 0, c = 1) lies along b2 and a quarter turn (s = 1, c = 0) along b1.
static Vector3 RingPoint(Vector3 centre, Vector3 b1, Vector3 b2, float radius, float s, float c)
{
    return Vector3{ centre.x + s * radius * b1.x + c * radius * b2.x,
                    centre.y + s * radius * b1.y + c * radius * b2.y,
                    centre.z + s * radius * b1.z + c * radius * b2.z };
}

void DrawCylinderEx(Vector3 startPos, Vector3 endPos, float startRadius, float endRadius, int sides, Color color)
{
    if (!batch.active) return;
    if (sides < 3) sides = 3;
    Vector3 d = Sub(endPos, startPos);
    // Without a direction there is no axis to build the rings around.
    if (d.x == 0.0f && d.y == 0.0f && d.z == 0.0f) return;

    // b1 is perpendicular to d: cross d with the axis of its smallest component (ties: x, then y).
    float ax = fabsf(d.x), ay = fabsf(d.y), az = fabsf(d.z);
    // The axis of the smallest component cannot be parallel to d, so the cross product is never
    // zero. For d = (0, 2, 0) the x axis is taken, giving b1 = (0, 0, -1) and b2 = (1, 0, 0).
    Vector3 axis = (ax <= ay && ax <= az) ? Vector3{ 1, 0, 0 } : (ay <= az) ? Vector3{ 0, 1, 0 } : Vector3{ 0, 0, 1 };
    Vector3 b1 = Normalise(Cross(d, axis));
    Vector3 b2 = Normalise(Cross(b1, d));

    // Angles grow counter-clockwise about d, which fixes each triangle's winding below.
    const int perSide = 3 * (2 + (startRadius > 0.0f ? 1 : 0) + (endRadius > 0.0f ? 1 : 0));
    const float step = 2.0f * std::numbers::pi_v<float> / (float)sides;
    // Sine and cosine of the side's first edge, starting at angle 0.
    float s0 = 0.0f, c0 = 1.0f;
    for (int k = 0; k < sides; k++) {
        float s1 = sinf(step * (float)(k + 1)), c1 = cosf(step * (float)(k + 1));
        Vector3 w0 = RingPoint(startPos, b1, b2, startRadius, s0, c0);
        Vector3 w1 = RingPoint(startPos, b1, b2, startRadius, s1, c1);
        Vector3 e0 = RingPoint(endPos, b1, b2, endRadius, s0, c0);
        Vector3 e1 = RingPoint(endPos, b1, b2, endRadius, s1, c1);

        // Reserved a side at a time, so a flush can fall between sides but not inside one. The
        // count must match the writes below: 12 vertices with both caps, 9 for a cone.
        Vertex *v = BatchAppend(DRAW_TRIANGLES, perSide);
        // The start cap faces against d, where the angles appear clockwise, so w1 goes before w0.
        if (startRadius > 0.0f) {
            PutVertex(v++, startPos, color);
            PutVertex(v++, w1, color);
            PutVertex(v++, w0, color);
        }
        // The wall is split along the diagonal w0 to e1. With a zero radius two ring points
        // coincide, and one of the two triangles has no area.
        PutVertex(v++, w0, color);
        PutVertex(v++, w1, color);
        PutVertex(v++, e1, color);
        PutVertex(v++, w0, color);
        PutVertex(v++, e1, color);
        PutVertex(v++, e0, color);
        // The end cap faces along d, so its ring points keep their order.
        if (endRadius > 0.0f) {
            PutVertex(v++, endPos, color);
            PutVertex(v++, e0, color);
            PutVertex(v++, e1, color);
        }
        // Neighbouring sides reuse the same values, so their shared edge matches exactly and
        // leaves no crack.
        s0 = s1;
        c0 = c1;
    }
}

// Tied to the 10-degree step in MakeCircleTable: 36 steps close the circle.
static const int CIRCLE_SEGMENTS = 36;

// One entry more than the segments, so the last segment, 35, can read entry 36 (360 degrees)
// without wrapping.
struct CircleTable { float cosine[CIRCLE_SEGMENTS + 1], sine[CIRCLE_SEGMENTS + 1]; };

// The unit circle in 10-degree steps, computed once: discs are drawn by the hundred each frame.
static CircleTable MakeCircleTable(void)
{
    CircleTable table;
    for (int i = 0; i <= CIRCLE_SEGMENTS; i++) {
        float angle = (float)(i * 10) * std::numbers::pi_v<float> / 180.0f;
        table.cosine[i] = cosf(angle);
        table.sine[i] = sinf(angle);
    }
    return table;
}

void DrawCircleV(Vector2 center, float radius, Color color)
{
    if (!batch.active) return;
    static const CircleTable unit = MakeCircleTable();
    // A zero or negative radius still draws a tiny disc.
    if (radius <= 0.0f) radius = 0.1f;
    // With y down, the later point comes first so the fan is counter-clockwise on screen.
    Vertex *v = BatchAppend(DRAW_TRIANGLES, CIRCLE_SEGMENTS * 3);
    for (int i = 0; i < CIRCLE_SEGMENTS; i++) {
        PutVertex(v++, center.x, center.y, 0.0f, color);
        PutVertex(v++, center.x + unit.cosine[i + 1] * radius, center.y + unit.sine[i + 1] * radius, 0.0f, color);
        PutVertex(v++, center.x + unit.cosine[i] * radius, center.y + unit.sine[i] * radius, 0.0f, color);
    }
}

// Expects x0 < x1 and y0 < y1, with y down; swapping one pair would reverse the winding and the
// quad would be culled. Callers check batch.active first.
static void DrawQuad(float x0, float y0, float x1, float y1, Color color)
{
    Vertex *v = BatchAppend(DRAW_TRIANGLES, 6);
    PutVertex(&v[0], x0, y0, 0.0f, color);
    PutVertex(&v[1], x0, y1, 0.0f, color);
    PutVertex(&v[2], x1, y1, 0.0f, color);
    PutVertex(&v[3], x0, y0, 0.0f, color);
    PutVertex(&v[4], x1, y1, 0.0f, color);
    PutVertex(&v[5], x1, y0, 0.0f, color);
}

void DrawPixelV(Vector2 position, Color color)
{
    if (!batch.active) return;
    DrawQuad(position.x, position.y, position.x + 1.0f, position.y + 1.0f, color);
}

// The far edges are exclusive: posX 10 and width 5 span 10 to 15, columns 10 to 14 in the frame's
// 2D pixels. An empty or negative size draws nothing.
void DrawRectangle(int posX, int posY, int width, int height, Color color)
{
    if (!batch.active || width <= 0 || height <= 0) return;
    DrawQuad((float)posX, (float)posY, (float)(posX + width), (float)(posY + height), color);
}
