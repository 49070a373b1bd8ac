// The sample and wavetable converters on sound files written in the tests:
// output size and naming, 12-bit packing, wavetable frame picking and
// shaping, the overwrite question, and what a failure leaves behind.
#include <gtest/gtest.h>

#include <boost/any.hpp>

#include <algorithm>
#include <cmath>
#include <map>

#include "ContentTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "basictools/XmlTools.h"
#include "hwcontent/SampleConverter.h"
#include "hwcontent/WavetableConverter.h"
#include "sndfile_wrapper/SndfileWrapper.h"

using namespace Korvane::Quirvel;
using namespace Korvane::Quirvel::Testing;
using Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry;
using Korvane::JuceKorvaneLib::DeclarativeUI::SShared;
namespace fs = std::filesystem;

namespace {

constexpr uint32_t kParamId = 4242;

// The converter keeps referring to the host and the popup, so both must outlive it; as fixture
// members they do.
template <class Converter>
std::unique_ptr<Converter> Make(ParamHost& host, RecordingPopup& popup, const std::string& folder)
{
    ConverterSettings settings{"conv", kParamId, folder};
    return std::make_unique<Converter>(host, [&popup] { return &popup; }, settings, SamplesFolder());
}

// The converter's "Input" slot and its two signals, as a GUI connects them.
struct Wired
{
    // The connected handlers capture `this`, so a Wired must stay where it was built and the
    // converter must not emit once it is gone.
    template <class Converter>
    explicit Wired(Converter& converter)
    {
        SignalSlotEntry entry;
        EXPECT_TRUE(converter.GetSlot("Input", entry));
        // any_cast demands exactly the stored type and throws on a mismatch, so this also pins the
        // slot's signature.
        input = boost::any_cast<std::function<void(const std::string&)>>(entry.mValue);
        for (const char* name : {"Output", "Error"})
        {
            EXPECT_TRUE(converter.GetSignal(name, entry));
            // The entry holds a pointer because signals cannot be copied; connecting through it
            // reaches the converter's own signal.
            auto* signal = boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue);
            signal->connect([this, name = std::string(name)](const std::string& text) {
                emitted.push_back(name + ": " + text);
            });
        }
    }
    std::function<void(const std::string&)> input;
    std::vector<std::string> emitted;
};

// Raw files carry no header, so rate, channel count and format must be supplied before opening.
// The rate does not affect the sample values, and a mono file fills only the left vector.
std::vector<float> ReadRaw24(const fs::path& path)
{
    SF_INFO info{};
    info.samplerate = 48000;
    info.channels = 1;
    info.format = SF_FORMAT_RAW | SF_FORMAT_PCM_24;
    Korvane::SndfileWrapper file;
    EXPECT_TRUE(file.open(path.wstring().c_str(), SFM_READ, &info));
    std::vector<float> left, right;
    file.read_all(left, right, 0);
    return left;
}

// GoogleTest builds a new fixture for each test, so host and popup start fresh and the samples
// folder starts empty. The input folder is not cleared: a test writes the content it depends on,
// and no test may create "absent.wav".
class ConverterTest : public ::testing::Test
{
protected:
    void SetUp() override { ClearSamplesFolder(); }

    fs::path Input(const std::string& name) { return InputFolder() / name; }
    fs::path SampleOutput(const std::string& name) { return SamplesFolder() / "User/Samples/Imported" / name; }
    fs::path TableOutput(const std::string& name) { return SamplesFolder() / "User/WT/Imported" / name; }

    ParamHost host;
    RecordingPopup popup;
};

// Both channels get the same signal, at half of full scale, so nothing is clipped.
float Sine(long i, int) { return 0.5f * static_cast<float>(std::sin(static_cast<double>(i) * 0.05)); }

} // namespace

