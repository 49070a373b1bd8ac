/*
 * Checks that a sample reaches its slot without the audio thread allocating or freeing memory.
 * Global operator new and delete are replaced by counting versions, and AudioBlock plays the audio
 * thread: with counting on, it drains the queue, collects the changed slots and updates. Tests
 * push data from the test thread or a worker, run a block, then look at slots and counts. Tests
 * built only with QV_TEST_WRITE_SOUND_FILES load WAV files written to the temporary directory.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <new>
#include <string>
#include <thread>
#include <vector>

#include "testsupport/WaitFor.h"

#include "oscslot/SampleHandover.h"

#ifdef QV_TEST_WRITE_SOUND_FILES
#include <sndfile.h>
#endif

// Allocation counting: every operator new / delete of a thread that has
// counting switched on is counted.
namespace {
// Kept per thread, so what a parallel worker allocates stays out of an audio block's counts.
thread_local bool tCounting = false;
std::atomic<int> gAllocations{0};
std::atomic<int> gFrees{0};
}  // namespace

void* operator new(std::size_t n)
{
    if (tCounting)
        ++gAllocations;
    // malloc(0) may return null, which would be taken for a failure here, so a zero-size request
    // asks for one byte.
    if (void* p = std::malloc(n == 0 ? 1 : n))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept
{
    if (tCounting && p != nullptr)
        ++gFrees;
    std::free(p);
}
void operator delete(void* p, std::size_t) noexcept
{
    ::operator delete(p);
}
// The array and nothrow forms: quirvelv/tests/support/AllocationForms.cpp.

namespace {

using namespace Korvane::engine;

struct TestData {
    std::vector<std::int16_t> samples;
};

class TestManager final : public SampleManager<TestData, 1, 0> {
public:
    // Stop is called here because the Load override and lastResult still exist; after this body, a
    // virtual call would no longer reach this class.
    ~TestManager() { resources.Stop(); }
    void Load(int slot, const std::vector<std::uint8_t>& path) override
    {
        lastResult = LoadSampleFile(*this, slot, path);
    }
    bool lastResult = false;
};

// One block of the audio thread's side of the hand-over, with counting on.
void AudioBlock(TestManager& m, int& allocations, int& frees)
{
    gAllocations = 0;
    gFrees = 0;
    tCounting = true;
    m.changedThisBlock.clear();
    m.ProcessMainQueue();
    m.TakeChangedSlots();
    m.Update();
    tCounting = false;
    allocations = gAllocations.load();
    frees = gFrees.load();
}

}  // namespace

TEST(SampleHandover, InstallNeitherAllocatesNorFreesOnTheAudioThread)
{
    // The counter itself sees an allocation made with counting on.
    gAllocations = 0;
    tCounting = true;
    // Makes up to two allocations, the vector and its buffer. Without this check, a counter that
    // never moves would let the zero counts below pass.
    auto* probe = new std::vector<int>(4);
    delete probe;
    tCounting = false;
    ASSERT_GE(gAllocations.load(), 1);

    TestManager m;
    int allocations = -1, frees = -1;
    // Round 0 fills an empty slot; rounds 1 and 2 replace a sample, the case where dropping the
    // old one could free memory.
    for (int round = 0; round < 3; ++round) {
        auto data = MakeEmptySample(m);
        data->samples.assign(64, static_cast<std::int16_t>(round));
        ASSERT_TRUE(PushInstall(m, 0, data));
        // With the test's own reference gone, a last reference dropped inside the block would show
        // up as a free.
        data.reset();
        AudioBlock(m, allocations, frees);
        EXPECT_EQ(allocations, 0) << round;
        EXPECT_EQ(frees, 0) << round;
        ASSERT_TRUE(m.slots[0]);
        EXPECT_EQ(m.slots[0]->samples[0], round);
        EXPECT_TRUE(m.changedThisBlock.contains(0));
    }
    // The block after an install only drops the deferred reference.
    AudioBlock(m, allocations, frees);
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frees, 0);
}

TEST(SampleHandover, SameObjectTwiceListsSlotOnce)
{
    TestManager m;
    auto first = MakeEmptySample(m);
    auto second = MakeEmptySample(m);
    m.SetSlotData(0, first);
    m.SetSlotData(0, second);
    // Installing the object already in the slot still retires a reference, hence three retired
    // entries from three calls but one changed slot.
    m.SetSlotData(0, second);
    EXPECT_EQ(m.changedSlots.size(), 1u);
    ASSERT_EQ(m.retired.size(), 3u);
    EXPECT_FALSE(m.retired[0]);  // the slot was empty before
    EXPECT_EQ(m.retired[1], first);
    EXPECT_EQ(m.retired[2], second);
}

TEST(SampleHandover, InvalidSlotOrEmptyDataInstallsNothing)
{
    TestManager m;
    InstallSample(&m, 1, MakeEmptySample(m));
    InstallSample(&m, -1, MakeEmptySample(m));
    InstallWavetable(&m, 0, std::shared_ptr<TestData>{});
    EXPECT_FALSE(m.slots[0]);
    EXPECT_TRUE(m.changedSlots.empty());
}

TEST(SampleHandover, FullRingRefusesThenWaitingPushSucceedsAfterDrain)
{
    TestManager m;
    auto data = MakeEmptySample(m);
    // Nothing drains the ring in this loop: it takes ten entries and refuses the eleventh.
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(PushInstall(m, 0, data)) << i;
    EXPECT_FALSE(PushInstall(m, 0, data));

    std::atomic<bool> pushed{false};
    std::atomic<int> refused{0};
    std::thread worker([&] { pushed = PushInstallWaiting(m, 0, data, &InstallSample<TestData, 1, 0>, &refused); });
    // The worker has tried and been refused: it is waiting, not just late.
    ASSERT_TRUE(Korvane::TestSupport::WaitFor([&] { return refused.load() >= 2; }));
    EXPECT_FALSE(pushed.load());
    int allocations = 0, frees = 0;
    // Draining the ten entries makes room for the worker's next try. It must precede join, which
    // would otherwise wait for a push that cannot succeed.
    AudioBlock(m, allocations, frees);
    worker.join();
    EXPECT_TRUE(pushed.load());
    EXPECT_EQ(allocations, 0);
    EXPECT_EQ(frees, 0);
}

TEST(SampleHandover, WaitingPushGivesUpAtShutdown)
{
    TestManager m;
    auto data = MakeEmptySample(m);
    for (int i = 0; i < 10; ++i)
        ASSERT_TRUE(PushInstall(m, 0, data));
    std::atomic<int> result{-1};
    std::atomic<int> refused{0};
    std::thread worker([&] { result = PushInstallWaiting(m, 0, data, &InstallSample<TestData, 1, 0>, &refused) ? 1 : 0; });
    ASSERT_TRUE(Korvane::TestSupport::WaitFor([&] { return refused.load() >= 2; }));
    EXPECT_EQ(result.load(), -1);  // still retrying: processing has stopped
    // No block runs in this test, so the ring stays full and Stop is what lets the worker return
    // before join.
    m.resources.Stop();
    worker.join();
    EXPECT_EQ(result.load(), 0);
}

TEST(SampleHandover, Utf8ToWide)
{
    std::wstring w;
    EXPECT_TRUE(Utf8ToWide("/tmp/\xC3\xA9t\xC3\xA9.wav", w));
    EXPECT_EQ(w, L"/tmp/\u00e9t\u00e9.wav");
    // A lead byte at the end, bytes UTF-8 never uses, and a lead byte before a plain character.
    // Failure must also clear the output of an earlier success.
    const char* invalid[] = {"bad\xC3", "\xFF\xFE", "a\xC3(b"};
    for (const char* s : invalid) {
        EXPECT_FALSE(Utf8ToWide(s, w)) << s;
        EXPECT_TRUE(w.empty());
    }
}

#ifdef QV_TEST_WRITE_SOUND_FILES
namespace {

std::string WriteWav(const std::string& name, int rate, int channels, int frames)
{
    const std::string path = (std::filesystem::temp_directory_path() / name).string();
    SF_INFO info{};
    info.samplerate = rate;
    info.channels = channels;
    info.format = SF_FORMAT_WAV | SF_FORMAT_PCM_16;
    SNDFILE* f = sf_open(path.c_str(), SFM_WRITE, &info);
    if (f == nullptr)
        return {};
    std::vector<float> buffer(static_cast<std::size_t>(frames) * static_cast<std::size_t>(channels), 0.25f);
    sf_writef_float(f, buffer.data(), frames);
    sf_close(f);
    return path;
}

std::vector<std::uint8_t> Bytes(const std::string& s) { return std::vector<std::uint8_t>(s.begin(), s.end()); }

bool WaitForInstall(TestManager& m)
{
    // At most 400 tries 5 ms apart, about two seconds. Each try runs a block, since a finished
    // load reaches the slot only there.
    for (int i = 0; i < 400; ++i) {
        int a = 0, fr = 0;
        AudioBlock(m, a, fr);
        if (m.slots[0])
            return true;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return false;
}

}  // namespace

TEST(SampleHandover, DefaultLoadJobRefusesFilesShorterThanOneMillisecond)
{
    struct Case {
        int frames;
        int channels;
        bool installed;
    };
    // One millisecond at 44100 Hz is 44.1 frames, so 44 are too few and 45 enough, whatever the
    // channel count. The 500 frames are long enough but have three channels, which the job
    // refuses.
    const Case cases[] = {{44, 1, false}, {45, 1, true}, {45, 2, true}, {500, 3, false}};
    for (const Case& c : cases) {
        const std::string path =
            WriteWav("qv_handover_" + std::to_string(c.frames) + "_" + std::to_string(c.channels) + ".wav", 44100,
                     c.channels, c.frames);
        ASSERT_FALSE(path.empty());
        TestManager m;
        const auto bytes = Bytes(path);
        ASSERT_TRUE(m.RequestLoad(0, bytes));
        m.Update();  // posts the load job
        if (c.installed) {
            EXPECT_TRUE(WaitForInstall(m)) << c.frames;
        } else {
            // The job ends with the slot released and nothing installed.
            for (int i = 0; i < 400 && m.busy[0].load() != 0; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(5));
            EXPECT_EQ(m.busy[0].load(), 0);
            int a = 0, fr = 0;
            AudioBlock(m, a, fr);
            EXPECT_FALSE(m.slots[0]) << c.frames;
        }
        std::filesystem::remove(path);
    }
}

TEST(SampleHandover, LengthLimitCutsFrames)
{
    const std::string path = WriteWav("qv_handover_long.wav", 48000, 1, 480000);
    ASSERT_FALSE(path.empty());
    std::wstring wide;
    ASSERT_TRUE(Utf8ToWide(path, wide));
    DecodedSoundFile file;
    // The limit is in milliseconds: 500 at 48000 Hz are 24000 frames. With -1 all 480000 are read,
    // replacing the earlier contents of the same object.
    ASSERT_TRUE(ReadSoundFile(wide, 500, file));
    EXPECT_EQ(file.left.size(), 24000u);
    ASSERT_TRUE(ReadSoundFile(wide, -1, file));
    EXPECT_EQ(file.left.size(), 480000u);
    DecodedSoundFile missing;
    EXPECT_FALSE(ReadSoundFile(L"/nonexistent/qv_none.wav", 0, missing));
    std::filesystem::remove(path);
}
#endif
