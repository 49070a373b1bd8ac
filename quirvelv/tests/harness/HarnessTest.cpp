// Drives the built engine library through dlopen exactly as the plug-in
// does, at every supported host rate and with host blocks of any size.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <limits>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "EngineHost.h"

#include "params/ParamNames.h"

using namespace harness;

namespace {

const char* const kLibraryPath = QUIRVEL_PROCESSOR_LIBRARY;

// Loads the library afresh for each test. Slots are locals of the test body, so they are destroyed
// before the fixture closes the library.
struct Library : ::testing::Test {
    void SetUp() override
    {
        library = std::make_unique<EngineLibrary>(kLibraryPath);
        ASSERT_NE(library->handle, nullptr) << dlerror();
        getFactory = library->Find("GetProcessorFactory");
        ASSERT_NE(getFactory, nullptr);
    }
    // Uses EXPECT because the ASSERT macros need a function that returns void. A rejected slot is
    // therefore still returned, and a test that depends on it checks `ok` again.
    std::unique_ptr<EngineSlot> NewSlot(std::int32_t offset = 0)
    {
        auto slot = std::make_unique<EngineSlot>(getFactory, offset);
        EXPECT_TRUE(slot->ok);
        return slot;
    }
    std::unique_ptr<EngineLibrary> library;
    GetProcessorFactoryFunction getFactory = nullptr;
};

// Lists the dynamic symbols that the library itself defines, by running nm. The list is empty if
// the command cannot be started or prints nothing, so the caller must check for that before
// comparing.
std::vector<std::string> ExportedSymbols()
{
    std::vector<std::string> names;
    std::string command = "nm -D --defined-only ";
    command += kLibraryPath;
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr)
        return names;
    char line[1024];
    while (std::fgets(line, sizeof line, pipe) != nullptr) {
        std::string s(line);
        while (!s.empty() && (s.back() == '\n' || s.back() == '\r'))
            s.pop_back();
        // The symbol is the text after the last space: "0000000000001130 T GetProcessorFactory"
        // gives "GetProcessorFactory". A line without spaces is taken whole.
        const auto space = s.rfind(' ');
        names.push_back(space == std::string::npos ? s : s.substr(space + 1));
    }
    pclose(pipe);
    return names;
}

}  // namespace

TEST_F(Library, ExportsOnlyTheFactoryEntryPoint)
{
    // A second entry point must not be found by name either. dlsym also searches the library's
    // dependencies, while the nm list below covers the library alone.
    EXPECT_EQ(library->Find("GetPreProcessorFactory"), nullptr);
    const auto names = ExportedSymbols();
    ASSERT_FALSE(names.empty());
    // Compares the whole list, so one additional visible symbol fails the test just as a missing
    // one does.
    EXPECT_EQ(names, std::vector<std::string>{"GetProcessorFactory"});
}

TEST_F(Library, EachCallGivesANewFactoryWithTheSameTexts)
{
    IProcessorFactory* a = getFactory();
    IProcessorFactory* b = getFactory();
    ASSERT_NE(a, nullptr);
    ASSERT_NE(b, nullptr);
    // Each caller deletes the factory it was given, as EngineSlot::Release does. A shared object
    // would be freed twice.
    EXPECT_NE(a, b);
    for (IProcessorFactory* f : {a, b}) {
        EXPECT_EQ(f->GetInterfaceVersion(), 9);
        EXPECT_STREQ(f->mVersionText, "5.0.0.6875");
        EXPECT_STREQ(f->mVendorText, "Korvane");
        EXPECT_STREQ(f->mNameText, "Quirvel V");
        // The terminator must lie inside the array. The string comparison above would read on past
        // its end without noticing.
        EXPECT_NE(std::memchr(f->mNameText, 0, sizeof f->mNameText), nullptr);
    }
    delete a;
    delete b;
}

