// The glyph cache: each printable glyph rasterised by stb_truetype once per size, trimmed to
// its inked pixels and packed on shelves into the shared coverage atlas. When the atlas or the
// table fills up, both are emptied and refilled, and the atlas generation grows so the desktop
// draws what is pending before new glyphs overwrite old ones. Depends on stb_truetype.
#include "platform/font/font.h"
#include "platform/platform.h"

#include <stb/stb_truetype.h>

#include <cmath>
#include <cstring>
#include <vector>

static const int TABLE_SIZE = 4096;                 // a power of two
static const int TABLE_LIMIT = TABLE_SIZE * 3 / 4;  // keeps probe chains short
static const int PADDING = 1;                       // texels between glyphs

struct Entry {
    int key;  // size * 128 + character; 0 when free
    CachedGlyph glyph;
};

struct GlyphCache {
    bool started, failed;
    stbtt_fontinfo font;
    int ascent;  // font units
    Entry entries[TABLE_SIZE];
    int entryCount;
    int shelfX, shelfY, shelfHeight;
    int zeroedBottom;  // atlas rows zeroed so far: every row a glyph or an upload has reached
    std::vector<unsigned char> scratch;  // one glyph's bitmap; grows only for a larger glyph
    FontAtlas atlas;
};

static GlyphCache cache;

static void EmptyCache(void)
{
    for (Entry &entry : cache.entries) entry.key = 0;
    cache.entryCount = 0;
    cache.shelfX = PADDING;
    cache.shelfY = PADDING;
    cache.shelfHeight = 0;
    cache.atlas.usedBottom = 0;
    cache.atlas.generation++;
}

static bool StartFont(void)
{
    if (cache.started) return !cache.failed;
    cache.started = true;
    if (FONT_FILE_SIZE == 0 || !stbtt_InitFont(&cache.font, FONT_FILE_BYTES, stbtt_GetFontOffsetForIndex(FONT_FILE_BYTES, 0))) {
        TraceLog(LOG_ERROR, "FONT: the embedded font could not be read");
        cache.failed = true;
        return false;
    }
    int descent, lineGap;
    stbtt_GetFontVMetrics(&cache.font, &cache.ascent, &descent, &lineGap);
    // Rows are zeroed as the shelves reach them (Reserve): zeroing all 4 MiB at once took 24 ms of
    // the page's start-up, for the few rows the first texts use.
    cache.atlas.coverage.reset(new unsigned char[(size_t)FONT_ATLAS_SIZE * FONT_ATLAS_SIZE]);
    cache.zeroedBottom = 0;
    EmptyCache();
    return true;
}

const FontAtlas &GetFontAtlas(void)
{
    StartFont();
    return cache.atlas;
}

void MarkFontAtlasUploaded(void)
{
    FontAtlas &atlas = cache.atlas;
    atlas.dirtyLeft = atlas.dirtyTop = atlas.dirtyRight = atlas.dirtyBottom = 0;
}

void MarkFontAtlasAllDirty(void)
{
    FontAtlas &atlas = cache.atlas;
    atlas.dirtyLeft = 0;
    atlas.dirtyTop = 0;
    atlas.dirtyRight = (atlas.usedBottom > 0) ? FONT_ATLAS_SIZE : 0;
    atlas.dirtyBottom = atlas.usedBottom;
}

static void MarkDirty(int x, int y, int width, int height)
{
    FontAtlas &atlas = cache.atlas;
    if (atlas.dirtyRight <= atlas.dirtyLeft) {
        atlas.dirtyLeft = x;
        atlas.dirtyTop = y;
        atlas.dirtyRight = x + width;
        atlas.dirtyBottom = y + height;
        return;
    }
    if (x < atlas.dirtyLeft) atlas.dirtyLeft = x;
    if (y < atlas.dirtyTop) atlas.dirtyTop = y;
    if (x + width > atlas.dirtyRight) atlas.dirtyRight = x + width;
    if (y + height > atlas.dirtyBottom) atlas.dirtyBottom = y + height;
}

