// The parameter block selector on the plug-in's real controller: an
// instrument with three envelope blocks of three parameters and a discrete
// block selector, an editor built by the plug-in's GUI builder with a slider
// and a recording view on block 1 and the selector over both. After the host
// switches blocks, its automation of the new block reaches the widgets and
// that of the old block no longer does; the widgets' edits land in the new
// block.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "RealControllerTestSupport.h"
#include "wrapperlib/VST3/VuvivUIBuilder.h"
#include "wrapperlib/VST3/VuvivViewComp.h"
#include "jucekorvanelib/actions/ActionRegistration.h"
#include "jucekorvanelib/actions/ParamBlockSelector.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/widgets/sliders/SliderRegistration.h"

namespace Korvane::WrapperLib::testsupport {
namespace {

using JuceKorvaneLib::DeclarativeUI::IViewControlled;

// A widget bound to the parameters of its "params" attribute through the
// controller's own parameter controllers; it remembers the updates.
class RecordingView : public SmartComponent, public IViewControlled
{
public:
    RecordingView(const std::string& name, JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* generator,
                  const std::vector<int>& ids)
        : SmartComponent(name), IViewControlled(generator, ids, this)
    {
    }
    void UpdateViewFromModel(int id) override { updates.push_back(id); }
    bool Saw(int id) const { return std::find(updates.begin(), updates.end(), id) != updates.end(); }
    std::vector<int> updates;
};

// The plug-in's builder with the sliders, the actions and the element
// "testview" (params="a,b").
class RecordingBuilder : public VuvivUIBuilder
{
public:
    RecordingBuilder(BaseController& controller, GuiViewComp* root, int32_t slot)
        : VuvivUIBuilder(controller, root, slot)
    {
        JuceKorvaneLib::RegisterSliderElements(GetElementRegistry());
        JuceKorvaneLib::RegisterUIActions(GetActionRegistry());
    }
    SmartComponent* CreateCustomComponent(const XmlNode* node, const std::string& elementName,
                                          const std::string& title) override
    {
        if (elementName != "testview")
            return VuvivUIBuilder::CreateCustomComponent(node, elementName, title);
        std::vector<std::string> names;
        if (const XmlAttribute* a = node->first_attribute("params"))
            SplitString(std::string(a->value(), a->value_size()), names, ",");
        std::vector<int> ids;
        for (const std::string& n : names)
            ids.push_back(GetShared().GetParamIdFromName(n, title));
        return new RecordingView(title, this, ids);
    }
};

constexpr uint32_t kBlocks = 3;
constexpr uint32_t kBlockSize = 3;

constexpr const char* kGui = R"(<rootnode syntax_version="2">
  <components x="0" y="0" w="300" h="100">
    <slider title="Attack" param="Env1Attack" x="0" y="0" w="40" h="40"/>
    <testview title="View" params="Env1Decay,Env1Sustain" x="50" y="0" w="40" h="40"/>
  </components>
  <actions>
    <param_block_selector title="EnvBlocks" param="EnvSelect" block-start-param="Env${BLOCK_IDX}Attack">
      <smartcomponent title="Attack"/><smartcomponent title="View"/>
    </param_block_selector>
  </actions>
</rootnode>)";

class BlockSelectorControllerTest : public ActionsControllerFixture
{
protected:
    BlockSelectorControllerTest()
    {
        mSelect = mInstrument.Vst(mInstrument.Discrete(Float("EnvSelect"), {"Env 1", "Env 2", "Env 3"}));
        const char* names[kBlockSize] = {"Attack", "Decay", "Sustain"};
        for (uint32_t b = 0; b < kBlocks; ++b)
            for (uint32_t k = 0; k < kBlockSize; ++k)
                mBlocks.push_back(
                    mInstrument.Vst(Float("Env" + std::to_string(b + 1) + names[k], 0.1f * static_cast<float>(b + 1))));
    }
    ~BlockSelectorControllerTest() override
    {
        mBuilder.reset();
        mRoot.reset();
    }
    // The instrument without an actions file, the editor from the GUI file.
    bool BuildEditor()
    {
        Start("<root/>");
        const auto path = mFolder / "fixture_gui.xml";
        std::ofstream(path) << kGui;
        mRoot = std::make_unique<VuvivViewComp>("VUVIV_VIEW_COMP");
        mBuilder = std::make_unique<RecordingBuilder>(*mController, mRoot.get(), 0);
        mBuilder->SetGuiFile(path.string());
        return mBuilder->BuildUI();
    }
    uint32_t Param(uint32_t block, uint32_t k) const { return mBlocks.at(block * kBlockSize + k); }
    template <class T>
    T* Find(const std::string& name) const
    {
        return dynamic_cast<T*>(mRoot->GetChild(name, true));
    }
    JuceKorvaneLib::ParamBlockSelector* Selector() const
    {
        return dynamic_cast<JuceKorvaneLib::ParamBlockSelector*>(
            mBuilder->GetShared().GetRequiredComponentListener("EnvBlocks", "test", ""));
    }
    // The host picks block b of the selector's three items.
    void HostSelects(uint32_t block) { Set(ActionSource::kHostAutomation, mSelect, static_cast<float>(block) / 2.0f); }
    void Automate(uint32_t id, float value) { Set(ActionSource::kHostAutomation, id, value); }

