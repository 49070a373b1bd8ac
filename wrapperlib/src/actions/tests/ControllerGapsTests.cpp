// The actions' services on the plug-in's real controller: the parameter
// controllers the readers of an actions file bind, the master of a reversed
// linked parameter in the instrument's descriptors, modification reports to
// the preset manager, and the sample files of exported and imported presets
// routed through the controller to the slot's samples manager.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>

#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "wrapperlib/VST3/VuvivUIBuilder.h"
#include "wrapperlib/actions/ActionsParameterControllerGenerator.h"
#include "SlotActionsTestSupport.h"
#include "wrapperlib/actions/SamplesManager.h"

namespace Korvane::WrapperLib {
namespace {

namespace fs = std::filesystem;
using JuceKorvaneLib::ISamplesManager;
using JuceKorvaneLib::PresetData;

class GapsTestController : public testsupport::WithSlotActions<BaseController>
{
public:
    void Load(int32_t instrumentId)
    {
        mSlotInfo[0].mInstrumentId = instrumentId;
        mSlotInfo[1].mInstrumentId = instrumentId;
        mMainSlot0.LoadInstrument(static_cast<uint32_t>(instrumentId));
    }
    // A preset manager with a browser controller, as after initialize.
    PresetManager& UsePresetManager()
    {
        mPresetManager = std::make_unique<PresetManager>(this);
        mPresetManager->SetPresetBrowserController(
            std::make_unique<JuceKorvaneLib::PresetBrowserController>("", &*mPresetManager));
        return *mPresetManager;
    }
    SamplesManager* GetSlotSamplesManager(uint32_t slot) override { return slot == 0 ? mSamples : nullptr; }

    SamplesManager* mSamples = nullptr;
};

ParamDescriptor GapsFloat(const std::string& name, float value)
{
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = name;
    d.mDefaultValue = ParamValue(value);
    return d;
}

ParamDescriptor Data(const std::string& name, std::size_t size)
{
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = name;
    d.mDefaultValue.SetData(nullptr, size);
    return d;
}

class ControllerGapsTest : public ::testing::Test
{
protected:
    ~ControllerGapsTest() override
    {
        mSamples.reset();
        if (mController != nullptr)
            mController->release();
        std::error_code ec;
        fs::remove_all(mFolder, ec);
    }
    // The controller over an instrument whose description holds the test's
    // parameters (added to an existing description of that id).
    void Start(int32_t instrument)
    {
        mInstrument = instrument;
        InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
        InstrumentParamDesc* existing = store.FindInstrumentParamDesc(instrument);
        if (existing == nullptr || !existing->GetParamIdFromName("OscSample"))
        {
            InstrumentParamDesc& set = existing != nullptr ? *existing : store.CreateInstrumentParamDesc(instrument);
            auto vst = [&set](const ParamDescriptor& d) {
                set.AddDescriptor(InstrumentParamDesc::List::Vst, d, static_cast<uint32_t>(set.GetVstParamCount()));
            };
            auto internal = [&set](const ParamDescriptor& d) {
                set.AddDescriptor(InstrumentParamDesc::List::Internal, d,
                                  kInternalParamBit | static_cast<uint32_t>(set.GetInternalParamCount()));
            };
            vst(GapsFloat("Cutoff", 0.5f));
            ParamDescriptor drive = GapsFloat("Drive", 0.25f);
            drive.mSingleId = 1;  // belongs to part 1 of a multi preset
            vst(drive);
            internal(GapsFloat("Master", 0.5f));
            internal(GapsFloat("Mirror", 0.5f));
            ParamDescriptor voices = GapsFloat("Voices", 1.0f);
            ItemList& items = set.NewItemList();
            items.mNames = {"Mono", "2", "4", "8"};
            voices.mItemList = &items;
            voices.mIsDiscrete = true;
            internal(voices);
            internal(Data("OscSample", 512));
            internal(Data("OscPath", 512));
        }
        mController = new GapsTestController();
        mController->Load(instrument);
        std::random_device rd;
        mFolder = fs::temp_directory_path() / ("qv_actions_gaps_" + std::to_string(rd()));
        fs::create_directories(mFolder);
    }
    uint32_t Id(const std::string& name)
    {
        return *InstrumentParamDescArray::Get().GetParamIdFromName(mInstrument, name);
    }
    std::string Write(const std::string& text)
    {
        const auto path = (mFolder / "fixture_actions.xml").string();
        std::ofstream(path) << text;
        return path;
    }

