// Running the real program as a process from tests, and reading the PNGs it renders.
#pragma once

#include <gtest/gtest.h>

#include <stb/stb_image.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

namespace fs = std::filesystem;

// Runs a command line through the shell, hands back its exit status with its merged output, and
// reads the pictures it leaves behind so that single pixels can be checked. Rendering a frame
// chains these steps: make an empty directory, run the program there, load the PNG, delete the
// directory. Nothing throws for a failed run or an unreadable PNG; they show as a non-zero status
// and an Image without pixels, so callers check status or size before they probe.
struct ProgramRun {
    int status;
    std::string output;
};

// Runs program with arguments in directory, stdout and stderr captured together.
inline ProgramRun RunProgramAt(const std::string &program, const std::string &arguments, const fs::path &directory,
                               const std::string &environment = "")
{
    // The directory and program are quoted, but environment and arguments are not, so the shell
    // splits them into words. If cd fails, && keeps the program from running elsewhere.
    std::string command = "cd '" + directory.string() + "' && " + environment + " '" + program + "' " + arguments + " 2>&1";
    ProgramRun run{ -1, "" };
    FILE *pipe = popen(command.c_str(), "r");
    if (!pipe) return run;
    char buffer[512];
    while (fgets(buffer, sizeof(buffer), pipe)) run.output += buffer;
    // Reading to the end of the output first keeps the child from blocking on a full pipe while
    // pclose waits for it.
    int status = pclose(pipe);
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return run;
}

// Runs the program of this build.
inline ProgramRun RunProgram(const std::string &arguments, const fs::path &directory, const std::string &environment = "")
{
    return RunProgramAt(QUILLON_DEMO_PATH, arguments, directory, environment);
}

inline fs::path TempDirectory(const char *name)
{
    // The process id keeps test processes running side by side apart; within one process the same
    // name gives the same path, emptied again.
    fs::path directory = fs::temp_directory_path() / (std::string("quillon-program-") + name + "-" + std::to_string(getpid()));
    fs::remove_all(directory);
    fs::create_directories(directory);
    return directory;
}

struct Image {
    int width = 0, height = 0;
    std::vector<unsigned char> rgba;
    // Rows run from the top, four bytes a pixel: in a 320 wide image, (2, 1) starts at byte (320 +
    // 2) * 4 = 1288. x and y must lie inside the image.
    const unsigned char *At(int x, int y) const { return &rgba[((size_t)y * (size_t)width + (size_t)x) * 4]; }
};

inline Image LoadPng(const fs::path &path)
{
    Image image;
    int channels = 0;
    // The final 4 asks for RGBA whatever the file holds; channels receives the file's own count.
    unsigned char *pixels = stbi_load(path.c_str(), &image.width, &image.height, &channels, 4);
    if (pixels) {
        image.rgba.assign(pixels, pixels + (size_t)image.width * (size_t)image.height * 4);
        stbi_image_free(pixels);
    }
    return image;
}

inline ::testing::AssertionResult PixelIs(const Image &image, int x, int y, int r, int g, int b)
{
    const unsigned char *p = image.At(x, y);
    if (p[0] == r && p[1] == g && p[2] == b && p[3] == 255) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") is {" << (int)p[0] << ", " << (int)p[1]
                                         << ", " << (int)p[2] << ", " << (int)p[3] << "}, expected {" << r << ", " << g << ", " << b << ", 255}";
}

// Renders the frame at seconds with --shot (no display) and loads it; size "" is the default.
inline Image Shot(const std::string &seconds, const char *name, const std::string &size = "1280x720")
{
    fs::path directory = TempDirectory(name);
    std::string arguments = "--shot " + seconds + " shot.png" + (size.empty() ? "" : " --size " + size);
    ProgramRun run = RunProgram(arguments, directory, "env -u DISPLAY");
    // EXPECT, because the fatal ASSERT forms need a function returning void.
    EXPECT_EQ(run.status, 0) << run.output;
    Image image = LoadPng(directory / "shot.png");
    fs::remove_all(directory);
    return image;
}
