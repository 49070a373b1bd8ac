/*
 * Builds effects through BuildFxTypes1 and checks what comes back: the module pointer, the LFO
 * pointer and the bytes drawn from the engine and triple arenas. Table rows drive one test that
 * either expects a refusal or takes the module through Init, Activate and a silent run. Two
 * further tests cover several builds sharing one set of arenas, and the vocoder's external mode.
 */
#include <gtest/gtest.h>

#include <string>

#include "FxTestUtil.h"

using namespace fxtest;

// A row with both byte counts zero stands for a type that must be refused; one zero alone is
// normal, as for the flanger, which draws only on the triple arena.
struct BuildCase {
    const char* name;
    int type;
    std::uint32_t engineBytes;
    std::uint32_t tripleBytes;
    bool hasLfo;
    bool fourthMacro;
};

class BuildTypes : public ::testing::TestWithParam<BuildCase> {};

// Each type takes exactly its share of the arenas and reports its LFO when
// the engine's transport must reach it.
TEST_P(BuildTypes, BuildsWithItsArenaShare)
{
    const BuildCase c = GetParam();
    Arenas mem;
    FXBuildResult r = BuildFxTypes1(FXBuildRequest{c.type, 0, mem.arenas});
    if (c.engineBytes == 0 && c.tripleBytes == 0) {
        EXPECT_EQ(r.module, nullptr);
        EXPECT_EQ(r.lfo, nullptr);
        return;
    }
    ASSERT_NE(r.module, nullptr);
    // Exact equality works because the arenas are fresh for each case, so Used() counts this one
    // build.
    EXPECT_EQ(mem.engine.Used(), c.engineBytes);
    EXPECT_EQ(mem.triple.Used(), c.tripleBytes);
    EXPECT_EQ(r.lfo != nullptr, c.hasLfo);
    EXPECT_FALSE(r.module->IsInUse());
    r.module->Init();
    EXPECT_EQ(r.module->HasFourthMacro(), c.fourthMacro);
    // Runs silence to silence once initialised and activated.
    r.module->Activate();
    Runner run(*r.module);
    std::vector<float> z(16 * 8, 0.0f), outL, outR;
    run.Run(z, z, z, outL, outR);
    for (float x : outL)
        EXPECT_EQ(x, 0.0f);
}

// The name becomes part of the test's name, so it must be unique and hold only letters, digits and
// underscores.
INSTANTIATE_TEST_SUITE_P(
    Types, BuildTypes,
    ::testing::Values(BuildCase{"chorus", kFxChorus, kChorusEngineBytes, 0, false, true},
                      BuildCase{"phaser", kFxPhaser, kPhaserEngineBytes, 0, true, true},
                      BuildCase{"flanger", kFxFlanger, 0, kFlangerTripleBytes, true, true},
                      BuildCase{"bit_crusher", kFxBitCrusher, kBitCrusherEngineBytes, 0, false, false},
                      BuildCase{"super_unison", kFxSuperUnison, kSuperUnisonEngineBytes, kSuperUnisonTripleBytes, false, true},
                      BuildCase{"vocoder", kFxVocoderSelf, kVocoderEngineBytes, 0, false, true},
                      BuildCase{"reverb_not_here", kFxReverb, 0, 0, false, false},
                      BuildCase{"eq_not_here", kFx3BandEQ, 0, 0, false, false},
                      BuildCase{"out_of_range", 99, 0, 0, false, false}),
    [](const auto& info) { return std::string(info.param.name); });

// The three flangers and three super unisons fill the triple-instance arena
// exactly.
TEST(BuildTypes, TripleArenaExactFit)
{
    // One set of arenas serves all six builds, so the total is three flanger shares plus three
    // super unison shares.
    Arenas mem;
    std::vector<FXBuildResult> built;
    for (int column = 0; column < 3; ++column) {
        built.push_back(BuildFxTypes1(FXBuildRequest{kFxFlanger, column, mem.arenas}));
        built.push_back(BuildFxTypes1(FXBuildRequest{kFxSuperUnison, column, mem.arenas}));
    }
    EXPECT_EQ(mem.triple.Used(), kTripleArenaBytes);
}

// The vocoder instance is one; switching its mode moves the modulator to the
// auxiliary input.
TEST(BuildTypes, VocoderExternalModeReadsAuxiliary)
{
    Arenas mem;
    FXBuildResult r = BuildFxTypes1(FXBuildRequest{kFxVocoderExt, 0, mem.arenas});
    ASSERT_NE(r.module, nullptr);
    r.module->Init();
    r.module->SetMode(false);
    r.module->Activate();
    r.module->ProcessParams();
    // The cast is unchecked and relies on kFxVocoderExt building a VocoderEffect.
    EXPECT_EQ(static_cast<VocoderEffect&>(*r.module).inner.modIndex[0], 2);
}