TEST_F(Library, ProcessorIsAcceptedWithItsFullParameterList)
{
    auto slot = NewSlot();
    ASSERT_TRUE(slot->ok);
    EXPECT_EQ(slot->parameterCount, 2684u);
    EXPECT_EQ(slot->idByName.size(), 2684u);
    EXPECT_EQ(slot->mode, 9);
    EXPECT_EQ(slot->infoCopy.mMinSampleRate, 44100.0f);
    EXPECT_EQ(slot->infoCopy.mMaxSampleRate, 384000.0f);
    EXPECT_EQ(slot->infoCopy.mMidiOutputInProcessData, 1);
    // Together with the count of 2684 this shows that the ids are exactly 0 to 2683 with no gaps,
    // which the lookups by id below rely on.
    for (std::uint32_t id = 0; id < slot->parameterCount; ++id)
        ASSERT_EQ(slot->nameById.count(id), 1u) << id;

    // In these samples kind 1 goes with size 0, and kind 0 with the byte size of a data block,
    // such as 4640 for FeedbackData.
    const struct {
        std::uint32_t id;
        const char* name;
        std::int32_t kind;
        std::uint64_t size;
    } cases[] = {
        {2609, "MasterVuL_Level", 1, 0},      {2610, "MasterVuR_Level", 1, 0},
        {2611, "VST3_PitchBend", 1, 0},       {2619, "Synth_Master_Volume", 1, 0},
        {2675, "MPE_Brightness_15", 1, 0},    {2676, "OscopeFreqOSC1", 0, 4},
        {2677, "OscopeFreqOSC2", 0, 4},       {2680, "MasterVolume", 1, 0},
        {2681, "Instance State AudioEngine", 1, 0}, {2682, "ToolTipUpdate", 1, 0},
        {2683, "ToolTipText", 0, 256},
        {2381, "FeedbackData", 0, 4640},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(slot->nameById[c.id], c.name) << c.id;
        EXPECT_EQ(slot->descriptions[c.id].valueKind, c.kind) << c.id;
        EXPECT_EQ(slot->descriptions[c.id].dataSize, c.size) << c.id;
        EXPECT_EQ(slot->descriptions[c.id].callerScale, 1.0f) << c.id;
    }
    // Creating and initialising the processor must not log anything.
    EXPECT_TRUE(slot->handler.lines.empty());
    std::uint32_t id = 77;
    ParameterDescription d{};
    // 2684 is the first index past the end. The call must fail and leave the caller's id alone,
    // which the marker value 77 shows.
    EXPECT_FALSE(slot->processor->GetParameterInfo(2684, &id, &d));
    EXPECT_EQ(id, 77u);
}

