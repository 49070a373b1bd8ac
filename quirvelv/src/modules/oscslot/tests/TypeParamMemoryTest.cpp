/*
 * Checks a memory that keeps parameter values separately for each oscillator and effect type and
 * writes them back to the models when a type arrives. Tests send code and value pairs to
 * HandleSynthParam or HandleFxParam, then inspect the stored tables and the writes recorded by two
 * fake models. Those models feed each write straight back into the memory, so a recall runs with
 * its own echo. A Fixture supplies a fresh set with start values loaded.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <utility>
#include <vector>

#include "oscslot/TypeParamMemory.h"

using Korvane::Processor::eFXParams;
using Korvane::Processor::eSynthParams;
using Korvane::quirvel_main::TypeParamMemory;

namespace {

// Records every write; writes come straight back into the memory, as the
// real models report them as changed parameters.
template <class E>
struct RecordingModel : Korvane::staff::app::model::IModel<E, short> {
    std::vector<std::pair<int, short>> writes;
    TypeParamMemory* feedback = nullptr;
    bool synth = true;
    void Set(E index, short value) override
    {
        writes.emplace_back(static_cast<int>(index), value);
        // The call comes back while the memory is still inside its own recall, so the handlers
        // must stand being entered again.
        if (feedback != nullptr) {
            if (synth)
                feedback->HandleSynthParam({static_cast<std::uint16_t>(index), value});
            else
                feedback->HandleFxParam({static_cast<std::uint16_t>(index), value});
        }
    }
    short Get(E) override { return 0; }
};

// Value a type parameter at step k of n arrives with.
short TypeValue(int k, int n) { return static_cast<short>((k * 32767 * 2 / (n - 1) + 1) / 2); }

struct Fixture {
    RecordingModel<eSynthParams> synth;
    RecordingModel<eFXParams> fx;
    TypeParamMemory memory;
    Fixture()
    {
        memory.SetModels(&synth, &fx);
        memory.LoadDefaults();
        // Feedback is connected after the defaults are loaded. Several tests count writes from
        // zero right after this, so setup must leave none.
        synth.feedback = &memory;
        fx.feedback = &memory;
        fx.synth = false;
    }
};

}  // namespace

TEST(TypeParamMemory, TypeDecodingRoundTrips)
{
    struct Case {
        int steps;
        int code;
        bool fx;
    };
    const Case cases[] = {{24, 3, false}, {30, 13, false}, {13, 10, true}};
    for (const Case& c : cases) {
        for (int k = 0; k < c.steps; ++k) {
            Fixture f;
            f.memory.suspended = true;
            if (c.fx) {
                f.memory.HandleFxParam({static_cast<std::uint16_t>(c.code), TypeValue(k, c.steps)});
                EXPECT_EQ(f.memory.fxType[1], k);
            } else {
                f.memory.HandleSynthParam({static_cast<std::uint16_t>(c.code), TypeValue(k, c.steps)});
                EXPECT_EQ(c.code == 3 ? f.memory.osc1Type : f.memory.osc2Type, k);
            }
        }
    }
}

TEST(TypeParamMemory, RecallTable)
{
    Fixture f;
    // Oscillator 1 at type 4, Param1 changed to 20000, away to 5 and back.
    f.memory.HandleSynthParam({3, TypeValue(4, 24)});
    f.memory.HandleSynthParam({4, 20000});
    f.synth.writes.clear();
    f.memory.HandleSynthParam({3, TypeValue(5, 24)});
    ASSERT_EQ(f.synth.writes.size(), 3u);
    EXPECT_EQ(f.synth.writes[0], std::make_pair(4, short{16383}));
    f.synth.writes.clear();
    // The switch to type 5 echoed 16383 for code 4; getting 20000 back shows that the echo was
    // stored under type 5 and left type 4 alone.
    f.memory.HandleSynthParam({3, TypeValue(4, 24)});
    ASSERT_EQ(f.synth.writes.size(), 3u);
    EXPECT_EQ(f.synth.writes[0], std::make_pair(4, short{20000}));
    EXPECT_EQ(f.synth.writes[1], std::make_pair(5, short{16383}));
    EXPECT_EQ(f.synth.writes[2], std::make_pair(6, short{0}));

    // Oscillator 2 volume by class.
    struct VolumeCase {
        int type;
        short volume;
    };
    // Tests the edges: 16 and 20 still get full volume, while 15 and 21 lie just outside and get
    // 0.
    const VolumeCase volumes[] = {{16, 32767}, {20, 32767}, {15, 0}, {21, 0}, {0, 0}};
    for (const VolumeCase& v : volumes) {
        Fixture g;
        g.memory.HandleSynthParam({13, TypeValue(v.type, 30)});
        ASSERT_EQ(g.synth.writes.size(), 4u) << v.type;
        EXPECT_EQ(g.synth.writes[3], std::make_pair(20, v.volume)) << v.type;
    }

    // Effect slot 2 to type 3.
    Fixture h;
    h.memory.HandleFxParam({10, TypeValue(3, 13)});
    const short expected[6] = {14168, 19660, 13106, 0, 16383, 16383};
    ASSERT_EQ(h.fx.writes.size(), 6u);
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(h.fx.writes[static_cast<std::size_t>(i)], std::make_pair(11 + i, expected[i]));
}

TEST(TypeParamMemory, StartValuesOfOscillatorTwo)
{
    Fixture f;
    struct Case {
        int type;
        short p1, p2, p3;
    };
    const Case cases[] = {{7, 8519, 28015, 26639}, {8, 32767, 0, 0}, {9, 32767, 15629, 11665},
                          {11, 10911, 32767, 16383}, {14, 0, 0, 0}, {18, 12222, 16383, 6881}};
    for (const Case& c : cases) {
        EXPECT_EQ(f.memory.osc2Memory[c.type][0], c.p1) << c.type;
        EXPECT_EQ(f.memory.osc2Memory[c.type][1], c.p2) << c.type;
        EXPECT_EQ(f.memory.osc2Memory[c.type][2], c.p3) << c.type;
    }
    EXPECT_EQ(f.memory.osc1Type, 23);
    EXPECT_EQ(f.memory.osc2Type, 20);
    EXPECT_EQ(f.memory.osc2Class, 1);
}

TEST(TypeParamMemory, SuspendedSwitchesWithoutRecall)
{
    Fixture f;
    f.memory.suspended = true;
    f.memory.HandleSynthParam({3, TypeValue(2, 24)});
    EXPECT_TRUE(f.synth.writes.empty());
    EXPECT_EQ(f.memory.osc1Type, 2);
    // Suspending stops the recall but not the storing. Code 5 is index 1, as oscillator 1's
    // parameters start at code 4.
    f.memory.HandleSynthParam({5, 1234});
    EXPECT_EQ(f.memory.osc1Memory[2][1], 1234);
    f.memory.HandleFxParam({19, TypeValue(6, 13)});
    EXPECT_TRUE(f.fx.writes.empty());
    EXPECT_EQ(f.memory.fxType[2], 6);
}

TEST(TypeParamMemory, ParameterBeforeAnyTypeGoesToDefaultType)
{
    Fixture f;
    f.memory.HandleSynthParam({6, 777});
    EXPECT_EQ(f.memory.osc1Memory[23][2], 777);
    // Slot 2 has its type at code 19 and its parameters from 20, so code 25 is index 5, under
    // default type 10.
    f.memory.HandleFxParam({25, 555});
    EXPECT_EQ(f.memory.fxMemory[2][10][5], 555);
}

TEST(TypeParamMemory, NegativeOrOutOfRangeTypeKeepsCurrentType)
{
    Fixture f;
    // 32767 is already the last step, so only a negative value can fall outside the types.
    f.memory.HandleSynthParam({3, -32768});
    EXPECT_EQ(f.memory.osc1Type, 23);
    f.memory.HandleSynthParam({13, -20000});
    EXPECT_EQ(f.memory.osc2Type, 20);
    f.memory.HandleFxParam({1, -32768});
    EXPECT_EQ(f.memory.fxType[0], 10);
    // The recall still runs for the current type.
    f.synth.writes.clear();
    f.memory.HandleSynthParam({3, -1});
    EXPECT_EQ(f.synth.writes.size(), 3u);
}

TEST(TypeParamMemory, OtherCodesAndReportingAreIgnored)
{
    Fixture f;
    TypeParamMemory before = f.memory;
    // These codes must not touch the tables compared below; 7 comes right after oscillator 1's 4
    // to 6, and 26 right after the last effect parameter, 25.
    f.memory.HandleSynthParam({0, 100});
    f.memory.HandleSynthParam({7, 100});
    f.memory.HandleSynthParam({223, 100});
    f.memory.HandleFxParam({0, 100});
    f.memory.HandleFxParam({8, 100});
    f.memory.HandleFxParam({26, 100});
    // Code 4 is normally stored; while reporting is set it must be dropped.
    f.memory.reporting = true;
    f.memory.HandleSynthParam({4, 100});
    f.memory.reporting = false;
    EXPECT_EQ(0, std::memcmp(before.osc1Memory, f.memory.osc1Memory, sizeof(before.osc1Memory)));
    EXPECT_EQ(0, std::memcmp(before.fxMemory, f.memory.fxMemory, sizeof(before.fxMemory)));
}

TEST(TypeParamMemory, LoadDefaultsKeepsUnlistedTypes)
{
    Fixture f;
    // Oscillator 2 type 25 and effect type 12 have no start values, so their entries survive;
    // oscillator 1 type 3 has them and returns to 9830.
    f.memory.osc2Memory[25][0] = 42;
    f.memory.fxMemory[1][12][3] = 43;
    f.memory.osc1Memory[3][0] = 44;
    f.memory.LoadDefaults();
    EXPECT_EQ(f.memory.osc2Memory[25][0], 42);
    EXPECT_EQ(f.memory.fxMemory[1][12][3], 43);
    EXPECT_EQ(f.memory.osc1Memory[3][0], 9830);
}
