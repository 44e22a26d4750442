// Hidden overdraw cut from a batch before it is drawn (overdraw.h). Only geometry is read: any
// shape that submits an opaque 36-triangle fan gains, whichever scene drew it. Free of GL.
#include "platform/gl/overdraw.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

static const int FAN_TRIANGLES = 36;
static const int FAN_VERTICES = DISC_FAN_VERTICES;
static_assert(FAN_VERTICES == FAN_TRIANGLES * 3);
static const int RING_VERTICES = FAN_TRIANGLES * 6;
// A ring triangle thinner than this (in pixels) is left to the fan: snapping to the
// rasteriser's sub-pixel grid could turn it over, and a culled triangle would leave a gap.
static const double MIN_RING_HEIGHT = 1.0 / 16.0;

// Each cut fan of 108 vertices becomes a ring of 216, so the stream can grow to twice the batch;
// a cover becomes its inside and its ring, 108 more, and each run's picture copy takes its own.
static Vertex cutVertices[2 * BATCH_MAX_VERTICES + MAX_DISC_RUNS * (MAX_RUN_COVERS + 1) * FAN_VERTICES];

DiscRuns discRuns;

RendererPath rendererPath = RENDERER_FAST;

RendererPath ChooseRendererPath(void)
{
    const char *value = getenv("QUILLON_RENDERER");
    if (value == nullptr || value[0] == '\0' || strcmp(value, "fast") == 0) return RENDERER_FAST;
    if (strcmp(value, "plain") == 0) return RENDERER_PLAIN;
    TraceLog(LOG_WARNING, "GL: [QUILLON_RENDERER=%s] unknown renderer (plain or fast), drawing with fast", value);
    return RENDERER_FAST;
}

static bool SamePosition(const Vertex &a, const Vertex &b)
{
    return a.x == b.x && a.y == b.y && a.z == b.z;
}

static bool SameLook(const Vertex &a, const Vertex &b)
{
    return a.r == b.r && a.g == b.g && a.b == b.b && a.a == b.a && a.u == b.u && a.v == b.v;
}

// Triangle j of a fan is (centre, rim j + 1, rim j); rim 36 closes it next to rim 0.
static const Vertex &Rim(const Vertex *fan, int j)
{
    return (j < FAN_TRIANGLES) ? fan[3 * j + 2] : fan[3 * (FAN_TRIANGLES - 1) + 1];
}

// 36 triangles around one centre, each sharing its rim corner with the next, one look.
static bool IsFan(const Vertex *fan)
{
    const Vertex &centre = fan[0];
    for (int j = 0; j < FAN_TRIANGLES; j++) {
        const Vertex *t = &fan[3 * j];
        if (!SamePosition(t[0], centre) || !SameLook(t[0], centre) || !SameLook(t[1], centre) || !SameLook(t[2], centre)) return false;
        if (j + 1 < FAN_TRIANGLES && !SamePosition(t[1], fan[3 * (j + 1) + 2])) return false;
    }
    return true;
}

static bool Between(float low, float value, float high)
{
    return (low <= high) ? (low <= value && value <= high) : (high <= value && value <= low);
}

// Twice the signed area of (a, b, c) over its longest side: the height on that side.
static double Height(const Vertex &a, const Vertex &b, const Vertex &c)
{
    double ux = (double)b.x - a.x, uy = (double)b.y - a.y, wx = (double)c.x - a.x, wy = (double)c.y - a.y;
    double cross = ux * wy - uy * wx;
    double longest = ux * ux + uy * uy;
    double side = wx * wx + wy * wy;
    if (side > longest) longest = side;
    side = ((double)c.x - b.x) * ((double)c.x - b.x) + ((double)c.y - b.y) * ((double)c.y - b.y);
    if (side > longest) longest = side;
    return (longest > 0.0) ? cross / __builtin_sqrt(longest) : 0.0;
}

// The ring quad of rim segment j: outer side along the outer fan, inner side along the inner one.
static void RingQuad(const Vertex *outer, const Vertex *inner, int j, Vertex quad[6])
{
    const Vertex &p0 = Rim(outer, j), &p1 = Rim(outer, j + 1);
    Vertex q0 = p0, q1 = p0;
    q0.x = Rim(inner, j).x, q0.y = Rim(inner, j).y, q0.z = Rim(inner, j).z;
    q1.x = Rim(inner, j + 1).x, q1.y = Rim(inner, j + 1).y, q1.z = Rim(inner, j + 1).z;
    quad[0] = p1, quad[1] = p0, quad[2] = q0;
    quad[3] = p1, quad[4] = q0, quad[5] = q1;
}