TEST_F(ConverterTest, SamplesAreNamedCappedAndSetIntoTheParameter)
{
    struct Case
    {
        const char* input;
        int rate;
        int channels;
        double seconds;
        const char* output;
        size_t minBytes, maxBytes;
    };
    // Packed output takes 1.5 bytes per sample at 32 kHz: 0.1 s gives 3200 samples and 4800 bytes,
    // and the six-second cap gives 192000 samples and 288000 bytes. The ranges leave room for
    // resampling from other rates. The names show the stem cut to nine characters ("drumloop_")
    // and at the first dot ("a").
    const Case cases[] = {
        // Six seconds of a ten-second file: exactly the cap.
        {"long.wav", 44100, 2, 10.0, "USR long.raw12b", 288000, 288000},
        {"drumloop_128bpm.wav", 32000, 1, 0.5, "USR drumloop_.raw12b", 23000, 24000},
        {"a.b.wav", 48000, 2, 0.25, "USR a.raw12b", 11000, 12006},
        {"kick.wav", 22050, 1, 0.1, "USR kick.raw12b", 4000, 4800},
    };
    // One converter handles all the cases, so state left over from an earlier conversion would
    // show up in a later one.
    auto converter = Make<SampleConverter>(host, popup, "User/Samples/Imported");
    Wired wired(*converter);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input);
        WriteSound(Input(c.input), c.rate, c.channels, static_cast<long>(c.seconds * c.rate), Sine);
        host.changes.clear();
        wired.emitted.clear();
        wired.input(Input(c.input).string());
        const fs::path output = SampleOutput(c.output);
        ASSERT_TRUE(fs::exists(output)) << ::testing::PrintToString(wired.emitted);
        const auto size = fs::file_size(output);
        EXPECT_GE(size, c.minBytes);
        EXPECT_LE(size, c.maxBytes);
        // Two samples share three bytes, so any other remainder would mean a pair was cut.
        EXPECT_EQ(size % 3, 0u);
        EXPECT_FALSE(fs::exists(PartialOutputPath(output)));
        const std::string relative = std::string("User/Samples/Imported/") + c.output;
        EXPECT_EQ(wired.emitted, (std::vector<std::string>{"Output: " + relative}));
        // ParamHost joins source, id and text with blanks; exactly one entry proves the parameter
        // was set once.
        EXPECT_EQ(host.changes, (std::vector<std::string>{"11 4242 " + relative}));
        EXPECT_FALSE(popup.shown);
    }
}

