// The renderer's overdraw rules change no pixel: one frame of each kind the show draws, at two
// sizes, rendered by --shot with the default renderer and with QUILLON_RENDERER=plain (every
// shape drawn as submitted) by the same build, compared pixel for pixel.
#include "program_run.h"

#include <gtest/gtest.h>

#include <cstring>
#include <ostream>

namespace {

// Renders each listed moment twice with the same program, changing just the QUILLON_RENDERER
// variable, and requires both pictures to agree in all four bytes of every pixel. Each table entry
// becomes a test of its own, named after its moment and size. The sizes are compared before the
// pixels, since one pair of loop bounds serves both images.
struct IdentityCase {
    const char *name;
    const char *seconds;
    const char *size;
};

// The times stay strings because they go onto the command line unchanged.
const IdentityCase CASES[] = {
    { "Title0", "0", "1920x1080" },        { "Title0", "0", "1280x720" },
    { "Road20", "20", "1920x1080" },       { "Road20", "20", "1280x720" },
    { "Skyline30", "30", "1920x1080" },    { "Skyline30", "30", "1280x720" },
    { "Petals50", "50", "1920x1080" },     { "Petals50", "50", "1280x720" },
    { "Arcs75", "75", "1920x1080" },       { "Arcs75", "75", "1280x720" },
    { "Glow93_25", "93.25", "1920x1080" }, { "Glow93_25", "93.25", "1280x720" },
    { "Flash96_75", "96.75", "1920x1080" }, { "Flash96_75", "96.75", "1280x720" },
    { "Tunnel120", "120", "1920x1080" },   { "Tunnel120", "120", "1280x720" },
    { "Burst131", "131", "1920x1080" },    { "Burst131", "131", "1280x720" },
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// IdentityCase.
void PrintTo(const IdentityCase &c, std::ostream *out) { *out << c.name << " at " << c.size; }

Image ShotWith(const IdentityCase &c, const char *renderer)
{
    fs::path directory = TempDirectory(renderer);
    std::string arguments = std::string("--shot ") + c.seconds + " shot.png --size " + c.size;
    // The variable is set through env, so it reaches this one run and not the test process.
    ProgramRun run = RunProgram(arguments, directory, std::string("env -u DISPLAY QUILLON_RENDERER=") + renderer);
    EXPECT_EQ(run.status, 0) << run.output;
    Image image = LoadPng(directory / "shot.png");
    fs::remove_all(directory);
    return image;
}

class RendererIdentity : public ::testing::TestWithParam<IdentityCase> {};

TEST_P(RendererIdentity, FastEqualsPlainPixelForPixel)
{
    const IdentityCase &c = GetParam();
    Image fast = ShotWith(c, "fast");
    Image plain = ShotWith(c, "plain");
    // Two pictures that failed to load would both be 0 by 0 and pass as equal; this stops that.
    ASSERT_GT(plain.width, 0);
    ASSERT_EQ(fast.width, plain.width);
    ASSERT_EQ(fast.height, plain.height);
    int differing = 0, firstX = -1, firstY = -1;
    for (int y = 0; y < plain.height; y++) {
        for (int x = 0; x < plain.width; x++) {
            if (memcmp(fast.At(x, y), plain.At(x, y), 4) == 0) continue;
            // The count is still 0 at the first mismatch, so the position kept is the topmost, and
            // leftmost in its row.
            if (differing++ == 0) firstX = x, firstY = y;
        }
    }
    // The message is built only on failure, so At is never called with the starting -1, -1. Alpha
    // counts as a difference but is not printed.
    ASSERT_EQ(differing, 0) << "first at (" << firstX << ", " << firstY << "): fast {" << (int)fast.At(firstX, firstY)[0] << ", "
                            << (int)fast.At(firstX, firstY)[1] << ", " << (int)fast.At(firstX, firstY)[2] << "}, plain {"
                            << (int)plain.At(firstX, firstY)[0] << ", " << (int)plain.At(firstX, firstY)[1] << ", "
                            << (int)plain.At(firstX, firstY)[2] << "}";
}

INSTANTIATE_TEST_SUITE_P(Frames, RendererIdentity, ::testing::ValuesIn(CASES),
                         [](const ::testing::TestParamInfo<IdentityCase> &test) {
                             // Gives names such as Road20_1280x720. They must be unique and free
                             // of dots, hence Glow93_25 for 93.25.
                             return std::string(test.param.name) + "_" + test.param.size;
                         });

}  // namespace