// Whether inner lies within outer so that the ring between them is made of sound triangles
// wound like the fans: same centre, each inner rim corner between the centre and the outer one.
static bool RingFits(const Vertex *outer, const Vertex *inner)
{
    if (!SamePosition(outer[0], inner[0])) return false;
    const Vertex &centre = outer[0];
    for (int j = 0; j <= FAN_TRIANGLES; j++) {
        const Vertex &p = Rim(outer, j), &q = Rim(inner, j);
        if (q.z != centre.z || !Between(centre.x, q.x, p.x) || !Between(centre.y, q.y, p.y)) return false;
    }
    // The fans' own winding: the ring's triangles must turn the same way and not be slivers.
    const double sign = (Height(outer[0], outer[1], outer[2]) > 0.0) ? 1.0 : -1.0;
    Vertex quad[6];
    for (int j = 0; j < FAN_TRIANGLES; j++) {
        RingQuad(outer, inner, j, quad);
        if (sign * Height(quad[0], quad[1], quad[2]) < MIN_RING_HEIGHT) return false;
        if (sign * Height(quad[3], quad[4], quad[5]) < MIN_RING_HEIGHT) return false;
    }
    return true;
}

// A fan of any look at v, within the available vertices; the cheap tests first, since most
// triangles do not start one.
static bool FanAt(const Vertex *v, int available)
{
    return available >= FAN_VERTICES && SamePosition(v[0], v[3]) && IsFan(v);
}

// An opaque fan at v, as a run's discs are.
static bool StartsFan(const Vertex *v, int available)
{
    return available >= FAN_VERTICES && v[0].a == 255 && FanAt(v, available);
}

// Covers of the run whose outermost disc is outer, from v on: fans of any alpha holding it.
static int CountCovers(const Vertex *outer, const Vertex *v, int available)
{
    int covers = 0;
    while (covers < MAX_RUN_COVERS && FanAt(v, available) && RingFits(v, outer)) {
        covers++;
        v += FAN_VERTICES;
        available -= FAN_VERTICES;
    }
    return covers;
}

// The cover's inside: the outermost disc's fan in the cover's look.
static void CoverInside(const Vertex *outer, const Vertex *cover, Vertex *out)
{
    for (int k = 0; k < FAN_VERTICES; k++) {
        out[k] = cover[0];
        out[k].x = outer[k].x, out[k].y = outer[k].y, out[k].z = outer[k].z;
    }
}

// The rings the covers leave outside outer, written at out: the vertices written.
static int WriteCoverRings(const Vertex *covers, int coverCount, const Vertex *outer, Vertex *out)
{
    for (int k = 0; k < coverCount; k++) {
        for (int j = 0; j < FAN_TRIANGLES; j++) RingQuad(&covers[k * FAN_VERTICES], outer, j, &out[k * RING_VERTICES + 6 * j]);
    }
    return coverCount * RING_VERTICES;
}

// Vertices of the fans at v that the picture holds as they are, with covers of the same looks
// after them and the run ending where the picture's did; 0 when the run has to be cut.
static int HeldRunAt(const HeldPicture &held, const Vertex *v, int available, int *covers)
{
    const int n = held.fanCount;
    if (n == 0 || n > available || memcmp(v, held.fans, (size_t)n * sizeof(Vertex)) != 0) return 0;
    if (StartsFan(&v[n], available - n) && RingFits(&v[n - FAN_VERTICES], &v[n])) return 0;  // the run goes on
    if (CountCovers(v, &v[n], available - n) != held.coverCount) return 0;
    for (int k = 0; k < held.coverCount; k++) {
        if (memcmp(&v[n + k * FAN_VERTICES], &held.coverLooks[k], sizeof(Vertex)) != 0) return 0;
    }
    *covers = held.coverCount;
    return n;
}