TEST_F(ConverterTest, TwelveBitPackingKeepsTheHighBitsOfEachPair)
{
    struct Case
    {
        std::vector<float> samples;
        std::vector<uint8_t> bytes;
    };
    // A pair becomes three bytes: the top eight bits of the first sample, the top eight of the
    // second, then a byte with the second's next four bits in the high half and the first's in the
    // low half. The lowest four bits of each are dropped. For example 0.25 * 32767 truncates to
    // 8191 (0x1FFF), which as second sample gives 0x1F and the F of 0xF0.
    const Case cases[] = {
        // Full scale: 0x7FFF and -32767 (0x8001).
        {{1.0f, -1.0f}, {0x7F, 0x80, 0x0F}},
        // An odd count is padded with a zero sample.
        {{0.5f}, {0x3F, 0x00, 0x0F}},
        // -3 (0xFFFD) keeps every bit it has left; 1.6 truncates to 1.
        {{-0.0001f, 0.00005f}, {0xFF, 0x00, 0x0F}},
        {{0.0f, 0.25f, 0.0f, 0.0f}, {0x00, 0x1F, 0xF0, 0x00, 0x00, 0x00}},
        {{}, {}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(SampleConverter::PackTo12Bit(c.samples), c.bytes) << ::testing::PrintToString(c.samples);
}

TEST_F(ConverterTest, ResamplingCapsTheLengthAndClampsToFullScale)
{
    SampleConverter::DecodedSample decoded;
    decoded.sampleRate = 16000.0;
    // 14 s at 16 kHz would be 28 s at 32 kHz: capped at six seconds.
    decoded.samples.assign(16000 * 14, 0.0f);
    // A square wave that flips every 40 samples at 1.8 stays well beyond full scale on its flat
    // parts, so the result has to be clamped.
    for (size_t i = 0; i < decoded.samples.size(); ++i)
        decoded.samples[i] = (i / 40) % 2 == 0 ? 1.8f : -1.8f;
    const std::vector<float> out = SampleConverter::ResampleTo32k(decoded.samples, decoded.sampleRate);
    EXPECT_EQ(out.size(), SampleConverter::kMaxSamples);
    float peak = 0.0f;
    for (float x : out)
        peak = std::max(peak, std::fabs(x));
    // Exact comparison works because clamping yields 1.0 itself, not a value close to it.
    EXPECT_EQ(peak, 1.0f);
}

TEST_F(ConverterTest, OverwriteIsAskedAndCancelKeepsFileAndParameter)
{
    auto converter = Make<SampleConverter>(host, popup, "User/Samples/Imported");
    Wired wired(*converter);
    // The input already has the 32 kHz output rate, so sizes are exact: 3200 samples pack to 4800
    // bytes, and the later 6400 to 9600.
    WriteSound(Input("kick.wav"), 32000, 1, 3200, Sine);
    wired.input(Input("kick.wav").string());
    const fs::path output = SampleOutput("USR kick.raw12b");
    const std::string first = ReadBytes(output);
    ASSERT_EQ(first.size(), 4800u);

    // Same name, other content.
    WriteSound(Input("kick.wav"), 32000, 1, 6400, Sine);
    // The first conversion left the output path in the host. Without another value here,
    // SetParamTextIfChanged would see no difference and record nothing after the overwrite.
    host.value = "other";
    host.changes.clear();
    wired.emitted.clear();
    wired.input(Input("kick.wav").string());
    ASSERT_TRUE(popup.shown);
    EXPECT_EQ(popup.kind, PopupKind::Warning);
    EXPECT_EQ(popup.title, "Target file already exists");
    EXPECT_EQ(popup.message, "The target file 'USR kick' already exists. Do you want to overwrite it?");
    popup.Click("Cancel");
    EXPECT_FALSE(popup.shown);
    EXPECT_EQ(ReadBytes(output), first);
    EXPECT_TRUE(host.changes.empty());
    // Cancelling is neither a success nor an error, so both signals stay quiet.
    EXPECT_TRUE(wired.emitted.empty());

    // Asking a second time shows that a cancelled question leaves the converter ready for new
    // input.
    wired.input(Input("kick.wav").string());
    // The action runs inside Click, so the file and the parameter can be checked on the next
    // lines.
    popup.Click("Overwrite");
    EXPECT_FALSE(popup.shown);
    EXPECT_EQ(fs::file_size(output), 9600u);
    EXPECT_FALSE(fs::exists(PartialOutputPath(output)));
    EXPECT_EQ(host.changes, (std::vector<std::string>{"11 4242 User/Samples/Imported/USR kick.raw12b"}));
}

TEST_F(ConverterTest, FailedConversionAfterOverwriteKeepsThePreviousFile)
{
    auto converter = Make<SampleConverter>(host, popup, "User/Samples/Imported");
    Wired wired(*converter);
    const fs::path output = SampleOutput("USR kick.raw12b");
    // Any bytes will do, as only the existence of the target triggers the question.
    WriteBytes(output, "previous");
    WriteBytes(Input("kick.wav"), "not a sound file at all");
    wired.input(Input("kick.wav").string());
    // The question comes before the input is decoded, so the button exists even though this input
    // is invalid.
    popup.Click("Overwrite");
    EXPECT_EQ(ReadBytes(output), "previous");
    EXPECT_FALSE(fs::exists(PartialOutputPath(output)));
    EXPECT_TRUE(host.changes.empty());
    EXPECT_EQ(wired.emitted, (std::vector<std::string>{"Error: Invalid file"}));
    // Click closes the popup when the action answers true. For the error to remain visible, the
    // overwrite action must set the popup up again and answer false.
    EXPECT_TRUE(popup.shown);
    EXPECT_EQ(popup.kind, PopupKind::Error);
    EXPECT_EQ(popup.title, "Import error");
    EXPECT_EQ(popup.message, "There was an error during import: Invalid file");
}

TEST_F(ConverterTest, ErrorsReachTheErrorSignalAndThePopup)
{
    WriteBytes(Input("text.wav"), "RIFF but no sound");
    WriteSound(Input("empty.wav"), 44100, 1, 0, Sine);
    WriteSound(Input("stereo.wav"), 44100, 2, 4096, Sine);
    // One sample less than the 2048 of a single wavetable frame, so there is nothing to write.
    WriteSound(Input("short.wav"), 44100, 1, 2047, Sine);
    // The sample converter logs the failure itself and again in SignalError;
    // the wavetable converter only in SignalError.
    struct Case
    {
        bool wavetable;
        std::string input;
        std::string outputFolder;
        std::string error;
        int linesWithError;
    };
    const Case cases[] = {
        {false, Input("absent.wav").string(), "User/Samples/Imported", "File does not exist", 2},
        {false, Input("text.wav").string(), "User/Samples/Imported", "Invalid file", 2},
        {false, Input("empty.wav").string(), "User/Samples/Imported", "Invalid file", 2},
        {false, Input("kick.wav").string(), "blocker", "The output folder exists, but is not a directory", 2},
        {true, Input("absent.wav").string(), "User/WT/Imported", "File does not exist", 1},
        {true, Input("stereo.wav").string(), "User/WT/Imported", "Input file must be mono", 1},
        {true, Input("short.wav").string(), "User/WT/Imported", "Cannot write to output file", 1},
    };
    // A plain file in place of the output folder makes creating that folder impossible.
    WriteBytes(SamplesFolder() / "blocker", "a file where the folder should be");
    LogCapture log({"gui"});
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.input + " " + c.outputFolder);
        std::unique_ptr<ConverterBase> converter;
        if (c.wavetable)
            converter = Make<WavetableConverter>(host, popup, c.outputFolder);
        else
            converter = Make<SampleConverter>(host, popup, c.outputFolder);
        Wired wired(*converter);
        // The log keeps growing over all cases and "File does not exist" occurs in two of them, so
        // each case compares against the counts taken just before its input.
        const int logged = log.Count("Sample conversion error: " + c.error);
        const int withError = log.Count(c.error);
        wired.input(c.input);
        EXPECT_EQ(wired.emitted, (std::vector<std::string>{"Error: " + c.error}));
        EXPECT_EQ(popup.message, "There was an error during import: " + c.error);
        EXPECT_EQ(log.Count("Sample conversion error: " + c.error), logged + 1);
        EXPECT_EQ(log.Count(c.error), withError + c.linesWithError);
        // The changes are never cleared in this loop, so this covers all the cases run so far.
        EXPECT_TRUE(host.changes.empty());
    }
    // The input shorter than one frame leaves no file behind.
    EXPECT_FALSE(fs::exists(TableOutput("USR short.raw")));
    EXPECT_FALSE(fs::exists(PartialOutputPath(TableOutput("USR short.raw"))));
}

