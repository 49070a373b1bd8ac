// Instances from creation to termination: buses, several instances, repeated
// starts, and installations that lack a working engine.
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <tuple>
#include <vector>

#include "PluginTestSupport.h"
#include "testhost/Signal.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using plugintests::StubPlugin;
using testhost::RawInstance;

std::string Name(const BusInfo& info) { return testhost::ToAscii(info.name); }

TEST_F(StubPlugin, InstrumentDeclaresStereoOutAndMidiIn)
{
    auto instance = Make("mode=silence");
    ASSERT_EQ(instance->BusCount(kAudio, kOutput), 1);
    const BusInfo out = instance->Bus(kAudio, kOutput, 0);
    EXPECT_EQ(Name(out), "Stereo Out");
    EXPECT_EQ(out.channelCount, 2);
    EXPECT_EQ(out.busType, kMain);
    EXPECT_NE(out.flags & BusInfo::kDefaultActive, 0u);

    ASSERT_EQ(instance->BusCount(kEvent, kInput), 1);
    const BusInfo midi = instance->Bus(kEvent, kInput, 0);
    EXPECT_EQ(Name(midi), "Midi In");
    EXPECT_EQ(midi.channelCount, 16);
    EXPECT_EQ(midi.busType, kMain);

    EXPECT_EQ(instance->BusCount(kAudio, kInput), 0);
    EXPECT_EQ(instance->BusCount(kEvent, kOutput), 0);
    EXPECT_EQ(instance->Terminate(), kResultOk);
}

TEST_F(StubPlugin, EngineWithInputsAddsAStereoInput)
{
    auto instance = Make("mode=passthrough;inputs=2");
    ASSERT_EQ(instance->BusCount(kAudio, kInput), 1);
    const BusInfo in = instance->Bus(kAudio, kInput, 0);
    EXPECT_EQ(Name(in), "Stereo In");
    EXPECT_EQ(in.channelCount, 2);
    EXPECT_EQ(in.busType, kMain);
}

TEST_F(StubPlugin, TwoInstancesAtOnceThenTwoMore)
{
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round);
        auto a = MakeRunning("mode=constant;value=0.25");
        auto b = MakeRunning("mode=constant;value=0.5");
        const auto outA = a->Render(2048, {256});
        const auto outB = b->Render(2048, {256});
        // Each instance runs its own engine.
        EXPECT_FLOAT_EQ(outA[0].back(), 0.25f);
        EXPECT_FLOAT_EQ(outB[0].back(), 0.5f);
        EXPECT_EQ(a->SetActive(false), kResultOk);
        EXPECT_EQ(b->SetActive(false), kResultOk);
        EXPECT_EQ(a->Terminate(), kResultOk);
        EXPECT_EQ(b->Terminate(), kResultOk);
    }
}

TEST_F(StubPlugin, ManyInstancesRunSideBySide)
{
    std::vector<std::unique_ptr<RawInstance>> instances;
    for (int i = 0; i < 16; ++i)
        instances.push_back(MakeRunning("mode=constant;value=" + std::to_string(0.05 * (i + 1)), 48000.0, 128));
    for (int i = 0; i < 16; ++i) {
        const auto out = instances[static_cast<std::size_t>(i)]->Render(512, {128});
        ASSERT_EQ(out.size(), 2u);
        EXPECT_NEAR(out[1].back(), 0.05f * static_cast<float>(i + 1), 1e-6f) << i;
    }
    instances.clear();
}

// The preferences are the user's: saved in the product's folder under the
// program-data folder, never in the resources of the bundle.
TEST_F(StubPlugin, PreferencesAreSavedInTheUsersFolderNotInTheResources)
{
    const auto inBundle = std::filesystem::path(bundle) / "Contents" / "Resources" / "tmp" / "plugin.pref.xml";
    const auto file =
        std::filesystem::path(testhost::UseTempProgramData()) / "Korvane" / "Quirvel V" / "tmp" / "plugin.pref.xml";
    std::filesystem::remove(inBundle);
    std::filesystem::remove(file);
    auto instance = Make("");
    ASSERT_EQ(instance->Terminate(), kResultOk);
    EXPECT_TRUE(std::filesystem::exists(file)) << file;
    EXPECT_FALSE(std::filesystem::exists(inBundle)) << inBundle;
}

TEST_F(StubPlugin, SecondInitializeLeavesTheInstanceWorking)
{
    auto instance = MakeRunning("mode=constant;value=0.5");
    EXPECT_EQ(instance->component->initialize(&instance->context), kResultOk);
    const auto out = instance->Render(1024, {256});
    EXPECT_FLOAT_EQ(out[0].back(), 0.5f);
}

