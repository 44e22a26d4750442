// SaveScreenPng: the offscreen target read back (offscreen.h) and written as an opaque RGB PNG
// through stb_image_write (Debian's libstb), for the desktop and Windows alike. Screenshots are
// rare, so the buffer is kept once made rather than sized at start-up.
#include "platform/gl/offscreen.h"
#include "platform/platform.h"

#include <stb/stb_image_write.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

struct PngFile {
    FILE *file;
    bool failed;
};

static void WriteToFile(void *context, void *data, int size)
{
    PngFile *png = (PngFile *)context;
    if (!png->failed && fwrite(data, 1, (size_t)size, png->file) != (size_t)size) png->failed = true;
}

bool SaveScreenPng(const char *fileName)
{
    static std::vector<unsigned char> pixels;
    int width = 0, height = 0;
    if (!OffscreenFrameSize(&width, &height)) {
        TraceLog(LOG_ERROR, "FILEIO: [%s] No offscreen frame to save (the window must be open with FLAG_OFFSCREEN)", fileName);
        return false;
    }
    pixels.resize((size_t)width * (size_t)height * 4);
    if (!ReadFrameRgba(pixels.data(), width, height)) {
        TraceLog(LOG_ERROR, "FILEIO: [%s] Reading the frame back failed", fileName);
        return false;
    }
    // The window is opaque: keep RGB and drop the alpha that blending left behind.
    for (size_t i = 0, n = (size_t)width * (size_t)height; i < n; i++) {
        pixels[i * 3 + 0] = pixels[i * 4 + 0];
        pixels[i * 3 + 1] = pixels[i * 4 + 1];
        pixels[i * 3 + 2] = pixels[i * 4 + 2];
    }

    PngFile png = { fopen(fileName, "wb"), false };
    if (png.file == nullptr) {
        TraceLog(LOG_ERROR, "FILEIO: [%s] Failed to open for writing: %s", fileName, strerror(errno));
        return false;
    }
    int encoded = stbi_write_png_to_func(WriteToFile, &png, width, height, 3, pixels.data(), width * 3);
    if (fclose(png.file) != 0) png.failed = true;
    if (encoded == 0 || png.failed) {
        TraceLog(LOG_ERROR, "FILEIO: [%s] Failed to write PNG: %s", fileName, encoded == 0 ? "encoding failed" : strerror(errno));
        remove(fileName);
        return false;
    }
    TraceLog(LOG_INFO, "FILEIO: [%s] Screenshot saved (%dx%d)", fileName, width, height);
    return true;
}
