// A slot as the reader of its instrument's actions file: it owns the
// actions, the main slot keeps the engine-cache settings and the poly
// limiters, the product's own elements come from the controller, and
// clearing the slot drops its actions. The main slot's editor builder: made
// by the controller, set up and built by the slot, released or taken over.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "FakeActionController.h"
#include "wrapperlib/Params/ISlot.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/ParameterNotifier.h"
#include "wrapperlib/Params/tests/SlotTestSupport.h"
#include "wrapperlib/Slots/MainSlot.h"
#include "wrapperlib/actions/SamplesManager.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/debug/tests/NullPerformanceManager.h"
#include "basictools/CException.h"
#include "public.sdk/source/vst/vstparameters.h"
#include "testsupport/TempFolder.h"

namespace Korvane::WrapperLib {
namespace {

using Testing::AddParam;
using Testing::MakeFloatDescriptor;
namespace fs = std::filesystem;

// The product's own instrument: the one that uses samples.
constexpr uint32_t kActionsInstrument = JuceKorvaneLib::kOwnProductId;

// An action of the product's own, which only records that it exists.
class ProductAction : public IParamAction
{
public:
    using IParamAction::IParamAction;

protected:
    void OnParamChanged(uint32_t, const ParamValue&, int32_t) override {}
};

// A slot controller whose actions keep the fake action controller; it makes
// the product's "product_element" and records what asked for it.
struct ActionsSlotController : ISlotController, JuceKorvaneLib::Performance::Testing::NullPerformanceManager
{
    Testing::FakeActionController actions;
    bool keepsActions = true;
    std::vector<std::string> productElements;
    std::vector<std::pair<int32_t, SamplesManager*>> registered;

    JuceKorvaneLib::Performance::IPerformanceManager* GetPerformanceManager() override { return this; }
    void OnMainSlotPreferenceApplied(uint32_t, const ParamValue&, const ParamDescriptor&) override {}
    IActionController* GetActionController() override { return keepsActions ? &actions : nullptr; }
    std::unique_ptr<IParamAction> CreateProductAction(const XmlNode* node,
                                                      JuceKorvaneLib::DeclarativeUI::SShared&) override
    {
        const std::string name(node->name(), node->name_size());
        productElements.push_back(name);
        return name == "product_element" ? std::make_unique<ProductAction>(&actions) : nullptr;
    }
    void RegisterSamplesManager(int32_t slotIndex, SamplesManager* manager) override
    {
        registered.emplace_back(slotIndex, manager);
    }

    // The editor: plain builders; the build records what it was given and
    // fails when told to.
    int buildersMade = 0;
    bool buildFails = false;
    std::vector<bool> caseChecks;
    std::string builtFile;
    uint32_t builtOptions = 0;
    bool caseChecksAtBuild = false;
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::UIBuilder> CreateSlotUIBuilder(
        uint32_t, uint32_t, JuceKorvaneLib::DeclarativeUI::SmartComponent*) override
    {
        ++buildersMade;
        return std::make_unique<JuceKorvaneLib::DeclarativeUI::UIBuilder>();
    }
    bool BuildSlotEditorGui(JuceKorvaneLib::DeclarativeUI::UIBuilder& builder, const std::string& guiFile) override
    {
        builtFile = guiFile;
        builtOptions = builder.GetBuildOptions();
        caseChecksAtBuild = !caseChecks.empty() && caseChecks.back();
        if (buildFails)
            builder.SetErrorText("broken");
        return !buildFails;
    }
    void SetEditorCaseChecks(bool on) override { caseChecks.push_back(on); }
};

class SlotActionsTest : public ::testing::Test
{
protected:
    SlotActionsTest() : mFolder(TestSupport::MakeTempFolder("qv-slotactions"))
    {
        auto& store = InstrumentParamDescArray::Get();
        if (!store.HasInstrumentParamDesc(kActionsInstrument))
        {
            InstrumentParamDesc& set = store.CreateInstrumentParamDesc(kActionsInstrument);
            AddParam(set, InstrumentParamDesc::List::Vst, MakeFloatDescriptor("Drive", 0.5f, SavedInPreset));
            AddParam(set, InstrumentParamDesc::List::Internal, MakeFloatDescriptor("Shade", 0.0f, SavedInPreset));
        }
        // The actions reach the parameters through the fake controller.
        mController.actions.AddFloat(0, "Drive", 0.5f);
        mSlot.LoadInstrument(kActionsInstrument);
    }
    ~SlotActionsTest() override
    {
        mSlot.ReleaseActions();
        fs::remove_all(mFolder);
    }
    // Writes the actions file and gives its path to the slot.
    void UseActions(const std::string& text)
    {
        const std::string path = (fs::path(mFolder) / "slot_actions.xml").string();
        std::ofstream(path) << text;
        mSlot.SetActionsFilePath(path);
    }

