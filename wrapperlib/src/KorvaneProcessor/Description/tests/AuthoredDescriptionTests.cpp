// The product's own description read by the reader and checked against the
// engine's parameter list (loaded from the built engine library) and the
// engine's parameter tables.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <regex>
#include <set>

#include "DescriptionFixture.h"
#include "EngineHost.h"
#include "wrapperlib/KorvaneProcessor/Description/DescriptionLoading.h"
#include "wrapperlib/Params/ParamValueText.h"
#include "params/MatrixLayout.h"
#include "params/ParamIds.h"
#include "params/ParamNames.h"
#include "params/ParamRows.h"
#include "seqcore/AutomDestinations.h"

using namespace Korvane::WrapperLib;
using namespace Korvane::WrapperLib::Testing;

namespace {

// Engine parameters the description leaves unbound on purpose: placeholders
// and reserved rows of the engine's tables that carry nothing.
std::set<std::string> DeliberatelyUnbound()
{
    std::set<std::string> names{"DummyOld", "dummy1",    "dummy2",    "dummy3",    "dummy4",
                                "ctrl_old_dummy", "ctrDummy1", "ctrDummy2", "ctrDummy3", "ctrDummy4",
                                "old_FX3_Send",
                                // The unit's audio file name: text for the hardware link, read by
                                // no module of the engine.
                                "AudioFileName"};
    for (int s = 0; s < 64; ++s)
    {
        for (int r = 1; r <= 4; ++r)
            names.insert("Reserved" + std::to_string(r) + "_S" + std::to_string(s));
        names.insert("AutomReserved1_S" + std::to_string(s));
    }
    return names;
}

// Reserved parameters the reader adds for every instrument that the engine
// does not know; the processors manager marks them as not sent when it binds.
const std::set<std::string> kReservedUnknownToEngine{"PolyLimiter", "PolyBudget", "PolyMaxAllowedCPU"};

// The oscillator-1 path parameters: text of at most 256 bytes that the engine
// takes through its data setter; it keeps no block of its own to describe.
const std::set<std::string> kPathParameters{"Osc1WavetablePath", "Osc1SamplePath"};

std::map<std::string, Korvane::Processor::ParamRow> EngineRows()
{
    using namespace Korvane::Processor;
    std::map<std::string, ParamRow> rows;
    for (const auto& table : {SeqStepRows(), SeqAutomRows(), SeqSettingsRows(), SynthRows(), ShaperRows(), FxRows(),
                              CtrlRows(), SettingsRows(), ProductRows()})
        for (const auto& row : table)
            rows.emplace(row.name, row);
    return rows;
}

class AuthoredDescription : public DescriptionTest
{
protected:
    void SetUp() override
    {
        DescriptionTest::SetUp();
        // A copy, so that this process's once-per-path table starts fresh for each test.
        const std::filesystem::path source(QUIRVEL_DESCRIPTION_FILE);
        std::filesystem::copy_file(source, mDir / source.filename());
        std::filesystem::copy(source.parent_path() / "description", mDir / "description");
        mPath = (mDir / source.filename()).string();
    }

    int32_t ReadProduct()
    {
        mLoader = std::make_unique<ContentLoader>(kTestInstrument, true);
        return LoadInstrumentDescription(*mLoader, mPath).status;
    }

    std::vector<const ParamDescriptor*> All()
    {
        std::vector<const ParamDescriptor*> all;
        for (const auto& d : Set().GetVstDescriptors())
            all.push_back(&d);
        for (const auto& d : Set().GetInternalDescriptors())
            all.push_back(&d);
        return all;
    }

    std::string mPath;
};

} // namespace

TEST_F(AuthoredDescription, ReadsAndNamesTheEngineLibrary)
{
    LogCapture log;
    ASSERT_EQ(ReadProduct(), MultiThreadLoader::kLoaded) << log.All();
    const DescriptionLoadResult again = LoadInstrumentDescription(*mLoader, mPath);
    EXPECT_EQ(again.status, MultiThreadLoader::kLoaded);
    EXPECT_EQ(again.mainProcessorName, "Quirvel V");
    EXPECT_EQ(again.mainLibraryFileName, "libquirvelvProcessor.so");
    EXPECT_EQ(again.mainLibraryPath, (mDir / "libquirvelvProcessor.so").lexically_normal().generic_string());
    EXPECT_EQ(Set().GetInstrumentVersion(), "5.0.0.6875");
    // the list ends with the host's MIDI controller helpers
    EXPECT_EQ(Set().GetFirstMIDICCHelperVstIndex(), static_cast<int32_t>(Set().GetVstParamCount()) - 2080);
    for (const char* name : {"VST3_CtrlAllSoundsOff", "VST3_CtrlAllNotesOff", "PresetLoading", "VST3_PitchBend",
                             "VST3_CtrlModWheel", "MIDI Channel", "CPU", "GUI Visible"})
        EXPECT_TRUE(Has(name)) << name;
    EXPECT_TRUE(Param("PresetLoading").HasFlag(IgnoreOnLoad));
}

