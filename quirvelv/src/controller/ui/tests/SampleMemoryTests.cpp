// The product's sample memory: the unit's packed 12-bit files and wavetable files decoded as the
// engine decodes them (bit layout, lengths at the edges, the maximum
// duration, files too small to hold a sample), and the memory the product
// registers, built by the real builder: a user sample shows no failure and
// holds the sample's frames and level, other sound files read as before.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "SampleTestSupport.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "ui/QuirvelSampleMemory.h"

namespace QuirvelSampleMemoryTest {
namespace {

using Korvane::Quirvel::QuirvelSampleMemory;
using Korvane::Quirvel::RegisterQuirvelSampleMemory;
using SampleTest::SampleBuilderFixture;
using SampleTest::WriteWav;
using Korvane::JuceKorvaneLib::MessagePopup;
using Korvane::JuceKorvaneLib::MultiSampleMemory;
using Korvane::JuceKorvaneLib::SampleSlotData;

constexpr double kPi = 3.14159265358979323846;

// The unit's packing of 12-bit values (the upper 12 bits of each 16-bit
// value): the upper bytes of two samples, then their low nibbles.
std::string Pack(const std::vector<int16_t>& samples)
{
    std::string bytes;
    for (std::size_t i = 0; i + 1 < samples.size(); i += 2) {
        const auto a = static_cast<uint16_t>(samples[i]);
        const auto b = static_cast<uint16_t>(samples[i + 1]);
        bytes += static_cast<char>(a >> 8);
        bytes += static_cast<char>(b >> 8);
        bytes += static_cast<char>(((a >> 4) & 0x0F) | (((b >> 4) & 0x0F) << 4));
    }
    return bytes;
}

// A sine of that peak level, as the unit's 12-bit samples.
std::vector<int16_t> Sine(std::size_t frames, double peak, double rate = 32000.0, double hz = 440.0)
{
    std::vector<int16_t> out(frames);
    for (std::size_t i = 0; i < frames; ++i) {
        const double v = peak * std::sin(2.0 * kPi * hz * static_cast<double>(i) / rate);
        out[i] = static_cast<int16_t>(static_cast<int>(std::lround(v * 2047.0)) * 16);
    }
    return out;
}

double RmsDb(const std::vector<float>& samples)
{
    double sum = 0.0;
    for (float s : samples)
        sum += static_cast<double>(s) * static_cast<double>(s);
    return 10.0 * std::log10(sum / static_cast<double>(samples.size()));
}

class QuirvelSampleMemoryFixture : public SampleBuilderFixture
{
protected:
    static constexpr int kPath = 10;
    static constexpr int kOther = 11;

    std::string WriteBytes(const std::string& name, const std::string& bytes) const
    {
        const std::string path = File(name);
        std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
        return path;
    }