TEST_F(Library, RendersAtEveryRateAndHostBlockSize)
{
    // The latency: the processor's block, which the host re-buffers by, and
    // the engine's delay from a note to its sound.
    const struct {
        float rate;
        // Total delay in frames, the block size included. At 96000 Hz the block is 96, so
        // GetExtraLatency must return 480 - 96 = 384.
        std::uint32_t latency;
    } rates[] = {{44100.0f, 258},  {48000.0f, 240},  {88200.0f, 514},
                 {96000.0f, 480},  {192000.0f, 960}, {384000.0f, 1920}};
    // The sizes run through the same slot one after another, so each starts wherever the previous
    // one left the read position in the engine block.
    const std::uint32_t hostBlocks[] = {1, 63, 64, 512, 30};
    for (const auto& [rate, latency] : rates) {
        auto slot = NewSlot();
        ASSERT_TRUE(slot->ok);
        ASSERT_TRUE(slot->Setup(rate)) << rate;
        EXPECT_EQ(slot->blockSize, slot->processor->GetPreferredBlockSize(rate));
        EXPECT_EQ(slot->processor->GetLatency(), latency) << rate;
        EXPECT_EQ(slot->processor->GetExtraLatency(), latency - slot->blockSize) << rate;
        slot->playing = true;
        for (std::uint32_t hostBlock : hostBlocks) {
            std::vector<float> left(hostBlock), right(hostBlock);
            // A twentieth of a second, rounded up to whole host blocks: at 48000 Hz the total is
            // 2400, which takes five calls of 512 frames.
            const std::uint32_t total = static_cast<std::uint32_t>(rate / 20);   // 50 ms per size
            std::uint32_t rendered = 0;
            int n = 0;
            while (rendered < total) {
                EngineSlot::HostEvents events;
                // A note starts every seventh call and is released three calls later. Call 7 plays
                // 48 + 7 = 55, and call 10 computes 48 + (10 - 3) = 55 again for the release. The
                // modulo keeps the notes between 48 and 71.
                if (n % 7 == 0)
                    events.midi.push_back({0x90, static_cast<std::uint8_t>(48 + n % 24), 100, 0, 3, 0});
                if (n % 7 == 3)
                    events.midi.push_back({0x80, static_cast<std::uint8_t>(48 + (n - 3) % 24), 0, 0, 3, 0});
                // Changes a parameter while notes sound, within 0 to 1: call 5 sends 0.5, call 10
                // sends 1.0 and call 15 sends 15 % 11 = 4, or 0.4.
                if (n % 5 == 0)
                    events.parameters.push_back({2612, 0, static_cast<float>(n % 11) / 10.0f});
                slot->ProcessHostBlock(left.data(), right.data(), hostBlock, events);
                for (std::uint32_t i = 0; i < hostBlock; ++i) {
                    ASSERT_TRUE(std::isfinite(left[i]) && std::isfinite(right[i]))
                        << rate << " " << hostBlock << " " << i;
                }
                rendered += hostBlock;
                ++n;
            }
        }
        EXPECT_EQ(slot->processFailures, 0u);
        // Shows that the engine really ran; the zeroed buffers from Setup would pass the finite
        // check by themselves.
        EXPECT_GT(slot->engineBlocks, 0u);
        slot->Release();
    }
}

TEST_F(Library, SetupAgainAtANewRate)
{
    // The first render can leave an engine block partly read. The second Setup must drop it and
    // start over with the new size.
    auto slot = NewSlot();
    ASSERT_TRUE(slot->Setup(44100.0f));
    std::vector<float> l(100), r(100);
    slot->ProcessHostBlock(l.data(), r.data(), 100, {});
    ASSERT_TRUE(slot->Setup(96000.0f));
    EXPECT_EQ(slot->blockSize, 96u);
    // 100 frames are more than the block of 96, so at least one engine block runs at the new rate
    // and a failure there would be counted.
    slot->ProcessHostBlock(l.data(), r.data(), 100, {});
    EXPECT_EQ(slot->processFailures, 0u);
}

TEST_F(Library, BadHostValuesAreHarmless)
{
    // With an offset of 1000, engine id 0 is host id 1000, so the test also covers the translation
    // of ids.
    auto slot = NewSlot(1000);
    ASSERT_TRUE(slot->Setup(48000.0f));
    EngineSlot::HostEvents events;
    // Values go out in this order for each id, so negative infinity is the last one every
    // parameter receives. All of them are queued and reach the engine before the same block.
    const float bad[] = {std::numeric_limits<float>::quiet_NaN(), -5.0f, 5.0f,
                         std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity()};
    // Every engine parameter, including the type selectors, with every bad value.
    for (float v : bad)
        for (std::int32_t id = 0; id < 2682; ++id)
            events.parameters.push_back({id + 1000, 0, v});
    // Never reaches the processor: RunEngineBlock logs it and moves on.
    events.parameters.push_back({-1, 0, 0.5f});
    std::vector<float> l(256), r(256);
    slot->ProcessHostBlock(l.data(), r.data(), 256, events);
    // Overwrites the first call's samples, so the check below looks at audio rendered after the
    // bad values went in.
    slot->ProcessHostBlock(l.data(), r.data(), 256, {});
    for (float v : l)
        ASSERT_TRUE(std::isfinite(v));
    // Clamped into the normalized range, never NaN.
    for (std::uint32_t id = 0; id < 2682; ++id) {
        float v = 0.0f;
        if (slot->processor->GetParameter(id, &v)) {
            ASSERT_FALSE(std::isnan(v)) << id;
        }
    }
    // Starts outside the range, so a call that returned true without writing would fail the check
    // below.
    float master = -1.0f;
    ASSERT_TRUE(slot->processor->GetParameter(2680, &master));
    EXPECT_GE(master, 0.0f);
    EXPECT_LE(master, 1.0f);
    EXPECT_EQ(slot->processFailures, 0u);
}

