// Renders the engine's patches to files and compares two sets of renders:
// the check that a faster engine gives the same output as before.
//
//   enginespeed_render [--library=PATH] render DIR [SECONDS]
//       every render case at 48 and 44.1 kHz into DIR/<case>-<rate>.f32
//       (interleaved left/right 32-bit floats), SECONDS each (default 10),
//       and the display outputs into DIR/<case>-<rate>-display.f32
//       (interleaved channels, whole engine blocks)
//   enginespeed_render compare DIR_A DIR_B
//       per file: identical, or the number of differing samples and the
//       largest difference; exit status 1 when any file differs or is missing
//   enginespeed_render [--library=PATH] play CASE [SECONDS] [displays]
//       one speed case (six, one, none, bypassed) for SECONDS (default 30),
//       with nobody reading the display outputs unless "displays" is given;
//       prints the real-time factor of the render
//
// The analog filter adds a little noise seeded from the wall clock when it
// is made. While rendering to files, the wall clock this process reads is
// held at a fixed time so that two renders can be compared sample by sample;
// the monotonic clock (used for the timing) is left alone.
#include <dlfcn.h>
#include <time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "EngineSpeedRig.h"

namespace {

bool g_fixedWallClock = false;

}  // namespace

// Interposes the C library's clock_gettime (the executable is linked with
// its symbols exported): the wall clock reads a fixed time while
// g_fixedWallClock is set; everything else goes to the C library.
extern "C" int clock_gettime(clockid_t id, struct timespec* ts)
{
    using Function = int (*)(clockid_t, struct timespec*);
    static const Function next = reinterpret_cast<Function>(dlsym(RTLD_NEXT, "clock_gettime"));
    if (g_fixedWallClock && id == CLOCK_REALTIME) {
        ts->tv_sec = 1700000000;
        ts->tv_nsec = 123456000;
        return 0;
    }
    return next != nullptr ? next(id, ts) : -1;
}

