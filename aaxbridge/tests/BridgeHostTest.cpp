// The AAX module through the test AAX host, with the real plug-in bundle of
// this build: description, parameters, playing at the host's rates, state
// chunks, bypass, notifications, instances coming and going, the editor, and
// the host program's command line.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <thread>
#include <utility>

// The test framework before Xlib, whose macros (None, Bool) would rename its
// own declarations.
#include <gtest/gtest.h>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include "aaxhost/AAXHost.h"
#include "testsupport/DisplayEnvironment.h"
#include "testsupport/TempFolder.h"

namespace {

// The identifier under which the tests ask for the plug-in's own state. It is the chunk at index
// 1, after the controls chunk at index 0, and the same four characters appear in the effect's
// properties 12 and 13.
const AAX::CTypeID kPluginChunk = AAX::FourCC("QrVx");

// GoogleTest runs SetUp of a global environment before the first test, so both variables are set
// before a test loads the module. Programs started with std::system inherit them, which is why the
// log file of the host program turns up under this HOME.
class TempProgramData : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // One folder serves both variables. The last argument of setenv is 1, so values the
        // caller's shell already had are replaced for this process.
        const std::string folder = Korvane::TestSupport::MakeTempFolder("aaxbridge_test");
        ::setenv("KORVANE_PROGRAMDATA", folder.c_str(), 1);
        ::setenv("HOME", folder.c_str(), 1);
    }
};
// GoogleTest takes ownership of the environment, so nothing deletes it here. The constant exists
// to make the registration happen during static initialisation, before the tests start.
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new TempProgramData);
// A display of the program's own: the editor tests drag with the server's
// pointer, which would reach the windows of other programs on a shared
// display. Its screen is the size the drag's grid was laid out on.
const auto* const gDisplay = Korvane::TestSupport::AddDisplayEnvironment(
    Korvane::TestSupport::DisplayOptions().PrivateServer().Screen("1280x1024x24"));

std::string ReadText(const std::string& path)
{
    // Binary mode keeps the bytes as they are. A file that cannot be opened gives an empty string,
    // so the searches of the callers fail and print the empty text.
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Builds one three-byte message per note. Velocity is 100 for status 0x90 and 0 for other values:
// Chord(0x90, {60}) gives the bytes 0x90, 60, 100.
std::vector<aaxhost::MidiMessage> Chord(uint8_t status, std::initializer_list<uint8_t> notes)
{
    std::vector<aaxhost::MidiMessage> out;
    for (uint8_t n : notes)
        out.push_back({0, {status, n, static_cast<uint8_t>(status == 0x90 ? 100 : 0)}});
    return out;
}

// What Play gathers over its counted blocks. The peak and the finite flag cover all output
// channels, while the samples are kept for channel 0 alone, enough to compare two instances sample
// by sample.
struct Rendered
{
    std::vector<float> left;
    double peak = 0.0;
    bool finite = true;
};

// Plays a chord from the first block for `blocks` blocks on an audio thread,
// after `lead` blocks without notes.
Rendered Play(aaxhost::Instance& instance, int32_t blocks, int32_t frames = 256, int32_t lead = 0)
{
    // Only the audio thread writes this while it runs, and the caller reads it after join, so it
    // needs no lock.
    Rendered r;
    std::thread audio([&] {
        // The lead blocks are rendered but not measured, which gives gliding parameters time to
        // settle before the comparison starts.
        for (int32_t b = 0; b < lead; ++b)
            instance.Render(frames);
        for (int32_t b = 0; b < blocks; ++b)
        {
            // The notes go in with block 0 alone, and no note-off follows: the keys are still held
            // when Play returns, and a later Play on the same instance strikes them again.
            instance.Render(frames, b == 0 ? Chord(0x90, {60, 64, 67}) : std::vector<aaxhost::MidiMessage>{});
            for (int32_t c = 0; c < instance.OutputChannels(); ++c)
                for (int32_t i = 0; i < frames; ++i)
                {
                    const float s = instance.Output(c)[static_cast<size_t>(i)];
                    // The separate flag is needed because the peak cannot show a NaN:
                    // std::max(peak, NaN) compares false and keeps the old peak. An infinity would
                    // reach the peak.
                    r.finite = r.finite && std::isfinite(s);
                    r.peak = std::max(r.peak, static_cast<double>(std::fabs(s)));
                    // Samples are appended block after block, so 40 blocks of 256 frames leave
                    // 10240 values in time order.
                    if (c == 0)
                        r.left.push_back(s);
                }
        }
    });
    // Joining before the return is what makes the captured references valid for the whole life of
    // the thread.
    audio.join();
    return r;
}

// Loads the module afresh for each test, so assertions and packet counts of one test do not carry
// over into the next through the module object.
class BridgeHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module = std::make_unique<aaxhost::Module>(QV_AAX_BUNDLE_DIR);
        // A fatal failure in SetUp makes GoogleTest skip the test body, so the tests can use the
        // module without checking it again.
        ASSERT_TRUE(module->Loaded()) << module->Error();
        ASSERT_EQ(module->GetDescription().result, AAX::kSuccess);
    }

    // The instance refers to the fixture's module and must go first. Tests keep it in a local
    // variable, which is destroyed at the end of the body, before the fixture's members.
    std::unique_ptr<aaxhost::Instance> Make(float rate = 48000.0f)
    {
        aaxhost::Instance::Options options;
        options.sampleRate = rate;
        auto instance = std::make_unique<aaxhost::Instance>(*module, options);
        // Not fatal, because ASSERT macros return void and cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(instance->Initialized());
        return instance;
    }

    std::unique_ptr<aaxhost::Module> module;
};

