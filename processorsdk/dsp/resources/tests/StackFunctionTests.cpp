/*
 * Checks stack_function through side effects: a run counter shows whether a command ran, and
 * shared_ptr use counts show how many holders keep a live copy of the capture. A wrong count means
 * a capture was leaked, or destroyed too early or twice.
 */
#include <gtest/gtest.h>

#include <memory>

#include "resources/StackFunction.h"

using Korvane::stlutils::stack_function;

namespace {

using Command = stack_function<64, void, bool>;

TEST(StackFunction, RunsUnlessSkippedAndEmptyHolderDoesNothing)
{
    int runs = 0;
    Command command([&runs] { ++runs; });
    command(true);
    EXPECT_EQ(runs, 0);
    command(false);
    // The skip flag defaults to false, so this call runs the command too.
    command();
    EXPECT_EQ(runs, 2);

    Command empty;
    EXPECT_TRUE(empty.is_empty());
    empty(false); // must not crash
}

TEST(StackFunction, CopiesMovesAndDestroysCapturedReferences)
{
    auto data = std::make_shared<int>(7);
    int seen = 0;
    {
        Command a([data, &seen] { seen = *data; });
        EXPECT_EQ(data.use_count(), 2);
        Command b(a);
        EXPECT_EQ(data.use_count(), 3);
        Command c;
        c = b;
        EXPECT_EQ(data.use_count(), 4);
        // Moving hands the captured pointer over and then resets the source, so the count stays at
        // 4.
        Command d(std::move(c));
        EXPECT_FALSE(d.is_empty());
        EXPECT_TRUE(c.is_empty()); // NOLINT: moved-from holders are left empty
        EXPECT_EQ(data.use_count(), 4);
        d();
        EXPECT_EQ(seen, 7);
        a.reset();
        EXPECT_TRUE(a.is_empty());
        // Left are data itself and the captures in b and d.
        EXPECT_EQ(data.use_count(), 3);
    }
    EXPECT_EQ(data.use_count(), 1);
}

TEST(StackFunction, AssignmentReplacesThePreviousCommand)
{
    auto first = std::make_shared<int>(1);
    auto second = std::make_shared<int>(2);
    int seen = 0;
    Command command([first, &seen] { seen = *first; });
    command = Command([second, &seen] { seen = *second; });
    // Assignment resets the old command before taking the new one, which releases its capture at
    // once.
    EXPECT_EQ(first.use_count(), 1);
    EXPECT_EQ(second.use_count(), 2);
    command();
    EXPECT_EQ(seen, 2);
}

TEST(StackFunction, TypicalCommandFitsBothStorageSizes)
{
    // A function pointer, an owner pointer, two integers and one shared
    // pointer: the largest command the engine queues.
    void (*fn)(void*, int, int, std::shared_ptr<int>) = nullptr;
    void* owner = nullptr;
    int a = 0, b = 0;
    std::shared_ptr<int> p;
    auto lambda = [fn, owner, a, b, p] { if (fn) fn(owner, a, b, p); };
    EXPECT_TRUE((stack_function<64>::Fits<decltype(lambda)>));
    // With 8-byte pointers this fits exactly: dispatch pointer 8, fn 8, owner 8, two ints 8 and
    // shared pointer 16 make 48.
    EXPECT_TRUE((stack_function<48>::Fits<decltype(lambda)>));
    struct Big { char bytes[64]; };
    Big big{};
    auto tooBig = [big] { (void)big; };
    // The 64 captured bytes alone would fill the storage; the dispatch pointer pushes the size
    // past it.
    EXPECT_FALSE((stack_function<64>::Fits<decltype(tooBig)>));
}

} // namespace
