// What a VST3 validator checks beyond single calls: state written, restored
// and written again, refused state, and host calls from several threads
// while the audio thread runs.
#include <atomic>
#include <thread>
#include <vector>

#include "PluginTestSupport.h"
#include "testhost/Signal.h"

namespace {

using namespace Steinberg;
using namespace Steinberg::Vst;
using plugintests::StubPlugin;

TEST_F(StubPlugin, StateWrittenRestoredAndWrittenAgainIsTheSame)
{
    auto first = MakeRunning("mode=silence");
    const auto written = first->GetState();
    ASSERT_FALSE(written.empty());
    EXPECT_EQ(first->SetState(written), kResultOk);
    EXPECT_EQ(first->GetState(), written);

    // Into a fresh instance, while it is active.
    auto second = MakeRunning("mode=silence");
    EXPECT_EQ(second->SetState(written), kResultOk);
    EXPECT_EQ(second->GetState(), written);
    second->Render(512, {128});
    EXPECT_EQ(second->GetState(), written);
}

TEST_F(StubPlugin, ForeignStateIsRefusedAndChangesNothing)
{
    auto instance = MakeRunning("mode=constant;value=0.5");
    const auto before = instance->GetState();
    // An empty stream is no state at all: accepted, and nothing changes.
    EXPECT_EQ(instance->SetState({}), kResultOk);
    EXPECT_EQ(instance->GetState(), before);
    const std::vector<std::vector<std::uint8_t>> foreign = {
        {0x00},
        std::vector<std::uint8_t>(7, 0xFF),
        std::vector<std::uint8_t>(4096, 0xA5),
    };
    for (const auto& bytes : foreign) {
        EXPECT_EQ(instance->SetState(bytes), kResultFalse) << bytes.size() << " bytes";
        EXPECT_EQ(instance->GetState(), before);
    }
    // A truncated copy of a good state is foreign too.
    if (before.size() > 1) {
        EXPECT_EQ(instance->SetState({before.begin(), before.end() - 1}), kResultFalse);
        EXPECT_EQ(instance->GetState(), before);
    }
    EXPECT_EQ(instance->component->setState(nullptr), kResultOk);
    EXPECT_EQ(instance->GetState(), before);
    const auto out = instance->Render(1024, {256});
    EXPECT_FLOAT_EQ(out[0].back(), 0.5f);
}

// Host threads read and write parameters and state while the audio thread
// processes; nothing crashes or deadlocks and the instance terminates.
TEST_F(StubPlugin, ParameterAndStateCallsFromSeveralThreads)
{
    auto instance = MakeRunning("mode=constant;value=0.25", 48000.0, 128);
    ASSERT_NE(instance->controller, nullptr);
    const int32 count = instance->controller->getParameterCount();
    std::atomic<bool> stop{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t) {
        threads.emplace_back([&, t] {
            for (int i = 0; !stop.load(); ++i) {
                EXPECT_EQ(instance->controller->getParameterCount(), count);
                for (int32 p = 0; p < count; ++p) {
                    ParameterInfo info{};
                    if (instance->controller->getParameterInfo(p, info) == kResultOk) {
                        instance->controller->setParamNormalized(info.id, (i % 7) / 6.0);
                        const double v = instance->controller->getParamNormalized(info.id);
                        // A MIDI controller's helper (flag 0x400) holds -1 once
                        // another thread's write let its controller go.
                        const bool released = (info.flags & 0x400) != 0 && v == -1.0;
                        EXPECT_TRUE((v >= 0.0 && v <= 1.0) || released) << v << " for " << info.id;
                    }
                }
                // Unknown ids are answered, not crashed on.
                instance->controller->setParamNormalized(static_cast<ParamID>(900000 + t), 0.5);
                instance->controller->getParamNormalized(static_cast<ParamID>(900000 + t));
                if (t == 0 && i % 10 == 0) {
                    testhost::MemoryStream stream;
                    instance->component->getState(&stream);
                }
            }
        });
    }
    for (int block = 0; block < 400; ++block) {
        testhost::ParameterChanges changes;
        if (count > 0) {
            ParameterInfo info{};
            if (instance->controller->getParameterInfo(block % count, info) == kResultOk)
                changes.Add(info.id, block % 128, (block % 11) / 10.0);
        }
        instance->Process(128, nullptr, &changes);
        ASSERT_TRUE(testhost::AllFinite(instance->outputs[0].channels));
    }
    stop = true;
    for (auto& thread : threads)
        thread.join();
    EXPECT_FLOAT_EQ(instance->outputs[0].channels[0].back(), 0.25f);
    instance->SetActive(false);
    EXPECT_EQ(instance->Terminate(), kResultOk);
}

}  // namespace