TEST_F(AuthoredDescription, HostVisibleAndInternalParts)
{
    ASSERT_EQ(ReadProduct(), MultiThreadLoader::kLoaded);
    // what a user plays and automates is host-visible
    for (const char* name : {"Osc1_Type", "Osc2_Volume", "Osc_Glide", "Vcf_Cutoff", "Env_Attack", "CycEnv_Rise",
                             "LFO1_Rate", "LFO2_Wave", "Mx_Dot_3", "Macro1_Value", "FX1_Enable", "FX3_Param2",
                             "Delay_Routing", "Arp_Mode", "Tempo", "Seq_Length", "MasterVolume"})
    {
        const auto id = Set().GetParamIdFromName(name);
        ASSERT_TRUE(id.has_value()) << name;
        EXPECT_FALSE(IsInternalParamId(*id)) << name;
        EXPECT_TRUE(Set().GetDescriptor(*id).IsAutomatable() || Set().GetDescriptor(*id).mVstFlags == 0) << name;
    }
    // step data, displays and engine feedback are internal
    for (const char* name : {"Pitch_S0_I0", "Mod_S63_I3", "Seq_CurentStep", "LFO1Value", "Voice1_Used",
                             "MasterVuL_Level", "QuirvelDualVCF_Cutoff", "Favorite_Slot_3", "Mx_ColId_0"})
    {
        const auto id = Set().GetParamIdFromName(name);
        ASSERT_TRUE(id.has_value()) << name;
        EXPECT_TRUE(IsInternalParamId(*id)) << name;
    }
    EXPECT_TRUE(Param("Seq_CurentStep").mEngineListener);
    EXPECT_FALSE(Param("Seq_CurentStep").HasFlag(SavedInPreset));
    // The engine's display block is sent back while notes play: kept out of
    // presets and state, and so out of the undo history.
    EXPECT_FALSE(Param("FeedbackData").HasFlag(SavedInPreset));
    EXPECT_FALSE(Param("FeedbackData").HasFlag(SavedInState));
    EXPECT_EQ(Param("LFO2_Wave").mGroupName, "");
    EXPECT_EQ(Param("LFO2_Wave").mParentGroupName, "LFO 2");
    EXPECT_EQ(Param("FX2_Type").mDisplayName, "FX2 Type");
}