TEST_F(BridgeHost, DescribesOneInstrumentWithElevenFields)
{
    const aaxhost::Description& d = module->GetDescription();
    EXPECT_EQ(d.effectName, "Quirvel V");
    // The identifier must differ from the display name and start with "com."; rfind with position
    // 0 matches at the start of the string only.
    EXPECT_NE(d.effectId, "Quirvel V");
    EXPECT_EQ(d.effectId.rfind("com.", 0), 0u) << d.effectId;
    EXPECT_EQ(d.category, 0x800u);
    EXPECT_EQ(d.manufacturerName, "Korvane");
    EXPECT_EQ(d.packageNames, std::vector<std::string>{"Quirvel V"});
    EXPECT_EQ(d.packageVersion, 1u);
    // The count and the loop below together pin the indices to exactly 0 to 10: eleven fields,
    // none of those numbers left out.
    ASSERT_EQ(d.fields.size(), 11u);
    for (int32_t i = 0; i <= 10; ++i)
        EXPECT_NE(d.Field(i), nullptr) << "field " << i;
    // Fields 2, 3 and 4 are absent from this table because they are MIDI nodes, whose type, name
    // and channel mask are checked separately below.
    struct Case
    {
        int32_t field;
        aaxhost::FieldKind kind;
        int32_t size;
    };
    for (const Case& c : {Case{0, aaxhost::FieldKind::DataInPort, 4}, Case{1, aaxhost::FieldKind::SampleRate, 0},
                          Case{5, aaxhost::FieldKind::AudioIn, 0}, Case{6, aaxhost::FieldKind::AudioOut, 0},
                          Case{7, aaxhost::FieldKind::SideChainIn, 0}, Case{8, aaxhost::FieldKind::BufferLength, 0},
                          Case{9, aaxhost::FieldKind::PrivateData, 8}, Case{10, aaxhost::FieldKind::PrivateData, 8}})
    {
        // Fatal, since the next lines dereference the pointer.
        ASSERT_NE(d.Field(c.field), nullptr);
        EXPECT_EQ(d.Field(c.field)->kind, c.kind) << "field " << c.field;
        EXPECT_EQ(d.Field(c.field)->size, c.size) << "field " << c.field;
    }
    // The three nodes share one name and the full 16-channel mask, so the type is the one thing
    // here that tells them apart.
    for (const auto& [field, type] : {std::pair{2, AAX::eMIDINodeType_LocalInput},
                                      std::pair{3, AAX::eMIDINodeType_LocalOutput},
                                      std::pair{4, AAX::eMIDINodeType_Transport}})
    {
        ASSERT_EQ(d.Field(field)->kind, aaxhost::FieldKind::MidiNode);
        EXPECT_EQ(d.Field(field)->midiType, type);
        EXPECT_EQ(d.Field(field)->name, "Quirvel V");
        EXPECT_EQ(d.Field(field)->channelMask, 0xFFFFu);
    }
    // Compared as a whole vector, so the order in which the properties were added counts, and an
    // additional or missing one fails as well as a wrong value.
    const std::vector<std::pair<int32_t, int32_t>> properties{
        {11, static_cast<int32_t>(AAX::FourCC("Korv"))}, {12, static_cast<int32_t>(AAX::FourCC("QrVx"))},
        {60, 1}, {151, 0}, {51, 0x00010002}, {52, 0x00010002}, {13, static_cast<int32_t>(AAX::FourCC("QrVx"))},
        {116, 1}, {58, 0x7FFFFFFF}};
    EXPECT_EQ(d.properties, properties);
    EXPECT_NE(d.render, nullptr);
    EXPECT_NE(d.createParameters, nullptr);
    EXPECT_NE(d.createGUI, nullptr);
    // The streamed front() is evaluated only when the expectation fails, that is, when the list
    // has at least one entry.
    EXPECT_TRUE(d.assertions.empty()) << d.assertions.front();
}

// The host refuses the component descriptor, so describing ends in kErrorNullObject with no render
// procedure. The manufacturer, package name and version must have arrived all the same.
TEST(BridgeDescription, HostWithoutComponentDescriptorStillGetsThePackage)
{
    aaxhost::HostOptions options;
    options.refuseComponentDescriptor = true;
    aaxhost::Module module(QV_AAX_BUNDLE_DIR, options);
    ASSERT_TRUE(module.Loaded()) << module.Error();
    const aaxhost::Description& d = module.GetDescription();
    EXPECT_EQ(d.result, AAX::kErrorNullObject);
    EXPECT_EQ(d.manufacturerName, "Korvane");
    EXPECT_EQ(d.packageNames, std::vector<std::string>{"Quirvel V"});
    EXPECT_EQ(d.packageVersion, 1u);
    EXPECT_EQ(d.render, nullptr);
    // Fatal, because the next line reads element 0. Exactly one assertion is expected: the refusal
    // must not set off a chain of further ones.
    ASSERT_EQ(d.assertions.size(), 1u);
    EXPECT_NE(d.assertions[0].find("result == AAX_SUCCESS"), std::string::npos);
}

// Here the refusal comes later than in the test above: all eleven fields have been added, and what
// is lost is the render procedure, which is registered with the properties.
TEST(BridgeDescription, HostWithoutPropertyMapGetsNoRenderProcedure)
{
    aaxhost::HostOptions options;
    options.refusePropertyMap = true;
    aaxhost::Module module(QV_AAX_BUNDLE_DIR, options);
    ASSERT_TRUE(module.Loaded()) << module.Error();
    const aaxhost::Description& d = module.GetDescription();
    EXPECT_EQ(d.fields.size(), 11u);
    EXPECT_EQ(d.render, nullptr);
    ASSERT_EQ(d.assertions.size(), 1u);
    EXPECT_NE(d.assertions[0].find("properties"), std::string::npos);
}

