// The master of reversed linked parameters, the info modifier's mappings
// read by the description's mapping reader, the preset manager's
// modification reports and local-preset flag, and the writing of the sample
// files an import placed.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "wrapperlib/Params/ParameterDescriptors.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "wrapperlib/actions/ParamInfoModifier.h"
#include "wrapperlib/actions/ParamLinked.h"
#include "wrapperlib/actions/SampleExportHelper.h"
#include "wrapperlib/actions/tests/FakeActionController.h"

namespace Korvane::WrapperLib {
namespace {

using namespace Testing;
namespace fs = std::filesystem;

// Slot 1 ids are plain (host) ids of the second slot.
constexpr uint32_t Slot1(uint32_t local)
{
    return kSlotIdStride + local;
}

// Two masters and a host parameter of slot 1 that the engine never receives
// and the host cannot automate: what a reversed member must be.
void AddLinkedGroup(FakeActionController& fake)
{
    fake.AddFloat(Slot1(1), "M1");
    fake.AddFloat(Slot1(2), "M2");
    fake.AddFloat(Slot1(3), "R");
    // The descriptor is changed in place through the reference, so the adjusted R is what
    // ParamLinked::Create sees.
    ParamDescriptor& r = fake.Get(Slot1(3)).descriptor;
    r.mProcessorBinding = ProcessorBinding::NotTransmitted;
    r.mVstFlags = VstFlags::kNone;
    // Used only by the case with a link attribute; the others leave it alone.
    fake.AddFloat(Internal(4), "Link");
}

// The first parameter in document order that is marked as master wins. With M1 and M2 both marked,
// R gets M1; with M2 marked and listed first, R gets M2. The second case also shows that "true"
// counts like "1".
TEST(ParamLinkedMasterTest, ReversedMemberKeepsItsFirstMaster)
{
    struct Case
    {
        const char* xml;
        bool created;
        int32_t master; // stored in R's descriptor, -1: none
    } cases[] = {
        {R"(<l><param name="M1" master="1"/><param name="M2" master="1"/><param name="R" reverse="1"/></l>)", true,
         static_cast<int32_t>(Slot1(1))},
        {R"(<l><param name="M2" master="true"/><param name="M1"/><param name="R" reverse="1"/></l>)", true,
         static_cast<int32_t>(Slot1(2))},
        // Not reversed: nothing to mirror.
        {R"(<l><param name="M1" master="1"/><param name="R"/></l>)", true, -1},
        // A master declared after the member does not count.
        {R"(<l><param name="R" reverse="1"/><param name="M1" master="1"/></l>)", false, -1},
        // Refused with a link parameter: nothing stored either.
        {R"(<l link="Link"><param name="M1" master="1"/><param name="R" reverse="1"/></l>)", false, -1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.xml);
        // Create writes into the descriptors, so every case starts with a new controller whose
        // links are unset.
        FakeActionController fake;
        AddLinkedGroup(fake);
        auto context = fake.MakeContext(1);
        XmlSnippet xml(c.xml);
        if (c.created)
            EXPECT_NE(ParamLinked::Create(xml.Root(), &fake, *context), nullptr);
        else
            EXPECT_THROW(ParamLinked::Create(xml.Root(), &fake, *context), CException);
        // In the accepted cases the action was a temporary and is already destroyed here, so the
        // stored master outlives it. In the refused ones the -1 shows that the exception left no
        // link behind.
        EXPECT_EQ(fake.Get(Slot1(3)).descriptor.mLinkedParamId, c.master);
        // The link goes one way: the master's own descriptor is not pointed back at the member.
        EXPECT_EQ(fake.Get(Slot1(1)).descriptor.mLinkedParamId, -1);
    }
}

// Builds a five-item source, Mode, and a float destination, Amount, whose mapping the modifier
// replaces. Tests create a modifier with Make and then read the destination's mapping through
// Applied.
class InfoModifierMappingTest : public ::testing::Test
{
protected:
    InfoModifierMappingTest()
    {
        // An instrument of its own, with a mapping table its children can name.
        static int32_t next = 3910;
        // The counter is static because the descriptor array is reached through a global Get and
        // outlives the fixture. A new id for each test keeps one test's "Steps" table from meeting
        // another's.
        mInstrument = next++;
        InstrumentParamDesc& set = InstrumentParamDescArray::Get().CreateInstrumentParamDesc(mInstrument);
        set.AddCustomMapping("Steps", std::make_unique<MappingTools::TablePotardMapping>(
                                          std::vector<float>{10.0f, 20.0f, 40.0f}));
        fake.mInstruments[0] = mInstrument;
        // Five items place the choices at 0, 0.25, 0.5, 0.75 and 1, one for each child of the
        // mapping test.
        fake.AddDiscrete(Internal(1), "Mode", {"a", "b", "c", "d", "e"});
        fake.AddFloat(Internal(2), "Amount", 0.5f);
        context = fake.MakeContext();
        // Numeric constants let the mapping attributes hold expressions: "2*HIGH" becomes 2000.
        context->mNumericConstants["LOW"] = 20.0;
        context->mNumericConstants["HIGH"] = 1000.0;
    }
    std::unique_ptr<ParamInfoModifier> Make(const std::string& children)
    {
        // The snippet is stored in the fixture, so the nodes handed to Create stay valid until the
        // next call of Make.
        mXml = std::make_unique<XmlSnippet>(R"(<param_info_modifier src="Mode" dest="Amount">)" + children +
                                            "</param_info_modifier>");
        return ParamInfoModifier::Create(mXml->Root(), &fake, *context);
    }
    // Returns a reference to the live descriptor, not a copy, so a later call changes what an
    // earlier result shows. The modifier from Make must still be alive, or the change of Mode has
    // no effect on Amount.
    const MappingTools::MappingHolder& Applied(float sourceValue)
    {
        fake.Change(Internal(1), sourceValue);
        return fake.Get(Internal(2)).descriptor.mMapping;
    }

