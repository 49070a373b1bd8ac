// Processors manager over the real engine module named by one processor
// descriptor (the descriptor store is process-wide: this binary fills it once).
#include <gtest/gtest.h>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

#include "SlotOwnerFakes.h"
#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"
#include "wrapperlib/KorvaneProcessor/ProcessorsManager.h"
#include "jucekorvanelib/debug/tests/NullPerformanceManager.h"

namespace Korvane::WrapperLib {
namespace {

class ProcessorsManagerTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        if (ProcessorDescriptors::Get().size() == 0)
            ProcessorDescriptors::Get().AddDescriptor(QUIRVEL_PROCESSOR_LIBRARY, "quirvelvProcessor", true);
    }
    IParametersModifier* Owner() { return &mOwner; }

    Testing::TestOwner mOwner;
};

TEST_F(ProcessorsManagerTest, OneDescriptorGivesOneSlotWithTheMainEngine)
{
    ProcessorsManager m;
    ASSERT_TRUE(m.Init(Owner()));
    EXPECT_EQ(m.GetSlotCount(), 1u);
    ASSERT_TRUE(m.LoadPlugInsFactories());
    ProcessorHandler* h = m.GetCurrentHandler(0);
    ASSERT_NE(h, nullptr);
    EXPECT_TRUE(h->IsInitialised());
    EXPECT_EQ(m.Current()[0].mProcessorId, 0);
    EXPECT_FLOAT_EQ(m.Current()[0].mSampleRate, 44100.0f);

    // A second load changes nothing.
    EXPECT_TRUE(m.LoadPlugInsFactories());
    EXPECT_EQ(m.GetCurrentHandler(0), h);
    // The same processor id only re-applies the set-up.
    EXPECT_TRUE(m.PutProcessorInstanceInSlot(m.Current()[0], 0, 66));
    EXPECT_EQ(m.GetCurrentHandler(0), h);
    // Id -1 empties the entry.
    EXPECT_TRUE(m.PutProcessorInstanceInSlot(m.Current()[0], -1, 66));
    EXPECT_EQ(m.GetCurrentHandler(0), nullptr);
    EXPECT_EQ(m.Current()[0].mProcessorId, -1);
}

// The handlers the manager makes time their background loads for the
// performance manager it was given.
TEST_F(ProcessorsManagerTest, HandlersGetThePerformanceManager)
{
    JuceKorvaneLib::Performance::Testing::NullPerformanceManager performance;
    ProcessorsManager m;
    ASSERT_TRUE(m.Init(Owner(), &performance));
    ASSERT_TRUE(m.LoadPlugInsFactories());
    ASSERT_NE(m.GetCurrentHandler(0), nullptr);
    EXPECT_EQ(m.GetCurrentHandler(0)->GetPerformanceManager(), &performance);
    EXPECT_TRUE(m.PutProcessorInstanceInSlot(m.Current()[0], -1, 66));
    EXPECT_TRUE(m.PutProcessorInstanceInSlot(m.Current()[0], 0, 66));
    ASSERT_NE(m.GetCurrentHandler(0), nullptr);
    EXPECT_EQ(m.GetCurrentHandler(0)->GetPerformanceManager(), &performance);

    ProcessorsManager without;
    ASSERT_TRUE(without.Init(Owner()));
    ASSERT_TRUE(without.LoadPlugInsFactories());
    EXPECT_EQ(without.GetCurrentHandler(0)->GetPerformanceManager(), nullptr);
}

TEST_F(ProcessorsManagerTest, RateAndHostBlockAreAppliedAndRefusalsReset)
{
    ProcessorsManager m;
    ASSERT_TRUE(m.Init(Owner()));
    ASSERT_TRUE(m.LoadPlugInsFactories());
    m.SetUpProcessing(96000.0f, std::nullopt);
    EXPECT_FLOAT_EQ(m.Current()[0].mSampleRate, 96000.0f);
    m.SetUpProcessing(96000.0f, 512u);
    EXPECT_EQ(m.Current()[0].mHostBlockSize, 512u);
    // A fixed host block of 4096 is refused by the handler: the entry forgets it.
    m.SetUpProcessing(96000.0f, 4096u);
    EXPECT_FALSE(m.Current()[0].mHostBlockSize.has_value());
}

