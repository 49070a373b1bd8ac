// Emitting through adapter connections must not allocate: allocations are
// counted with a replaced global operator new in this program.
#include <atomic>
#include <cstdlib>
#include <new>

#include <gtest/gtest.h>

#include "jucekorvanelib/DeclarativeUI/Signals.h"

namespace {
// Connects three signals to four slots through one connector, fires each signal once as a warm-up,
// then reads the counter on both sides of 100 more rounds. The slots only add to two local totals,
// so an allocation in between would come from the emission path itself.
std::atomic<long> gAllocations{0};
}

// The counting replacements below pair malloc with free on purpose; GCC
// cannot see that the replaced new and delete belong together.
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"

void* operator new(std::size_t size)
{
    ++gAllocations;
    // malloc(0) may return null, so an empty request asks for one byte; null then means only that
    // memory ran out.
    if (void* p = std::malloc(size ? size : 1))
        return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }

using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

TEST(AdapterAllocation, EmissionsAllocateNothing)
{
    Signals sender;
    Slots receiver;
    boost::signals2::signal<void(int)> intSignal;
    boost::signals2::signal<void(const std::string&, int)> textSignal;
    boost::signals2::signal<void(double, int)> doubleInt;
    sender.RegisterSignal("Int", &intSignal);
    sender.RegisterSignal("Text", &textSignal);
    sender.RegisterSignal("DoubleInt", &doubleInt);
    long sum = 0;
    std::size_t chars = 0;
    receiver.RegisterSlot<void(const std::string&, int)>("Named", [&](const std::string& s, int v) {
        chars += s.size();
        sum += v;
    });
    receiver.RegisterSlot<void(const std::string&)>("Text", [&](const std::string& s) { chars += s.size(); });
    receiver.RegisterSlot<void(int, int, int)>("Three", [&](int a, int b, int c) { sum += a + b + c; });
    receiver.RegisterSlot<void(int)>("Direct", [&](int v) { sum += v; });

    SignalConnector connector(&sender, &receiver);
    // The literal is too long for a string's inner buffer, so building it again for each call
    // would show up in the count.
    ASSERT_TRUE(connector.Connect("Int", "Named('a fairly long literal text beyond any small buffer', $1)"));
    ASSERT_TRUE(connector.Connect("Int", "Direct"));
    ASSERT_TRUE(connector.Connect("Text", "Text($1)"));
    ASSERT_TRUE(connector.Connect("DoubleInt", "Three($2, 5, $2)"));

    const std::string text(64, 'x');
    // The first emissions stay outside the measurement, which covers repeated calls only.
    intSignal(1);
    textSignal(text, 2);
    doubleInt(0.5, 3);
    const long before = gAllocations.load();
    for (int i = 0; i < 100; ++i) {
        intSignal(i);
        textSignal(text, i);
        doubleInt(0.5, i);
    }
    EXPECT_EQ(gAllocations.load() - before, 0);
    // Slots that never ran would allocate nothing either, so the totals must have moved: the
    // warm-up round adds 1 + 1 + (3 + 5 + 3) = 13 to sum.
    EXPECT_GT(sum, 0);
    EXPECT_GT(chars, 0u);
}
