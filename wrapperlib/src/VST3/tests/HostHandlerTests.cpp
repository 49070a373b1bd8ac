// The host's component handler: the host sets and clears it on its own
// thread while the controller sends edits and restart requests from another.
// No call may reach a handler the controller has let go, and every handler
// is let go in the end.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <thread>
#include <vector>

#include "ControllerTestSupport.h"

namespace Korvane::WrapperLib {
namespace {

using Steinberg::tresult;
using testsupport::TestController;

// A handler with a real reference count. Released to zero it is only
// marked released (the test owns the memory), so a call into it is counted
// rather than undefined.
class CountedHandler : public Steinberg::Vst::IComponentHandler
{
public:
    tresult PLUGIN_API beginEdit(Steinberg::Vst::ParamID) override { return Called(); }
    tresult PLUGIN_API performEdit(Steinberg::Vst::ParamID, Steinberg::Vst::ParamValue) override { return Called(); }
    tresult PLUGIN_API endEdit(Steinberg::Vst::ParamID) override { return Called(); }
    tresult PLUGIN_API restartComponent(Steinberg::int32) override { return Called(); }
    tresult PLUGIN_API queryInterface(const Steinberg::TUID, void** obj) override
    {
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    Steinberg::uint32 PLUGIN_API addRef() override
    {
        if (mRefs.load() == 0 && mEverHeld.load())
            mRevived.fetch_add(1);
        mEverHeld = true;
        return static_cast<Steinberg::uint32>(mRefs.fetch_add(1) + 1);
    }
    Steinberg::uint32 PLUGIN_API release() override { return static_cast<Steinberg::uint32>(mRefs.fetch_sub(1) - 1); }

    int32_t Refs() const { return mRefs.load(); }
    int32_t CallsAfterRelease() const { return mLateCalls.load(); }
    int32_t Revived() const { return mRevived.load(); }
    int32_t Calls() const { return mCalls.load(); }

private:
    // A call takes a little while, as a host's does: the handler must stay
    // held from its start to its end.
    tresult Called()
    {
        bool late = mRefs.load() <= 0;
        for (int i = 0; i < 64; ++i)
            mWork.fetch_add(1, std::memory_order_relaxed);
        late = late || mRefs.load() <= 0;
        if (late)
            mLateCalls.fetch_add(1);
        mCalls.fetch_add(1);
        return Steinberg::kResultOk;
    }
    std::atomic<int32_t> mWork{0};
    std::atomic<int32_t> mRefs{0};
    std::atomic<bool> mEverHeld{false};
    std::atomic<int32_t> mLateCalls{0};
    std::atomic<int32_t> mRevived{0};
    std::atomic<int32_t> mCalls{0};
};

TEST(HostComponentHandler, EditsWhileTheHostReplacesAndClearsTheHandlerNeverReachAReleasedOne)
{
    constexpr int kTurns = 4000;
    std::vector<std::unique_ptr<CountedHandler>> handlers;
    for (int i = 0; i < kTurns; ++i)
        handlers.push_back(std::make_unique<CountedHandler>());
    auto* controller = new TestController();
    std::atomic<bool> hostDone{false};
    std::atomic<int64_t> edits{0};
    std::thread host([&] {
        // Each turn waits for the edits to go on, so that both threads
        // always overlap (the whole run within a deadline of seconds).
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        int64_t seen = 0;
        for (int i = 0; i < kTurns; ++i)
        {
            while (edits.load() == seen && std::chrono::steady_clock::now() < deadline)
                std::this_thread::yield();
            seen = edits.load();
            controller->setComponentHandler(handlers[static_cast<size_t>(i)].get());
            if (i % 3 == 0)
                controller->setComponentHandler(nullptr);
        }
        hostDone = true;
    });
    std::thread editor([&] {
        Steinberg::Vst::ParamID id = 0;
        while (!hostDone.load())
        {
            edits.fetch_add(1);
            controller->beginEdit(id);
            controller->performEdit(id, 0.5);
            controller->endEdit(id);
            controller->RestartHostComponent(Steinberg::Vst::kParamValuesChanged);
            id = (id + 1) % 64;
        }
    });
    host.join();
    editor.join();
    // With no call in flight, clearing lets go of every handler held so far.
    controller->setComponentHandler(nullptr);
    EXPECT_FALSE(controller->HasHostComponentHandler());
    int32_t calls = 0;
    for (size_t i = 0; i < handlers.size(); ++i)
    {
        const CountedHandler& h = *handlers[i];
        calls += h.Calls();
        EXPECT_EQ(h.CallsAfterRelease(), 0) << "handler " << i;
        EXPECT_EQ(h.Revived(), 0) << "handler " << i;
        EXPECT_EQ(h.Refs(), 0) << "handler " << i;
    }
    EXPECT_GT(calls, 0);
    controller->release();
}

// The handler the host sets is the one called, answers included; cleared,
// nothing is called and the calls answer that no handler took them.
TEST(HostComponentHandler, CallsGoToTheCurrentHandlerAndFailWithoutOne)
{
    CountedHandler first;
    CountedHandler second;
    auto* controller = new TestController();
    EXPECT_EQ(controller->performEdit(1, 0.25), Steinberg::kResultFalse);
    controller->setComponentHandler(&first);
    EXPECT_EQ(first.Refs(), 1);
    EXPECT_EQ(controller->performEdit(1, 0.25), Steinberg::kResultOk);
    controller->setComponentHandler(&second);
    EXPECT_EQ(first.Refs(), 0);
    EXPECT_EQ(second.Refs(), 1);
    EXPECT_EQ(controller->RestartHostComponent(Steinberg::Vst::kLatencyChanged), Steinberg::kResultOk);
    EXPECT_EQ(first.Calls(), 1);
    EXPECT_EQ(second.Calls(), 1);
    controller->setComponentHandler(nullptr);
    EXPECT_EQ(second.Refs(), 0);
    EXPECT_EQ(controller->endEdit(1), Steinberg::kResultFalse);
    EXPECT_EQ(controller->startGroupEdit(), Steinberg::kNotImplemented);
    EXPECT_EQ(second.Calls(), 1);
    controller->release();
}

} // namespace
} // namespace Korvane::WrapperLib