    juce::ScopedJuceInitialiser_GUI mJuce;
    uint32_t mSelect = 0;
    std::vector<uint32_t> mBlocks;
    std::unique_ptr<VuvivViewComp> mRoot;
    std::unique_ptr<RecordingBuilder> mBuilder;
};

TEST_F(BlockSelectorControllerTest, HostAutomationOfTheNewBlockMovesTheWidgetsAndTheOldBlockNoLonger)
{
    ASSERT_TRUE(BuildEditor()) << mBuilder->GetErrorText();
    auto* slider = Find<IViewControlled>("Attack");
    auto* view = Find<RecordingView>("View");
    ASSERT_NE(slider, nullptr);
    ASSERT_NE(view, nullptr);
    ASSERT_NE(Selector(), nullptr);
    ASSERT_EQ(Selector()->GetBlocks().size(), 1u);
    EXPECT_EQ(Selector()->GetBlocks()[0].firstId, static_cast<int32_t>(Param(0, 0)));
    EXPECT_EQ(Selector()->GetBlocks()[0].size, static_cast<int32_t>(kBlockSize));

    struct Step
    {
        uint32_t block;    // the block the host selects
        uint32_t previous; // the block selected before
    };
    const Step steps[] = {{2, 0}, {1, 2}, {0, 1}};
    for (const Step& s : steps)
    {
        SCOPED_TRACE("block " + std::to_string(s.block));
        HostSelects(s.block);
        EXPECT_EQ(Selector()->GetCurrentBlock(), static_cast<int32_t>(s.block));
        EXPECT_EQ(slider->GetParamIdFromIdx(0), static_cast<int32_t>(Param(s.block, 0)));
        EXPECT_EQ(view->GetParamIdFromIdx(0), static_cast<int32_t>(Param(s.block, 1)));
        EXPECT_EQ(view->GetParamIdFromIdx(1), static_cast<int32_t>(Param(s.block, 2)));

        view->updates.clear();
        Automate(Param(s.previous, 1), 0.9f);
        Automate(Param(s.previous, 2), 0.9f);
        EXPECT_FALSE(view->Saw(static_cast<int>(Param(s.previous, 1))));
        EXPECT_FALSE(view->Saw(static_cast<int>(Param(s.previous, 2))));
        EXPECT_TRUE(view->updates.empty());

        Automate(Param(s.block, 1), 0.35f);
        EXPECT_TRUE(view->Saw(static_cast<int>(Param(s.block, 1))));
        Automate(Param(s.block, 0), 0.45f);
        // The slider reads the new block's parameter.
        EXPECT_FLOAT_EQ(slider->GetParameterController(static_cast<int>(Param(s.block, 0)))->GetValue(), 0.45f);
    }
}

TEST_F(BlockSelectorControllerTest, WidgetEditsLandInTheSelectedBlockOnly)
{
    ASSERT_TRUE(BuildEditor()) << mBuilder->GetErrorText();
    auto* view = Find<RecordingView>("View");
    ASSERT_NE(view, nullptr);
    HostSelects(1);
    auto* controller = view->GetParameterController(static_cast<int>(Param(1, 2)));
    ASSERT_NE(controller, nullptr);
    EXPECT_EQ(controller->GetName(), "Env2Sustain");
    controller->SetValueFromGui(0.8f, false);
    EXPECT_FLOAT_EQ(Host(Param(1, 2)), 0.8f);
    EXPECT_FLOAT_EQ(Host(Param(0, 2)), 0.1f);
    EXPECT_FLOAT_EQ(Host(Param(2, 2)), 0.3f);
}

} // namespace
} // namespace Korvane::WrapperLib::testsupport