// Next-fit shelves: a glyph goes right of the last one, or starts a new shelf below.
static bool Reserve(int width, int height, int *x, int *y)
{
    if (cache.shelfX + width + PADDING > FONT_ATLAS_SIZE) {
        cache.shelfY += cache.shelfHeight + PADDING;
        cache.shelfX = PADDING;
        cache.shelfHeight = 0;
    }
    if (cache.shelfX + width + PADDING > FONT_ATLAS_SIZE || cache.shelfY + height + PADDING > FONT_ATLAS_SIZE) return false;
    *x = cache.shelfX;
    *y = cache.shelfY;
    cache.shelfX += width + PADDING;
    if (height > cache.shelfHeight) cache.shelfHeight = height;
    if (*y + height > cache.atlas.usedBottom) cache.atlas.usedBottom = *y + height;
    if (cache.atlas.usedBottom > cache.zeroedBottom) {
        // The padding between glyphs is uploaded with them: zero, never what the heap held.
        std::memset(&cache.atlas.coverage[(size_t)cache.zeroedBottom * FONT_ATLAS_SIZE], 0,
                    (size_t)(cache.atlas.usedBottom - cache.zeroedBottom) * FONT_ATLAS_SIZE);
        cache.zeroedBottom = cache.atlas.usedBottom;
    }
    return true;
}

static CachedGlyph Rasterise(int size, int code)
{
    const float scale = stbtt_ScaleForPixelHeight(&cache.font, (float)size);
    int advance, leftBearing;
    stbtt_GetCodepointHMetrics(&cache.font, code, &advance, &leftBearing);
    CachedGlyph glyph = { (float)advance * scale, 0, 0, 0, 0, 0, 0 };
    const int index = stbtt_FindGlyphIndex(&cache.font, code);
    if (stbtt_IsGlyphEmpty(&cache.font, index)) return glyph;

    int x0, y0, x1, y1;
    stbtt_GetGlyphBitmapBox(&cache.font, index, scale, scale, &x0, &y0, &x1, &y1);
    const int width = x1 - x0, height = y1 - y0;
    if (width <= 0 || height <= 0) return glyph;
    if (cache.scratch.size() < (size_t)width * (size_t)height) cache.scratch.resize((size_t)width * (size_t)height);
    unsigned char *bitmap = cache.scratch.data();
    stbtt_MakeGlyphBitmap(&cache.font, bitmap, width, height, width, scale, scale, index);

    // The box can be a pixel wider than the ink: keep only inked columns and rows.
    int left = width, right = 0, top = height, bottom = 0;
    for (int y = 0; y < height; y++) {
        for (int x = 0; x < width; x++) {
            if (bitmap[y * width + x] == 0) continue;
            if (x < left) left = x;
            if (x + 1 > right) right = x + 1;
            if (y < top) top = y;
            if (y + 1 > bottom) bottom = y + 1;
        }
    }
    if (right <= left) return glyph;

    int atlasX, atlasY;
    if (!Reserve(right - left, bottom - top, &atlasX, &atlasY)) {
        EmptyCache();
        if (!Reserve(right - left, bottom - top, &atlasX, &atlasY)) return glyph;
    }
    for (int y = top; y < bottom; y++) {
        unsigned char *to = &cache.atlas.coverage[(size_t)(atlasY + y - top) * FONT_ATLAS_SIZE + (size_t)atlasX];
        for (int x = left; x < right; x++) to[x - left] = bitmap[y * width + x];
    }
    MarkDirty(atlasX, atlasY, right - left, bottom - top);

    const int baseline = (int)floorf((float)cache.ascent * scale);
    glyph.inkLeft = x0 + left;
    glyph.inkWidth = right - left;
    glyph.inkTop = baseline + y0 + top;
    glyph.inkHeight = bottom - top;
    glyph.atlasX = atlasX;
    glyph.atlasY = atlasY;
    return glyph;
}

static int Slot(int key)
{
    unsigned int slot = ((unsigned int)key * 2654435761u) >> 20;  // top 12 bits: TABLE_SIZE slots
    while (cache.entries[slot].key != 0 && cache.entries[slot].key != key) slot = (slot + 1) & (TABLE_SIZE - 1);
    return (int)slot;
}

CachedGlyph FindGlyph(int fontSize, char c)
{
    if (fontSize < FONT_MIN_SIZE) fontSize = FONT_MIN_SIZE;
    if (fontSize > FONT_MAX_SIZE) fontSize = FONT_MAX_SIZE;
    int code = (unsigned char)c;
    if (code < FONT_FIRST_CHAR || code > FONT_LAST_CHAR) code = '?';
    if (!StartFont()) return CachedGlyph{};

    const int key = fontSize * 128 + code;
    int slot = Slot(key);
    if (cache.entries[slot].key == key) return cache.entries[slot].glyph;

    if (cache.entryCount >= TABLE_LIMIT) EmptyCache();
    CachedGlyph glyph = Rasterise(fontSize, code);
    slot = Slot(key);  // rasterising may have emptied the table
    cache.entries[slot] = Entry{ key, glyph };
    cache.entryCount++;
    return glyph;
}