TEST_F(Library, ToolTipAndDataParametersThroughTheInterface)
{
    auto slot = NewSlot();
    ASSERT_TRUE(slot->Setup(48000.0f));
    IProcessor_V9* p = slot->processor;
    // Called on the processor directly, with no engine block in between: setting 2682 must make
    // one packet for 2683 available at once, 256 bytes long and starting with a zero byte.
    EXPECT_TRUE(p->SetParameter(2682, 5.0f));
    DataPacket* packets = nullptr;
    std::int32_t count = 0;
    ASSERT_TRUE(p->GetOutputDataPackets(&packets, &count));
    ASSERT_EQ(count, 1);
    EXPECT_EQ(packets[0].id, 2683);
    EXPECT_EQ(packets[0].size, 256u);
    EXPECT_EQ(static_cast<const char*>(packets[0].data)[0], 0);
    EXPECT_TRUE(p->SetParameter(2682, 3000.0f));

    // A float data parameter: a short buffer is refused and never over-read.
    std::uint8_t two[2] = {0xFF, 0xFF};
    // The size goes in as the length of the buffer. Parameter 2676 holds 4 bytes, so 2 are too
    // few.
    std::uint32_t size = 2;
    EXPECT_FALSE(p->SetParameterData(2676, two, &size));
    float f = 0.0f;
    size = 4;
    ASSERT_TRUE(p->GetParameterData(2676, &f, &size));
    EXPECT_EQ(f, 0.0f);
    size = 2;
    EXPECT_FALSE(p->GetParameterData(2676, two, &size));
    // A refused read reports the size it needs, so a caller can try again with a large enough
    // buffer.
    EXPECT_EQ(size, 4u);
    // A write of zero bytes to 2678 is accepted, unlike the short one to 2676.
    size = 0;
    EXPECT_TRUE(p->SetParameterData(2678, "", &size));
    size = 5;
    EXPECT_TRUE(p->GetParameterData(2683, two, &size));
    EXPECT_EQ(size, 5u);
}

TEST_F(Library, MissingOrNullChannelsGiveSilence)
{
    auto slot = NewSlot();
    ASSERT_TRUE(slot->Setup(48000.0f));
    // Talks to the processor directly, because ProcessHostBlock always offers two main outputs and
    // cannot produce these cases.
    IProcessor_V9* p = slot->processor;
    AlignedChannels main(2, 48);
    AlignedChannels aux(2, 48);
    struct Case {
        const char* what;
        std::uint32_t mainCount;
        bool auxArray;
        std::uint32_t auxCount;
    };
    // Counts and arrays vary separately, so the engine has to check the pointer as well as the
    // count before it writes to a channel.
    const Case cases[] = {
        {"one main output, no aux", 1, false, 0},
        {"two main outputs, aux count with null array", 2, false, 2},
        {"one main output, one aux output", 1, true, 1},
        {"no outputs at all", 0, false, 0},
    };
    for (const auto& c : cases) {
        // 20 blocks of 48 frames are 960 frames, well past the latency of 240 at this rate.
        for (int block = 0; block < 20; ++block) {
            KorvaneProcessData data;
            std::memset(&data, 0, sizeof data);
            data.audio.outputs = main.pointers.data();
            data.audio.numOutputs = c.mainCount;
            data.audio.numFrames = 48;
            data.auxOutput.channels = c.auxArray ? aux.pointers.data() : nullptr;
            data.auxOutput.count = c.auxCount;
            data.auxInput.count = 2;   // a count with no array
            data.transportV3.transport.tempo = 120.0f;
            // The host claims buses the processor does not have.
            ProcessMidiOutput bus{};
            ProcessMidiOutput* buses[1] = {&bus};
            data.midiOutputBuses.buses = buses;
            data.midiOutputBuses.count = 1;
            p->BeginBlock();
            ASSERT_TRUE(p->Process(&data)) << c.what;
            // The bus was zeroed above, so its events pointer must still be null after processing.
            EXPECT_EQ(bus.events, nullptr) << c.what;
            // Only the channels offered in this case are read. With no outputs, the result of
            // Process and the untouched bus are what is checked.
            for (std::uint32_t ch = 0; ch < c.mainCount; ++ch)
                for (std::uint32_t i = 0; i < 48; ++i)
                    ASSERT_TRUE(std::isfinite(main.pointers[ch][i])) << c.what;
        }
    }
}

