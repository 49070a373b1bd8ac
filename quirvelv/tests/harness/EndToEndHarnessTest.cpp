// Played notes through the loaded engine library with the real sequencer,
// voice engine, filter and effects.
#include <gtest/gtest.h>

#include <cmath>
#include <algorithm>
#include <memory>
#include <random>
#include <vector>

#include "EngineHost.h"

using namespace harness;

namespace {

struct EndToEnd : ::testing::Test {
    void SetUp() override
    {
        library = std::make_unique<EngineLibrary>(QUIRVEL_PROCESSOR_LIBRARY);
        ASSERT_NE(library->handle, nullptr) << dlerror();
        slot = std::make_unique<EngineSlot>(library->Find("GetProcessorFactory"));
        ASSERT_TRUE(slot->ok);
        ASSERT_TRUE(slot->Setup(48000.0f));
        left.assign(slot->blockSize, 0.0f);
        right.assign(slot->blockSize, 0.0f);
    }
    void TearDown() override
    {
        slot.reset();
        library.reset();
    }
    std::int32_t Id(const char* name)
    {
        const auto it = slot->idByName.find(name);
        EXPECT_NE(it, slot->idByName.end()) << name;
        return it == slot->idByName.end() ? -1 : static_cast<std::int32_t>(it->second);
    }
    // Normalized value that selects step `value` of a stepped parameter with
    // `count` steps (a quarter step above it, safe from rounding).
    static float Stepped(int value, int count) { return (static_cast<float>(value) + 0.5f) / static_cast<float>(count); }
    void Block(const EngineSlot::HostEvents& events = {})
    {
        slot->ProcessHostBlock(left.data(), right.data(), slot->blockSize, events);
    }

    std::unique_ptr<EngineLibrary> library;
    std::unique_ptr<EngineSlot> slot;
    std::vector<float> left, right;
};

}  // namespace

// "Seq_Mode" 1 (arpeggiator), sixteenths at a 50 % gate, a held chord at
// the harness's 120 BPM: eight notes a second, in order, as MIDI output.
TEST_F(EndToEnd, ArpeggiatorPlaysAHeldChordAtTheHostTempo)
{
    for (bool playing : {false, true}) {
        if (playing) {
            TearDown();
            SetUp();
        }
        slot->playing = playing;
        EngineSlot::HostEvents setup;
        setup.parameters.push_back({Id("Seq_Mode"), 0, Stepped(1, 4)});
        setup.parameters.push_back({Id("Seq_TimeDiv"), 0, Stepped(10, 15)});
        setup.parameters.push_back({Id("Seq_Gate"), 0, Stepped(50, 99)});
        Block(setup);
        EngineSlot::HostEvents chord;
        for (std::uint8_t n : {60, 64, 67})
            chord.midi.push_back({0x90, n, 100, 0, 3, 0});
        slot->midiOutput.clear();
        Block(chord);
        const std::uint32_t oneSecond = 48000 / slot->blockSize;
        for (std::uint32_t b = 1; b < oneSecond; ++b)
            Block();
        std::vector<std::uint8_t> ons;
        int offs = 0;
        for (const KorvaneMIDIPacket& m : slot->midiOutput) {
            if ((m.status & 0xF0) == 0x90 && m.data2 > 0)
                ons.push_back(m.data1);
            else if ((m.status & 0xF0) == 0x80 || (m.status & 0xF0) == 0x90)
                ++offs;
        }
        EXPECT_GE(ons.size(), 7u) << "playing " << playing;
        EXPECT_LE(ons.size(), 9u) << "playing " << playing;
        const std::uint8_t order[] = {60, 64, 67};
        for (std::size_t i = 0; i < ons.size(); ++i)
            EXPECT_EQ(ons[i], order[i % 3]) << "note " << i << " playing " << playing;
        // Gate 50 %: every note but the one still sounding has been released.
        EXPECT_GE(offs + 1, static_cast<int>(ons.size())) << "playing " << playing;
        EXPECT_EQ(slot->processFailures, 0u);
    }
}