TEST_F(BridgeHost, ShowsMasterBypassAndThePluginsParameters)
{
    auto instance = Make();
    const std::vector<std::string> ids = instance->ParameterIds();
    // Guards the access to ids[0] and shows that more than the bypass is listed.
    ASSERT_GT(ids.size(), 10u);
    EXPECT_EQ(ids[0], "MasterBypassID");
    EXPECT_EQ(instance->ParameterName("MasterBypassID"), "Master Bypass");
    int32_t steps = 0;
    instance->Parameters().GetParameterNumberOfSteps("MasterBypassID", &steps);
    // Two steps make the bypass a switch, off and on.
    EXPECT_EQ(steps, 2);
    // Starts below 0 so that index 0 passes the strict comparison. Strictly rising numbers also
    // rule out duplicates.
    long previous = -1;
    for (size_t i = 1; i < ids.size(); ++i)
    {
        char* end = nullptr;
        const long index = std::strtol(ids[i].c_str(), &end, 10);
        // strtol stops at the first character that is not a digit, so the end of the string here
        // means that the identifier is a plain decimal number.
        ASSERT_EQ(*end, '\0') << ids[i];
        EXPECT_GT(index, previous) << "identifiers follow the plug-in's indices";
        previous = index;
        EXPECT_FALSE(instance->ParameterName(ids[i]).empty()) << ids[i];
        // The values the host sees are normalised, whatever range the plug-in shows in its texts.
        const double v = instance->Value(ids[i]);
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
    }
    std::string text;
    instance->Parameters().GetParameterValueString("MasterBypassID", &text);
    EXPECT_EQ(text, "bypass");
    // The module may be unloaded only when no instance is left, so the same question is asked on
    // both sides of the reset, and the answer must change.
    EXPECT_NE(module->CanUnloadNow(), AAX::kSuccess) << "an instance lives";
    instance.reset();
    EXPECT_EQ(module->CanUnloadNow(), AAX::kSuccess);
}

// Joins the fixture's module with a sample rate as the test parameter, so each rate runs as a test
// of its own with a freshly loaded module.
class BridgeRates : public BridgeHost, public ::testing::WithParamInterface<float>
{
};

TEST_P(BridgeRates, NotesSound)
{
    auto instance = Make(GetParam());
    // About half a second at each rate, rounded down to whole blocks: 86 blocks at 44100 Hz, 93 at
    // 48000 Hz and 187 at 96000 Hz.
    const Rendered r = Play(*instance, static_cast<int32_t>(GetParam() / 256.0f / 2.0f));
    EXPECT_TRUE(r.finite);
    EXPECT_GT(r.peak, 1e-3) << "a chord at " << GetParam() << " Hz is silent";
    // The upper bound is generous on purpose of loudness; it catches output that grows without
    // limit yet is still finite.
    EXPECT_LT(r.peak, 8.0);
}

INSTANTIATE_TEST_SUITE_P(HostRates, BridgeRates, ::testing::Values(44100.0f, 48000.0f, 96000.0f));

// The data area of a plug-in state chunk: 4-byte length, then the state.
std::vector<unsigned char> StateOf(const std::vector<unsigned char>& chunk)
{
    // The chunk is a header of 56 bytes with the data area behind it, so the cast gives fData at
    // offset 56. The vector must hold at least 60 bytes plus the length stored there.
    const auto* c = reinterpret_cast<const AAX::SPlugInChunk*>(chunk.data());
    uint32_t length = 0;
    std::memcpy(&length, c->fData, 4);
    // With a length of 100 this returns bytes 60 to 159. Spare bytes after the state are left out,
    // so two states compare equal whatever the size of their buffers.
    return {chunk.begin() + 56 + 4, chunk.begin() + 56 + 4 + length};
}

// A plug-in parameter that the host may automate (not the bypass).
std::string AutomatableParameter(aaxhost::Instance& instance)
{
    for (const std::string& id : instance.ParameterIds())
    {
        bool automatable = false;
        int32_t steps = 0;
        instance.Parameters().GetParameterIsAutomatable(id.c_str(), &automatable);
        instance.Parameters().GetParameterNumberOfSteps(id.c_str(), &steps);
        // Name, step count and the automatable flag must all match, and the first match is taken.
        // Without a match the function returns an empty string, which callers must check before
        // they use it as an identifier.
        if (id != "MasterBypassID" && automatable && steps == 50 && instance.ParameterName(id) == "Vcf Cutoff")
            return id;
    }
    return {};
}

// Mono stems: the plug-in is asked for a mono input; it plays on either way.
TEST_F(BridgeHost, MonoStemsStillPlay)
{
    struct Case
    {
        uint32_t in, out;
    };
    for (const Case& c : {Case{AAX::eStemFormat_Mono, AAX::eStemFormat_Stereo},
                          Case{AAX::eStemFormat_Mono, AAX::eStemFormat_Mono}})
    {
        aaxhost::Instance::Options options;
        options.inputStem = c.in;
        options.outputStem = c.out;
        // Built inside the loop, so each pair of stems gets a new instance and the previous one is
        // gone before the next starts.
        aaxhost::Instance instance(*module, options);
        ASSERT_TRUE(instance.Initialized());
        const Rendered r = Play(instance, 20);
        EXPECT_TRUE(r.finite) << c.out;
        EXPECT_GT(r.peak, 1e-3) << c.out;
    }
}

// Master Bypass reaches the render procedure as a packet of field 0; the
// instrument has no bypass of its own, so the input is copied through and
// the plug-in is not called. Switched off again, the instrument plays.
TEST_F(BridgeHost, MasterBypassCopiesTheInput)
{
    auto instance = Make();
    // Taken before the update, because creating the instance may already have posted packets: the
    // test needs the increase, not the total.
    const int32_t before = instance->PacketsPosted();
    EXPECT_EQ(instance->Update("MasterBypassID", 1.0), AAX::kSuccess);
    EXPECT_GT(instance->PacketsPosted(), before);
    // Each channel gets its own value, so swapped channels would be noticed. Both 0.25 and -0.5
    // are exact in a float, which allows the comparison with EXPECT_EQ below.
    for (int32_t c = 0; c < 2; ++c)
        for (size_t i = 0; i < instance->Input(c).size(); ++i)
            instance->Input(c)[i] = c == 0 ? 0.25f : -0.5f;
    // A chord is sent although the instance is bypassed. If the instrument were mixed in, the
    // output would no longer equal the input exactly.
    Play(*instance, 10);
    EXPECT_EQ(instance->Output(0)[17], 0.25f);
    EXPECT_EQ(instance->Output(1)[17], -0.5f);
    // The input is silenced before the bypass goes off, so that the peak measured next can come
    // from the notes and not from copied input.
    for (int32_t c = 0; c < 2; ++c)
        std::fill(instance->Input(c).begin(), instance->Input(c).end(), 0.0f);
    EXPECT_EQ(instance->Update("MasterBypassID", 0.0), AAX::kSuccess);
    const Rendered playing = Play(*instance, 20);
    EXPECT_GT(playing.peak, 1e-3);
    EXPECT_NE(instance->Output(1)[17], -0.5f);
}