    int32_t mInstrument = 0;
    GapsTestController* mController = nullptr;
    // The controller that the actions keep.
    ControllerActionHost& Host() const { return mController->Host(); }
    std::unique_ptr<SamplesManager> mSamples;
    fs::path mFolder;
};

int32_t NextInstrument()
{
    static std::atomic<int32_t> next{3930};
    return next++;
}

TEST_F(ControllerGapsTest, ReadersOfTheActionsFileBindTheControllersParameters)
{
    Start(NextInstrument());
    // The loop walks the items of the controller's parameter: one forcer each.
    ASSERT_TRUE(mController->LoadActions(Write(R"xml(<root>
        <for src="V" in="item_list(Voices)"><param_forcer val="0.25"><multiple_params param="Drive"/></param_forcer></for>
      </root>)xml")));
    EXPECT_EQ(mController->GetMainSlot().GetActions().actions.size(), 4u);
    EXPECT_THROW(mController->LoadActions(Write(R"xml(<root>
        <for src="V" in="item_list(Cutoff)"><param_forcer val="0.25"><multiple_params param="Drive"/></param_forcer></for>
      </root>)xml")),
                 CException);
}

TEST_F(ControllerGapsTest, GeneratorMakesAndRebindsControllersOfTheController)
{
    Start(NextInstrument());
    ActionsParameterControllerGenerator generator(*mController, &mController->GetParamMappingMgr());
    EXPECT_EQ(generator.CreateParameterController(-1, nullptr, nullptr), nullptr);
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::IParameterController> made(
        generator.CreateParameterController(static_cast<int>(Id("Cutoff")), nullptr, nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetParamId(), static_cast<int32_t>(Id("Cutoff")));
    EXPECT_EQ(made->GetName(), "Cutoff");
    EXPECT_FLOAT_EQ(made->GetValue(), 0.5f);

    generator.RebindParameterController(made.get(), static_cast<int>(Id("Voices")));
    EXPECT_EQ(made->GetParamId(), static_cast<int32_t>(Id("Voices")));
    EXPECT_EQ(made->GetName(), "Voices");
    EXPECT_EQ(made->GetNbValues(), 4);
    made->SetValueFromGui(0.0f, false);
    EXPECT_FLOAT_EQ(mController->GetFloatParamValue(Id("Voices")), 0.0f);
    EXPECT_FLOAT_EQ(mController->GetFloatParamValue(Id("Cutoff")), 0.5f);
    // No parameter (-1) leaves the controller where it is.
    generator.RebindParameterController(made.get(), -1);
    EXPECT_EQ(made->GetParamId(), static_cast<int32_t>(Id("Voices")));
}

TEST_F(ControllerGapsTest, MasterOfAReversedMemberGoesIntoTheInstrumentsDescriptor)
{
    Start(NextInstrument());
    const uint32_t mirror = Id("Mirror");
    EXPECT_EQ(mController->GetParamDescriptor(mirror).mLinkedParamId, -1);
    // The id of another slot is kept local to the instrument.
    Host().SetParamMasterId(mirror, Id("Master") + kSlotIdStride);
    EXPECT_EQ(mController->GetParamDescriptor(mirror).mLinkedParamId, static_cast<int32_t>(Id("Master")));
    EXPECT_THROW(Host().SetParamMasterId(Id("Cutoff") + 5 * kSlotIdStride, Id("Master")), std::out_of_range);
}

class SelectionRecorder : public JuceKorvaneLib::IPresetManager::IListener
{
public:
    void OnPresetManagerChanged() override {}
    void OnCurrentPresetChanged() override {}
    void OnPresetSelected(const JuceKorvaneLib::PresetDataId&, int slot, int part) override
    {
        mSelections.emplace_back(slot, part);
    }
    std::vector<std::pair<int, int>> mSelections;
};

TEST_F(ControllerGapsTest, LockRestoreReportsItsSlotAndPartToThePresetManager)
{
    Start(NextInstrument());
    PresetManager& manager = mController->UsePresetManager();
    // A multi preset: Drive belongs to its part 1, Cutoff to no part.
    JuceKorvaneLib::PresetData& current = manager.GetCurrentPreset();
    current.mId.mMode = 1;
    current.mChildren.resize(2);
    SelectionRecorder recorder;
    manager.AddListener(&recorder);
    ASSERT_TRUE(mController->LoadActions(Write(R"(<root>
        <preset_parameters_lock lock="Master"><param name="Cutoff"/><param name="Drive"/></preset_parameters_lock>
        </root>)")));
    ParamValue locked(1.0f);
    mController->SetParamValue(0, Id("Master"), locked);
    ParamValue loaded(0.9f);
    mController->SetParamValue(4, Id("Cutoff"), loaded);
    mController->SetParamValue(4, Id("Drive"), loaded);
    // The edits above mark the preset themselves: only the restore's own
    // reports are counted.
    manager.SetModified(false);
    recorder.mSelections.clear();
    EXPECT_TRUE(mController->GetMainSlot().ReapplyPresetParameterLocks());
    manager.RemoveListener(&recorder);
    EXPECT_TRUE(manager.IsModified());
    std::sort(recorder.mSelections.begin(), recorder.mSelections.end());
    EXPECT_EQ(recorder.mSelections, (std::vector<std::pair<int, int>>{{0, -1}, {0, 1}}));
}

std::string Record(const std::string& path)
{
    ISamplesManager::AudioSample sample;
    sample.SetPath(path);
    sample.mKind = 0;
    return ISamplesManager::SerializeAudioSample(sample);
}

std::string PathOf(const std::string& value)
{
    return ISamplesManager::DeserializeAudioSample(value).GetPath();
}

class SampleTransferTest : public ControllerGapsTest
{
protected:
    void SetUp() override
    {
        Start(static_cast<int32_t>(JuceKorvaneLib::kOwnProductId));
        mManager = &mController->UsePresetManager();
        mRoot = mFolder / "Samples";
        fs::create_directories(mRoot);
        mSamples = std::make_unique<SamplesManager>(std::vector<uint32_t>{Id("OscSample")},
                                                    std::vector<int32_t>{static_cast<int32_t>(Id("OscPath"))},
                                                    mRoot.string(), &Host(), mInstrument);
        mController->mSamples = mSamples.get();
        mPreset.mId.mInstrumentId = mInstrument;
        mPreset.mId.mPack = "Bank";
    }
    void TearDown() override { mController->mSamples = nullptr; }

    PresetManager* mManager = nullptr;
    fs::path mRoot;
    PresetData mPreset;
};

TEST_F(SampleTransferTest, ExportThroughThePresetManagerCarriesTheSlotsSamples)
{
    const fs::path outside = mFolder / "mine" / "kick.wav";
    mPreset.mDataParameters["OscSample"] = Record(outside.string());
    std::vector<JuceKorvaneLib::FileToExport> files;
    JuceKorvaneLib::IPresetManager& manager = *mManager;
    manager.CollectPresetFilesForExport(mPreset, files, false);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].mDiskPath, outside);
    EXPECT_EQ(files[0].mArchivePath, fs::path("User") / "Bank" / "kick.wav");
    EXPECT_TRUE(files[0].mOtherPath.empty());
    EXPECT_EQ(PathOf(mPreset.mDataParameters["OscSample"]), "User/Bank/kick.wav");

    // Without a samples manager in the slot that holds the instrument: nothing.
    mController->mSamples = nullptr;
    PresetData other = mPreset;
    other.mDataParameters["OscSample"] = Record(outside.string());
    files.clear();
    manager.CollectPresetFilesForExport(other, files, false);
    EXPECT_TRUE(files.empty());
    EXPECT_EQ(PathOf(other.mDataParameters["OscSample"]), outside.string());
}

TEST_F(SampleTransferTest, ImportThroughThePresetManagerWritesIntoTheSamplesFolder)
{
    mPreset.mDataParameters["OscSample"] = Record("User/Bank/snare.wav");
    std::vector<JuceKorvaneLib::FileToImport> files = {{L"User/Bank/snare.wav", "RIFFsnare"},
                                                        {L"../escape.wav", "bad"},
                                                        {L"Images/cover.png", "PNG"}};
    JuceKorvaneLib::IPresetManager& manager = *mManager;
    manager.InstallPresetFilesFromImport(mPreset, files, false);
    std::ifstream in(mRoot / "User" / "Bank" / "snare.wav", std::ios::binary);
    const std::string written((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_EQ(written, "RIFFsnare");
    EXPECT_FALSE(fs::exists(mFolder / "escape.wav"));
    // What is not a sample stays for the preset file writer.
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].mPath, L"Images/cover.png");
    EXPECT_EQ(PathOf(mPreset.mDataParameters["OscSample"]), "User/Bank/snare.wav");
}

TEST_F(ControllerGapsTest, AProductPresetTravelsWithTheMainSlotsSamplesWhateverTheSlotHolds)
{
    // The main slot holds another instrument than the product's own.
    Start(NextInstrument());
    mController->UsePresetManager();
    const fs::path root = mFolder / "Samples";
    fs::create_directories(root);
    const auto product = static_cast<int32_t>(JuceKorvaneLib::kOwnProductId);
    mSamples = std::make_unique<SamplesManager>(std::vector<uint32_t>{Id("OscSample")},
                                                std::vector<int32_t>{static_cast<int32_t>(Id("OscPath"))},
                                                root.string(), &Host(), product);
    mController->mSamples = mSamples.get();
    PresetData own;
    own.mId.mInstrumentId = product;
    own.mId.mPack = "Bank";
    const fs::path kick = mFolder / "mine" / "kick.wav";
    own.mDataParameters["OscSample"] = Record(kick.string());
    std::vector<JuceKorvaneLib::FileToExport> files;
    mController->PrepareToSendToHardware(own, files, false);
    ASSERT_EQ(files.size(), 1u);
    EXPECT_EQ(files[0].mDiskPath, kick);
    EXPECT_EQ(files[0].mArchivePath, fs::path("User") / "Bank" / "kick.wav");
    EXPECT_EQ(files[0].mOtherPath, root);

    // A main slot without samples manager: the preset travels alone.
    mController->mSamples = nullptr;
    own.mDataParameters["OscSample"] = Record(kick.string());
    files.clear();
    mController->PrepareToSendToHardware(own, files, false);
    EXPECT_TRUE(files.empty());
    EXPECT_FALSE(mController->FindSampleExportInfo(own.mId.mInstrumentId).has_value());
}

TEST_F(SampleTransferTest, AnInstrumentNoSlotHoldsUsesItsOwnActionsFile)
{
    // No slot holds it and no actions file describes it: nothing moves.
    PresetData foreign;
    foreign.mId.mInstrumentId = NextInstrument();
    foreign.mDataParameters["OscSample"] = Record((mFolder / "x.wav").string());
    std::vector<JuceKorvaneLib::FileToExport> files;
    mController->PrepareSampleExport(foreign, files, false);
    EXPECT_TRUE(files.empty());
    EXPECT_FALSE(mController->FindSampleExportInfo(foreign.mId.mInstrumentId).has_value());
    ASSERT_TRUE(mController->FindSampleExportInfo(mInstrument).has_value());
    EXPECT_EQ(mController->FindSampleExportInfo(mInstrument)->mSamplesFolder, mRoot.string());
}

} // namespace
} // namespace Korvane::WrapperLib