    int32_t mInstrument = 0;
    FakeActionController fake;
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::SShared> context;
    std::unique_ptr<XmlSnippet> mXml;
};

TEST_F(InfoModifierMappingTest, EveryMappingAttributeReachesTheDestination)
{
    auto modifier = Make(R"(
        <child name="Range" mapping="linear" mapping-min="LOW" mapping-max="2*HIGH"/>
        <child name="Precise" mapping-min="0" mapping-max="10" mapping-precision="2" mapping-precision-finetune="3"/>
        <child name="Coarse" mapping-min="0" mapping-max="10" mapping-precision="1"/>
        <child name="Flipped" mapping-min="0" mapping-max="10" mapping-flipped="true"/>
        <child name="Table" mapping-table="Steps"/>)");
    // One row per child, in the same order. A decimals value of -1 means that the child gave no
    // precision. Precision 2 with finetune 3 gives 2 and 3, while precision 1 alone fills both
    // with 1. The table row takes its limits from the first and last point, 10 and 40.
    struct Case
    {
        float source;
        float min, max;
        int minDecimals, maxDecimals;
        bool inverted;
    } cases[] = {{0.0f, 20.0f, 2000.0f, -1, -1, false},
                 {0.25f, 0.0f, 10.0f, 2, 3, false},
                 {0.5f, 0.0f, 10.0f, 1, 1, false},
                 {0.75f, 0.0f, 10.0f, -1, -1, true},
                 {1.0f, 10.0f, 40.0f, -1, -1, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        const MappingTools::MappingHolder& m = Applied(c.source);
        EXPECT_FLOAT_EQ(m.min, c.min);
        EXPECT_FLOAT_EQ(m.max, c.max);
        EXPECT_EQ(m.minDecimals, c.minDecimals);
        EXPECT_EQ(m.maxDecimals, c.maxDecimals);
        EXPECT_EQ(m.inverted, c.inverted);
    }
    // The table's own curve: its middle point in plain units.
    EXPECT_NEAR(Applied(1.0f).ToPlain(0.5f), 20.0f, 1e-3);
}

TEST_F(InfoModifierMappingTest, MappingErrorsOfTheDescriptionReader)
{
    // A table excludes the other mapping attributes, and mapping-min and mapping-max are accepted
    // only as a pair. The messages for an incomplete pair begin with the child's name.
    struct Case
    {
        const char* child;
        const char* message;
    } cases[] = {
        {R"(<child name="X" mapping-table="Steps" mapping-min="0" mapping-max="1"/>)",
         "mapping-table is not compatible with mapping, mapping-min, and mapping-max."},
        {R"(<child name="X" mapping-table="Nope"/>)", "mapping-table 'Nope' not found."},
        {R"(<child name="X" mapping-max="100"/>)", "X: Attribute (mapping-min) required not defined"},
        {R"(<child name="X" mapping-min="0"/>)", "X: Attribute (mapping-max) required not defined"},
    };
    for (const Case& c : cases)
        ExpectRefused([&] { Make(c.child); }, c.message, c.child);
    // A child without mapping attributes keeps the destination's mapping.
    auto modifier = Make(R"(<child name="Plain" unit="dB"/>)");
    // The limit is changed after the modifier was created, so a mapping copied at creation and
    // written back would lose the 7.
    fake.Get(Internal(2)).descriptor.mMapping.max = 7.0f;
    EXPECT_FLOAT_EQ(Applied(0.0f).max, 7.0f);
}

// A preset manager without controller or loader: its own bookkeeping only.
class RecordingListener : public JuceKorvaneLib::IPresetManager::IListener
{
public:
    void OnPresetManagerChanged() override {}
    void OnCurrentPresetChanged() override {}
    void OnPresetSelected(const JuceKorvaneLib::PresetDataId& id, int slot, int part) override
    {
        // The three lists grow together, so the same index in each belongs to the same
        // notification.
        mNames.push_back(id.mName);
        mSlots.push_back(slot);
        mParts.push_back(part);
    }
    std::vector<std::string> mNames;
    std::vector<int> mSlots;
    std::vector<int> mParts;
};

TEST(PresetManagerModifiedTest, MarksThePresetOrThePartOfTheSlot)
{
    // Slot 0 addresses the preset and its children, slot 1 the nested children. A part outside the
    // range falls back one level and is reported as -1: slot 0 with part 5 becomes "Whole", slot 1
    // with part 3 becomes "Part0" because only one nested child exists.
    struct Case
    {
        int32_t slot, part;
        const char* name;
        int notifiedPart;
    } cases[] = {{0, -1, "Whole", -1}, {0, 0, "Part0", 0}, {0, 1, "Part1", 1}, {0, 5, "Whole", -1},
                 {1, 0, "Nested0", 0}, {1, 3, "Part0", -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.slot << "/" << c.part);
        JuceKorvaneLib::IPresetManager manager(nullptr);
        // A reference into the manager: filling in the names here sets up its current preset
        // directly and does not count as a modification, as the first check below confirms.
        JuceKorvaneLib::PresetData& preset = manager.GetCurrentPreset();
        preset.mId.mName = "Whole";
        preset.mId.mMode = 1;
        preset.mChildren.resize(2);
        preset.mChildren[0].mName = "Part0";
        preset.mChildren[0].mMode = 1;
        preset.mChildren[1].mName = "Part1";
        preset.mNestedChildren.resize(1);
        preset.mNestedChildren[0].resize(1);
        preset.mNestedChildren[0][0].mName = "Nested0";
        RecordingListener listener;
        manager.AddListener(&listener);
        EXPECT_FALSE(manager.IsModified());
        manager.MarkPresetModified(c.slot, c.part);
        EXPECT_TRUE(manager.IsModified());
        // Exactly one notification is expected, and the assertion also guards the index 0 used in
        // the next lines.
        ASSERT_EQ(listener.mNames.size(), 1u);
        EXPECT_EQ(listener.mNames[0], c.name);
        EXPECT_EQ(listener.mSlots[0], c.slot);
        EXPECT_EQ(listener.mParts[0], c.notifiedPart);
        // The listener is destroyed before the manager, which was declared earlier, so it is
        // removed while both still exist.
        manager.RemoveListener(&listener);
    }
}

// The flag starts as false and simply follows the setter in both directions.
TEST(PresetManagerModifiedTest, LocalPresetLoadingFlag)
{
    JuceKorvaneLib::IPresetManager manager(nullptr);
    EXPECT_FALSE(manager.IsLocalPresetLoading());
    manager.SetLocalPresetLoading(true);
    EXPECT_TRUE(manager.IsLocalPresetLoading());
    manager.SetLocalPresetLoading(false);
    EXPECT_FALSE(manager.IsLocalPresetLoading());
}

std::string ReadAll(const fs::path& path)
{
    // Binary mode keeps the bytes unchanged. A file that cannot be opened gives an empty string,
    // so a comparison with non-empty text also shows that the file exists.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

TEST(WriteImportedSamplesTest, WritesOnlyPlacedEntriesInsideTheFolder)
{
    TempFolder temp;
    const fs::path root = fs::path(temp.Path()) / "Samples";
    const fs::path outside = fs::path(temp.Path()) / "Elsewhere";
    fs::create_directories(root / "User");
    // This overload throws when the link cannot be created, which fails the test instead of
    // leaving the link case untested.
    fs::create_directories(outside);
    // A link inside the folder that leads out of it.
    fs::create_directory_symlink(outside, root / "User" / "Link");
    SampleExportInfo info;
    info.mSamplesFolder = root.string();
    // Two entries start with the folder's path and still lead out of it, one through ".." and one
    // through the link. Comparing the beginning of the path would accept both, so the location has
    // to be resolved first.
    std::vector<JuceKorvaneLib::FileToImport> entries = {
        {(root / "User" / "Bank" / "a.wav").wstring(), "AAAA"},
        {L"Images/cover.png", "PNG"},
        {(outside / "b.wav").wstring(), "BBBB"},
        {(root / ".." / "Elsewhere" / "c.wav").wstring(), "CCCC"},
        {(root / "User" / "Link" / "d.wav").wstring(), "DDDD"},
    };
    // One refused entry is enough for false, yet the acceptable a.wav is still written. Its folder
    // Bank does not exist beforehand and is created on the way.
    EXPECT_FALSE(SampleExportHelper::WriteImportedSamples(entries, info));
    EXPECT_EQ(ReadAll(root / "User" / "Bank" / "a.wav"), "AAAA");
    // The relative entry stays for the caller; the refused ones are gone.
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].mPath, L"Images/cover.png");
    // Each refused file is looked for where its path really leads, so c.wav and d.wav are checked
    // in the outside folder too.
    EXPECT_FALSE(fs::exists(outside / "b.wav"));
    EXPECT_FALSE(fs::exists(outside / "c.wav"));
    EXPECT_FALSE(fs::exists(outside / "d.wav"));

    std::vector<JuceKorvaneLib::FileToImport> good = {{(root / "Factory" / "x.wav").wstring(), "X"}};
    // True needs every absolute entry to be written, and written entries leave the list, so it
    // ends up empty.
    EXPECT_TRUE(SampleExportHelper::WriteImportedSamples(good, info));
    EXPECT_TRUE(good.empty());
    EXPECT_EQ(ReadAll(root / "Factory" / "x.wav"), "X");
}

} // namespace
} // namespace Korvane::WrapperLib
