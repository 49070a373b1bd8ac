// The actions of the main slot on the plug-in's real controller and
// parameter objects: a fixture actions file beside a fixture instrument.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <random>

#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/VST3/BaseController.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "SlotActionsTestSupport.h"

namespace Korvane::WrapperLib {
namespace {

class TestController : public testsupport::WithSlotActions<BaseController>
{
public:
    void Load(int32_t instrumentId)
    {
        mSlotInfo[0].mInstrumentId = instrumentId;
        mSlotInfo[1].mInstrumentId = instrumentId;
        mMainSlot0.LoadInstrument(static_cast<uint32_t>(instrumentId));
    }
};

ParamDescriptor Float(const std::string& name, float value)
{
    ParamDescriptor d;
    d.mName = name;
    d.mDisplayName = name;
    d.mDefaultValue = ParamValue(value);
    return d;
}

class ControllerActionsTest : public ::testing::Test
{
protected:
    ControllerActionsTest()
    {
        static std::atomic<int32_t> next{3800};
        mInstrument = next++;
        InstrumentParamDesc& set = InstrumentParamDescArray::Get().CreateInstrumentParamDesc(mInstrument);
        auto vst = [&set](const ParamDescriptor& d) {
            const auto local = static_cast<uint32_t>(set.GetVstParamCount());
            set.AddDescriptor(InstrumentParamDesc::List::Vst, d, local);
            return local;
        };
        auto internal = [&set](const ParamDescriptor& d) {
            const uint32_t local = kInternalParamBit | static_cast<uint32_t>(set.GetInternalParamCount());
            set.AddDescriptor(InstrumentParamDesc::List::Internal, d, local);
            return local;
        };
        mCutoff = vst(Float("Cutoff", 0.5f));
        mDrive = vst(Float("Drive", 0.5f));
        mCutoffView = internal(Float("CutoffView", 0.5f));
        mLock = internal(Float("PresetLock", 0.0f));
        ParamDescriptor poly = Float("Voices", 1.0f);
        ItemList& items = set.NewItemList();
        items.mNames = {"Mono", "2", "4", "8"};
        poly.mItemList = &items;
        poly.mIsDiscrete = true;
        mPoly = internal(poly);
        ParamDescriptor unison = Float("UnisonVoices", 1.0f);
        ItemList& unisonItems = set.NewItemList();
        unisonItems.mNames = {"1", "2"};
        unison.mItemList = &unisonItems;
        unison.mIsDiscrete = true;
        mUnison = internal(unison);
        mController = new TestController();
        mController->Load(mInstrument);

        std::random_device rd;
        mFolder = std::filesystem::temp_directory_path() / ("qv_host_actions_" + std::to_string(rd()));
        std::filesystem::create_directories(mFolder);
    }
    ~ControllerActionsTest() override
    {
        mController->release();
        std::error_code ec;
        std::filesystem::remove_all(mFolder, ec);
    }
    std::string Write(const std::string& text)
    {
        const auto path = (mFolder / "fixture_actions.xml").string();
        std::ofstream(path) << text;
        return path;
    }
    void Set(int32_t source, uint32_t id, float value)
    {
        ParamValue v(value);
        mController->SetParamValue(source, id, v);
    }