TEST_F(ProcessorsManagerTest, AudioThreadSkipsASlotTheControllerHolds)
{
    ProcessorsManager m;
    ASSERT_TRUE(m.Init(Owner()));
    m.LockSlot(true, 0);
    EXPECT_FALSE(m.TryLockSlotForAudio(0));
    m.LockSlot(false, 0);
    EXPECT_TRUE(m.TryLockSlotForAudio(0));
    m.UnlockSlotForAudio(0);
}

// The thread holding a slot may take it again; the slot stays held until the
// last matching release, and another controller-side thread waits that long.
TEST_F(ProcessorsManagerTest, AHeldSlotIsTakenAgainByItsHolderOnly)
{
    ProcessorsManager m;
    ASSERT_TRUE(m.Init(Owner()));
    m.LockSlot(true, 0);
    m.LockSlot(true, 0);
    m.LockSlot(false, 0);
    EXPECT_FALSE(m.TryLockSlotForAudio(0));
    std::atomic<bool> otherHolds{false};
    std::thread other([&] {
        m.LockSlot(true, 0);
        otherHolds.store(true);
        m.LockSlot(false, 0);
    });
    // The other thread cannot take the slot while this one holds it (it would
    // be seen holding it before this thread lets go).
    EXPECT_FALSE(otherHolds.load());
    m.LockSlot(false, 0);
    other.join();
    EXPECT_TRUE(otherHolds.load());
    EXPECT_TRUE(m.TryLockSlotForAudio(0));
    m.UnlockSlotForAudio(0);
}

// The outgoing entry is held apart from the slot: the controller retiring an
// engine leaves the slot to the audio thread, which only finds the outgoing
// entry taken; an install that holds the entry already may keep it.
TEST_F(ProcessorsManagerTest, TheOutgoingEntryIsHeldApartFromTheSlot)
{
    ProcessorsManager m;
    ASSERT_TRUE(m.Init(Owner()));
    bool own = true;
    m.LockOutgoing(true, 0);
    EXPECT_FALSE(m.TryLockOutgoingForAudio(0, own));
    EXPECT_FALSE(own);
    EXPECT_TRUE(m.TryLockSlotForAudio(0));
    m.UnlockSlotForAudio(0);
    m.LockOutgoing(false, 0);

    ASSERT_TRUE(m.TryLockOutgoingForAudio(0, own));
    EXPECT_FALSE(own);
    ASSERT_TRUE(m.TryLockOutgoingForAudio(0, own));
    EXPECT_TRUE(own);
    m.UnlockOutgoingForAudio(0);
    // A held slot leaves the outgoing entry free, and the other way round.
    m.LockSlot(true, 0);
    EXPECT_TRUE(m.TryLockOutgoingForAudio(0, own));
    m.UnlockOutgoingForAudio(0);
    m.LockSlot(false, 0);
}

TEST_F(ProcessorsManagerTest, WithoutOwnerNothingIsPutInASlot)
{
    ProcessorsManager m;
    ProcessorSlot entry;
    EXPECT_FALSE(m.PutProcessorInstanceInSlot(entry, 0, 66));
}

} // namespace
} // namespace Korvane::WrapperLib

#include <condition_variable>
#include <mutex>

