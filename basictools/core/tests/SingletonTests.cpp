#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <thread>
#include <vector>

#include "basictools/Singleton.h"

namespace {
std::atomic<int> gCreated{0};
std::atomic<int> gDestroyed{0};

struct Plain : CSingleton<Plain>
{
    Plain() { ++gCreated; }
    ~Plain() override { ++gDestroyed; }
    int value = 0;
};

struct Counted : CRefCountedSingleton<Counted>
{
    Counted() { ++gCreated; }
    ~Counted() override { ++gDestroyed; }
};

bool gThrow = true;
struct Throwing : CSingleton<Throwing>
{
    Throwing()
    {
        if (gThrow)
            throw std::runtime_error("ctor");
    }
};
} // namespace

TEST(SingletonTest, CreatedOnceAcrossThreadsAndRecreatedAfterDestroy)
{
    gCreated = 0;
    gDestroyed = 0;
    std::vector<std::thread> threads;
    std::vector<Plain*> seen(8);
    for (int i = 0; i < 8; ++i)
        threads.emplace_back([&seen, i] { seen[i] = &Plain::GetInstance(); });
    for (auto& t : threads)
        t.join();
    EXPECT_EQ(gCreated, 1);
    for (auto* p : seen)
        EXPECT_EQ(p, seen[0]);
    Plain::GetInstance().value = 5;
    Plain::Destroy();
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_FALSE(Plain::Exists());
    EXPECT_EQ(Plain::GetInstance().value, 0);
    EXPECT_EQ(gCreated, 2);
    Plain::Destroy();
    Plain::Destroy();
    EXPECT_EQ(gDestroyed, 2);
}

TEST(SingletonTest, RefCountedLivesWhileReferenced)
{
    gCreated = 0;
    gDestroyed = 0;
    auto first = std::make_unique<Counted::Ref>();
    auto second = std::make_unique<Counted::Ref>();
    EXPECT_EQ(gCreated, 1);
    EXPECT_EQ(Counted::GetRefCount(), 2);
    second.reset();
    EXPECT_EQ(gDestroyed, 0);
    EXPECT_TRUE(Counted::Exists());
    first.reset();
    EXPECT_EQ(gDestroyed, 1);
    EXPECT_FALSE(Counted::Exists());
}

TEST(SingletonTest, ThrowingConstructorLeavesHolderEmpty)
{
    gThrow = true;
    EXPECT_THROW(Throwing::GetInstance(), std::runtime_error);
    EXPECT_FALSE(Throwing::Exists());
    gThrow = false;
    EXPECT_NO_THROW(Throwing::GetInstance());
    EXPECT_TRUE(Throwing::Exists());
    Throwing::Destroy();
}

namespace {
// Singletons that note their destruction on the standard error stream, which
// a death test reads: the earlier one ends the later one in its destructor,
// as the look-and-feel ends the colour and font tables.
void Note(const char* text)
{
    (void)::write(2, text, std::strlen(text));
}
struct Later : CSingleton<Later>
{
    ~Later() override { Note("later;"); }
};
struct Earlier : CSingleton<Earlier>
{
    ~Earlier() override
    {
        Note("earlier;");
        Later::Destroy();
    }
};
} // namespace

// At the end of the process the instances go newest first, and one may still
// end another in its destructor.
TEST(SingletonDeathTest, TheProcessEndDestroysTheNewestFirst)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Earlier::GetInstance();
            Later::GetInstance();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^later;earlier;$");
}

// An instance made again after its destruction is the newest one.
TEST(SingletonDeathTest, AnInstanceMadeAgainIsTheNewest)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Later::GetInstance();
            Earlier::GetInstance();
            Later::Destroy();
            Note("|");
            Later::GetInstance();
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^later;\\|later;earlier;$");
}

// Kept to the end of the process, the instances are never destroyed.
TEST(SingletonDeathTest, KeptInstancesOutliveTheProcessEnd)
{
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            Earlier::GetInstance();
            Later::GetInstance();
            KeepSingletonsToProcessEnd();
            Note("kept;");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "^kept;$");
}