TEST_F(BridgeHost, PluginStateChunkHoldsTheLengthTheStateAndZeroedSpareBytes)
{
    auto instance = Make();
    uint32_t size = 0;
    ASSERT_EQ(instance->Parameters().GetChunkSize(kPluginChunk, &size), AAX::kSuccess);
    // Starts at a value other than success, so a GetChunk that left it untouched would fail the
    // check.
    AAX::Result result = -1;
    const std::vector<unsigned char> chunk = instance->GetChunk(kPluginChunk, &result);
    ASSERT_EQ(result, AAX::kSuccess);
    const auto* c = reinterpret_cast<const AAX::SPlugInChunk*>(chunk.data());
    uint32_t length = 0;
    std::memcpy(&length, c->fData, 4);
    ASSERT_GT(length, 0u);
    // 56 bytes of header and 4 of length come on top of the state, so a state of 100 bytes makes
    // 160. GetChunkSize and the fSize written in the header must agree on it.
    EXPECT_EQ(size, length + 60);
    EXPECT_EQ(static_cast<uint32_t>(c->fSize), length + 60);
    // The buffer may be longer than the size in the header. The loop starts right behind the state
    // and requires zeros up to the end of the vector.
    for (size_t i = 56 + 4 + length; i < chunk.size(); ++i)
        ASSERT_EQ(chunk[i], 0) << "spare byte " << i - (56 + 4 + length) << " left unwritten";
}

TEST_F(BridgeHost, HostUpdateReachesThePluginAndItsStateRoundTripsIntoANewInstance)
{
    auto first = Make();
    const std::string id = AutomatableParameter(*first);
    ASSERT_FALSE(id.empty()) << "no automatable \"Vcf Cutoff\" parameter";
    // Picks a value clearly away from the current one: above 0.8 the target is 0.6, otherwise 0.9,
    // so the edit moves the parameter by at least 0.1.
    const double target = first->Value(id) > 0.8 ? 0.6 : 0.9;
    EXPECT_EQ(first->Update(id, target), AAX::kSuccess);
    const std::vector<unsigned char> controls = first->GetChunk(AAX::kControlsChunkID);
    const std::vector<unsigned char> chunk = first->GetChunk(kPluginChunk);

    // A host restores both chunks of the project.
    auto second = Make();
    // Must come before the restore: if a new instance already had this state, the equality checked
    // afterwards would prove nothing.
    EXPECT_NE(StateOf(second->GetChunk(kPluginChunk)), StateOf(chunk)) << "the edit did not reach the plug-in";
    // The controls chunk goes in first and the plug-in's state second. The checks after it look at
    // both sides: the plug-in's state bytes and the value the host reads.
    EXPECT_EQ(second->SetChunk(AAX::kControlsChunkID, controls), AAX::kSuccess);
    EXPECT_EQ(second->SetChunk(kPluginChunk, chunk), AAX::kSuccess);
    EXPECT_EQ(StateOf(second->GetChunk(kPluginChunk)), StateOf(chunk));
    EXPECT_NEAR(second->Value(id), target, 1e-6);

    // The edited value glides in the first instance: both settle first.
    const Rendered a = Play(*first, 40, 256, 40);
    const Rendered b = Play(*second, 40, 256, 40);
    // Fatal, since the loop indexes both vectors with the size of the first.
    ASSERT_EQ(a.left.size(), b.left.size());
    EXPECT_GT(a.peak, 1e-3);
    double diff = 0.0;
    // The largest difference over 10240 samples is what counts, so one deviating sample is enough
    // to fail.
    for (size_t i = 0; i < a.left.size(); ++i)
        diff = std::max(diff, static_cast<double>(std::fabs(a.left[i] - b.left[i])));
    EXPECT_LT(diff, 1e-4) << "the restored instance plays another sound";
}

TEST_F(BridgeHost, HostileStateChunksAreRefusedAndThePluginKeepsItsState)
{
    auto instance = Make();
    // Taken from the untouched instance; each case is compared with this same copy, so a change
    // that slipped in early would show in the later cases too.
    const std::vector<unsigned char> before = StateOf(instance->GetChunk(kPluginChunk));
    struct Case
    {
        const char* what;
        std::vector<unsigned char> data;
        int32_t size;
    };
    // Each row gives the data area and the size announced for it. The last row is the tight
    // boundary: the length says 4 while 3 bytes follow it, so a check that is off by one would let
    // it through.
    const std::vector<Case> cases{
        {"empty", {}, 0},
        {"shorter than the length field", {1, 0, 0}, 3},
        {"length beyond the chunk", {0xFF, 0xFF, 0xFF, 0x7F, 1, 2, 3}, 7},
        {"length one past the data", {4, 0, 0, 0, 1, 2, 3}, 7},
    };
    for (const Case& c : cases)
    {
        // SetChunk reports success for a refused chunk as well, so the return value does not show
        // the refusal; the unchanged state below does.
        EXPECT_EQ(instance->SetChunk(kPluginChunk, aaxhost::Instance::MakeChunk(kPluginChunk, c.data, c.size)),
                  AAX::kSuccess)
            << c.what;
        EXPECT_EQ(StateOf(instance->GetChunk(kPluginChunk)), before) << c.what;
    }
    const Rendered r = Play(*instance, 20);
    EXPECT_GT(r.peak, 1e-3) << "the instance stopped processing after a refused chunk";
}