#include "FakeEngine.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {
namespace {

TEST_F(ProcessorsManagerTest, MainEngineReleasedIsCachedAndTakenBack)
{
    ProcessorsManager m;
    ASSERT_TRUE(m.Init(Owner()));
    ASSERT_TRUE(m.LoadPlugInsFactories());
    ProcessorHandler* h = m.GetCurrentHandler(0);
    ASSERT_TRUE(m.PutProcessorInstanceInSlot(m.Current()[0], -1, 66));  // capacity 0, still cached
    EXPECT_EQ(m.GetCachedCount(), 1u);
    ASSERT_TRUE(m.PutProcessorInstanceInSlot(m.Current()[0], 0, 66));
    EXPECT_EQ(m.GetCurrentHandler(0), h);  // the same engine, not a new one
    EXPECT_EQ(m.GetCachedCount(), 0u);
}

TEST_F(ProcessorsManagerTest, FillMakesWhatTheMinimumAndTheRoomAllow)
{
    struct Case
    {
        uint32_t capacity, minCount, maxCount;
        size_t made;
    };
    // Slot 0 already holds one engine of the processor.
    for (const Case& c : {Case{2, 2, 2, 1}, Case{1, 2, 2, 0}, Case{5, 3, 1, 0}, Case{0, 2, 2, 0}})
    {
        ProcessorsManager m;
        ASSERT_TRUE(m.Init(Owner()));
        ASSERT_TRUE(m.LoadPlugInsFactories());
        m.SetCacheSettings({{0, ProcessorsManager::CacheSetting{c.minCount, c.maxCount}}}, c.capacity);
        EXPECT_EQ(m.GetCachedCount(), c.made) << c.capacity << " " << c.minCount << " " << c.maxCount;
    }
}

// The cache's table grows for a larger capacity: the engines it holds stay
// in it, the oldest still first, and each is parked again; a table with room
// enough is left as it is.
TEST_F(ProcessorsManagerTest, AGrownCacheKeepsItsEnginesAndParksThemAgain)
{
    std::vector<std::unique_ptr<Testing::FakeFactory>> factories;
    std::vector<Testing::FakeEngine*> engines;
    ProcessorsManager m;
    ASSERT_TRUE(m.Init(Owner()));
    ASSERT_TRUE(m.LoadPlugInsFactories());
    const int32_t main = ProcessorDescriptors::Get().FindMainDescriptor()->mIndex;
    m.SetCacheSettings({{main, ProcessorsManager::CacheSetting{0, 8}}}, 8);
    ASSERT_EQ(m.GetCachedCount(), 0u);
    for (int k = 0; k < 3; ++k)
    {
        factories.push_back(std::make_unique<Testing::FakeFactory>(Testing::FakeEngine::Config{}));
        ProcessorSlot e;
        e.mProcessorId = main;
        e.mHandler = std::make_unique<ProcessorHandler>("Fake", 66, factories.back().get());
        ASSERT_TRUE(e.mHandler->Initialize(false));
        engines.push_back(factories.back()->last);
        ASSERT_TRUE(m.AddToCacheOrDestroy(std::move(e)));
    }
    const auto parked = [&] {
        std::vector<int> n;
        for (const Testing::FakeEngine* engine : engines)
            n.push_back(engine->enterCacheCalls);
        return n;
    };
    EXPECT_EQ(parked(), (std::vector<int>{1, 1, 1}));
    m.ReserveCache(3);
    EXPECT_EQ(parked(), (std::vector<int>{1, 1, 1}));
    m.ReserveCache(1000);
    EXPECT_EQ(parked(), (std::vector<int>{2, 2, 2}));
    ASSERT_EQ(m.GetCachedCount(), 3u);
    EXPECT_EQ(m.CountEngines(main), 3u + (m.GetCurrentHandler(0) != nullptr ? 1u : 0u));
    for (Testing::FakeEngine* engine : engines)
    {
        ProcessorSlot taken;
        ASSERT_TRUE(m.TakeFromCache(main, taken));
        EXPECT_EQ(taken.mHandler->GetProcessor(), engine);
    }
    EXPECT_EQ(m.GetCachedCount(), 0u);
}

class LineCollector : public CLog::Output
{
public:
    void OnNewLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mutex);
        lines.push_back(line);
        cv.notify_all();
    }
    std::mutex mutex;
    std::condition_variable cv;
    std::vector<std::string> lines;
};

TEST(ProcessorGC, QueuedEnginesAreDestroyedInOnePassOnTheWorker)
{
    LineCollector sink;
    CLog& log = CLog::GetInstance();
    log.SetLogInRelease(true);
    log.SetCategoryLevel("ProcessorGC", kLogDebug);
    log.SetOutput(&sink);
    {
        ProcessorsManager::ProcessorCache::ProcessorGC gc;
        Testing::FakeFactory factory({});
        for (int i = 0; i < 3; ++i)
        {
            ProcessorSlot e;
            e.mHandler = std::make_unique<ProcessorHandler>("Fake", 66, &factory);
            gc.Push(std::move(e));
        }
        gc.Start();
        std::unique_lock<std::mutex> lock(sink.mutex);
        ASSERT_TRUE(sink.cv.wait_for(lock, std::chrono::seconds(10), [&] {
            for (const auto& l : sink.lines)
                if (l.find("Destroying 3 cached processor(s)") != std::string::npos)
                    return true;
            return false;
        }));
    }
    log.SetOutput(nullptr);
    int passes = 0;
    for (const auto& l : sink.lines)
        passes += l.find("Destroying ") != std::string::npos ? 1 : 0;
    EXPECT_EQ(passes, 1);
}

} // namespace
} // namespace Korvane::WrapperLib