VertexStream CutHiddenDiscs(Batch *pending, bool depthTested)
{
    VertexStream uncut = { pending->vertices, pending->vertexCount };
    // With a depth test the later disc may fail where the earlier one passed: nothing is hidden.
    discRuns.count = 0;
    if (depthTested) return uncut;
    int written = -1;  // vertices in cutVertices; -1 until the first cut
    const HeldPicture held = HeldDiscPicture();
    for (int c = 0; c < pending->commandCount; c++) {
        DrawCommand &command = pending->commands[c];
        const bool candidate = command.kind == DRAW_TRIANGLES && command.texture == 0;
        const int inputFirst = command.firstVertex;
        const Vertex *v = &pending->vertices[inputFirst];
        DiscRun *run = nullptr;  // the run the next cut may extend
        const int count = command.vertexCount;
        int outStart = written;  // where this command starts in cutVertices, once cutting began
        int copied = 0;          // vertices of this command already written there
        // Writes the command's vertices up to end as they are, starting the cut stream first.
        auto copyUpTo = [&](int end) {
            if (written < 0) {
                // Everything before this command goes across unchanged, at the same place.
                memcpy(cutVertices, pending->vertices, (size_t)command.firstVertex * sizeof(Vertex));
                written = outStart = command.firstVertex;
            }
            memcpy(&cutVertices[written], &v[copied], (size_t)(end - copied) * sizeof(Vertex));
            written += end - copied;
            copied = end;
        };
        for (int i = 0; candidate && i + 2 * FAN_VERTICES <= count; i += 3) {
            if (!StartsFan(&v[i], count - i)) continue;
            // The inner disc of the last ring cut goes on with that run.
            const bool inRun = run != nullptr && copied == i && run->fanFirst + run->fanCount == inputFirst + i + FAN_VERTICES;
            int covers = 0;
            const int heldCount = (!inRun && discRuns.count < MAX_DISC_RUNS) ? HeldRunAt(held, &v[i], count - i, &covers) : 0;
            if (heldCount > 0) {
                // Only its covers' rings are drawn; the picture stands for the rest.
                copyUpTo(i);
                discRuns.runs[discRuns.count++] = DiscRun{ c, written, 0, inputFirst + i, heldCount, inputFirst + i + heldCount, covers, -1, 0, 0, 0, 0, true };
                written += WriteCoverRings(&v[i + heldCount], covers, &v[i], &cutVertices[written]);
                copied = i + heldCount + covers * FAN_VERTICES;
                i = copied - 3;
                continue;
            }
            if (!StartsFan(&v[i + FAN_VERTICES], count - i - FAN_VERTICES) || !RingFits(&v[i], &v[i + FAN_VERTICES])) {
                const Vertex *outer = inRun ? &pending->vertices[run->fanFirst] : nullptr;
                covers = inRun ? CountCovers(outer, &v[i + FAN_VERTICES], count - i - FAN_VERTICES) : 0;
                if (covers > 0) {
                    // The innermost disc and the covers' insides join the run; their rings follow.
                    copyUpTo(i + FAN_VERTICES);
                    const Vertex *cover = &v[i + FAN_VERTICES];
                    for (int k = 0; k < covers; k++, written += FAN_VERTICES) CoverInside(outer, &cover[k * FAN_VERTICES], &cutVertices[written]);
                    run->drawnCount = written - run->drawnFirst;
                    run->coverFirst = inputFirst + i + FAN_VERTICES;
                    run->coverCount = covers;
                    written += WriteCoverRings(cover, covers, outer, &cutVertices[written]);
                    copied = i + FAN_VERTICES * (1 + covers);
                    run = nullptr;
                }
                i += FAN_VERTICES * (1 + covers) - 3;  // a fan drawn whole
                continue;
            }
            if (!inRun) run = nullptr;
            copyUpTo(i);
            if (run == nullptr && discRuns.count < MAX_DISC_RUNS) {
                run = &discRuns.runs[discRuns.count++];
                *run = DiscRun{ c, written, 0, inputFirst + i, 0, 0, 0, -1, 0, 0, 0, 0, false };
            }
            for (int j = 0; j < FAN_TRIANGLES; j++) RingQuad(&v[i], &v[i + FAN_VERTICES], j, &cutVertices[written + 6 * j]);
            written += RING_VERTICES;
            if (run != nullptr) {
                // The run ends with its innermost disc, drawn whole right after the last ring.
                run->drawnCount = written + FAN_VERTICES - run->drawnFirst;
                run->fanCount = inputFirst + i + 2 * FAN_VERTICES - run->fanFirst;
            }
            copied = i + FAN_VERTICES;
            i = copied - 3;  // the inner fan may hide the next one in turn
        }
        if (outStart >= 0) {
            copyUpTo(count);
            command.firstVertex = outStart;
            command.vertexCount = written - outStart;
        }
    }
    return (written < 0) ? uncut : VertexStream{ cutVertices, written };
}

bool AppendRunCopy(VertexStream *stream, const Vertex *submitted, DiscRun *run, int screenWidth, int screenHeight)
{
    if (stream->vertices != cutVertices) return false;
    // The outermost disc holds every other one of the run: its rim bounds the run's pixels.
    const Vertex *outer = &submitted[run->fanFirst];
    float minX = outer[0].x, maxX = minX, minY = outer[0].y, maxY = minY;
    for (int j = 0; j <= FAN_TRIANGLES; j++) {
        const Vertex &p = Rim(outer, j);
        minX = fminf(minX, p.x), maxX = fmaxf(maxX, p.x), minY = fminf(minY, p.y), maxY = fmaxf(maxY, p.y);
    }
    // Whole pixels with one to spare on each side, within the screen.
    const float left = fmaxf(floorf(minX) - 1.0f, 0.0f), right = fminf(ceilf(maxX) + 1.0f, (float)screenWidth);
    const float top = fmaxf(floorf(minY) - 1.0f, 0.0f), bottom = fminf(ceilf(maxY) + 1.0f, (float)screenHeight);
    if (!(left < right && top < bottom)) return false;  // off screen, or not a number
    run->left = (int)left, run->top = (int)top, run->right = (int)right, run->bottom = (int)bottom;
    // Texel (x, y) of the picture is pixel (x, y) of the frame: rows count up from the bottom.
    const float w = (float)screenWidth, h = (float)screenHeight;
    Vertex *copy = &cutVertices[stream->vertexCount];
    for (int k = 0; k < FAN_VERTICES; k++) {
        const Vertex &p = outer[k];
        copy[k] = Vertex{ p.x, p.y, p.z, p.x / w, (h - p.y) / h, 255, 255, 255, 255 };
    }
    run->copyFirst = stream->vertexCount;
    stream->vertexCount += FAN_VERTICES;
    return true;
}
