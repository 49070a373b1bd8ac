// The host's automation and state as the editor hears them, in the product's
// controller built in this program on the stub engine, with its editor
// built: a burst of automation written from a host thread (not the plug-in's
// message thread) leaves no backlog of messages behind, the editor's
// listeners end at the last values written, and closing the editor right
// after it comes back; a host state notifies each parameter it moves once
// and the others not at all.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "QuirvelController.h"
#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/VST3/BaseControllerMessageListener.h"
#include "pluginterfaces/gui/iplugview.h"
#include "stubengine/ControllerRig.h"
#include "StubEngineSuite.h"
#include "stubengine/RigTestSupport.h"
#include "testhost/RawVst3.h"
#include "testhost/TestEnv.h"
#include "testsupport/DisplayEnvironment.h"
#include "testsupport/WaitFor.h"

using namespace Korvane;
using Korvane::Quirvel::QuirvelController;
using Korvane::TestSupport::WaitFor;
using WrapperLib::BaseControllerMessageListener;
using namespace std::chrono_literals;

namespace {

const auto* const displayEnvironment = Korvane::TestSupport::AddDisplayEnvironment();

// Ten seconds of blocks of 512 at 48 kHz, 50 parameters written per block.
constexpr int kBlocks = static_cast<int>(10.0 * 48000.0 / 512.0);
constexpr size_t kAutomated = 50;

// What an editor's widget keeps of its parameters: the last value heard and
// how often it heard one. Message thread only.
struct Listener : WrapperLib::IParamListener
{
    ~Listener() override { StopListening(); }
    void ParamChangedNotification(uint32_t id, const WrapperLib::ParamValue& value, int32_t) override
    {
        heard[id] += 1;
        last[id] = value.IsFloat() ? value.GetFloat() : -1.0f;
    }
    std::map<uint32_t, int> heard;
    std::map<uint32_t, float> last;
};

class HostAutomationBurst : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { testhost::StubEngineSuite::Begin("automation-burst-usb", "mode=silence"); }
    static void TearDownTestSuite() { testhost::StubEngineSuite::End(); }

    void SetUp() override
    {
        ASSERT_TRUE(Korvane::TestSupport::DisplayEnvironment::Ready()) << "no X display and no Xvfb";
        controller = new QuirvelController();
        rig = std::make_unique<stubengine::ControllerRig>(controller);
        ASSERT_TRUE(rig->Start(48000.0, 512));
        for (Steinberg::int32 i = 0; i < controller->getParameterCount(); ++i)
        {
            Steinberg::Vst::ParameterInfo info{};
            if (controller->getParameterInfo(i, info) != Steinberg::kResultOk)
                continue;
            all.push_back(info.id);
            if (automated.size() < kAutomated && (info.flags & Steinberg::Vst::ParameterInfo::kCanAutomate) != 0 &&
                (info.flags & Steinberg::Vst::ParameterInfo::kIsProgramChange) == 0 &&
                testhost::ToAscii(info.title).find("CC") == std::string::npos)
                automated.push_back(info.id);
        }
        ASSERT_EQ(automated.size(), kAutomated) << "the host sees too few automatable parameters";
        stubengine::OnMessageThread([&] { view = controller->createView(Steinberg::Vst::ViewType::kEditor); });
        ASSERT_NE(view, nullptr) << "the controller gave no editor";
    }
    void TearDown() override
    {
        if (view != nullptr)
            stubengine::OnMessageThread([&] { view->release(); });
        stubengine::OnMessageThread([&] { listener.reset(); });
        rig.reset();
    }

    // Registers the listener for `ids`, as a widget registers, on the
    // message thread.
    void Listen(const std::vector<Steinberg::Vst::ParamID>& ids)
    {
        stubengine::OnMessageThread([&] {
            listener = std::make_unique<Listener>();
            for (const auto id : ids)
                controller->RegisterController(static_cast<int32_t>(id), listener.get());
        });
    }

    std::vector<uint8_t> State()
    {
        testhost::MemoryStream stream;
        EXPECT_EQ(controller->getState(&stream), Steinberg::kResultOk);
        return stream.data;
    }

    QuirvelController* controller = nullptr;
    std::unique_ptr<stubengine::ControllerRig> rig;
    Steinberg::IPlugView* view = nullptr;
    std::unique_ptr<Listener> listener;
    std::vector<Steinberg::Vst::ParamID> all;
    std::vector<Steinberg::Vst::ParamID> automated;
};

TEST_F(HostAutomationBurst, LeavesNoBacklogEndsAtTheLastValuesAndTheEditorClosesAfterIt)
{
    Listen(automated);
    // A triangle per parameter; the last block's values are the ones to end at.
    auto valueAt = [](int block, size_t k) {
        const double phase = std::fmod(static_cast<double>(block + 37 * static_cast<int>(k)) / 300.0, 2.0);
        return phase < 1.0 ? phase : 2.0 - phase;
    };
    int64_t mostWaiting = 0;
    std::thread host([&] {
        for (int block = 0; block < kBlocks; ++block)
        {
            for (size_t k = 0; k < automated.size(); ++k)
                controller->setParamNormalized(automated[k], valueAt(block, k));
            mostWaiting = std::max(mostWaiting, BaseControllerMessageListener::PostMessageToMessageQueue::AliveCount());
        }
    });
    host.join();
    // One message at a time carries the automation, however long the burst.
    EXPECT_LE(mostWaiting, 4) << "controller messages waited on the message thread during the burst";

    std::map<uint32_t, float> expected;
    for (size_t k = 0; k < automated.size(); ++k)
        expected[automated[k]] = static_cast<float>(valueAt(kBlocks - 1, k));
    std::map<uint32_t, float> last;
    const bool settled = WaitFor(
        [&] {
            stubengine::OnMessageThread([&] { last = listener->last; });
            for (const auto& [id, value] : expected)
                if (last.count(id) == 0 || std::abs(last[id] - value) > 1e-6f ||
                    std::abs(controller->GetFloatParamValue(id) - value) > 1e-6f)
                    return false;
            return true;
        },
        10000ms, 10ms);
    EXPECT_TRUE(settled) << "waited 10 s for the editor's listeners and the parameters to hold the last values";

    // The host closes the editor right after the burst, on its own thread.
    auto closing = std::async(std::launch::async, [&] {
        view->removed();
        stubengine::OnMessageThread([&] { view->release(); });
        view = nullptr;
    });
    EXPECT_EQ(closing.wait_for(30s), std::future_status::ready) << "waited 30 s for the editor to close";
    closing.wait();
}

