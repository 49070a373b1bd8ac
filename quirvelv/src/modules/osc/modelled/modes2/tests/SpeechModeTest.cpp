/*
 * Checks the speech mode from its data upward: the packed word bank and the glottal pulse table,
 * then the engine's word selection and blending, then the whole mode played through a rig. Engine
 * tests go through the helper Engine, which renders 16-sample blocks from a fixed random seed, so
 * that its output can be compared with a synthesiser run by hand. Mode tests use raw 16-bit
 * parameters and check pitch, word restarts and finite output.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <algorithm>

#include "ModelledTestUtil.h"
#include "oscmodes2/ModelledModes2.h"
#include "oscmodes2/SharedRandom.h"

namespace {

using namespace modelled_test;
using namespace Korvane::modeled;
using Korvane::quirvel_main::QuirvSpeech;
using SpeechRig = ModeRig<QuirvSpeech<32, 96000>>;
using Korvane::fw_dsp::RawFraction;

TEST(SpeechTables, WordBankDecodesToNinetyTwoWordsInFiveRanges)
{
    auto store = std::make_unique<SpeechWordStore>();
    ASSERT_TRUE(DecodeWordBank(kWordBank, kWordBankBytes, *store));
    EXPECT_EQ(kWordBankBytes, 11011u);
    EXPECT_EQ(store->wordCount, 92);
    EXPECT_EQ(store->frameCount, 2512);
    EXPECT_LE(store->frameCount, SpeechWordStore::kMaxFrames);
    EXPECT_EQ(store->wordStart[0], 0);
    // wordStart has one entry more than there are words. Entry 92 is the total frame count, so the
    // end of word w can be read as wordStart[w + 1] even for the last word.
    EXPECT_EQ(store->wordStart[92], 2512);
    for (int w = 0; w < 92; ++w)
        EXPECT_LT(store->wordStart[w], store->wordStart[w + 1]) << "word " << w << " is empty";
    // Range d, counted from 1, holds the words bounds[d - 1] up to bounds[d] - 1. The sizes are 7,
    // 11, 26, 26 and 22, which add up to 92.
    const int bounds[6] = {0, 7, 18, 44, 70, 92};
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(kWordRangeBounds[i], bounds[i]);
    // Every decoded field is a table value and the words carry both voiced
    // and unvoiced frames.
    int voiced = 0, unvoiced = 0;
    for (int f = 0; f < store->frameCount; ++f) {
        const SpeechFrame& fr = store->frames[f];
        // A silent frame keeps the period and K values of the frame before it, so these say
        // nothing about voicing here.
        if (fr.energy == 0)
            continue;
        (fr.period != 0 ? voiced : unvoiced)++;
        EXPECT_NE(std::find(std::begin(kSpeechK1), std::end(kSpeechK1), fr.k1), std::end(kSpeechK1));
    }
    EXPECT_GT(voiced, 1000);
    EXPECT_GT(unvoiced, 20);
    // The engine's built-in bank is the same decode.
    ASSERT_NE(SpeechBank(0), nullptr);
    EXPECT_EQ(SpeechBank(0)->frameCount, 2512);
    EXPECT_EQ(SpeechBank(1), nullptr);
}

TEST(SpeechTables, DecoderReadsTheBitFormat)
{
    // Fields written most significant bit first into a stream that fills
    // each byte from its least significant bit.
    std::vector<int> bits;
    // For example, put(9, 4) appends 1, 0, 0, 1. With the repeat bit 0 and the first three bits 1,
    // 0, 1 of period index 40, the packing loop further down turns them into the byte 0xA9.
    auto put = [&](int v, int n) {
        for (int i = n - 1; i >= 0; --i)
            bits.push_back((v >> i) & 1);
    };
    // Word 0: a voiced full frame, a repeat frame, a silent frame, an
    // unvoiced frame, stop.
    put(9, 4); put(0, 1); put(40, 6); put(3, 5); put(30, 5);
    // K3 to K7 get the indices 1 to 5 in 4 bits each; K8 to K10 follow with 3 bits each, which
    // brings a full voiced frame to 50 bits.
    for (int k = 0; k < 5; ++k) put(k + 1, 4);
    put(7, 3); put(1, 3); put(2, 3);
    // With the repeat flag set the frame ends after the period, 11 bits in all.
    put(12, 4); put(1, 1); put(20, 6);
    put(0, 4);
    // Period index 0 marks the frame as unvoiced; it stops after K4, at 29 bits.
    put(5, 4); put(0, 1); put(0, 6); put(31, 5); put(0, 5); put(15, 4); put(0, 4);
    // Energy index 15 ends the word and stores no frame. The 98 bits written so far are then
    // padded to 104 with ones, so a decoder that did not skip the padding would read another 15.
    put(15, 4);
    while (bits.size() % 8) bits.push_back(1);  // skipped rest of the byte
    // Word 1: one silent frame, stop.
    put(0, 4); put(15, 4);
    std::vector<std::uint8_t> bytes(bits.size() / 8);
    for (std::size_t i = 0; i < bits.size(); ++i)
        bytes[i / 8] |= static_cast<std::uint8_t>(bits[i] << (i % 8));

    auto store = std::make_unique<SpeechWordStore>();
    ASSERT_TRUE(DecodeWordBank(bytes.data(), bytes.size(), *store));
    ASSERT_EQ(store->wordCount, 2);
    ASSERT_EQ(store->frameCount, 5);
    EXPECT_EQ(store->wordStart[1], 4);
    const SpeechFrame* f = store->frames;
    EXPECT_EQ(f[0].energy, 32);
    EXPECT_EQ(f[0].period, 69);   // period index 40
    EXPECT_EQ(f[0].k1, -31680);
    EXPECT_EQ(f[0].k2, 30464);   // K2 index 30
    // K1 and K2 have fields of their own, so the array starts at K3 and Kn sits at k[n - 3].
    EXPECT_EQ(f[0].k[0], -97);   // K3 index 1
    EXPECT_EQ(f[0].k[4], -17);   // K7 index 5
    EXPECT_EQ(f[0].k[5], 102);   // K8 index 7
    EXPECT_EQ(f[0].k[7], -15);   // K10 index 2
    EXPECT_EQ(f[1].energy, 81);  // repeat: new energy and period, same K
    EXPECT_EQ(f[1].period, 35);
    EXPECT_EQ(f[1].k1, f[0].k1);
    EXPECT_EQ(f[1].k[7], f[0].k[7]);
    EXPECT_EQ(f[2].energy, 0);   // silent: only the energy changes
    EXPECT_EQ(f[2].period, 35);
    EXPECT_EQ(f[3].period, 0);   // unvoiced: K1..K4 read, K5..K10 kept
    EXPECT_EQ(f[3].k1, 27968);
    EXPECT_EQ(f[3].k2, -20992);
    EXPECT_EQ(f[3].k[0], 92);
    EXPECT_EQ(f[3].k[1], -82);
    // k[2] is K5, which has come unchanged from frame 0 through the repeat and the silent frame.
    EXPECT_EQ(f[3].k[2], f[0].k[2]);
    EXPECT_EQ(f[4].energy, 0);
}

TEST(SpeechTables, GlottalPulseTellingValues)
{
    const int every32[20] = {0, 48, 127, 1, -30, -35, -25, -29, -64, -19, -13, 21, 13, 34, 21, 26, 11, 6, -7, -2};
    for (int i = 0; i < 20; ++i)
        EXPECT_EQ(kGlottalPulse[32 * i], every32[i]) << 32 * i;
    const auto mx = std::max_element(std::begin(kGlottalPulse), std::end(kGlottalPulse));
    const auto mn = std::min_element(std::begin(kGlottalPulse), std::end(kGlottalPulse));
    EXPECT_EQ(*mx, 127);
    // max_element returns the first of equal values. The table holds 127 again at index 64, so 61
    // is where the peak is first reached.
    EXPECT_EQ(mx - std::begin(kGlottalPulse), 61);
    EXPECT_EQ(*mn, -73);
    EXPECT_EQ(mn - std::begin(kGlottalPulse), 245);
    EXPECT_NE(kGlottalPulse[634], 0);
    for (int i = 635; i < 640; ++i)
        EXPECT_EQ(kGlottalPulse[i], 0);
    for (int i = 1; i <= 61; ++i)
        EXPECT_GE(kGlottalPulse[i], kGlottalPulse[i - 1]) << i;
}

TEST(SpeechEngine, WordRangeSelectorHasHysteresis)
{
    // Between 1.25 and 1.75 the remembered range decides: 1.70 stays at 1 when coming from 1, and
    // 1.30 stays at 2 when coming from 2. An input of 7.0 is held at the last range, 5.
    struct { float c; int remembered; int expected; } cases[] = {
        {1.70f, 1, 1}, {1.75f, 1, 2}, {1.30f, 2, 2}, {1.24f, 2, 1}, {0.0f, 0, 0},
        {5.5f, 4, 5}, {7.0f, 5, 5}, {0.74f, 0, 0}, {0.76f, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SpeechEngine::SelectWordRange(c.c, c.remembered), c.expected) << c.c << " from " << c.remembered;
}

TEST(SpeechEngine, WordAddressPicksTheFirstAndLastWordOfEachRange)
{
    for (int d = 1; d <= 5; ++d) {
        const float first = SpeechEngine::WordAddress(d, 0.0f);
        const float last = SpeechEngine::WordAddress(d, 1.0000458f);
        // The address is a fraction of the 92 words, and the cap at 91 keeps an address of 1 or
        // more on the last word. For d = 3 the two expected words are 18 and 43.
        EXPECT_EQ(std::min(static_cast<int>(first * 92.0f), 91), kWordRangeBounds[d - 1]) << d;
        EXPECT_EQ(std::min(static_cast<int>(last * 92.0f), 91), kWordRangeBounds[d] - 1) << d;
    }
}

// Engine output for one setting over `blocks` engine blocks.
std::vector<float> Engine(float p1, float p2, float p3, float note, int blocks, bool edge, std::uint8_t* env = nullptr)
{
    SpeechRandom::Store(99u);
    // Static, so successive calls share this memory. An engine made here must be gone before the
    // next call, which holds because e is destroyed on return.
    alignas(16) static std::uint8_t buffer[16384];
    WorkBufferAllocator alloc;
    alloc.Reset(buffer, sizeof(buffer));
    auto e = std::make_unique<SpeechEngine>();
    e->Init(&alloc);
    ModeledEngineInputs in;
    in.param1 = p1;
    in.param2 = p2;
    in.param3 = p3;
    in.note = note;
    in.accent = 0.81249994f;
    std::vector<float> out(static_cast<std::size_t>(blocks) * 16, 0.0f);
    float aux[16];
    std::uint8_t flag = 0;
    for (int b = 0; b < blocks; ++b) {
        // One high block followed by low ones gives a single rising edge; without edge the trigger
        // stays low throughout.
        in.trigger = (edge && b == 0) ? 1 : 0;
        e->Render(in, out.data() + b * 16, aux, 16, &flag);
    }
    if (env != nullptr)
        *env = flag;
    return out;
}

TEST(SpeechEngine, BlendEndsAreTheSingleSynthesisers)
{
    // 0: formant filter alone; 1/6: three sines alone; 2/6: vowel scanner alone.
    alignas(16) float scratch[32];
    {
        // The synthesiser takes param3 before param2, so the 0.6 and 0.3 passed to Engine appear
        // here as 0.3 and 0.6.
        FormantFilterSynth s;
        s.Init();
        std::vector<float> ref(16 * 20);
        for (int b = 0; b < 20; ++b)
            s.Render(false, EngineNoteFrequency(57.0f), 0.3f, 0.6f, ref.data() + b * 16, 16);
        EXPECT_EQ(Engine(0.0f, 0.6f, 0.3f, 57.0f, 20, false), ref);
    }
    {
        ThreeSineSynth s;
        s.Init();
        std::vector<float> ref(16 * 20);
        for (int b = 0; b < 20; ++b)
            s.Render(false, EngineNoteFrequency(57.0f), 0.3f, 0.6f, ref.data() + b * 16, 16);
        const auto y = Engine(1.0f / 6.0f, 0.6f, 0.3f, 57.0f, 20, false);
        // 1/6 has no exact float value, so the blend position can miss the pure point by a
        // rounding error; hence the tolerance, where the first block compares exactly.
        for (std::size_t i = 0; i < y.size(); ++i)
            ASSERT_NEAR(y[i], ref[i], 1e-6) << i;
    }
    {
        // Engine stores seed 99 by itself; the reference needs the same start for its random draws
        // to match.
        SpeechRandom::Store(99u);
        LpcController c;
        c.Init(nullptr);
        std::vector<float> ref(16 * 20);
        for (int b = 0; b < 20; ++b)
            c.Render(false, false, -1, EngineNoteFrequency(57.0f), 0.0f, 0.0f, 0.3f, 0.6f, 1.0f, ref.data() + b * 16, 16);
        const auto y = Engine(2.0f / 6.0f, 0.6f, 0.3f, 57.0f, 20, false);
        for (std::size_t i = 0; i < y.size(); ++i)
            ASSERT_NEAR(y[i], ref[i], 1e-6) << i;
    }
    (void)scratch;
}

TEST(SpeechEngine, EnvelopedFlagOnlyInTheWordRanges)
{
    struct { float p1; std::uint8_t flag; } cases[] = {{0.0f, 0}, {0.25f, 0}, {0.40f, 0}, {0.6f, 1}, {1.0f, 1}};
    for (const auto& c : cases) {
        // Neither expected value is 7, so a helper call that left env unwritten would show.
        std::uint8_t env = 7;
        Engine(c.p1, 0.5f, 0.5f, 60.0f, 4, true, &env);
        EXPECT_EQ(env, c.flag) << c.p1;
    }
}

TEST(SpeechMode, SynthesisersPlayAtThePitchOfTheNote)
{
    const float p1s[] = {0.0f, 1.0f / 6.0f, 2.0f / 6.0f};
    const float notes[] = {48.0f, 57.0f, 64.0f};
    for (float p1 : p1s)
        for (float note : notes) {
            SpeechRig rig;
            // The scale is 65532, not 65535, so the blend points 1/6 and 2/6 fall on the whole
            // numbers 10922 and 21844. The added 0.5 turns the truncating cast into rounding.
            rig.SetParams(static_cast<std::uint16_t>(p1 * 65532.0f + 0.5f), 32766, 0);
            rig.SetNote(note);
            const auto y = rig.Run(400);
            const double expected = kRate / NoteHz(note);
            const auto est = EstimatePeriod(y, expected, 100 * kBlock);
            EXPECT_NEAR(est.period / expected, 1.0, 0.01) << "param1 " << p1 << " note " << note;
            // Without this check a weakly periodic signal could pass on a chance match of the
            // period.
            EXPECT_GT(est.correlation, 0.8) << "param1 " << p1 << " note " << note;
            EXPECT_GT(Rms(y, 100 * kBlock), 0.005);
        }
}

TEST(SpeechMode, WordsSpeakAfterATriggerAndARisingEdgeRestartsTheWord)
{
    SpeechRig rig;
    rig.SetParams(65535, 32766, 20000);
    rig.SetNote(57.0f);
    rig.Run(2);
    rig.Module().Trigger(true);
    rig.Run(1);
    // The trigger must drop here, or the second true further down would be no rising edge and the
    // word would not restart.
    rig.Module().Trigger(false);
    const auto y = rig.Run(300);
    EXPECT_GT(Rms(y), 0.001);
    EXPECT_EQ(rig.mode.envelopedFlag, 1);
    // A reference, so the last check reads the position after the second trigger and not a copy
    // from before it.
    auto& ctl = rig.mode.engine.controller;
    const int word = std::min(static_cast<int>(SpeechEngine::WordAddress(5, RawFraction(20000)) * 92.0f), 91);
    EXPECT_GT(ctl.playback, ctl.wordStarts[word]);
    rig.Module().Trigger(true);
    rig.Run(1);
    EXPECT_EQ(ctl.playback, ctl.wordStarts[word] + 1);  // first frame taken again
}

TEST(SpeechMode, ExtremeSettingsStayFinite)
{
    // 10922 is exactly 1/6 of 65532, a pure blend point; 21845 lies one step above 2/6.
    const std::uint16_t corners[] = {0, 10922, 21845, 65535};
    const float notes[] = {0.0f, 127.0f};
    for (std::uint16_t p1 : corners)
        for (std::uint16_t p2 : {std::uint16_t{0}, std::uint16_t{65535}})
            for (std::uint16_t p3 : {std::uint16_t{0}, std::uint16_t{65535}})
                for (float n : notes) {
                    SpeechRig rig;
                    rig.SetParams(p1, p2, p3);
                    rig.SetNote(n);
                    rig.Module().Trigger(true);
                    const auto y = rig.Run(60);
                    EXPECT_TRUE(AllFinite(y)) << p1 << " " << p2 << " " << p3 << " " << n;
                }
}

}  // namespace
