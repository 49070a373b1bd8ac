#include <gtest/gtest.h>

#include <atomic>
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