// A played note moves the envelope displays the editor reads; the display
// data block keeps arriving with its full size.
TEST_F(EndToEnd, EnvelopeDisplaysFollowAPlayedNote)
{
    const char* const phases[] = {"Env1_ADSR_CurPhase", "Env2_ADSR_CurPhase"};
    auto value = [&](const char* name) {
        float v = -1.0f;
        EXPECT_TRUE(slot->processor->GetParameter(static_cast<std::uint32_t>(Id(name)), &v)) << name;
        return v;
    };
    for (int b = 0; b < 50; ++b)
        Block();
    for (const char* name : phases)
        EXPECT_EQ(value(name), 0.0f) << name << " before the note";
    EngineSlot::HostEvents on;
    on.midi.push_back({0x90, 60, 100, 0, 3, 0});
    slot->receivedData.clear();
    Block(on);
    for (int b = 0; b < 50; ++b)
        Block();
    for (const char* name : phases)
        EXPECT_GT(value(name), 0.0f) << name << " while the note is held";
    ASSERT_FALSE(slot->receivedData.empty());
    for (const auto& d : slot->receivedData) {
        EXPECT_EQ(d.id, Id("FeedbackData"));
        EXPECT_EQ(d.bytes.size(), 4640u);
    }
}

// Every parameter id of the list with random values, round after round,
// with notes and a loud side-chain input: the output stays finite and,
// with the master volume left at 0 dB, never goes above full scale.
TEST_F(EndToEnd, RandomParameterSweepKeepsTheOutputFiniteAndWithinFullScale)
{
    ASSERT_EQ(slot->parameterCount, 2684u);
    const std::int32_t masterVolume = Id("MasterVolume");
    std::mt19937 random(20240611u);
    std::uniform_real_distribution<float> unit(0.0f, 1.0f);
    std::uint32_t k = 0;
    float peak = 0.0f;
    for (int round = 0; round < 12; ++round) {
        EngineSlot::HostEvents events;
        for (std::uint32_t i = 0; i < slot->parameterCount; ++i) {
            const auto id = static_cast<std::int32_t>(i);
            if (id != masterVolume)
                events.parameters.push_back({id, 0, unit(random)});
        }
        events.midi.push_back({0x90, static_cast<std::uint8_t>(36 + round * 5), 127, 0, 3, 0});
        events.midi.push_back({0x90, static_cast<std::uint8_t>(40 + round * 5), 90, 0, 3, 0});
        for (int b = 0; b < 40; ++b) {
            for (float* ch : slot->auxIn.pointers)
                for (std::uint32_t i = 0; i < slot->blockSize; ++i)
                    ch[i] = 4.0f * std::sin(0.05f * static_cast<float>(k + i));
            k += slot->blockSize;
            Block(b == 0 ? events : EngineSlot::HostEvents{});
            for (std::uint32_t i = 0; i < slot->blockSize; ++i) {
                ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i])) << "round " << round;
                peak = std::max({peak, std::fabs(left[i]), std::fabs(right[i])});
            }
        }
        EngineSlot::HostEvents off;
        off.midi.push_back({0x80, static_cast<std::uint8_t>(36 + round * 5), 0, 0, 3, 0});
        off.midi.push_back({0x80, static_cast<std::uint8_t>(40 + round * 5), 0, 0, 3, 0});
        Block(off);
    }
    EXPECT_LE(peak, 1.0f);
    EXPECT_EQ(slot->processFailures, 0u);
    for (std::uint32_t id = 0; id < slot->parameterCount; ++id) {
        float v = 0.0f;
        if (slot->processor->GetParameter(id, &v)) {
            ASSERT_FALSE(std::isnan(v)) << slot->nameById[id];
        }
    }
}