    std::string mFolder;
    ActionsSlotController mController;
    ParameterNotifier mNotifier;
    Steinberg::Vst::ParameterContainer mContainer;
    MainSlot mSlot{&mController, &mNotifier, &mContainer, false};
};

TEST_F(SlotActionsTest, TheMainSlotOwnsItsActionsAndKeepsWhatTheyDeclare)
{
    UseActions(R"(<root>
        <param_forcer val="0.25"><multiple_params param="Drive"/></param_forcer>
        <engine_cache max_count="3"/>
        <product_element/>
      </root>)");
    ASSERT_TRUE(mSlot.ParseActionsFile());
    // The forcer and the product's action; the settings are kept apart.
    EXPECT_EQ(mSlot.GetActions().actions.size(), 2u);
    EXPECT_EQ(mController.productElements, std::vector<std::string>{"product_element"});
    ASSERT_NE(mSlot.GetEngineCache(), nullptr);
    EXPECT_EQ(mSlot.GetEngineCache()->GetMaxCount(), 3u);
    mController.actions.Change(0, 0.9f);
    EXPECT_FLOAT_EQ(mController.actions.Value(0), 0.25f);

    // Reading again replaces the actions.
    ASSERT_TRUE(mSlot.ParseActionsFile());
    EXPECT_EQ(mSlot.GetActions().actions.size(), 2u);
    // The main slot's ClearActions leaves them; Clear drops them with the
    // internal parameters.
    mSlot.ClearActions();
    EXPECT_EQ(mSlot.GetActions().actions.size(), 2u);
    ASSERT_GT(mSlot.GetInternalParamCount(), 0u);
    mSlot.Clear();
    EXPECT_EQ(mSlot.GetActions().Size(), 0u);
    EXPECT_EQ(mSlot.GetInternalParamCount(), 0u);
    mController.actions.Change(0, 0.9f);
    EXPECT_FLOAT_EQ(mController.actions.Value(0), 0.9f);
}

TEST_F(SlotActionsTest, AnElementNoFactoryMakesFailsTheReading)
{
    UseActions(R"(<root><param_forcer val="0.25"><multiple_params param="Drive"/></param_forcer>
        <other_element/></root>)");
    try
    {
        mSlot.ParseActionsFile();
        ADD_FAILURE() << "accepted";
    }
    catch (const CException& e)
    {
        EXPECT_NE(std::string(e.what()).find("Unknown action: other_element"), std::string::npos) << e.what();
    }
    EXPECT_EQ(mController.productElements, std::vector<std::string>{"other_element"});
    // The actions made before the error stay.
    EXPECT_EQ(mSlot.GetActions().actions.size(), 1u);
}

TEST_F(SlotActionsTest, WithoutAFileOrAControllerForTheActionsNothingIsRead)
{
    mSlot.SetActionsFilePath((fs::path(mFolder) / "none.xml").string());
    EXPECT_FALSE(mSlot.ParseActionsFile());
    UseActions(R"(<root><product_element/></root>)");
    mController.keepsActions = false;
    EXPECT_FALSE(mSlot.ParseActionsFile());
    EXPECT_TRUE(mController.productElements.empty());
    EXPECT_EQ(mSlot.GetActions().Size(), 0u);
}

// The file is read before the controller has a preset manager: the samples
// manager's element waits in the slot; made later, the manager is the
// slot's and the controller hears of it.
TEST_F(SlotActionsTest, ASamplesManagerWaitsInTheSlotAndIsRegisteredWhenMade)
{
    mController.actions.mHasPresetManager = false;
    UseActions(R"(<root><samplesmanager/></root>)");
    ASSERT_TRUE(mSlot.ParseActionsFile());
    EXPECT_TRUE(mSlot.HasPendingSamplesManager());
    EXPECT_EQ(mSlot.GetSamplesManager(), nullptr);
    EXPECT_TRUE(mController.registered.empty());

    mController.actions.mHasPresetManager = true;
    ASSERT_TRUE(mSlot.CreatePendingSamplesManager());
    EXPECT_FALSE(mSlot.HasPendingSamplesManager());
    ASSERT_NE(mSlot.GetSamplesManager(), nullptr);
    ASSERT_EQ(mController.registered.size(), 1u);
    EXPECT_EQ(mController.registered[0].first, 0);
    EXPECT_EQ(mController.registered[0].second, mSlot.GetSamplesManager());
    const ISlot& readOnly = mSlot;
    EXPECT_EQ(readOnly.GetSamplesManager(), mSlot.GetSamplesManager());
}

TEST_F(SlotActionsTest, TheMainSlotBuildsItsEditorWithTheControllersBuilder)
{
    using JuceKorvaneLib::DeclarativeUI::UIBuilder;
    mSlot.SetGuiFilePath("/gui/product_gui.xml");
    // The side panel alone is no main editor: nothing is made.
    EXPECT_FALSE(mSlot.BuildEditor(nullptr, true, false));
    EXPECT_EQ(mController.buildersMade, 0);
    EXPECT_EQ(mSlot.GetEditorUIBuilder(), nullptr);

    struct Case
    {
        bool caseCheck;
        uint32_t options;
    };
    for (const Case& c : {Case{true, UIBuilder::kStrictParamIds | UIBuilder::kRecordUsedComponents},
                          Case{false, UIBuilder::kStrictParamIds}})
    {
        SCOPED_TRACE(c.caseCheck);
        mController.caseChecks.clear();
        UIBuilder* before = mSlot.GetEditorUIBuilder();
        ASSERT_TRUE(mSlot.BuildEditor(nullptr, false, c.caseCheck));
        EXPECT_NE(mSlot.GetEditorUIBuilder(), before);
        EXPECT_EQ(mController.builtFile, "/gui/product_gui.xml");
        EXPECT_EQ(mController.builtOptions, c.options);
        // The case checks are on for the build with them only, and off after it.
        EXPECT_EQ(mController.caseChecksAtBuild, c.caseCheck);
        EXPECT_EQ(mController.caseChecks, (std::vector<bool>{c.caseCheck, false}));
        EXPECT_EQ(mSlot.GetEditorBuildError(), "");
    }
    // A failed build keeps its builder, with the reason.
    mController.buildFails = true;
    EXPECT_FALSE(mSlot.BuildEditor(nullptr, false, false));
    ASSERT_NE(mSlot.GetEditorUIBuilder(), nullptr);
    EXPECT_EQ(mSlot.GetEditorBuildError(), "broken");
    mSlot.ReleaseEditor();
    EXPECT_EQ(mSlot.GetEditorUIBuilder(), nullptr);
    EXPECT_EQ(mSlot.GetEditorBuildError(), "");
}

TEST_F(SlotActionsTest, TheOtherSetsMainSlotTakesTheEditor)
{
    ASSERT_TRUE(mSlot.BuildEditor(nullptr, false, false));
    JuceKorvaneLib::DeclarativeUI::UIBuilder* builder = mSlot.GetEditorUIBuilder();
    // Given itself, the slot keeps its editor.
    EXPECT_TRUE(mSlot.TakeEditor(mSlot));
    EXPECT_EQ(mSlot.GetEditorUIBuilder(), builder);

    Steinberg::Vst::ParameterContainer container;
    MainSlot other{&mController, &mNotifier, &container, true};
    EXPECT_TRUE(other.TakeEditor(mSlot));
    EXPECT_EQ(other.GetEditorUIBuilder(), builder);
    EXPECT_EQ(mSlot.GetEditorUIBuilder(), nullptr);
}

} // namespace
} // namespace Korvane::WrapperLib