TEST_F(ConverterTest, SlotsAndSignalsByNameAndAMissingSamplesFolder)
{
    auto converter = Make<WavetableConverter>(host, popup, "User/WT/Imported");
    SignalSlotEntry entry;
    // "Output" is a signal and "Input" a slot; asking for either as the other kind answers false
    // instead of throwing.
    EXPECT_FALSE(converter->GetSlot("Output", entry));
    EXPECT_FALSE(converter->GetSignal("Input", entry));
    EXPECT_TRUE(converter->GetSignal("Error", entry));
    EXPECT_EQ(converter->GetOutputFolder(), SamplesFolder() / "User/WT/Imported");

    ConverterSettings settings{"conv", kParamId, "x"};
    try
    {
        // An absent samples folder must already fail in the constructor, before any input can
        // arrive.
        SampleConverter orphan(host, [&] { return &popup; }, settings, std::nullopt);
        FAIL() << "constructed without samples folder";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "Cannot find samples folder");
    }
}

TEST_F(ConverterTest, ElementAttributesAreRequired)
{
    // The lookup answers with an id and whether the name is known; only "Osc1_SamplePath" is, as
    // 77.
    SShared shared([](const std::string& name) {
        return std::make_pair(name == "Osc1_SamplePath" ? 77 : -1, name == "Osc1_SamplePath");
    });
    struct Case
    {
        const char* attributes;
        std::string error; // empty: built
    };
    const Case cases[] = {
        {R"(output-folder="User/Samples/Imported" paramid="Osc1_SamplePath")", ""},
        {R"(paramid="Osc1_SamplePath")", "Output Folder: Attribute (output-folder) required not defined"},
        {R"(output-folder="User")", "Param ID: Attribute (paramid) required not defined"},
        {R"(output-folder="User" paramid="Nope")", "Nope"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        auto doc = Korvane::ParseXmlString(std::string("<sample-converter ") + c.attributes + "/>", false);
        try
        {
            const ConverterSettings settings = ConverterBase::ReadSettings(doc->mRoot, "conv", shared);
            // Also catches the opposite failure: a case that expects an error but is read without
            // one fails here.
            EXPECT_TRUE(c.error.empty());
            EXPECT_EQ(settings.paramId, 77u);
            EXPECT_EQ(settings.outputFolder, "User/Samples/Imported");
        }
        catch (const std::exception& e)
        {
            // Searching for an empty string always succeeds, so without this check an unexpected
            // exception in the valid case would pass the next line.
            ASSERT_FALSE(c.error.empty()) << e.what();
            EXPECT_NE(std::string(e.what()).find(c.error), std::string::npos) << e.what();
        }
    }
}

TEST_F(ConverterTest, WavetableFramesArePickedAcrossTheSource)
{
    // Source frame s is a square wave of amplitude (1 + 37s mod 100) / 100,
    // so that neighbouring frames differ clearly and the loudest is 1.0:
    // after inversion, integration and scaling each picked frame is a
    // triangle whose height tells its source.
    auto amplitude = [](long s) { return static_cast<float>(1 + (s * 37) % 100) / 100.0f; };
    // Each 2048-sample frame is high for its first half and low for the second. As 37 and 100
    // share no factor, 100 consecutive frames have 100 different heights: frames 0, 1 and 2 get
    // 0.01, 0.38 and 0.75, and frame 27 gets 1.0.
    auto frameSource = [amplitude](long i, int) {
        const float a = amplitude(i / 2048);
        return (i % 2048) < 1024 ? a : -a;
    };
    struct Case
    {
        long sourceFrames;
        size_t frames;
        std::function<long(size_t)> source; // source frame of output frame i
    };
    // Spread: the first and last frames, between them the nearest to i * step.
    auto spread = [](long last) {
        // For last = 255 the step is 254 / 188, about 1.351, so output frame 2 takes source frame
        // 3 and frame 187 takes 253. The formula would give 254 for frame 188, so the last frame
        // needs its own case.
        return [last](size_t i) {
            const double step = static_cast<double>(last - 1) / 188.0;
            return i == 0 ? 0L : i == 188 ? last : std::lround(static_cast<double>(i) * step);
        };
    };
    // Up to 100 frames are copied one to one here; longer sources are thinned to 189. With 600
    // frames the picks stop at 511, so later ones are not used. Both spreads include source frame
    // 27, so the loudest frame is among the picks and the heights stay comparable after scaling.
    const Case cases[] = {
        {100, 100, [](size_t i) { return static_cast<long>(i); }},
        {256, 189, spread(255)},
        {600, 189, spread(511)},
    };
    auto converter = Make<WavetableConverter>(host, popup, "User/WT/Imported");
    Wired wired(*converter);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.sourceFrames);
        const std::string name = "t" + std::to_string(c.sourceFrames) + ".wav";
        // A trailing partial frame is ignored.
        WriteSound(Input(name), 44100, 1, c.sourceFrames * 2048 + 100, frameSource);
        wired.input(Input(name).string());
        const fs::path output = TableOutput("USR t" + std::to_string(c.sourceFrames) + ".raw");
        ASSERT_TRUE(fs::exists(output));
        // An output frame has 512 samples of three bytes, so 100 frames take 153600 bytes.
        EXPECT_EQ(fs::file_size(output), c.frames * 512 * 3);
        const std::vector<float> table = ReadRaw24(output);
        ASSERT_EQ(table.size(), c.frames * 512);
        for (size_t i = 0; i < c.frames; ++i)
        {
            // Starting outside the range of -1 to 1 guarantees that the first sample replaces both
            // values.
            float high = -2.0f, low = 2.0f;
            for (size_t k = 0; k < 512; ++k)
            {
                high = std::max(high, table[i * 512 + k]);
                low = std::min(low, table[i * 512 + k]);
            }
            const float expected = amplitude(c.source(i));
            // Different heights lie at least 0.01 apart, so a tolerance of 0.003 still tells a
            // wrong neighbouring frame from the right one.
            ASSERT_NEAR(high, expected, 0.003) << "frame " << i;
            ASSERT_NEAR(low, -expected, 0.003) << "frame " << i;
        }
    }
}

