// The voice engine applies an LFO's or a cycling envelope's inputs only in
// blocks that flag one of them: driven that way, each source gives the same
// outputs, phases and stages tick for tick as with ApplyParams every tick,
// through stage changes, wave, rate, sync and tempo changes, retriggers and
// gates that come after long stretches with nothing flagged.
#include <gtest/gtest.h>

#include <bit>
#include <cstdint>
#include <functional>
#include <vector>

#include "modsources/CycEnv.h"
#include "modsources/QuirvLFO.h"
#include "ModSourceTestUtil.h"

using namespace Korvane;
using modsource_test::ChoiceRaw;
using modsource_test::Start;
using P = fw_dsp::PhaseGeneratorParams;

namespace {

// A change made to both sources at one tick.
template <class M>
struct Event {
    int tick;
    std::function<void(M&)> apply;
};

template <class M, class Observe>
void RunBoth(M& every, M& flagged, const std::vector<Event<M>>& events, int ticks, Observe observe, int& skipped)
{
    skipped = 0;
    for (int t = 0; t < ticks; ++t) {
        for (const auto& e : events) {
            if (e.tick == t) {
                e.apply(every);
                e.apply(flagged);
            }
        }
        every.ApplyParams();
        every.ClearParamsChanged();
        if (flagged.NeedsApply()) {
            flagged.ApplyParams();
            flagged.ClearParamsChanged();
        } else {
            ++skipped;
        }
        every.Tick();
        flagged.Tick();
        ASSERT_EQ(observe(every), observe(flagged)) << "tick " << t;
    }
}

}  // namespace

TEST(ApplySkip, LfoOnlyFlaggedBlocksMatchesEveryBlock)
{
    using Lfo = quirvel_main::QuirvLFO<3000>;
    constexpr int kWave = fw_dsp::LfoParams::kWave;
    Lfo every, flagged;
    for (Lfo* l : {&every, &flagged}) {
        l->SetRandomSeed(12345u);
        Start(*l);
        l->SetParam(P::kFreeRate, 30000);
        l->ApplyParams();
        l->ClearParamsChanged();
    }
    const std::vector<Event<Lfo>> events = {
        {2000, [](Lfo& l) { l.Retrigger(); }},
        {3000, [](Lfo& l) { l.SetParam(kWave, ChoiceRaw(8, 9)); }},  // smooth random
        {3001, [](Lfo& l) { l.SetParam(P::kFreeRate, 45000); }},
        {5000, [](Lfo& l) { l.SetParam(kWave, ChoiceRaw(4, 9)); }},  // square
        {5200, [](Lfo& l) {
             l.SetParam(P::kSyncOn, 65532);
             l.SetParam(P::kTempo, 20000);
         }},
        {7000, [](Lfo& l) { l.SetParam(P::kSyncDivision, 30000); }},
        {8000, [](Lfo& l) { l.SetParam(P::kOneShot, 65532); }},
        {8100, [](Lfo& l) { l.Retrigger(); }},
        {9000, [](Lfo& l) { l.SetParam(P::kPhaseOffset, 20000); }},
    };
    auto observe = [](const Lfo& l) {
        return std::vector<std::uint32_t>{std::bit_cast<std::uint32_t>(l.Output()), std::bit_cast<std::uint32_t>(l.Phase())};
    };
    int skipped = 0;
    RunBoth(every, flagged, events, 11000, observe, skipped);
    EXPECT_GT(skipped, 10900);
}

TEST(ApplySkip, CyclingEnvelopeOnlyFlaggedBlocksMatchesEveryBlock)
{
    using Cyc = quirvel_main::QuirvCycEnv<3000>;
    using Q = quirvel_main::QuirvCycEnvParams;
    Cyc every, flagged;
    for (Cyc* c : {&every, &flagged}) {
        Start(*c);
        // A free cycle of short stages: the stage moves every few hundred ticks.
        c->SetParam(Q::kMode, 32766);
        c->SetParam(Q::kRise, 9000);
        c->SetParam(Q::kHold, 7000);
        c->SetParam(Q::kFall, 11000);
        c->ApplyParams();
        c->ClearParamsChanged();
    }
    const std::vector<Event<Cyc>> events = {
        {1500, [](Cyc& c) { c.Retrigger(); }},
        {2500, [](Cyc& c) { c.SetParam(Q::kStageOrder, 65532); }},
        {2600, [](Cyc& c) { c.SetParam(Q::kFall, 6000); }},  // a new speed mid-cycle
        {4000, [](Cyc& c) { c.SetParam(Q::kRiseCurve, 50000); }},
        {4500, [](Cyc& c) {
             c.SetParam(Q::kTempoSync, 65532);
             c.SetParam(Q::kTempo, 30000);
         }},
        {7000, [](Cyc& c) { c.SetParam(Q::kMode, 0); }},  // envelope mode
        {7100, [](Cyc& c) { c.Retrigger(); }},
        {8000, [](Cyc& c) { c.GateOff(); }},
        {9000, [](Cyc& c) { c.SetParam(Q::kMode, 65532); }},
        {9001, [](Cyc& c) { c.Retrigger(); }},
    };
    auto observe = [](const Cyc& c) {
        return std::vector<std::uint32_t>{std::bit_cast<std::uint32_t>(c.Cycle().Output()),
                                          std::bit_cast<std::uint32_t>(c.Cycle().Phase()),
                                          static_cast<std::uint32_t>(c.Cycle().CurrentStage()),
                                          static_cast<std::uint32_t>(static_cast<std::uint16_t>(c.Adsr().Output()))};
    };
    int skipped = 0;
    RunBoth(every, flagged, events, 12000, observe, skipped);
    EXPECT_GT(skipped, 11900);
}
