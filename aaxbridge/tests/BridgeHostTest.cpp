// The AAX module through the test AAX host, with the real plug-in bundle of
// this build: description, parameters, playing at the host's rates, state
// chunks, bypass, notifications, instances coming and going, the editor, and
// the host program's command line.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include <gtest/gtest.h>

#include "aaxhost/AAXHost.h"

namespace {

const AAX::CTypeID kPluginChunk = AAX::FourCC("QrVx");

class TempProgramData : public ::testing::Environment
{
public:
    void SetUp() override
    {
        char pattern[] = "/tmp/aaxbridge_test_XXXXXX";
        const char* folder = ::mkdtemp(pattern);
        ASSERT_NE(folder, nullptr);
        ::setenv("KORVANE_PROGRAMDATA", folder, 1);
        ::setenv("HOME", folder, 1);
    }
};
const auto* const gEnvironment = ::testing::AddGlobalTestEnvironment(new TempProgramData);

std::vector<aaxhost::MidiMessage> Chord(uint8_t status, std::initializer_list<uint8_t> notes)
{
    std::vector<aaxhost::MidiMessage> out;
    for (uint8_t n : notes)
        out.push_back({0, {status, n, static_cast<uint8_t>(status == 0x90 ? 100 : 0)}});
    return out;
}

struct Rendered
{
    std::vector<float> left;
    double peak = 0.0;
    bool finite = true;
};

// Plays a chord from the first block for `blocks` blocks on an audio thread.
Rendered Play(aaxhost::Instance& instance, int32_t blocks, int32_t frames = 256)
{
    Rendered r;
    std::thread audio([&] {
        for (int32_t b = 0; b < blocks; ++b)
        {
            instance.Render(frames, b == 0 ? Chord(0x90, {60, 64, 67}) : std::vector<aaxhost::MidiMessage>{});
            for (int32_t c = 0; c < instance.OutputChannels(); ++c)
                for (int32_t i = 0; i < frames; ++i)
                {
                    const float s = instance.Output(c)[static_cast<size_t>(i)];
                    r.finite = r.finite && std::isfinite(s);
                    r.peak = std::max(r.peak, static_cast<double>(std::fabs(s)));
                    if (c == 0)
                        r.left.push_back(s);
                }
        }
    });
    audio.join();
    return r;
}

class BridgeHost : public ::testing::Test
{
protected:
    void SetUp() override
    {
        module = std::make_unique<aaxhost::Module>(QV_AAX_BUNDLE_DIR);
        ASSERT_TRUE(module->Loaded()) << module->Error();
        ASSERT_EQ(module->GetDescription().result, AAX::kSuccess);
    }

    std::unique_ptr<aaxhost::Instance> Make(float rate = 48000.0f)
    {
        aaxhost::Instance::Options options;
        options.sampleRate = rate;
        auto instance = std::make_unique<aaxhost::Instance>(*module, options);
        EXPECT_TRUE(instance->Initialized());
        return instance;
    }

    std::unique_ptr<aaxhost::Module> module;
};

TEST_F(BridgeHost, DescribesOneInstrumentWithElevenFields)
{
    const aaxhost::Description& d = module->GetDescription();
    EXPECT_EQ(d.effectName, "Quirvel V");
    EXPECT_NE(d.effectId, "Quirvel V");
    EXPECT_EQ(d.effectId.rfind("com.", 0), 0u) << d.effectId;
    EXPECT_EQ(d.category, 0x800u);
    EXPECT_EQ(d.manufacturerName, "Korvane");
    EXPECT_EQ(d.packageNames, std::vector<std::string>{"Quirvel V"});
    EXPECT_EQ(d.packageVersion, 1u);
    ASSERT_EQ(d.fields.size(), 11u);
    for (int32_t i = 0; i <= 10; ++i)
        EXPECT_NE(d.Field(i), nullptr) << "field " << i;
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
        ASSERT_NE(d.Field(c.field), nullptr);
        EXPECT_EQ(d.Field(c.field)->kind, c.kind) << "field " << c.field;
        EXPECT_EQ(d.Field(c.field)->size, c.size) << "field " << c.field;
    }
    for (const auto& [field, type] : {std::pair{2, AAX::eMIDINodeType_LocalInput},
                                      std::pair{3, AAX::eMIDINodeType_LocalOutput},
                                      std::pair{4, AAX::eMIDINodeType_Transport}})
    {
        ASSERT_EQ(d.Field(field)->kind, aaxhost::FieldKind::MidiNode);
        EXPECT_EQ(d.Field(field)->midiType, type);
        EXPECT_EQ(d.Field(field)->name, "Quirvel V");
        EXPECT_EQ(d.Field(field)->channelMask, 0xFFFFu);
    }
    const std::vector<std::pair<int32_t, int32_t>> properties{
        {11, static_cast<int32_t>(AAX::FourCC("Korv"))}, {12, static_cast<int32_t>(AAX::FourCC("QrVx"))},
        {60, 1}, {151, 0}, {51, 0x00010002}, {52, 0x00010002}, {13, static_cast<int32_t>(AAX::FourCC("QrVx"))},
        {116, 1}, {58, 0x7FFFFFFF}};
    EXPECT_EQ(d.properties, properties);
    EXPECT_NE(d.render, nullptr);
    EXPECT_NE(d.createParameters, nullptr);
    EXPECT_NE(d.createGUI, nullptr);
    EXPECT_TRUE(d.assertions.empty()) << d.assertions.front();
}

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
    ASSERT_EQ(d.assertions.size(), 1u);
    EXPECT_NE(d.assertions[0].find("result == AAX_SUCCESS"), std::string::npos);
}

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
    ASSERT_GT(ids.size(), 10u);
    EXPECT_EQ(ids[0], "MasterBypassID");
    EXPECT_EQ(instance->ParameterName("MasterBypassID"), "Master Bypass");
    int32_t steps = 0;
    instance->Parameters().GetParameterNumberOfSteps("MasterBypassID", &steps);
    EXPECT_EQ(steps, 2);
    long previous = -1;
    for (size_t i = 1; i < ids.size(); ++i)
    {
        char* end = nullptr;
        const long index = std::strtol(ids[i].c_str(), &end, 10);
        ASSERT_EQ(*end, '\0') << ids[i];
        EXPECT_GT(index, previous) << "identifiers follow the plug-in's indices";
        previous = index;
        EXPECT_FALSE(instance->ParameterName(ids[i]).empty()) << ids[i];
        const double v = instance->Value(ids[i]);
        EXPECT_GE(v, 0.0);
        EXPECT_LE(v, 1.0);
    }
    std::string text;
    instance->Parameters().GetParameterValueString("MasterBypassID", &text);
    EXPECT_EQ(text, "bypass");
}

class BridgeRates : public BridgeHost, public ::testing::WithParamInterface<float>
{
};

TEST_P(BridgeRates, NotesSound)
{
    auto instance = Make(GetParam());
    const Rendered r = Play(*instance, static_cast<int32_t>(GetParam() / 256.0f / 2.0f));
    EXPECT_TRUE(r.finite);
    EXPECT_GT(r.peak, 1e-3) << "a chord at " << GetParam() << " Hz is silent";
    EXPECT_LT(r.peak, 8.0);
}

INSTANTIATE_TEST_SUITE_P(HostRates, BridgeRates, ::testing::Values(44100.0f, 48000.0f, 96000.0f));

} // namespace