// A widget resets a parameter when its description declares it resetable:
// every value parameter that the instrument's description files declare
// does, no data parameter does (a mapping target, a name or a text block has
// no default to go back to). The controls every instrument gets besides its
// description are not reset.
TEST_F(AuthoredDescription, EveryDeclaredValueParameterIsResetable)
{
    ASSERT_EQ(ReadProduct(), MultiThreadLoader::kLoaded);
    const std::filesystem::path main(QUIRVEL_DESCRIPTION_FILE);
    std::vector<std::filesystem::path> files{main};
    for (const auto& e : std::filesystem::directory_iterator(main.parent_path() / "description"))
        if (e.path().extension() == ".xml")
            files.push_back(e.path());
    const std::regex declared(R"re(<param\b[^>]*\bname="([^"]+)")re");
    std::size_t values = 0;
    std::size_t blocks = 0;
    for (const auto& file : files)
    {
        std::ifstream in(file);
        const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (std::sregex_iterator m(text.begin(), text.end(), declared), end; m != end; ++m)
        {
            const auto id = Set().GetParamIdFromName((*m)[1].str());
            if (!id)
                continue;  // a name made by a loop of the file
            const ParamDescriptor& d = Set().GetDescriptor(*id);
            EXPECT_EQ(d.mIsResetable, !d.IsDataParameter()) << d.mName << " in " << file.filename();
            ++(d.IsDataParameter() ? blocks : values);
        }
    }
    EXPECT_GT(values, 1000u);
    EXPECT_GT(blocks, 10u);
    EXPECT_TRUE(Param("Vcf_Cutoff").mIsResetable);
    EXPECT_FALSE(Param("Macro1_Mapped1").mIsResetable);
    EXPECT_FALSE(Param("Browse Preset").mIsResetable);
}

TEST_F(AuthoredDescription, InitPatchSounds)
{
    ASSERT_EQ(ReadProduct(), MultiThreadLoader::kLoaded);
    EXPECT_EQ(Param("Osc1_Type").GetItemList().mNames[0], "Basic Waves");
    EXPECT_EQ(Param("Osc1_Type").mDefaultValue.GetFloat(), 0.0f);
    EXPECT_EQ(Param("Osc1_Param1").mDefaultValue.GetFloat(), 0.0f);
    EXPECT_FLOAT_EQ(Param("Osc1_Volume").mDefaultValue.GetFloat(), 0.7f);
    EXPECT_EQ(Param("Osc2_Volume").mDefaultValue.GetFloat(), 0.0f);
    EXPECT_EQ(Param("Vcf_Cutoff").mDefaultValue.GetFloat(), 1.0f);
    EXPECT_EQ(Param("Vcf_Resonance").mDefaultValue.GetFloat(), 0.0f);
    EXPECT_EQ(Param("Vcf_EnvAmount").mDefaultValue.GetFloat(), 0.5f); // centre: no modulation
    EXPECT_EQ(Param("Env_Sustain").mDefaultValue.GetFloat(), 1.0f);
    EXPECT_EQ(Param("VST3_PitchBend").mDefaultValue.GetFloat(), 0.5f);
    for (const char* fx : {"FX1_Enable", "FX2_Enable", "FX3_Enable"})
        EXPECT_EQ(Param(fx).mDefaultValue.GetFloat(), 0.0f) << fx; // effects off
    const ParamDescriptor& master = Param("MasterVolume");
    EXPECT_NEAR(master.mMapping.ToPlain(master.mDefaultValue.GetFloat()), 0.0f, 0.05f); // 0 dB
    EXPECT_EQ(master.mUnit, "dB");
}

// The engine takes continuous values normalized and list values as item
// indexes: a list has the engine's count of values in the engine's order, a
// continuous parameter is continuous. Internal parameters keep the engine's
// range; what the host sees is shown in its own unit (its mapping, items and
// unit are the musician's, checked through the host in the plug-in's tests):
// a bipolar row stays centred on 0 and symmetric, a raw row rises, and a list
// either numbers the engine's values or names them (internal lists too: the
// editor's scale and root menus show their names).
TEST_F(AuthoredDescription, RangesFollowTheEngineTables)
{
    ASSERT_EQ(ReadProduct(), MultiThreadLoader::kLoaded);
    using Korvane::Processor::RowShape;
    const auto rows = EngineRows();
    // Host-visible lists numbered in a unit of their own: the first name.
    const std::map<std::string, std::string> rescaled{
        {"Tempo", "30"}, {"Vibrato_Depth", "0.1"}, {"Preset_Volume", "-18"}, {"Arp_Oct", "1"}};
    auto isNumber = [](const std::string& text) {
        char* end = nullptr;
        std::strtod(text.c_str(), &end);
        return !text.empty() && end != nullptr && *end == 0;
    };
    int checked = 0;
    int shown = 0;
    for (const ParamDescriptor* d : All())
    {
        auto it = rows.find(d->mProcessorParamName);
        if (d->mProcessorBinding == ProcessorBinding::NotTransmitted || it == rows.end())
            continue;
        const auto& row = it->second;
        const bool host = (d->mVstFlags & VstFlags::kCanAutomate) != 0;
        ++checked;
        shown += host ? 1 : 0;
        switch (row.shape)
        {
        case RowShape::Stepped:
        {
            ASSERT_TRUE(d->mIsDiscrete) << d->mName;
            const auto& names = d->GetItemList().mNames;
            EXPECT_EQ(names.size(), row.count) << d->mName;
            EXPECT_TRUE(d->GetItemList().mAutomaticValues) << d->mName;
            if (auto r = rescaled.find(d->mName); r != rescaled.end())
            {
                EXPECT_TRUE(host) << d->mName;
                EXPECT_EQ(names.front(), r->second) << d->mName;
            }
            else if (isNumber(names.front()))
            {
                if (row.name != "Osc1_Type" && row.name != "Osc2_Type" && !(row.count == 2 && row.start == 0.0f)) {
                    EXPECT_EQ(names.front(), std::to_string(static_cast<int>(row.start))) << d->mName;
                    EXPECT_EQ(names.back(), std::to_string(static_cast<int>(row.start) + static_cast<int>(row.count) - 1))
                        << d->mName;
                }
            }
            else
            {
                for (const std::string& name : names)
                    EXPECT_FALSE(isNumber(name)) << d->mName << ": " << name;
            }
            break;
        }
        case RowShape::Raw:
            EXPECT_FALSE(d->mIsDiscrete) << d->mName;
            if (!host)
            {
                EXPECT_EQ(d->mMapping.min, 0.0f) << d->mName;
                EXPECT_EQ(d->mMapping.max, 1.0f) << d->mName;
            }
            else
            {
                EXPECT_LT(d->mMapping.ToPlain(0.0f), d->mMapping.ToPlain(0.5f)) << d->mName;
                EXPECT_LT(d->mMapping.ToPlain(0.5f), d->mMapping.ToPlain(1.0f)) << d->mName;
            }
            break;
        case RowShape::Bipolar:
            EXPECT_FALSE(d->mIsDiscrete) << d->mName;
            if (!host)
            {
                EXPECT_EQ(d->mMapping.min, row.Low()) << d->mName;
                EXPECT_EQ(d->mMapping.max, row.High()) << d->mName;
            }
            else
            {
                EXPECT_EQ(d->mMapping.ToPlain(0.5f), 0.0f) << d->mName;
                EXPECT_EQ(d->mMapping.ToPlain(0.0f), -d->mMapping.ToPlain(1.0f)) << d->mName;
                EXPECT_LT(d->mMapping.ToPlain(0.0f), 0.0f) << d->mName;
            }
            break;
        case RowShape::Mapped:
            EXPECT_EQ(d->mMapping.min, row.Low()) << d->mName;
            EXPECT_EQ(d->mMapping.max, row.High()) << d->mName;
            break;
        }
    }
    EXPECT_GT(checked, 2000);
    EXPECT_GT(shown, 200);
}

TEST_F(AuthoredDescription, EveryBoundNameIsAnEngineParameterBoundOnce)
{
    ASSERT_EQ(ReadProduct(), MultiThreadLoader::kLoaded);
    harness::EngineLibrary library(QUIRVEL_PROCESSOR_LIBRARY);
    ASSERT_NE(library.handle, nullptr);
    harness::EngineSlot engine(library.Find("GetProcessorFactory"));
    ASSERT_TRUE(engine.ok);
    ASSERT_EQ(engine.idByName.size(), Korvane::Processor::ParamIds::kParameterCount);

    std::map<std::string, int> boundCount;
    for (const ParamDescriptor* d : All())
    {
        if (d->mProcessorBinding == ProcessorBinding::NotTransmitted)
            continue;
        EXPECT_EQ(d->mProcessorId, 0) << d->mName;
        if (kReservedUnknownToEngine.count(d->mName) != 0)
            continue;
        auto it = engine.idByName.find(d->mProcessorParamName);
        ASSERT_NE(it, engine.idByName.end()) << d->mName << " -> " << d->mProcessorParamName;
        ++boundCount[d->mProcessorParamName];
        // data parameters of the engine are data parameters here, of the same size
        const auto& description = engine.descriptions[it->second];
        if (kPathParameters.count(d->mName) != 0)
        {
            EXPECT_TRUE(d->IsDataParameter()) << d->mName;
            EXPECT_EQ(d->mDefaultValue.GetSize(), 256u) << d->mName;
        }
        else if (description.valueKind == Korvane::Processor::ParameterDescription::kDataValue)
        {
            EXPECT_TRUE(d->IsDataParameter()) << d->mName;
            EXPECT_EQ(d->mDefaultValue.GetSize(), description.dataSize) << d->mName;
        }
        else
        {
            EXPECT_FALSE(d->IsDataParameter()) << d->mName;
        }
    }
    for (const auto& [name, count] : boundCount)
        EXPECT_EQ(count, 1) << name << " is bound " << count << " times";

    const auto unbound = DeliberatelyUnbound();
    for (const auto& [name, id] : engine.idByName)
    {
        if (boundCount.count(name) != 0)
            EXPECT_EQ(unbound.count(name), 0u) << name << " is listed as unbound";
        else
            EXPECT_EQ(unbound.count(name), 1u) << name << " is neither bound nor listed as unbound";
    }
    EXPECT_EQ(boundCount.size() + unbound.size(), engine.idByName.size());
}

// The description's defaults are the engine's own starting values, except the
// few that make the init patch: a plain oscillator through an open filter at a
// moderate level. A default that differs by mistake silences or detunes it.
TEST_F(AuthoredDescription, DefaultsAreTheEngineOwnExceptTheInitPatch)
{
    ASSERT_EQ(ReadProduct(), MultiThreadLoader::kLoaded);
    harness::EngineLibrary library(QUIRVEL_PROCESSOR_LIBRARY);
    ASSERT_NE(library.handle, nullptr);
    harness::EngineSlot engine(library.Find("GetProcessorFactory"));
    ASSERT_TRUE(engine.ok);
    const auto rows = EngineRows();
    const std::set<std::string> initPatch{"Osc1_Volume", "Vcf_Cutoff", "Env_Sustain", "Env_Release", "MasterVolume",
                                          "VST3_PitchBend"};
    int differing = 0;
    int engineWritten = 0;
    for (const ParamDescriptor* d : All())
    {
        if (d->mProcessorBinding == ProcessorBinding::NotTransmitted || d->IsDataParameter() ||
            kReservedUnknownToEngine.count(d->mName) != 0)
            continue;
        auto it = engine.idByName.find(d->mProcessorParamName);
        if (it == engine.idByName.end())
            continue;
        float engineValue = -1.0f;
        ASSERT_TRUE(engine.processor->GetParameter(it->second, &engineValue)) << d->mName;
        float described = d->mDefaultValue.GetFloat();
        if (d->mIsDiscrete && d->GetItemList().mNames.size() > 1)
        {
            // Compare item indexes: the engine's value count may differ from
            // the items' count only by rounding.
            const float n = static_cast<float>(d->GetItemList().mNames.size() - 1);
            described = std::round(described * n) / n;
            engineValue = std::round(engineValue * n) / n;
        }
        // The MPE entries are the reader's own reserved parameters (centred),
        // and the tooltip pulse is a display the engine marks with -1.
        if (initPatch.count(d->mProcessorParamName) != 0 || d->mName.rfind("MPE_", 0) == 0 ||
            d->mName == "ToolTipUpdate")
            continue;
        // What the engine writes back on its first blocks starts as written:
        // every step's automation state on (a load turns it on), the tempo at
        // the engine's start tempo of 120 BPM (the host's tempo replaces it).
        if (d->mProcessorParamName.rfind("ModState_S", 0) == 0)
        {
            EXPECT_EQ(described, 1.0f) << d->mName;
            ++engineWritten;
            continue;
        }
        if (d->mProcessorParamName == "Tempo")
        {
            EXPECT_FLOAT_EQ(d->mMapping.ToPlain(d->mDefaultValue.GetFloat()), 1200.0f) << d->mName;
            EXPECT_EQ(d->GetItemList().mNames[static_cast<std::size_t>(std::lround(described * 2100.0f))], "120");
            ++engineWritten;
            continue;
        }
        // The engine starts its bipolar parameters at their minimum; the
        // init patch centres them (no modulation, no detune).
        auto row = rows.find(d->mProcessorParamName);
        if (row != rows.end() && row->second.shape == Korvane::Processor::RowShape::Bipolar && described == 0.5f)
            continue;
        if (std::fabs(described - engineValue) > 1e-4f)
        {
            ++differing;
            ADD_FAILURE() << d->mName << ": described " << d->mDefaultValue.GetFloat() << ", engine starts at "
                          << engineValue;
        }
    }
    EXPECT_EQ(differing, 0);
    EXPECT_EQ(engineWritten, 65);
}

TEST_F(AuthoredDescription, TwoInstancesOneRead)
{
    auto first = std::make_unique<ContentLoader>(kTestInstrument, true);
    auto second = std::make_unique<ContentLoader>(kTestInstrument, true);
    EXPECT_TRUE(LoadInstrumentDescription(*first, mPath).Ok());
    const std::size_t count = Set().GetVstParamCount();
    EXPECT_TRUE(LoadInstrumentDescription(*second, mPath).Ok());
    EXPECT_EQ(Set().GetVstParamCount(), count);
    EXPECT_EQ(ProcessorDescriptors::Get().size(), 1u);
}

namespace {

// The engine's destination space: synth row k is 0x1000 + k, effect row k
// 0x2000 + k, shaper row k 0x3000 + k.
constexpr int kSynthCodes = 0x1000;
constexpr int kEffectCodes = 0x2000;
constexpr int kShaperCodes = 0x3000;

std::string Spaced(std::string name)
{
    std::replace(name.begin(), name.end(), '_', ' ');
    return name;
}

// The engine's name of the row a destination code reaches, as the lists show it.
std::string NameOfCode(int code)
{
    using namespace Korvane::Processor;
    const auto& names = EngineParameterNames();
    const int kind = code & 0xF000;
    const std::uint32_t row = static_cast<std::uint32_t>(code & 0x0FFF);
    if (kind == kSynthCodes)
        return Spaced(names[ParamIds::kSynthFirst + row]);
    if (kind == kEffectCodes)
        return Spaced(names[ParamIds::kFxFirst + row]);
    if (kind == kShaperCodes)
        return Spaced(names[ParamIds::kShaperFirst + row]);
    return "?";
}

int ColumnCodeOfEntry(std::uint32_t entry)
{
    if (entry == 0)
        return 0;
    const auto& d = Korvane::Processor::Matrix::kDestinations[entry - 1];
    return (d.table == Korvane::Processor::Matrix::DestinationTable::Synth ? kSynthCodes : kEffectCodes) + d.position;
}

} // namespace

// The choosers of the matrix columns, of the macro destinations and of the
// sequencer lanes name the engine's destinations in the engine's order: entry
// k of a list is the row that the engine's code for entry k reaches.
TEST_F(AuthoredDescription, DestinationListsFollowTheEngineCodeTables)
{
    ASSERT_EQ(ReadProduct(), MultiThreadLoader::kLoaded);
    // no destination: a dash, as an unassigned column reads
    std::vector<std::string> columns{"\u2014"};
    for (std::uint32_t k = 1; k <= Korvane::Processor::Matrix::kDestinationCount; ++k)
        columns.push_back(NameOfCode(ColumnCodeOfEntry(k)));
    std::vector<std::string> lanes{"None"};
    for (int k = 1; k <= Korvane::Quirvel::kAutomDestinations; ++k)
        lanes.push_back(NameOfCode(Korvane::Quirvel::AutomCodeOfIndex(k)));
    ASSERT_EQ(columns.size(), 146u);
    ASSERT_EQ(lanes.size(), 48u);

    struct Case
    {
        std::string prefix;
        int count;
        const std::vector<std::string>* texts;
    };
    const Case cases[] = {{"GUI_Mx_ColId_", 9, &columns},
                          {"GUI_Macro1_Dest_", 4, &columns},
                          {"GUI_Macro2_Dest_", 4, &columns},
                          {"GUI_Seq_Autom_Dest_", 4, &lanes}};
    for (const Case& c : cases)
        for (int n = 0; n < c.count; ++n)
        {
            const ParamDescriptor& d = Param(c.prefix + std::to_string(n));
            ASSERT_TRUE(d.mIsDiscrete) << d.mName;
            EXPECT_EQ(d.GetItemList().mNames, *c.texts) << d.mName;
            EXPECT_EQ(d.mDefaultValue.GetFloat(), 0.0f) << d.mName;
        }
    // a few as the pages name them
    EXPECT_EQ(columns[1], "Osc1 Type");
    EXPECT_EQ(columns[12], "Vcf Cutoff");
    EXPECT_EQ(columns[145], "FX3 Param3");
    EXPECT_EQ(lanes[23], "LFO1 Rate");
}

// Choosing entry k of a column's or a lane's list in the editor makes the
// engine write the device code of that entry into the column's or the lane's
// own parameter.
TEST_F(AuthoredDescription, ChoosingADestinationWritesTheEngineCode)
{
    ASSERT_EQ(ReadProduct(), MultiThreadLoader::kLoaded);
    harness::EngineLibrary library(QUIRVEL_PROCESSOR_LIBRARY);
    ASSERT_NE(library.handle, nullptr);
    harness::EngineSlot engine(library.Find("GetProcessorFactory"));
    ASSERT_TRUE(engine.ok);
    ASSERT_TRUE(engine.Setup(48000.0f));
    std::vector<float> left(engine.blockSize), right(engine.blockSize);
    // the engine starts on its first block
    engine.ProcessHostBlock(left.data(), right.data(), engine.blockSize, {});

    struct Case
    {
        const char* chooser;
        const char* device;
        std::vector<std::uint32_t> entries;
        int (*code)(std::uint32_t);
    };
    const Case cases[] = {
        {"GUI_Mx_ColId_0", "Mx_ColId_0", {1, 12, 136, 137, 145, 0}, ColumnCodeOfEntry},
        {"GUI_Mx_ColId_8", "Mx_ColId_Last", {2, 60, 140}, ColumnCodeOfEntry},
        {"GUI_Macro2_Dest_3", "Macro2_Dest_Last", {5, 137, 0}, ColumnCodeOfEntry},
        {"GUI_Seq_Autom_Dest_0", "Seq_Autom_Dest_0", {1, 23, 37, 46, 47, 0},
         [](std::uint32_t k) { return static_cast<int>(Korvane::Quirvel::AutomCodeOfIndex(static_cast<int>(k))); }},
    };
    for (const Case& c : cases)
    {
        const ParamDescriptor& d = Param(c.chooser);
        const uint64_t count = d.GetItemList().mNames.size();
        for (std::uint32_t entry : c.entries)
        {
            harness::EngineSlot::HostEvents events;
            events.parameters.push_back({static_cast<std::int32_t>(engine.idByName.at(d.mProcessorParamName)), 0,
                                         ItemIndexToNormalized(entry, count)});
            engine.ProcessHostBlock(left.data(), right.data(), engine.blockSize, events);
            engine.ProcessHostBlock(left.data(), right.data(), engine.blockSize, {});
            float value = -1.0f;
            ASSERT_TRUE(engine.processor->GetParameter(engine.idByName.at(c.device), &value)) << c.device;
            const long code = std::lround(static_cast<double>(value) * 65535.0 - 32768.0);
            EXPECT_EQ(code, c.code(entry)) << c.chooser << " entry " << entry << " (" << d.GetItemList().mNames[entry]
                                           << ")";
        }
    }
}

// Every choice the editor offers has the engine's count of values, so that a
// preset, a host state or the unit means the same value through the texts.
TEST_F(AuthoredDescription, ChoiceTextsHaveTheEngineValueCount)
{
    ASSERT_EQ(ReadProduct(), MultiThreadLoader::kLoaded);
    const std::map<std::string, std::size_t> counts{
        {"FX1_Type", 13},  {"Osc2_Type", 30},        {"LFO1_RateType", 5},       {"LFO2_RateType", 5},
        {"LFO1_RateSyncedSpecific", 9}, {"LFO2_RateSyncedSpecific", 9}, {"LFO1_RateSync", 27},
        {"LFO2_SyncFilter", 4}, {"Mx_VeloAt", 3}, {"GUI_Mx_ColId_4", 146}, {"GUI_Seq_Autom_Dest_2", 48}};
    for (const auto& [name, count] : counts)
        EXPECT_EQ(Param(name).GetItemList().mNames.size(), count) << name;
    // the texts the product's actions look for
    const auto& fx = Param("FX2_Type").GetItemList().mNames;
    for (const char* text : {"Phaser", "Delay", "Flanger", "Reverb", "Multi Comp"})
        EXPECT_EQ(std::count(fx.begin(), fx.end(), text), 1) << text;
    const auto& osc2 = Param("Osc2_Type").GetItemList().mNames;
    for (const char* text : {"Multi Filter", "Surgeon Filter"})
        EXPECT_EQ(std::count(osc2.begin(), osc2.end(), text), 1) << text;
    // The rate type's roles live in the editor only: neither the engine nor
    // the unit has them, and the displayed feedback is not kept.
    for (const char* name : {"LFO1_RateType", "LFO2_RateSyncedSpecific", "LFO1_RateSyncedSpecificFeedback"})
        EXPECT_EQ(Param(name).mProcessorBinding, ProcessorBinding::NotTransmitted) << name;
    EXPECT_TRUE(Param("LFO2_RateType").HasFlag(SavedInPreset));
    EXPECT_FALSE(Param("LFO2_RateSyncedSpecificFeedback").HasFlag(SavedInPreset));
    EXPECT_FALSE(Param("LFO2_RateSyncedSpecificFeedback").HasFlag(SavedInState));
}

// A list the editor offers reads by the names of its choices, never by the
// engine's step number: the unit's settings and the chord's notes. Every
// stepped row of the control and settings tables has either such names or a
// unit after its number.
TEST_F(AuthoredDescription, ListParametersReadByTheirItemNames)
{
    ASSERT_EQ(ReadProduct(), MultiThreadLoader::kLoaded);
    const std::vector<std::pair<std::string, std::vector<std::string>>> lists{
        {"Midi_Src", {"USB + DIN", "USB", "DIN", "None"}},
        {"Midi_Dest", {"USB + DIN", "USB", "DIN", "None"}},
        {"PotMode", {"Jump", "Hook", "Scale"}},
        {"Clock_Source", {"Internal", "USB", "MIDI", "Sync In", "Auto"}},
        {"Clock_In_Type", {"4 PPQ", "2 PPQ", "24 PPQ", "48 PPQ"}},
        {"Clock_Out_Type", {"4 PPQ", "2 PPQ", "24 PPQ", "48 PPQ", "1/2", "1/1", "2/1"}},
        {"Metronome_Level", {"Off", "Low", "Mid", "High"}},
        {"VelocityCurve", {"Linear", "Log", "Exp"}},
        {"AftCurve", {"Linear", "Log", "Exp"}},
        {"AftertouchStartSens", {"Low", "Mid", "High"}},
        {"TouchButton_Sensitivity", {"Low", "Mid", "High"}},
        {"HW_UI", {"Mode 1", "Mode 2", "Mode 3"}},
    };
    for (const auto& [name, items] : lists)
    {
        const ParamDescriptor& d = Param(name);
        EXPECT_EQ(d.GetItemList().mNames, items) << name;
        EXPECT_TRUE(d.mUnit.empty()) << name;
        for (std::size_t i = 0; i < items.size(); ++i)
        {
            const double normalized = (static_cast<double>(i) + 0.5) / static_cast<double>(items.size());
            EXPECT_EQ(ParamValueText(d.mMapping, &d.GetItemList().mNames, normalized), items[i]) << name;
        }
    }

    // A chord note left at its lowest value is unset: a dash, not -127.
    const struct
    {
        double normalized;
        const char* text;
    } notes[] = {{0.0, "\u2014"}, {1.5 / 255.0, "-126 st"}, {0.5, "0 st"}, {134.5 / 255.0, "+7 st"}, {1.0, "+127 st"}};
    for (const char* name : {"Kbd_Chord_Offset_0", "Kbd_Chord_Offset_6", "Kbd_Chord_Offset_Last"})
        for (const auto& n : notes)
            EXPECT_EQ(ParamValueText(Param(name).mMapping, &Param(name).GetItemList().mNames, n.normalized), n.text)
                << name << " at " << n.normalized;

    // A matrix column or a macro route without a destination reads a dash too.
    for (const char* name : {"GUI_Mx_ColId_0", "GUI_Mx_ColId_8", "GUI_Macro2_Dest_3"})
        EXPECT_EQ(ParamValueText(Param(name).mMapping, &Param(name).GetItemList().mNames, 0.0), "\u2014") << name;

    auto isNumber = [](const std::string& text) {
        char* end = nullptr;
        std::strtod(text.c_str(), &end);
        return !text.empty() && end != nullptr && *end == 0;
    };
    // Rows numbered as they are: the unit's favourite slots.
    auto numbered = [](const std::string& name) { return name.rfind("Favorite_Slot_", 0) == 0; };
    int checked = 0;
    for (const auto& table : {Korvane::Processor::CtrlRows(), Korvane::Processor::SettingsRows()})
        for (const auto& row : table)
        {
            if (row.shape != Korvane::Processor::RowShape::Stepped || numbered(row.name))
                continue;
            const ParamDescriptor* d = nullptr;
            for (const ParamDescriptor* p : All())
                if (p->mProcessorParamName == row.name)
                    d = p;
            if (d == nullptr)
                continue;
            ++checked;
            if (!d->mUnit.empty())
                continue;
            for (const std::string& item : d->GetItemList().mNames)
                EXPECT_FALSE(isNumber(item)) << row.name << " reads a bare number: " << item;
        }
    EXPECT_GT(checked, 50);
}
