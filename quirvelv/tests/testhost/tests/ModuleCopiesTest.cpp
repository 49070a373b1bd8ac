// Two copies of the bundle in one host process, as a host that finds the
// plug-in in two folders holds them: both load, both play side by side and
// both close. Each copy runs its own code, protobuf runtime and singletons.
#include <dlfcn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "PluginTestSupport.h"
#include "testhost/Signal.h"

using namespace Steinberg;

namespace {

constexpr double kRate = 48000.0;
constexpr int kBlock = 512;

struct CopyNote {
    int pitch;
    double frequency;
};

// In the child process: loads the two copies, starts an instance of each,
// plays a different note in each with their blocks interleaved, then closes
// the instances and the modules. The exit status names the first step that
// failed (0: none); the reason goes to the standard error.
int PlayTwoCopies(const std::string& first, const std::string& second)
{
    const CopyNote notes[2] = {{69, 440.0}, {57, 220.0}};
    testhost::RawModule moduleA(first);
    if (!moduleA.Loaded()) {
        std::fprintf(stderr, "first copy: %s\n", moduleA.Error().c_str());
        return 2;
    }
    testhost::RawModule moduleB(second);
    if (!moduleB.Loaded()) {
        std::fprintf(stderr, "second copy: %s\n", moduleB.Error().c_str());
        return 3;
    }
    // Two copies of one file at two paths are two modules, each with its
    // own factory.
    if (moduleA.factory == moduleB.factory) {
        std::fprintf(stderr, "both copies answer with one factory\n");
        return 4;
    }
    int status = 0;
    {
        testhost::RawInstance a(moduleA, plugintests::InstrumentCid());
        testhost::RawInstance b(moduleB, plugintests::InstrumentCid());
        testhost::RawInstance* instances[2] = {&a, &b};
        for (testhost::RawInstance* inst : instances) {
            if (!inst->Created() || !inst->Start() || inst->SetupProcessing(kRate, kBlock) != kResultOk ||
                inst->SetActive(true) != kResultOk || inst->SetProcessing(true) != kResultOk) {
                std::fprintf(stderr, "copy %d did not start\n", inst == &a ? 1 : 2);
                return 5;
            }
        }
        std::vector<float> out[2];
        const int blocks = static_cast<int>(kRate * 1.0 / kBlock);
        for (int block = 0; block < blocks; ++block)
            for (int i = 0; i < 2; ++i) {
                testhost::EventList events;
                if (block == 2)
                    events.NoteOn(0, notes[i].pitch, 0.9f);
                if (instances[i]->Process(kBlock, &events) != kResultOk) {
                    std::fprintf(stderr, "copy %d: process failed\n", i + 1);
                    return 6;
                }
                const auto& left = instances[i]->outputs[0].channels[0];
                out[i].insert(out[i].end(), left.begin(), left.begin() + kBlock);
            }
        const auto from = static_cast<std::size_t>(kRate * 0.3), to = static_cast<std::size_t>(kRate * 0.9);
        for (int i = 0; i < 2; ++i) {
            const double energy = testhost::Energy(out[i], from, to);
            const double frequency = testhost::Frequency(out[i], from, to, kRate);
            if (energy <= 1e-3 || std::abs(frequency - notes[i].frequency) > notes[i].frequency * 0.02) {
                std::fprintf(stderr, "copy %d: energy %g, frequency %g Hz (its note: %g Hz)\n", i + 1, energy,
                             frequency, notes[i].frequency);
                status = 7;
            }
        }
        for (testhost::RawInstance* inst : instances) {
            inst->SetProcessing(false);
            inst->SetActive(false);
            if (inst->Terminate() != kResultOk) {
                std::fprintf(stderr, "copy %d: terminate failed\n", inst == &a ? 1 : 2);
                status = 8;
            }
        }
    }
    return status;
}

// The exit status of `body` run in a child process, 128 + the signal when a
// signal ended it.
template <typename Body>
int InChild(Body&& body)
{
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        const int status = body();
        std::fflush(nullptr);
        _exit(status);
    }
    int status = 0;
    if (child < 0 || ::waitpid(child, &status, 0) != child)
        return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
}

// In a host process of its own for each kind of host: one without a protobuf
// runtime, and one that holds the system's runtime in its global scope (a
// host linked with it, or one that loaded a library using it globally).
TEST(ModuleCopies, TwoCopiesOfTheBundlePlaySideBySideInOneProcess)
{
    testhost::UseTempProgramData();
    const std::string bundle = plugintests::RealBundle();
    ASSERT_FALSE(bundle.empty()) << "no bundle in " << QV_TEST_BUNDLE_DIR;
    const std::string first = testhost::CopyBundle(bundle, testhost::MakeTempFolder("copy1"));
    const std::string second = testhost::CopyBundle(bundle, testhost::MakeTempFolder("copy2"));
    struct HostKind {
        const char* name;
        const char* globalLibrary;
    };
    const HostKind hosts[] = {
        {"host without protobuf", nullptr},
        {"host with the system's protobuf runtime", QV_PROTOBUF_RUNTIME_FILE},
    };
    for (const HostKind& host : hosts) {
        SCOPED_TRACE(host.name);
        const int status = InChild([&] {
            if (host.globalLibrary != nullptr && ::dlopen(host.globalLibrary, RTLD_NOW | RTLD_GLOBAL) == nullptr) {
                std::fprintf(stderr, "%s: %s\n", host.globalLibrary, ::dlerror());
                return 1;
            }
            return PlayTwoCopies(first, second);
        });
        EXPECT_EQ(status, 0) << "the process holding both copies ended with status " << status
                             << (status == 134 ? " (aborted)" : "");
    }
}

} // namespace