namespace {

using namespace enginespeed;

int Usage()
{
    std::fprintf(stderr,
                 "usage: enginespeed_render [--library=PATH] render DIR [SECONDS]\n"
                 "       enginespeed_render compare DIR_A DIR_B\n"
                 "       enginespeed_render [--library=PATH] play CASE [SECONDS] [displays]\n");
    return 2;
}

int Render(const std::string& dir, double seconds)
{
    g_fixedWallClock = true;
    std::filesystem::create_directories(dir);
    int failures = 0;
    for (const float rate : {48000.0f, 44100.0f}) {
        for (const Case& c : RenderCases()) {
            Player player(c, rate);
            if (!player.Ok()) {
                std::fprintf(stderr, "%s: the library or a parameter name is missing\n", c.name.c_str());
                ++failures;
                continue;
            }
            std::vector<float> left, right;
            std::vector<std::vector<float>> displays;
            player.RecordDisplays(&displays);
            player.Play(seconds, &left, &right);
            player.RecordDisplays(nullptr);
            std::vector<float> interleaved(2 * left.size());
            for (std::size_t i = 0; i < left.size(); ++i) {
                interleaved[2 * i] = left[i];
                interleaved[2 * i + 1] = right[i];
            }
            const std::string path = dir + "/" + c.name + "-" + std::to_string(static_cast<int>(rate)) + ".f32";
            std::ofstream out(path, std::ios::binary);
            out.write(reinterpret_cast<const char*>(interleaved.data()),
                      static_cast<std::streamsize>(interleaved.size() * sizeof(float)));
            std::vector<float> shown;
            const std::size_t shownFrames = displays.empty() ? 0 : displays[0].size();
            shown.reserve(displays.size() * shownFrames);
            for (std::size_t i = 0; i < shownFrames; ++i)
                for (const auto& channel : displays)
                    shown.push_back(channel[i]);
            const std::string displayPath =
                dir + "/" + c.name + "-" + std::to_string(static_cast<int>(rate)) + "-display.f32";
            std::ofstream displayOut(displayPath, std::ios::binary);
            displayOut.write(reinterpret_cast<const char*>(shown.data()),
                             static_cast<std::streamsize>(shown.size() * sizeof(float)));
            double peak = 0.0;
            for (float v : interleaved)
                peak = std::max(peak, static_cast<double>(std::fabs(v)));
            std::printf("%-16s %6.0f Hz  %zu frames  peak %.4f  failed blocks %llu\n", c.name.c_str(), rate,
                        left.size(), peak, static_cast<unsigned long long>(player.ProcessFailures()));
            if (!out || !displayOut || player.ProcessFailures() != 0)
                ++failures;
        }
    }
    g_fixedWallClock = false;
    return failures == 0 ? 0 : 1;
}

std::vector<float> ReadFloats(const std::filesystem::path& path, bool& ok)
{
    std::ifstream in(path, std::ios::binary);
    ok = static_cast<bool>(in);
    std::vector<float> data;
    if (!ok)
        return data;
    in.seekg(0, std::ios::end);
    const auto bytes = static_cast<std::size_t>(in.tellg());
    in.seekg(0);
    data.resize(bytes / sizeof(float));
    in.read(reinterpret_cast<char*>(data.data()), static_cast<std::streamsize>(data.size() * sizeof(float)));
    return data;
}

int Compare(const std::string& a, const std::string& b)
{
    std::vector<std::filesystem::path> files;
    for (const auto& entry : std::filesystem::directory_iterator(a))
        if (entry.path().extension() == ".f32")
            files.push_back(entry.path());
    std::sort(files.begin(), files.end());
    if (files.empty()) {
        std::fprintf(stderr, "no renders in %s\n", a.c_str());
        return 1;
    }
    int differing = 0;
    for (const auto& file : files) {
        bool okA = false, okB = false;
        const std::vector<float> x = ReadFloats(file, okA);
        const std::vector<float> y = ReadFloats(std::filesystem::path(b) / file.filename(), okB);
        const std::string name = file.filename().string();
        if (!okA || !okB || x.size() != y.size()) {
            std::printf("%-28s MISSING OR OF ANOTHER LENGTH\n", name.c_str());
            ++differing;
            continue;
        }
        std::size_t count = 0;
        double largest = 0.0;
        for (std::size_t i = 0; i < x.size(); ++i) {
            if (std::memcmp(&x[i], &y[i], sizeof(float)) != 0) {
                ++count;
                const double d = std::fabs(static_cast<double>(x[i]) - y[i]);
                largest = std::isnan(d) ? INFINITY : std::max(largest, d);
            }
        }
        if (count == 0) {
            std::printf("%-28s identical (%zu samples)\n", name.c_str(), x.size());
        } else {
            std::printf("%-28s DIFFERS in %zu of %zu samples, largest difference %.3g\n", name.c_str(), count,
                        x.size(), largest);
            ++differing;
        }
    }
    return differing == 0 ? 0 : 1;
}

int Play(const std::string& name, double seconds, bool displaysRead)
{
    const std::vector<Case> cases = SpeedCases();
    const Case* c = FindCase(cases, name);
    if (c == nullptr)
        return Usage();
    Player player(*c, 48000.0f, displaysRead);
    if (!player.Ok()) {
        std::fprintf(stderr, "the library %s did not load or lacks a parameter\n", LibraryPath());
        return 1;
    }
    const auto start = std::chrono::steady_clock::now();
    player.Play(seconds);
    const double elapsed = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%s: %.1f s of audio in %.3f s, real-time factor %.2f (engine block %u)\n", name.c_str(), seconds,
                elapsed, elapsed > 0.0 ? seconds / elapsed : 0.0, player.EngineBlock());
    return player.ProcessFailures() == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv)
{
    TakeLibraryArgument(argc, argv);
    if (argc < 3)
        return Usage();
    const std::string command = argv[1];
    if (command == "render")
        return Render(argv[2], argc > 3 ? std::atof(argv[3]) : 10.0);
    if (command == "compare" && argc > 3)
        return Compare(argv[2], argv[3]);
    if (command == "play")
        return Play(argv[2], argc > 3 ? std::atof(argv[3]) : 30.0, argc > 4 && std::string(argv[4]) == "displays");
    return Usage();
}