// The editor's widgets hear the host's automation drained on the message
// thread as one batch of changes, which is no state change (each value is
// still an edit); a write made on the message thread is no batch.
TEST_F(HostAutomationBurst, ADrainOfTheHostsAutomationIsOneBatchAndNoStateChange)
{
    struct Seen : WrapperLib::IParamListener
    {
        ~Seen() override { StopListening(); }
        QuirvelController* controller = nullptr;
        std::map<uint32_t, float> last;
        std::vector<std::pair<bool, bool>> batchAndState;
        void ParamChangedNotification(uint32_t id, const WrapperLib::ParamValue& value, int32_t) override
        {
            last[id] = value.IsFloat() ? value.GetFloat() : -1.0f;
            batchAndState.emplace_back(controller->IsChangeBatch(), controller->IsStateChanging());
        }
    };
    auto seen = std::make_unique<Seen>();
    seen->controller = controller;
    stubengine::OnMessageThread([&] {
        for (const auto id : automated)
            controller->RegisterController(static_cast<int32_t>(id), seen.get());
    });
    std::map<uint32_t, float> expected;
    std::thread host([&] {
        for (size_t k = 0; k < automated.size(); ++k)
        {
            const double now = controller->getParamNormalized(automated[k]);
            const double value = now < 0.5 ? now + 0.4 : now - 0.4;
            expected[automated[k]] = static_cast<float>(value);
            controller->setParamNormalized(automated[k], value);
        }
    });
    host.join();
    std::map<uint32_t, float> last;
    std::vector<std::pair<bool, bool>> batchAndState;
    const bool settled = WaitFor(
        [&] {
            stubengine::OnMessageThread([&] {
                last = seen->last;
                batchAndState = seen->batchAndState;
            });
            for (const auto& [id, value] : expected)
                if (last.count(id) == 0 || std::abs(last[id] - value) > 1e-6f)
                    return false;
            return true;
        },
        10000ms, 10ms);
    ASSERT_TRUE(settled) << "waited 10 s for the editor's listeners to hear the host's writes";
    ASSERT_FALSE(batchAndState.empty());
    for (size_t k = 0; k < batchAndState.size(); ++k)
    {
        EXPECT_TRUE(batchAndState[k].first) << "notification " << k << " of the drain";
        EXPECT_FALSE(batchAndState[k].second) << "notification " << k << " of the drain";
    }

    bool batchAfter = true;
    std::vector<std::pair<bool, bool>> direct;
    stubengine::OnMessageThread([&] {
        batchAfter = controller->IsChangeBatch();
        seen->batchAndState.clear();
        controller->setParamNormalized(automated[0], controller->getParamNormalized(automated[0]) < 0.5 ? 0.9 : 0.1);
        direct = seen->batchAndState;
        for (const auto id : automated)
            controller->UnregisterController(static_cast<int32_t>(id), seen.get());
        seen.reset();
    });
    EXPECT_FALSE(batchAfter) << "after the drain";
    EXPECT_EQ(direct, (std::vector<std::pair<bool, bool>>{{false, false}})) << "a write on the message thread";
}

TEST_F(HostAutomationBurst, HostStateNotifiesEachParameterItMovesOnceAndNoOther)
{
    const std::vector<uint8_t> before = State();
    const std::vector<Steinberg::Vst::ParamID> moved(automated.begin(), automated.begin() + 3);
    std::map<uint32_t, double> original;
    for (const auto id : moved)
    {
        original[id] = controller->getParamNormalized(id);
        controller->setParamNormalized(id, original[id] < 0.5 ? original[id] + 0.4 : original[id] - 0.4);
    }
    // getState waits for the writes to be applied.
    const std::vector<uint8_t> after = State();
    ASSERT_NE(before, after);

    Listen(all);
    testhost::MemoryStream stream(before);
    ASSERT_EQ(controller->setState(&stream), Steinberg::kResultOk);
    std::map<uint32_t, int> heard;
    std::map<uint32_t, float> last;
    stubengine::OnMessageThread([&] {
        heard = listener->heard;
        last = listener->last;
    });
    for (const auto id : moved)
    {
        EXPECT_EQ(heard[id], 1) << "notifications of moved parameter " << id;
        EXPECT_NEAR(last[id], original[id], 1e-6) << "value heard of moved parameter " << id;
    }
    int others = 0;
    for (const auto& [id, count] : heard)
        if (std::find(moved.begin(), moved.end(), id) == moved.end())
        {
            ADD_FAILURE() << "parameter " << id << " was not moved by the state but heard " << count << " times";
            if (++others > 10)
                break;
        }
}

} // namespace