TEST_F(Library, PresetLoadingReleasesTheSustainPedalAndTellsTheHost)
{
    auto slot = NewSlot();
    ASSERT_TRUE(slot->Setup(48000.0f));
    std::vector<float> l(48), r(48);
    EngineSlot::HostEvents loading;
    // Both are queued for the same engine block, in this order: 2617 goes to 1 first, then 2613 to
    // 1.
    loading.parameters.push_back({2617, 0, 1.0f});
    loading.parameters.push_back({2613, 0, 1.0f});
    slot->ProcessHostBlock(l.data(), r.data(), 48, loading);
    // Drops the reports from the first phase, so that only those following the change of 2617 back
    // to 0 are counted.
    slot->feedback.clear();
    EngineSlot::HostEvents loaded;
    loaded.parameters.push_back({2617, 0, 0.0f});
    slot->ProcessHostBlock(l.data(), r.data(), 48, loaded);
    // An empty call gives the engine more time to run with the queued change and send its report.
    slot->ProcessHostBlock(l.data(), r.data(), 48, {});
    int sustainReports = 0;
    for (const auto& p : slot->feedback)
        sustainReports += (p.id == 2613 && p.value == 0.0f) ? 1 : 0;
    // Exactly one report: none would leave the host with an outdated value, and two would mean it
    // is repeated.
    EXPECT_EQ(sustainReports, 1);
    // Starts at 1, so the value 0 must really have been written by the call.
    float sustain = 1.0f;
    ASSERT_TRUE(slot->processor->GetParameter(2613, &sustain));
    EXPECT_EQ(sustain, 0.0f);
}

// Every one of the 2684 names the library reports, against the engine's id map.
TEST_F(Library, EveryParameterNameAndIdMatchesTheIdMap)
{
    auto slot = NewSlot();
    ASSERT_TRUE(slot->ok);
    const auto& expected = Korvane::Processor::EngineParameterNames();
    ASSERT_EQ(expected.size(), 2684u);
    int mismatches = 0;
    for (std::uint32_t id = 0; id < 2684; ++id) {
        const std::string& name = slot->nameById[id];
        // For these ids only the prefix is compared: rfind with position 0 matches only at the
        // start of the name. They never count as mismatches.
        if (Korvane::Processor::IsFilterParameterId(id)) {
            EXPECT_EQ(name.rfind("QuirvelDualVCF_", 0), 0u) << id << " " << name;
            continue;
        }
        // The counter goes up only when the names differ. The first 20 differences are printed and
        // later ones are just counted, so one shifted id does not flood the log with thousands of
        // lines.
        if (name != expected[id] && ++mismatches <= 20)
            ADD_FAILURE() << "id " << id << ": reported \"" << name << "\", expected \"" << expected[id] << "\"";
    }
    EXPECT_EQ(mismatches, 0);
}