    int32_t mInstrument = 0;
    uint32_t mCutoff = 0;
    uint32_t mDrive = 0;
    uint32_t mCutoffView = 0;
    uint32_t mLock = 0;
    uint32_t mPoly = 0;
    uint32_t mUnison = 0;
    TestController* mController = nullptr;
    // The slot that reads the actions and keeps what they declare.
    MainSlot& Slot() const { return mController->GetMainSlot(); }
    std::filesystem::path mFolder;
};

TEST_F(ControllerActionsTest, ForcedAndProxiedParametersThroughTheController)
{
    ASSERT_TRUE(mController->LoadActions(Write(R"(<root>
        <param_forcer val="0.25"><multiple_params param="Drive"/></param_forcer>
        <proxy_param><multiple_params param="Cutoff"/><multiple_params param="CutoffView"/></proxy_param>
      </root>)")));
    EXPECT_EQ(Slot().GetActions().actions.size(), 2u);
    Set(ActionSource::kHostAutomation, mDrive, 0.9f);
    EXPECT_FLOAT_EQ(mController->GetFloatParamValue(mDrive), 0.25f);
    Set(ActionSource::kHostAutomation, mCutoff, 0.7f);
    EXPECT_FLOAT_EQ(mController->GetFloatParamValue(mCutoffView), 0.7f);
    Set(ActionSource::kInternal, mCutoffView, 0.2f);
    EXPECT_FLOAT_EQ(mController->GetFloatParamValue(mCutoff), 0.2f);
    EXPECT_FLOAT_EQ(static_cast<float>(mController->getParamNormalized(mCutoff)), 0.2f);
}

TEST_F(ControllerActionsTest, LockedParameterSurvivesALoad)
{
    ASSERT_TRUE(mController->LoadActions(Write(R"(<root>
        <preset_parameters_lock lock="PresetLock"><param name="Cutoff"/></preset_parameters_lock></root>)")));
    Set(ActionSource::kHostAutomation, mCutoff, 0.3f);
    Set(ActionSource::kHostAutomation, mLock, 1.0f);
    // The preset's values arrive as recalls of stored values.
    Set(ActionSource::kPresetLoading, mCutoff, 0.9f);
    EXPECT_TRUE(Slot().ReapplyPresetParameterLocks());
    EXPECT_FLOAT_EQ(mController->GetFloatParamValue(mCutoff), 0.3f);
    Set(ActionSource::kHostAutomation, mLock, 0.0f);
    Set(ActionSource::kPresetLoading, mCutoff, 0.9f);
    EXPECT_FALSE(Slot().ReapplyPresetParameterLocks());
    EXPECT_FLOAT_EQ(mController->GetFloatParamValue(mCutoff), 0.9f);
}

TEST_F(ControllerActionsTest, PolyLimiterValueForTheEngine)
{
    const std::string name = JuceKorvaneLib::GetProductDisplayName(66, true);
    ASSERT_TRUE(mController->LoadActions(Write(R"(<root><poly_limiter><instrument name=")" + name +
                                                R"(" poly_param="Voices" unison_param="UnisonVoices" max_voices="8"/>
                                                </poly_limiter></root>)")));
    PolyLimiter* limiter = Slot().GetPolyLimiter(0);
    ASSERT_NE(limiter, nullptr);
    limiter->SetInstrument(66, false);
    // 8 voices with a unison of 2: the engine gets 4 voices, the parameter keeps 8.
    EXPECT_FLOAT_EQ(mController->GetFloatParamValue(mPoly), 1.0f);
    EXPECT_FLOAT_EQ(Slot().GetEngineValue(mPoly, 1.0f), 2.0f / 3.0f);
    Set(ActionSource::kHostAutomation, mUnison, 0.0f);
    EXPECT_FLOAT_EQ(Slot().GetEngineValue(mPoly, 1.0f), 1.0f);
    EXPECT_FLOAT_EQ(Slot().GetEngineValue(mCutoff, 0.4f), 0.4f);
}

// The file is read while the controller is set up, before it has a preset
// manager: the samples manager's element waits, and the actions after it
// are read all the same.
TEST_F(ControllerActionsTest, ASamplesManagerWaitsForThePresetManagerAndTheFileGoesOn)
{
    ASSERT_EQ(mController->GetPresetManagerInterface(), nullptr);
    ASSERT_TRUE(mController->LoadActions(Write(R"(<root>
        <samplesmanager><sample param="Cutoff" processor_param="Drive"/></samplesmanager>
        <param_forcer val="0.25"><multiple_params param="Drive"/></param_forcer>
      </root>)")));
    EXPECT_EQ(Slot().GetActions().actions.size(), 1u);
    EXPECT_EQ(Slot().GetSamplesManager(), nullptr);
    EXPECT_TRUE(Slot().HasPendingSamplesManager());
    Set(ActionSource::kHostAutomation, mDrive, 0.9f);
    EXPECT_FLOAT_EQ(mController->GetFloatParamValue(mDrive), 0.25f);
    // Made later, it fails here (this instrument uses no samples): the
    // failure is logged, not thrown, and nothing waits any more.
    EXPECT_FALSE(Slot().CreatePendingSamplesManager());
    EXPECT_FALSE(Slot().HasPendingSamplesManager());
    EXPECT_EQ(Slot().GetSamplesManager(), nullptr);
    // A new reading forgets an element that waits.
    ASSERT_TRUE(mController->LoadActions(Write(R"(<root>
        <samplesmanager><sample param="Cutoff" processor_param="Drive"/></samplesmanager></root>)")));
    EXPECT_TRUE(Slot().HasPendingSamplesManager());
    ASSERT_TRUE(mController->LoadActions(Write(R"(<root/>)")));
    EXPECT_FALSE(Slot().HasPendingSamplesManager());
}

TEST_F(ControllerActionsTest, MissingFileAndUnknownNames)
{
    EXPECT_FALSE(mController->LoadActions((mFolder / "none.xml").string()));
    EXPECT_THROW(mController->LoadActions(Write(R"(<root><param_forcer val="0.5"><multiple_params param="Nope"/>
                                                    </param_forcer></root>)")),
                 CException);
    EXPECT_TRUE(Slot().GetActions().actions.empty());
}

} // namespace
} // namespace Korvane::WrapperLib