TEST_F(BridgeHost, ChunkIndicesAndIds)
{
    auto instance = Make();
    int32_t count = 0;
    instance->Parameters().GetNumberOfChunks(&count);
    EXPECT_EQ(count, 2);
    struct Case
    {
        int32_t index;
        AAX::CTypeID id;
        AAX::Result result;
    };
    for (const Case& c : {Case{0, AAX::kControlsChunkID, AAX::kSuccess}, Case{1, kPluginChunk, AAX::kSuccess},
                          Case{2, 0, AAX::kErrorInvalidChunkIndex}})
    {
        // A preset value shows that the call writes the identifier in every case: for index 2 it
        // must become 0 along with the error.
        AAX::CTypeID id = 0x12345678;
        EXPECT_EQ(instance->Parameters().GetChunkIDFromIndex(c.index, &id), c.result) << c.index;
        EXPECT_EQ(id, c.id) << c.index;
    }
    // Also preset, so that the 0 expected below must have been written by the failing call.
    uint32_t size = 99;
    EXPECT_EQ(instance->Parameters().GetChunkSize(AAX::FourCC("abcd"), &size), AAX::kErrorInvalidChunkID);
    EXPECT_EQ(size, 0u);
    // The parameters' own chunk restores the host's values.
    const std::string id = AutomatableParameter(*instance);
    ASSERT_FALSE(id.empty());
    // Saves at 0.125 and moves on to 0.75 before the restore, so the value read at the end can
    // only be right if the chunk brought it back.
    instance->Update(id, 0.125);
    const std::vector<unsigned char> controls = instance->GetChunk(AAX::kControlsChunkID);
    instance->Update(id, 0.75);
    EXPECT_EQ(instance->SetChunk(AAX::kControlsChunkID, controls), AAX::kSuccess);
    EXPECT_NEAR(instance->Value(id), 0.125, 1e-6);
    const auto* header = reinterpret_cast<const AAX::SPlugInChunkHeader*>(controls.data());
    EXPECT_STREQ(reinterpret_cast<const char*>(header->fName), "Complete Controls State");
}

TEST_F(BridgeHost, UnknownParameterUpdateIsAnError)
{
    auto instance = Make();
    EXPECT_EQ(instance->Update("no such parameter", 0.5), AAX::kErrorInvalidParameterID);
    // The module's assertion list keeps growing after the description is done, so the failed
    // update must have left an entry there, where a plain description leaves none.
    EXPECT_FALSE(module->GetDescription().assertions.empty());
}

TEST_F(BridgeHost, OfflineNotificationsKeepThePluginPlaying)
{
    auto instance = Make();
    // The notification carries no data, hence the null pointer and size 0. The instance must play
    // after each of the two switches, not merely accept them.
    EXPECT_EQ(instance->Parameters().NotificationReceived(AAX::eNotificationEvent_EnteringOfflineMode, nullptr, 0),
              AAX::kSuccess);
    EXPECT_GT(Play(*instance, 20).peak, 1e-3) << "offline";
    EXPECT_EQ(instance->Parameters().NotificationReceived(AAX::eNotificationEvent_ExitingOfflineMode, nullptr, 0),
              AAX::kSuccess);
    const Rendered r = Play(*instance, 20);
    EXPECT_TRUE(r.finite);
    EXPECT_GT(r.peak, 1e-3) << "back in real time";
}