TEST_F(ConverterTest, SquareFrameBecomesTriangleAndSilenceStaysSilent)
{
    std::vector<float> square(2048);
    for (size_t i = 0; i < square.size(); ++i)
        square[i] = i < 1024 ? 1.0f : -1.0f;
    const std::vector<float> triangle = WavetableConverter::ResampleWavetables(square);
    ASSERT_EQ(triangle.size(), 512u);
    // Inverted: falls through the first half, rises through the second.
    EXPECT_NEAR(*std::min_element(triangle.begin(), triangle.end()), -1.0f, 0.01f);
    EXPECT_NEAR(*std::max_element(triangle.begin(), triangle.end()), 1.0f, 0.01f);
    EXPECT_NEAR(triangle[255], -1.0f, 0.01f);
    // The fall from 1 to -1 takes 256 output samples, which makes each step 2 / 256 = 1 / 128.
    // Index 256 is left out of both loops because the slope turns there.
    for (size_t k = 1; k < 256; ++k)
        ASSERT_NEAR(triangle[k] - triangle[k - 1], -1.0f / 128.0f, 1e-4) << k;
    for (size_t k = 257; k < 512; ++k)
        ASSERT_NEAR(triangle[k] - triangle[k - 1], 1.0f / 128.0f, 1e-4) << k;

    // Two silent frames have no peak to scale by. The exact comparison also fails on NaN, which a
    // division by a zero peak would produce.
    const std::vector<float> silence = WavetableConverter::ResampleWavetables(std::vector<float>(4096, 0.0f));
    EXPECT_EQ(silence, std::vector<float>(1024, 0.0f));

    auto converter = Make<WavetableConverter>(host, popup, "User/WT/Imported");
    Wired wired(*converter);
    WriteSound(Input("quiet.wav"), 48000, 1, 2048, [](long, int) { return 0.0f; });
    wired.input(Input("quiet.wav").string());
    // One frame of 512 samples at three bytes each is 1536 zero bytes.
    EXPECT_EQ(ReadBytes(TableOutput("USR quiet.raw")), std::string(1536, '\0'));
}

TEST_F(ConverterTest, ShortWavetableInputKeepsAnEarlierTable)
{
    auto converter = Make<WavetableConverter>(host, popup, "User/WT/Imported");
    Wired wired(*converter);
    const fs::path output = TableOutput("USR short.raw");
    // The table must exist before the input arrives, so that the failure happens on the overwrite
    // path.
    WriteBytes(output, "earlier table");
    WriteSound(Input("short.wav"), 44100, 1, 2047, Sine);
    wired.input(Input("short.wav").string());
    popup.Click("Overwrite");
    // The old bytes survive although overwriting was agreed to: a conversion that yields no
    // complete frame must not touch the target.
    EXPECT_EQ(ReadBytes(output), "earlier table");
    EXPECT_FALSE(fs::exists(PartialOutputPath(output)));
    EXPECT_TRUE(popup.shown);
    EXPECT_EQ(popup.message, "There was an error during import: Cannot write to output file");
    EXPECT_TRUE(host.changes.empty());
}
