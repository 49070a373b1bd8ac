/*
 * Checks how a host program is turned into a small numeric code, and what follows from that code.
 * A path is matched to a code, the code selects a display name, and code 0 falls back to the
 * executable's own file name. The same codes then decide whether the host counts as Live and which
 * processing options are set, so renumbering the name table breaks expectations in several tests
 * here.
 */
#include <gtest/gtest.h>

#include <string>

#include "wrapperlib/VST3/HostIdentification.h"
#include "wrapperlib/KorvaneProcessor/ProcessDataManager.h"
#include "wrapperlib/VST3/BaseController.h"
#include "basictools/SystemTools.h"

namespace Korvane::WrapperLib {
namespace {

TEST(HostIdentificationTest, NameTable)
{
    EXPECT_EQ(kHostNames[0], "Unknown Host");
    EXPECT_EQ(kHostNames[9], "Standalone Korvane");
    EXPECT_EQ(kHostNames[13], "ProTools");
    EXPECT_EQ(kHostNames[24], "Steinberg Cubase 5 Bridged");
    EXPECT_EQ(kHostNames[37], "Steinberg TestHost");
    EXPECT_EQ(kHostNames[47], "Waveform");
    // Starts at 1 because GetHostName(0) answers with the running executable's file name, not with
    // the table's "Unknown Host".
    for (uint8_t code = 1; code < kHostCodeCount; ++code)
        EXPECT_EQ(GetHostName(code), kHostNames[code]);
}

TEST(HostIdentificationTest, RulesOnFileNameAndPath)
{
    // Folders count as well as the file name: WaveLab.exe gives 34 under "WaveLab 7", 36 under
    // "Audio" and 31 under "Nuendo 4".
    const std::pair<const char*, int> cases[] = {
        {"C:\\Program Files\\Ableton\\Ableton Live 8.exe", 3},
        {"C:\\Program Files\\Ableton\\Ableton Live 11 Suite.exe", 4},
        {"/opt/ableton/Live 6.1", 1},
        {"C:\\Steinberg\\Cubase5.exe", 23},
        {"C:\\Steinberg\\VSTBridgeApp.exe", 24},
        {"C:\\Steinberg\\Cubase LE AI Elements 10.exe", 27},
        {"C:\\Program Files\\Steinberg\\WaveLab 7\\WaveLab.exe", 34},
        {"C:\\Program Files\\Steinberg\\Audio\\WaveLab.exe", 36},
        {"C:\\Program Files\\Steinberg\\Nuendo 4\\WaveLab.exe", 31},
        {"C:\\Image-Line\\FL64.exe", 15},
        {"C:\\Tools\\Reflow.exe", 15},
        {"C:\\PreSonus\\Studio One.exe", 38},
        {"C:\\Tools\\MyHost.exe", 0},
        {"/usr/bin/REAPER", 21},
        {"/opt/cakewalk/SONAR 8/sonar.exe", 11},
        {"/opt/tracktion/Tracktion 3/host", 39},
        {"/usr/local/bin/tracktion", 40},
        {"/usr/bin/bitwig-studio", 10},
        {"/opt/Korvane/Quirvel V", 9},
        {"/opt/Merging Technologies/Pyramix/host", 19},
        {"/opt/MOTU/Digital Performer/dp", 14},
        {"/usr/bin/ardour8", 0},
        {"/usr/lib/TestHost/editorhost", 0}, // a folder name is not the file name
        {"/usr/bin/Samplitude", 17},
        {"", 0},
    };
    for (auto [path, code] : cases)
        EXPECT_EQ(GetHostTypeFromPath(path), code) << path;
}

TEST(HostIdentificationTest, UnknownHostIsNamedByItsExecutable)
{
    EXPECT_EQ(GetHostNameFromPath(0, "C:\\Tools\\MyHost.exe"), "MyHost.exe");
    EXPECT_EQ(GetHostNameFromPath(0, "/usr/bin/myhost"), "myhost");
    EXPECT_EQ(GetHostNameFromPath(0, ""), "");
    EXPECT_EQ(GetHostNameFromPath(21, "/usr/bin/myhost"), "Reaper");
    // A code beyond the table gives an empty name; only code 0 falls back to the path.
    EXPECT_EQ(GetHostNameFromPath(200, "/usr/bin/myhost"), "");
}

TEST(HostIdentificationTest, RunningProcessUsesItsExecutable)
{
    // This test program has no rule: code 0, named by its file name.
    const std::string exe = GetHostFullPath();
    // Stops here on an empty path, which would give code 0 and an empty name and so make the
    // comparisons below prove little.
    ASSERT_FALSE(exe.empty());
    EXPECT_EQ(GetHostType(), GetHostTypeFromPath(exe));
    EXPECT_EQ(GetHostName(0), GetHostFileName(exe));
    // Tied to the test program's file name, so renaming the executable means changing this string.
    EXPECT_EQ(GetHostFileName(exe), "wrapperlib_vst3_tests");
}

TEST(HostIdentificationTest, LiveHosts)
{
    // Codes 0 and 5 sit just outside the Live range, whose ends are 1 and 4.
    const std::pair<int, bool> cases[] = {{0, false}, {1, true}, {4, true}, {5, false}, {13, false}};
    for (auto [code, live] : cases)
        EXPECT_EQ(IsLiveHost(static_cast<uint8_t>(code)), live) << code;
}

// The engine side's host quirks: the first option goes off in
// DigitalPerformer, the second comes on for Live as a VST3 host only.
TEST(HostIdentificationTest, HostQuirksOfTheEngineSide)
{
    struct Case
    {
        int32_t code;
        bool nativeVst3;
        bool first, second;
    };
    // Code 2 with nativeVst3 false shows that the host code alone does not turn the second option
    // on.
    const Case cases[] = {{14, true, false, false}, {1, true, true, true}, {4, true, true, true},
                          {2, false, true, false}, {5, true, true, false},  {0, true, true, false}};
    for (const Case& c : cases)
    {
        // A new manager for each case keeps options set by the previous one from leaking in.
        ProcessDataManager data(false);
        BaseController::ApplyHostEngineSettings(data, c.code, c.nativeVst3);
        EXPECT_EQ(data.GetHostOption(0), c.first) << c.code;
        EXPECT_EQ(data.GetHostOption(1), c.second) << c.code;
    }
}

} // namespace
} // namespace Korvane::WrapperLib