TEST_F(BridgeHost, TwoInstancesOneDestroyedMidRender)
{
    auto first = Make();
    auto second = Make();
    // RenderBatch takes no notes, so they are handed over beforehand. Each instance gets its own
    // note.
    first->SetMidi(Chord(0x90, {60}));
    second->SetMidi(Chord(0x90, {67}));
    std::atomic<bool> firstGone{false};
    // Set by the audio thread to tell this thread that the first instance is no longer in use;
    // firstGone carries the request the other way.
    std::atomic<bool> firstOutOfTheBatch{false};
    std::atomic<int> blocksAfter{0};
    // A plain double is enough: the audio thread alone writes it, and it is read after join.
    double peakAfter = 0.0;
    std::thread audio([&] {
        // With a pause of 500 microseconds per block, 80 blocks take at least 40 ms, so the
        // removal after about 10 ms normally falls in the middle of the run.
        for (int b = 0; b < 80; ++b)
        {
            if (firstGone.load())
            {
                // Correct before the batch as well as after it: batches run one after another on
                // this thread, so the last one with the first instance has ended, and firstGone is
                // never cleared again.
                firstOutOfTheBatch.store(true);
                aaxhost::Instance::RenderBatch({second.get()}, 256);
                ++blocksAfter;
                for (float s : second->Output(0))
                    peakAfter = std::max(peakAfter, static_cast<double>(std::fabs(s)));
            }
            else
                aaxhost::Instance::RenderBatch({first.get(), second.get()}, 256);
            std::this_thread::sleep_for(std::chrono::microseconds(500));
        }
    });
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    // The host takes the instance out of the batch before it destroys it:
    // the batch under way when it does may still hold it (on a loaded
    // machine for many milliseconds), so it waits for the audio thread to
    // start a batch without it.
    firstGone.store(true);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
    // The deadline turns a stuck audio thread into a way out of this loop after 20 seconds;
    // normally the flag arrives within a block or two.
    while (!firstOutOfTheBatch.load() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    // FAIL returns from the test, and destroying a std::thread that is still joinable would end
    // the whole program. The join must therefore come first.
    if (!firstOutOfTheBatch.load())
    {
        audio.join();
        FAIL() << "the audio thread never rendered a batch without the first instance";
    }
    // From here on the audio thread may still be rendering, but with the second instance alone, so
    // the destruction overlaps with its batches.
    first.reset();
    audio.join();
    EXPECT_GT(blocksAfter.load(), 0);
    EXPECT_GT(peakAfter, 1e-3) << "the remaining instance fell silent";
    EXPECT_GT(Play(*second, 10).peak, 1e-3);
}

// The audio thread renders without pause while the host's other thread sends
// updates, restores both chunks and switches offline mode.
TEST_F(BridgeHost, HostThreadsWorkWhileTheAudioThreadRenders)
{
    auto instance = Make();
    const std::string id = AutomatableParameter(*instance);
    ASSERT_FALSE(id.empty());
    // Both chunks are taken before the audio thread starts; the loop below restores these same
    // bytes again and again.
    const std::vector<unsigned char> controls = instance->GetChunk(AAX::kControlsChunkID);
    const std::vector<unsigned char> state = instance->GetChunk(kPluginChunk);
    std::atomic<bool> stop{false};
    // Cleared on the audio thread and never set back, so a single bad sample in any block is
    // remembered until the end.
    std::atomic<bool> finite{true};
    std::atomic<long> blocks{0};
    instance->SetMidi(Chord(0x90, {48, 55, 60}));
    std::thread audio([&] {
        while (!stop.load())
        {
            aaxhost::Instance::RenderBatch({instance.get()}, 128);
            for (float v : instance->Output(0))
                if (!std::isfinite(v))
                    finite.store(false);
            ++blocks;
        }
    });
    // Until the join, this loop uses only EXPECT: a fatal check would return while the thread is
    // still joinable and end the program.
    for (int i = 0; i < 30; ++i)
    {
        // Runs through 0.0 to 0.9 in steps of 0.1, three times over.
        instance->Update(id, (i % 10) / 10.0);
        // Both chunks are restored at i = 3, 13 and 23, between two updates of the parameter.
        if (i % 10 == 3)
        {
            EXPECT_EQ(instance->SetChunk(AAX::kControlsChunkID, controls), AAX::kSuccess);
            EXPECT_EQ(instance->SetChunk(kPluginChunk, state), AAX::kSuccess);
        }
        // Offline mode is entered at i = 6, left at 16 and entered again at 26, so the last Play
        // of this test runs with the instance still offline.
        if (i % 10 == 6)
            instance->Parameters().NotificationReceived(i % 20 == 6 ? AAX::eNotificationEvent_EnteringOfflineMode
                                                                    : AAX::eNotificationEvent_ExitingOfflineMode,
                                                        nullptr, 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    stop.store(true);
    audio.join();
    EXPECT_TRUE(finite.load());
    // More blocks than rounds of the loop above: the host's calls did not bring the audio thread
    // to a halt.
    EXPECT_GT(blocks.load(), 30);
    EXPECT_GT(Play(*instance, 20).peak, 1e-3);
}

// The editor in an X11 window of the host's, served by the host's GUI timer.
TEST_F(BridgeHost, EditorOpensClosesAndReopens)
{
    // Skipping keeps a machine without a display from reporting a failure that says nothing about
    // the editor.
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    auto instance = Make();
    // Declared after the instance and therefore destroyed before it, as the editor refers to both
    // the instance and the module.
    aaxhost::Editor editor(*instance, *module);
    // The second round shows that Close leaves the instance in a state from which the editor can
    // open again.
    for (int round = 0; round < 2; ++round)
    {
        ASSERT_TRUE(editor.Open()) << "round " << round;
        // Stands in for the host's GUI timer: 20 calls, 10 ms apart, give the editor about 200 ms
        // to build and lay out its view.
        for (int i = 0; i < 20; ++i)
        {
            editor.Pump();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        const AAX::Point size = editor.ViewSize();
        EXPECT_GT(size.horz, 100.0f) << "round " << round;
        EXPECT_GT(size.vert, 100.0f) << "round " << round;
        const AAX::Point requested = editor.RequestedSize();
        EXPECT_EQ(requested.horz, size.horz) << "the window does not follow the view";
        EXPECT_EQ(requested.vert, size.vert);
        // One picture is enough, so the second round does not overwrite it. The folder is created
        // first because it may not exist yet.
        if (round == 0)
        {
            ASSERT_EQ(std::system("mkdir -p '" QV_ARTEFACTS_DIR "'"), 0);
            EXPECT_TRUE(aaxhost::SaveWindowPng(editor.Display(), editor.Window(),
                                               QV_ARTEFACTS_DIR "/aaxbridge_editor_in_host.png"));
        }
        // It keeps playing while the editor is open.
        EXPECT_GT(Play(*instance, 10).peak, 1e-3) << "round " << round;
        editor.Close();
    }
}

// A drag in the plug-in's own editor, made with the X server's test
// extension, reaches the AAX host as the view's gestures (mouse down, drag,
// up through the view container) and as touch, set and release of the
// parameter it moved. The drag is tried over a grid of the window until it
// meets a control.
TEST_F(BridgeHost, EditInThePluginsEditorArrivesAsTouchSetRelease)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    auto instance = Make();
    aaxhost::Editor editor(*instance, *module);
    ASSERT_TRUE(editor.Open());
    auto* display = static_cast<Display*>(editor.Display());
    int eventBase = 0, errorBase = 0, major = 0, minor = 0;
    // XTest is an optional extension of the server, and the fake pointer events below depend on
    // it.
    if (!XTestQueryExtension(display, &eventBase, &errorBase, &major, &minor))
        GTEST_SKIP() << "the X server has no test extension";
    // Serves the editor and the parameter updates alternately, so edits reach the host's request
    // list while waiting. The time is cut to whole steps of 10 ms: pump(20) makes two passes.
    auto pump = [&](int ms) {
        for (int i = 0; i < ms / 10; ++i)
        {
            editor.Pump();
            instance->PumpUpdates();
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
    };
    // Gives the editor time to finish its start before the first click, as an early one could fall
    // on a window not yet drawn.
    pump(800);
    const AAX::Point size = editor.ViewSize();
    ASSERT_GT(size.horz, 100.0f);
    std::string touched;
    std::vector<aaxhost::AutomationRequest> requests;
    // Up to 7 rows by 11 columns, 77 points in all, none of them on the window's edge. Both loops
    // end as soon as a drag has touched a parameter.
    for (int row = 1; row < 8 && touched.empty(); ++row)
        for (int column = 1; column < 12 && touched.empty(); ++column)
        {
            int x = 0, y = 0;
            Window child = 0;
            // The fake motion takes coordinates of the root window, so the grid point is
            // translated from the editor's window first. Column 6 of 12 lies at half the width.
            XTranslateCoordinates(display, editor.Window(), DefaultRootWindow(display),
                                  static_cast<int>(size.horz * column / 12), static_cast<int>(size.vert * row / 8),
                                  &x, &y, &child);
            // Emptied for each attempt, so that the front of the list belongs to this drag and not
            // to an earlier one.
            instance->ClearRequests();
            XTestFakeMotionEvent(display, -1, x, y, 0);
            XTestFakeButtonEvent(display, 1, True, 0);
            XFlush(display);
            pump(40);
            // Moves up by 8, 16, 24 and 32 pixels, pumping in between, so that the editor sees a
            // drag and not a single jump.
            for (int step = 1; step <= 4; ++step)
            {
                XTestFakeMotionEvent(display, -1, x, y - 8 * step, 0);
                XFlush(display);
                pump(20);
            }
            XTestFakeButtonEvent(display, 1, False, 0);
            XFlush(display);
            pump(80);
            requests = instance->Requests();
            // A touch must be the first request of the drag. If anything else comes first, the
            // point does not count and the search goes on.
            if (!requests.empty() && requests.front().kind == aaxhost::AutomationRequest::Touch)
                touched = requests.front().id;
            // Close what a click may have opened.
            XTestFakeButtonEvent(display, 3, True, 0);
            XTestFakeButtonEvent(display, 3, False, 0);
            XFlush(display);
            pump(20);
        }
    ASSERT_FALSE(touched.empty()) << "no drag over the editor moved a parameter";
    // The editor ends its gesture on its own thread: give it time.
    bool set = false, released = false;
    // Waits about two seconds at most and stops at the release. The list is not cleared after the
    // successful drag, so touch and set are still in it.
    for (int wait = 0; wait < 100 && !released; ++wait)
    {
        pump(20);
        requests = instance->Requests();
        for (const aaxhost::AutomationRequest& r : requests)
            released = released || (r.id == touched && r.kind == aaxhost::AutomationRequest::Release);
    }
    // The wait only found out that a release exists. This second pass starts afresh to check the
    // order: a set counts only if it comes before the first release.
    released = false;
    for (const aaxhost::AutomationRequest& r : requests)
    {
        if (r.id != touched)
            continue;
        set = set || (r.kind == aaxhost::AutomationRequest::Set && !released);
        released = released || r.kind == aaxhost::AutomationRequest::Release;
    }
    EXPECT_TRUE(set) << "no set request for " << touched;
    EXPECT_TRUE(released) << "no release of " << touched;
    bool down = false, up = false;
    // The same idea for the gestures: an up counts only after a down on the same parameter.
    for (const auto& [kind, id] : editor.Gestures())
    {
        down = down || (kind == "down" && id == touched);
        up = up || (kind == "up" && id == touched && down);
    }
    EXPECT_TRUE(down) << "the view container saw no mouse down on " << touched;
    EXPECT_TRUE(up) << "the view container saw no mouse up on " << touched;
    editor.Close();
}

TEST(BridgeEditor, InstanceWithoutPluginLeavesTheSizeAlone)
{
    if (std::getenv("DISPLAY") == nullptr)
        GTEST_SKIP() << "no X display (run under xvfb-run)";
    // An AAX bundle with no plug-in to host.
    const std::string root = Korvane::TestSupport::MakeTempFolder("aaxbridge_none");
    const std::string contents = root + "/Quirvel V.aaxplugin/Contents/x86_64-linux";
    ASSERT_EQ(std::system(("mkdir -p '" + contents + "' && cp '" QV_AAX_BUNDLE_DIR
                           "/Contents/x86_64-linux/Quirvel V.so' '" + contents + "/'")
                              .c_str()),
              0);
    aaxhost::Module module(root + "/Quirvel V.aaxplugin");
    ASSERT_TRUE(module.Loaded()) << module.Error();
    aaxhost::Instance instance(module, {});
    // Without a plug-in the bypass is the one parameter left, since the others come from the
    // plug-in.
    EXPECT_EQ(instance.ParameterIds(), std::vector<std::string>{"MasterBypassID"});
    // Its outputs are never written.
    std::fill(instance.Input(0).begin(), instance.Input(0).end(), 0.5f);
    // A marker that neither silence nor the copied input of 0.5 could produce. If it is still
    // there after rendering with the bypass on, the output was not written.
    instance.OutputBuffer(0)[0] = 7.0f;
    instance.Update("MasterBypassID", 1.0);
    instance.Render(256);
    EXPECT_EQ(instance.Output(0)[0], 7.0f);
    aaxhost::Editor editor(instance, module);
    ASSERT_TRUE(editor.Open());
    editor.Pump();
    // The editor opens without a view, so the size keeps its zeros and no error is reported.
    EXPECT_EQ(editor.ViewSize().horz, 0.0f);
    EXPECT_EQ(editor.ViewSize().vert, 0.0f);
    editor.Close();
}

// A bridge built with the wrapped format "vst" hosts the plug-in's VST2
// entry: the same instrument, its parameters by index, its sound and its
// state through the plug-in chunk.
TEST(BridgeVst2, HostsTheVst2Entry)
{
    aaxhost::Module module(QV_AAX_VST2_BUNDLE_DIR);
    ASSERT_TRUE(module.Loaded()) << module.Error();
    ASSERT_EQ(module.GetDescription().result, AAX::kSuccess);
    aaxhost::Instance first(module, {});
    ASSERT_TRUE(first.Initialized());
    const std::vector<std::string> ids = first.ParameterIds();
    ASSERT_GT(ids.size(), 10u) << "the VST2 effect was refused or has no parameters";
    // Entry 0 is the bypass, so the plug-in's parameters start at entry 1 with index 0.
    EXPECT_EQ(ids[1], "0");
    std::string cutoff;
    // Compares the start of the name only, so a name that is cut short or has something appended
    // is still found.
    for (const std::string& id : ids)
        if (first.ParameterName(id).rfind("Vcf Cutoff", 0) == 0 || first.ParameterName(id).rfind("Vcf Cutof", 0) == 0)
            cutoff = id;
    const Rendered sound = Play(first, 40);
    EXPECT_TRUE(sound.finite);
    EXPECT_GT(sound.peak, 1e-3) << "the VST2 entry is silent";

    ASSERT_FALSE(cutoff.empty()) << "no cutoff parameter";
    EXPECT_EQ(first.Update(cutoff, 0.7), AAX::kSuccess);
    const std::vector<unsigned char> chunk = first.GetChunk(kPluginChunk);
    aaxhost::Instance second(module, {});
    EXPECT_EQ(second.SetChunk(kPluginChunk, chunk), AAX::kSuccess);
    const std::vector<unsigned char> again = second.GetChunk(kPluginChunk);
    // Fatal, because std::equal below takes no end for the second range and would read past a
    // shorter chunk.
    ASSERT_EQ(again.size(), chunk.size());
    // The VST2 chunk holds the effect's bytes from the start of the data area.
    const auto* a = reinterpret_cast<const AAX::SPlugInChunk*>(chunk.data());
    uint32_t lead = 0;
    std::memcpy(&lead, a->fData, 4);
    // In a VST3 state record the first four bytes are the length of the rest, which equals fSize -
    // 60. Here they belong to the effect's own data and must not match that.
    EXPECT_NE(lead, static_cast<uint32_t>(a->fSize - 60)) << "a VST3 state record: the VST3 module was hosted";
    // Compares fSize - 60 bytes from offset 56, the start of the data area, and leaves spare bytes
    // after them out.
    EXPECT_TRUE(std::equal(chunk.begin() + 56, chunk.begin() + 56 + (a->fSize - 60), again.begin() + 56));
}

// The host program renders the chord into a WAV file and exits 0; a missing
// bundle is a failing step and a non-zero exit.
TEST(BridgeProgram, RendersIntoAWavFile)
{
    const std::string folder = Korvane::TestSupport::MakeTempFolder("aaxbridge_wav");
    const std::string wav = folder + "/render.wav";
    // The paths stand in single quotes because the shell would otherwise split them at spaces.
    // Both output streams go to one file, which is searched below.
    const std::string ok = std::string("'") + QV_AAX_HOST_PROGRAM + "' --bundle '" + QV_AAX_BUNDLE_DIR +
                           "' --rate 44100 --seconds 0.5 --notes 60,64,67 --out '" + wav + "' > '" + folder +
                           "/out.txt' 2>&1";
    ASSERT_EQ(std::system(ok.c_str()), 0) << ok;
    // Opened at the end, so that tellg gives the file's size.
    std::ifstream file(wav, std::ios::binary | std::ios::ate);
    ASSERT_TRUE(file.good());
    // Half a second at 44100 Hz is 22050 frames; with 2 channels of 4 bytes that is 176400 bytes,
    // and the 44-byte header makes 176444.
    EXPECT_EQ(static_cast<long>(file.tellg()), 44 + 22050 * 2 * 4);
    std::ifstream out(folder + "/out.txt");
    const std::string text((std::istreambuf_iterator<char>(out)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("effect      : Quirvel V"), std::string::npos) << text;
    EXPECT_NE(text.find("field 10"), std::string::npos) << text;
    // The bundle's own log.conf (Contents/resources) was found: its log file
    // under the home folder holds the description and the instance's
    // creation, from the first line on.
    const std::string log = ReadText(std::string(std::getenv("HOME")) + "/.local/state/Korvane/QuirvelV-AAX.log");
    EXPECT_NE(log.find("GetEffectDescriptions"), std::string::npos) << log;
    EXPECT_NE(log.find("\u25ba parameters"), std::string::npos) << log;
    EXPECT_NE(log.find("AAXBridge_Parameters::Create"), std::string::npos) << log;

    const std::string missing = std::string("'") + QV_AAX_HOST_PROGRAM + "' --bundle '" + folder +
                                "/none.aaxplugin' --out '" + folder + "/x.wav' > /dev/null 2>&1";
    // The output is discarded, as only the exit status matters here. The folder exists but the
    // bundle in it does not.
    const int status = std::system(missing.c_str());
    EXPECT_NE(status, 0);
}

// The host's standard output holds the host program's report and the
// module's own announcements (its entry, the description steps, the driver's
// set-up and end), and the module's log lines, which its console sink writes
// there beside its file; standard error stays empty of them, and the
// plug-in's MIDI output opens no sequencer that prints (none on this
// machine).
TEST(BridgeProgram, TheHostsStreamsHoldItsReportAndTheModulesAnnouncements)
{
    const std::string folder = Korvane::TestSupport::MakeTempFolder("aaxbridge_streams");
    // Unlike the test above, the two streams go to separate files, since the point is which text
    // lands on which stream.
    const std::string command = std::string("'") + QV_AAX_HOST_PROGRAM + "' --bundle '" + QV_AAX_BUNDLE_DIR +
                                "' --rate 48000 --seconds 0.25 --notes 60 --out '" + folder + "/render.wav' > '" +
                                folder + "/out.txt' 2> '" + folder + "/err.txt'";
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    const std::string out = ReadText(folder + "/out.txt");
    const std::string err = ReadText(folder + "/err.txt");
    EXPECT_NE(out.find("effect      : Quirvel V"), std::string::npos) << out;
    size_t at = 0;
    // Each search starts where the previous line was found, so the announcements must appear in
    // this order and not merely somewhere in the text.
    for (const char* line : {" Entry point on our plugin Quirvel V \n", " AAXBridge_GetPlugInDescription Quirvel V \n",
                             " AAXBridge_DescribeAlgorithmComponent Quirvel V \n", "Init\n", "Delete\n"})
    {
        const size_t found = out.find(line, at);
        ASSERT_NE(found, std::string::npos) << line << "\n" << out;
        at = found;
    }
    for (const auto& [name, text] : {std::pair{"stdout", out}, std::pair{"stderr", err}})
    {
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);)
        {
            // Names the stream and the line in a failure message, which the bare expectation
            // inside the loop would not show.
            SCOPED_TRACE(std::string(name) + ": " + line);
            for (const char* banned : {"ALSA lib", "snd_seq_hw_open"})
                EXPECT_EQ(line.find(banned), std::string::npos) << banned;
        }
        if (std::string(name) == "stdout")
        {
            EXPECT_NE(text.find("AAXBridge_Parameters::Create"), std::string::npos) << "the console sink's line";
        }
        if (std::string(name) == "stderr")
        {
            // The same announcements that standard output must contain are forbidden here, so a
            // line written to both streams fails too.
            for (const char* banned : {"Entry point on our plugin", "Init\n", "Delete\n", "AAXBridge_Parameters::Create"})
                EXPECT_EQ(text.find(banned), std::string::npos) << banned;
        }
    }
}

} // namespace