    // The product's registration over the library's, a memory of two path
    // slots and the editor's message popup.
    bool BuildProductMemory()
    {
        RegisterQuirvelSampleMemory(builder->GetElementRegistry());
        AddPathParam(kPath, "path 1");
        AddPathParam(kOther, "path 2");
        return Build(
            "<rootnode><sharedcomponents><multi_sample_memory title=\"mem\" memory-index=\"0\">"
            "<multiple_params param=\"path 1\" title=\"sample-path-1\"/>"
            "<multiple_params param=\"path 2\" title=\"sample-path-2\"/></multi_sample_memory></sharedcomponents>"
            "<components><smartcomponent title=\"editor\" w=\"500\" h=\"400\">"
            "<message-popup title=\"MessagePopup\" x=\"100\" y=\"50\" w=\"300\" h=\"200\">"
            "<smartcomponent title=\"MessagePopup Title\" x=\"10\" y=\"5\" w=\"280\" h=\"30\"/>"
            "<smartcomponent title=\"MessagePopup Message\" x=\"10\" y=\"50\" w=\"280\" h=\"50\" "
            "text-multiline=\"1\"/>"
            "<ibutton title=\"MessagePopup Buttons 1\" x=\"20\" y=\"150\" w=\"80\" h=\"30\"/>"
            "<ibutton title=\"MessagePopup Buttons 2\" x=\"110\" y=\"150\" w=\"80\" h=\"30\"/>"
            "<ibutton title=\"MessagePopup Buttons 3\" x=\"200\" y=\"150\" w=\"80\" h=\"30\"/>"
            "</message-popup></smartcomponent></components></rootnode>");
    }
};

// The bits of each group of three bytes, the lengths at the edges (less than
// one group is no sample; 32 frames fall short of 1 ms at 32 kHz, 34 do not;
// a trailing incomplete group counts as silent frames, as in the engine), and
// at most the maximum duration read.
TEST_F(QuirvelSampleMemoryFixture, PackedFilesDecodeAsTheEngineDecodesThem)
{
    const std::string layout = WriteBytes("layout.raw12b", std::string("\x12\x34\xAB\x80\xFF\x0F", 6) +
                                                               std::string(3 * 30, '\0'));
    SampleSlotData record;
    std::string error;
    ASSERT_TRUE(QuirvelSampleMemory::ReadPacked12BitFile(layout, 60000, record, error)) << error;
    EXPECT_EQ(record.channels, 1);
    EXPECT_FLOAT_EQ(record.sampleRate, 32000.0f);
    EXPECT_EQ(record.frames, 64u);
    ASSERT_EQ(record.left.size(), 64u);
    EXPECT_FLOAT_EQ(record.left[0], static_cast<float>(0x12B0) / 32768.0f);
    EXPECT_FLOAT_EQ(record.left[1], static_cast<float>(0x34A0) / 32768.0f);
    EXPECT_FLOAT_EQ(record.left[2], static_cast<float>(static_cast<int16_t>(0x80F0)) / 32768.0f);
    EXPECT_FLOAT_EQ(record.left[3], static_cast<float>(static_cast<int16_t>(0xFF00)) / 32768.0f);
    EXPECT_TRUE(record.right.empty());

    struct Case
    {
        std::size_t bytes;
        uint64_t maxDurationMs;
        uint64_t frames;  // 0: refused
        bool tooShort;
    };
    const Case cases[] = {
        {0, 60000, 0, false},     {1, 60000, 0, false},    {2, 60000, 0, false},  {3, 60000, 0, true},
        {48, 60000, 0, true},     {51, 60000, 34, false},  {52, 60000, 35, false}, {48000, 10, 320, false},
        {48000, 60000, 32000, false},
    };
    for (const Case& c : cases) {
        const std::string name = std::to_string(c.bytes) + "-" + std::to_string(c.maxDurationMs) + ".RAW12B";
        SCOPED_TRACE(name);
        std::string bytes(c.bytes, '\x44');
        const std::string path = WriteBytes(name, bytes);
        ASSERT_TRUE(QuirvelSampleMemory::IsPacked12BitFile(path));
        SampleSlotData read;
        std::string failure;
        EXPECT_EQ(QuirvelSampleMemory::ReadPacked12BitFile(path, c.maxDurationMs, read, failure), c.frames != 0);
        if (c.frames != 0) {
            EXPECT_EQ(failure, "");
            EXPECT_EQ(read.frames, c.frames);
            ASSERT_EQ(read.left.size(), c.frames);
            EXPECT_FLOAT_EQ(read.left[0], static_cast<float>(0x4440) / 32768.0f);
            // A trailing incomplete group decodes to silence.
            EXPECT_FLOAT_EQ(read.left.back(), c.bytes % 3 == 0 ? static_cast<float>(0x4440) / 32768.0f : 0.0f);
        } else {
            EXPECT_EQ(failure, c.tooShort ? MultiSampleMemory::TooShortText(path)
                                          : MultiSampleMemory::InvalidFileText(path));
            EXPECT_EQ(read.channels, 0);
        }
    }
    SampleSlotData missing;
    EXPECT_FALSE(QuirvelSampleMemory::ReadPacked12BitFile(File("gone.raw12b"), 60000, missing, error));
    EXPECT_EQ(error, MultiSampleMemory::InvalidFileText(File("gone.raw12b")));
    EXPECT_FALSE(QuirvelSampleMemory::IsPacked12BitFile(File("kick.wav")));
    EXPECT_FALSE(QuirvelSampleMemory::IsPacked12BitFile(File("raw12b")));
}

// A wavetable file of the unit: whole frames of 512 signed 24-bit samples,
// each drawn out to the views' 2048 (every fourth sample is the file's, the
// ones between run straight to the next, around the frame's end); a trailing
// partial frame is left out, less than one frame is a failure, and at most
// 189 frames are read.
TEST_F(QuirvelSampleMemoryFixture, WavetableFilesDrawEachFrameOutToTheViewsFrame)
{
    const auto sample24 = [](int32_t v) {
        const auto u = static_cast<uint32_t>(v);
        return std::string{static_cast<char>(u & 0xFF), static_cast<char>((u >> 8) & 0xFF),
                           static_cast<char>((u >> 16) & 0xFF)};
    };
    // Frame 0 a ramp of steps of 1024; frame 1 all at -4194304 (-0.5).
    std::string bytes;
    for (int k = 0; k < 512; ++k)
        bytes += sample24(k * 1024);
    for (int k = 0; k < 512; ++k)
        bytes += sample24(-4194304);
    bytes += std::string(5, '\x11');
    const std::string path = WriteBytes("table.RAW", bytes);
    ASSERT_TRUE(QuirvelSampleMemory::IsPacked24BitWavetable(path));
    EXPECT_FALSE(QuirvelSampleMemory::IsPacked24BitWavetable(File("kick.raw12b")));
    SampleSlotData record;
    std::string error;
    ASSERT_TRUE(QuirvelSampleMemory::ReadPacked24BitWavetable(path, record, error)) << error;
    EXPECT_EQ(record.channels, 1);
    ASSERT_EQ(record.frames, 4096u);
    ASSERT_EQ(record.left.size(), 4096u);
    const float step = 1024.0f / 8388608.0f;
    EXPECT_FLOAT_EQ(record.left[0], 0.0f);
    EXPECT_FLOAT_EQ(record.left[4], step);
    EXPECT_FLOAT_EQ(record.left[2], step / 2.0f);
    // The frame's last samples run back to its first.
    EXPECT_FLOAT_EQ(record.left[2044], 511.0f * step);
    EXPECT_FLOAT_EQ(record.left[2046], 511.0f * step / 2.0f);
    EXPECT_FLOAT_EQ(record.left[2048], -0.5f);
    EXPECT_FLOAT_EQ(record.left[4095], -0.5f);

    SampleSlotData none;
    EXPECT_FALSE(QuirvelSampleMemory::ReadPacked24BitWavetable(WriteBytes("short.raw", std::string(1535, '\0')),
                                                               none, error));
    EXPECT_EQ(error, MultiSampleMemory::InvalidFileText(File("short.raw")));
    EXPECT_EQ(none.channels, 0);
    SampleSlotData big;
    ASSERT_TRUE(QuirvelSampleMemory::ReadPacked24BitWavetable(WriteBytes("big.raw", std::string(200 * 1536, '\0')),
                                                              big, error));
    EXPECT_EQ(big.frames, 189u * 2048u);
}

// The product's memory reads a user sample without a failure: its frames at
// 32 kHz and the level of the sine it holds; a WAV file reads as in any
// memory, and a file too small to hold a sample is shown as a failure.
TEST_F(QuirvelSampleMemoryFixture, TheProductsMemoryHoldsTheUsersSample)
{
    ASSERT_TRUE(BuildProductMemory()) << Error();
    auto* memory = dynamic_cast<QuirvelSampleMemory*>(Memory());
    ASSERT_NE(memory, nullptr);
    auto* popup = dynamic_cast<MessagePopup*>(Comp("MessagePopup"));
    ASSERT_NE(popup, nullptr);
    popup->setVisible(false);

    // Half a second of a sine at -6 dBFS peak.
    const std::vector<int16_t> sine = Sine(16000, 0.5);
    std::vector<float> source(sine.size());
    for (std::size_t i = 0; i < sine.size(); ++i)
        source[i] = static_cast<float>(sine[i]) / 32768.0f;
    SetPath(kPath, WriteBytes("USR kick.raw12b", Pack(sine)));
    EXPECT_FALSE(popup->isVisible()) << popup->mMessage->GetText();
    const SampleSlotData* held = memory->GetSample(0);
    ASSERT_NE(held, nullptr);
    EXPECT_EQ(held->channels, 1);
    EXPECT_FLOAT_EQ(held->sampleRate, 32000.0f);
    EXPECT_EQ(held->frames, 16000u);
    ASSERT_EQ(held->left.size(), 16000u);
    EXPECT_NEAR(RmsDb(held->left), RmsDb(source), 0.5);
    EXPECT_NEAR(RmsDb(held->left), 20.0 * std::log10(0.5 / std::sqrt(2.0)), 0.5);

    SetPath(kOther, WriteWav(File("other.wav"), 4800, 48000, 2));
    EXPECT_FALSE(popup->isVisible()) << popup->mMessage->GetText();
    ASSERT_NE(memory->GetSample(1), nullptr);
    EXPECT_EQ(memory->GetSample(1)->channels, 2);
    EXPECT_EQ(memory->GetSample(1)->frames, 4800u);
    EXPECT_FLOAT_EQ(memory->GetSample(1)->sampleRate, 48000.0f);

    const std::string tiny = WriteBytes("tiny.raw12b", "\x01\x02");
    SetPath(kOther, tiny);
    EXPECT_TRUE(popup->isVisible());
    EXPECT_EQ(popup->mMessage->GetText(), MultiSampleMemory::InvalidFileText(tiny));
    EXPECT_EQ(memory->GetSample(1)->frames, 4800u);
    EXPECT_EQ(memory->GetSample(0)->frames, 16000u);
}

}  // namespace
}  // namespace QuirvelSampleMemoryTest