TEST_F(StubPlugin, ActivationCyclesKeepTheInstanceSounding)
{
    auto instance = Make("mode=constant;value=0.5");
    ASSERT_EQ(instance->SetupProcessing(48000.0, 256), kResultOk);
    for (int cycle = 0; cycle < 20; ++cycle) {
        SCOPED_TRACE(cycle);
        ASSERT_EQ(instance->SetActive(true), kResultOk);
        ASSERT_EQ(instance->SetProcessing(true), kResultOk);
        const auto out = instance->Render(512, {256});
        EXPECT_TRUE(testhost::AllFinite(out));
        EXPECT_FLOAT_EQ(out[0].back(), 0.5f);
        ASSERT_EQ(instance->SetProcessing(false), kResultOk);
        ASSERT_EQ(instance->SetActive(false), kResultOk);
        if (cycle % 5 == 4) {
            ASSERT_EQ(instance->SetupProcessing(cycle % 2 == 0 ? 44100.0 : 48000.0, 256), kResultOk);
        }
    }
}

// A bundle without its engine module: initialize fails, the host can still
// terminate and release the instance, and the module stays usable.
TEST(StubPluginCopy, MissingEngineFailsInitializeCleanly)
{
    testhost::UseTempProgramData();
    const std::string bundle = plugintests::StubBundle();
    ASSERT_FALSE(bundle.empty());
    const std::string folder = testhost::MakeTempFolder("noengine");
    const std::string broken = testhost::CopyBundle(bundle, folder);
    std::filesystem::remove(testhost::EngineInBundle(broken));
    testhost::RawModule brokenModule(broken);
    ASSERT_TRUE(brokenModule.Loaded()) << brokenModule.Error();
    for (int i = 0; i < 2; ++i) {
        RawInstance instance(brokenModule, plugintests::InstrumentCid());
        ASSERT_TRUE(instance.Created());
        EXPECT_EQ(instance.Initialize(&instance.context), kResultFalse);
        EXPECT_NO_FATAL_FAILURE(instance.Terminate());
    }
    std::filesystem::remove_all(folder);
}

// An engine that refuses to start gives no sound and no crash, whatever
// initialize answered.
TEST_F(StubPlugin, EngineThatRefusesToStartGivesSilence)
{
    testhost::SetStubEngine("mode=constant;value=0.5;fail_init=1");
    RawInstance instance(*module, plugintests::InstrumentCid());
    ASSERT_TRUE(instance.Created());
    if (instance.Initialize(&instance.context) == kResultOk) {
        ASSERT_EQ(instance.SetupProcessing(48000.0, 256), kResultOk);
        instance.SetActive(true);
        instance.SetProcessing(true);
        // Garbage in the host's buffers must not come back.
        for (int i = 0; i < 8; ++i) {
            instance.Process(256, nullptr, nullptr, 0.7f);
            EXPECT_EQ(testhost::Peak(instance.outputs[0].channels), 0.0f);
        }
        instance.SetActive(false);
    }
    EXPECT_NO_FATAL_FAILURE(instance.Terminate());
}

// Engine dumps are written to the plug-in's log folder (below
// KORVANE_PROGRAMDATA in tests), never into the host's working folder.
TEST_F(StubPlugin, EngineDumpsGoToTheLogFolderNotTheWorkingFolder)
{
    namespace fs = std::filesystem;
    auto dumpsIn = [](const fs::path& folder, bool recursive) {
        int count = 0;
        std::error_code ec;
        if (recursive) {
            for (const auto& entry : fs::recursive_directory_iterator(folder, ec))
                count += entry.path().extension() == ".dumplog" ? 1 : 0;
        } else {
            for (const auto& entry : fs::directory_iterator(folder, ec))
                count += entry.path().extension() == ".dumplog" ? 1 : 0;
        }
        return count;
    };
    const fs::path previous = fs::current_path();
    const fs::path working = testhost::MakeTempFolder("hostcwd");
    fs::current_path(working);
    const int before = dumpsIn(testhost::UseTempProgramData(), true);
    {
        auto instance = Make("mode=silence;dump=64");
        instance->Terminate();
    }
    fs::current_path(previous);
    EXPECT_EQ(dumpsIn(working, false), 0) << "a dump landed in the host's working folder";
    EXPECT_EQ(dumpsIn(testhost::UseTempProgramData(), true), before + 1)
        << "no dump below " << testhost::UseTempProgramData();
    fs::remove_all(working);
}

// --- preferences of an install ---------------------------------------------

namespace prefs_detail {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr int kNoUnprivilegedUser = 77;
// What RunInstanceUnprivileged answers for a child that hung and was killed.
constexpr int kHungChild = 1000;

void WriteProbe(const fs::path& file, const std::string& value)
{
    fs::create_directories(file.parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc)
        << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode>\n\t<guiStr name=\"probe\" value=\"" << value
        << "\"/>\n</rootnode>\n";
}

// The value of the "probe" GUI text in a preferences file; empty when the
// file or the entry is missing.
std::string ReadProbe(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    const std::string content = text.str();
    const std::string key = "name=\"probe\" value=\"";
    const auto at = content.find(key);
    if (at == std::string::npos)
        return {};
    const auto begin = at + key.size();
    return content.substr(begin, content.find('"', begin) - begin);
}

// Every entry under `folder` with its size, time of last change and modes.
std::map<std::string, std::tuple<std::uintmax_t, fs::file_time_type, fs::perms>> Snapshot(const fs::path& folder)
{
    std::map<std::string, std::tuple<std::uintmax_t, fs::file_time_type, fs::perms>> entries;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        const bool file = entry.is_regular_file();
        entries[entry.path().string()] = {file ? entry.file_size() : 0, entry.last_write_time(),
                                          entry.symlink_status().permissions()};
    }
    return entries;
}

// Loads the bundle in a child process (with the effective user id of
// "nobody" when this one is root: modes do not stop root), starts an instance
// over `programData` and terminates it. The child's exit status: 0 when all
// went well, kNoUnprivilegedUser when that user id could not be taken.
int RunInstanceUnprivileged(const std::string& bundle, const std::string& programData)
{
    const pid_t child = ::fork();
    if (child == 0) {
        setenv("KORVANE_PROGRAMDATA", programData.c_str(), 1);
        if (geteuid() == 0 && seteuid(kNobody) != 0)
            _exit(kNoUnprivilegedUser);
        int status = 1;
        {
            testhost::RawModule module(bundle);
            if (module.Loaded()) {
                RawInstance instance(module, plugintests::InstrumentCid());
                status = instance.Created() && instance.Start() && instance.Terminate() == kResultOk ? 0 : 2;
            }
        }
        _exit(status);
    }
    if (child < 0)
        return -1;
    // A child that has not ended after two minutes hangs: its threads' stacks
    // go to the test's output before it is killed, so that the hang can be
    // told apart from a slow machine.
    int status = 0;
    for (int waited = 0; waited < 1200; ++waited) {
        const pid_t ended = ::waitpid(child, &status, WNOHANG);
        if (ended == child)
            return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
        if (ended < 0)
            return -1;
        ::usleep(100 * 1000);
    }
    const std::string dump = "gdb -p " + std::to_string(child) +
                             " -batch -ex 'thread apply all bt' 2>&1 | grep -v '^\\[New LWP' 1>&2";
    static_cast<void>(std::system(dump.c_str()));
    ::kill(child, SIGKILL);
    ::waitpid(child, &status, 0);
    return kHungChild;
}

}  // namespace prefs_detail

// An install keeps its preferences in the user's folder of the product (read
// from there first, the install's own file only while the user has none) and
// is left untouched, whether this user could write it or not. Each case runs
// in a child process: its copy is the only module file loaded there.
TEST(StubPluginCopy, PreferencesOfAReadOnlyInstallGoToTheUserFolder)
{
    namespace fs = std::filesystem;
    using namespace prefs_detail;
    const std::string bundle = plugintests::StubBundle();
    ASSERT_FALSE(bundle.empty());
    struct Case {
        const char* name;
        bool readOnly;
        bool userFileBefore;
        const char* bundleProbeAfter;
        const char* userProbeAfter;
    };
    const Case cases[] = {
        {"writable install", false, true, "bundle", "user"},
        {"read-only install, no user's file yet", true, false, "bundle", "bundle"},
        {"read-only install with a user's file", true, true, "bundle", "user"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = testhost::MakeTempFolder("prefs");
        ASSERT_EQ(::chmod(folder.c_str(), 0755), 0);
        const fs::path copy = testhost::CopyBundle(bundle, folder);
        const fs::path resources = copy / "Contents" / "Resources";
        fs::remove_all(resources / "tmp");
        const fs::path bundleFile = resources / "tmp" / "plugin.pref.xml";
        WriteProbe(bundleFile, "bundle");

        const std::string programData = testhost::MakeTempFolder("userdata");
        const fs::path userFile = fs::path(programData) / "Korvane" / "Quirvel V" / "tmp" / "plugin.pref.xml";
        if (c.userFileBefore)
            WriteProbe(userFile, "user");
        if (geteuid() == 0) {
            for (const auto& entry : fs::recursive_directory_iterator(programData))
                ASSERT_EQ(::lchown(entry.path().c_str(), kNobody, kNobody), 0);
            ASSERT_EQ(::lchown(programData.c_str(), kNobody, kNobody), 0);
        }
        const mode_t mode = c.readOnly ? 0555 : 0777;
        ASSERT_EQ(::chmod(resources.c_str(), mode), 0);
        ASSERT_EQ(::chmod((resources / "tmp").c_str(), mode), 0);
        const auto before = Snapshot(resources);

        const int status = RunInstanceUnprivileged(copy.string(), programData);
        const auto after = Snapshot(resources);
        static_cast<void>(::chmod(resources.c_str(), 0755));
        static_cast<void>(::chmod((resources / "tmp").c_str(), 0755));
        if (status == kNoUnprivilegedUser)
            GTEST_SKIP() << "root, and the user id of nobody is not available here";
        ASSERT_NE(status, kHungChild) << "the instance hung (its stacks are above)";
        ASSERT_EQ(status, 0);
        EXPECT_EQ(ReadProbe(bundleFile), c.bundleProbeAfter);
        EXPECT_EQ(ReadProbe(userFile), c.userProbeAfter);
        EXPECT_TRUE(before == after) << "the install was changed";
    }
}

}  // namespace
