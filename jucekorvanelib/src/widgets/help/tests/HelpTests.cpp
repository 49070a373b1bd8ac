// The help line and the tooltips: the status texts of the parameter
// tooltips, the managers' reactions to the mouse, a click on a combobox and a
// deleted widget, the bubble's size and wrapping, the message manager built
// by the real UI builder and the diagnostic tooltip mode. The bubbles are
// painted and left under artefacts/widgets/.
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/graphics/TextDrawable.h"
#include "jucekorvanelib/widgets/combobox/Combobox.h"
#include "jucekorvanelib/widgets/help/MessageManager.h"
#include "jucekorvanelib/widgets/help/Tooltip.h"
#include "jucekorvanelib/widgets/help/TooltipComponent.h"
#include "testsupport/Artefacts.h"
#include "testsupport/ScopedEnv.h"

namespace BuilderTest {
namespace {

// A knob bound to two parameters A and B, with their value texts and
// descriptions.
class TwoParamKnob : public SmartComponent, public IViewControlled
{
public:
    TwoParamKnob() : SmartComponent("knob"), IViewControlled(nullptr, std::vector<int>{}, this) {}
    void UpdateViewFromModel(int) override {}
    void GetParamDisplayInfos(std::vector<TooltipContent>& list) override { list = Records(values); }
    void GetParamDescriptionInfos(std::vector<TooltipContent>& list) override { list = Records(descriptions); }
    std::vector<std::string> values{"1.0", "2.0"};
    std::vector<std::string> descriptions{"desc A", "desc B"};

private:
    static std::vector<TooltipContent> Records(const std::vector<std::string>& texts)
    {
        std::vector<TooltipContent> list(2);
        list[0].displayName = "A";
        list[1].displayName = "B";
        list[0].valueText = texts[0];
        list[1].valueText = texts[1];
        return list;
    }
};

TEST(ParamTooltipText, ShowDescriptionModes)
{
    EnsureToolkit();
    struct Case
    {
        int mode;
        bool onlyName;
        bool controlled;
        std::vector<std::string> values;
        std::string expected;
    };
    const std::vector<Case> cases{
        {0, false, false, {"1.0", "2.0"}, "A, B"},
        {1, false, false, {"1.0", "2.0"}, "A: desc A, B: desc B"},
        {2, false, false, {"1.0", "2.0"}, "A: 1.0, B: 2.0 [desc A, desc B]"},
        {2, false, true, {"1.0", "2.0"}, "desc A, desc B"},
        {3, false, false, {"1.0", "2.0"}, "A: 1.0, B: 2.0"},
        {1, true, false, {"1.0", "2.0"}, "A, B"},
        // A record without text shows its name alone.
        {3, false, false, {"", "2.0"}, "A, B: 2.0"},
    };
    ParamTooltipManager manager(nullptr);
    for (const Case& c : cases)
    {
        TwoParamKnob knob;
        knob.values = c.values;
        // Mode 3 reads no descriptions: they would only show in mode 2.
        EXPECT_EQ(manager.BuildStatusText(knob, c.mode, c.onlyName, c.controlled), c.expected)
            << c.mode << " " << c.onlyName << " " << c.controlled;
    }
}

// A message manager inside a parent, as the builder places it.
class ManagerFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        EnsureToolkit();
        parent.setSize(400, 200);
        parent.addAndMakeVisible(manager);
        manager.UpdateAfterChildrenLoading();
    }
    SmartComponent parent{"parent"};
    MessageManager manager{MessageManager::kName};
};

TEST_F(ManagerFixture, DeletingTheWidgetWhileItsTooltipShowsHidesAndUnregistersIt)
{
    TextTooltipManager texts(&manager);
    auto* widget = new SmartComponent("w");
    widget->SetTooltipText("Soon gone");
    parent.addAndMakeVisible(widget);
    texts.Register(widget, widget);
    texts.Register(widget, widget);  // once only
    EXPECT_EQ(texts.GetRegisteredCount(), 1u);
    texts.onSmartComponentMouseEnter(widget, WidgetTest::MouseAt(*widget, 1, 1));
    ASSERT_EQ(texts.GetCurrent(), widget);
    delete widget;
    EXPECT_EQ(texts.GetCurrent(), nullptr);
    EXPECT_EQ(texts.GetRegisteredCount(), 0u);
    EXPECT_FALSE(texts.isTimerRunning());
    texts.timerCallback();  // a later tick refers to nothing
    EXPECT_EQ(texts.GetCurrent(), nullptr);
}

TEST_F(ManagerFixture, ParamTooltipShowsTheStatusTextAndThePopupWhenRequested)
{
    ParamTooltipManager params(&manager);
    TwoParamKnob knob;
    knob.mTooltipPopup = true;
    knob.setBounds(20, 20, 40, 40);
    parent.addAndMakeVisible(knob);
    params.Register(&knob, &knob);
    params.onSmartComponentMouseEnter(&knob, WidgetTest::MouseAt(knob, 1, 1));
    // The popup waits for its delay.
    EXPECT_TRUE(manager.IsPopupRequested());
    EXPECT_TRUE(manager.GetPopup().isTimerRunning());
    EXPECT_FALSE(manager.GetPopup().isVisible());
    manager.GetPopup().timerCallback();  // the delay is over
    params.timerCallback();
    ASSERT_TRUE(manager.GetPopup().isVisible());
    EXPECT_EQ(manager.GetPopup().mShownText, "1.0");
    params.onSmartComponentMouseExit(&knob, WidgetTest::MouseAt(knob, 1, 1));
    EXPECT_FALSE(manager.GetPopup().isVisible());
}

// A controller whose title, display name, name and value text differ, so a
// record shows which one it took.
class TooltipRecordController : public IParameterController
{
public:
    explicit TooltipRecordController(int id)
        : mId(id), mName("name" + std::to_string(id)), mTitle("title" + std::to_string(id)),
          mDisplay("display" + std::to_string(id))
    {
    }
    float GetValue() const override { return 0.25f * static_cast<float>(mId); }
    bool IsDiscrete() const override { return false; }
    int GetNbValues() const override { return 0; }
    float GetDefaultValue() const override { return 0.0f; }
    const std::string& GetName() const override { return mName; }
    const std::string& GetTitle() const override { return mTitle; }
    const std::string& GetDisplayName() const override { return mDisplay; }
    std::string GetValueText() const override { return "value" + std::to_string(mId); }
    const std::vector<std::string>& GetItemList() const override { return mItems; }
    void SetValueFromGui(float, bool) override {}
    int32_t GetParamId() const override { return mId; }

private:
    int mId;
    std::string mName, mTitle, mDisplay;
    std::vector<std::string> mItems;
};

class TooltipRecordGenerator : public IParameterControllerGenerator
{
public:
    IParameterController* CreateParameterController(int id, SmartComponent*, IViewControlled*) override
    {
        return new TooltipRecordController(id);
    }
    void RebindParameterController(IParameterController*, int) override {}
};

class TooltipRecordKnob : public SmartComponent, public IViewControlled
{
public:
    TooltipRecordKnob(IParameterControllerGenerator* g, const std::vector<int>& ids)
        : SmartComponent("knob"), IViewControlled(g, ids, this)
    {
    }
    void UpdateViewFromModel(int) override {}
};

// A widget that displays another parameter than its first one.
class RedirectedTooltipKnob : public TooltipRecordKnob
{
public:
    using TooltipRecordKnob::TooltipRecordKnob;
    void GetControlledParamList(std::vector<TooltipContent>& list) override
    {
        list.assign(1, TooltipContent{});
        list[0].paramId = 9;
        list[0].displayName = "redirected";
    }
};

TEST(ControlledParamList, OneRecordOfTheDisplayedParameter)
{
    EnsureToolkit();
    TooltipRecordGenerator generator;
    TooltipRecordKnob knob(&generator, {2, 3});
    knob.mTooltipColour = 0xff123456;
    std::vector<TooltipContent> list(3);  // emptied first
    knob.GetControlledParamList(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].paramId, 2);
    EXPECT_EQ(list[0].displayName, "title2");  // no tooltip name: the title
    EXPECT_EQ(list[0].valueText, "value2");
    EXPECT_EQ(list[0].colour, 0xff123456u);
    EXPECT_FALSE(list[0].highlighted);
    EXPECT_EQ(list[0].normalizedText, "0.500000");
    EXPECT_EQ(list[0].paramName, "name2");

    // The display list appends, with the display name as the text.
    knob.mTooltipName = "Cutoff";
    knob.GetControlledParamDisplayList(list);
    ASSERT_EQ(list.size(), 2u);
    EXPECT_EQ(list[1].paramId, 2);
    EXPECT_EQ(list[1].displayName, "Cutoff");
    EXPECT_EQ(list[1].valueText, "display2");

    // A switched view shows its current parameter.
    knob.SwitchParam(1);
    knob.GetControlledParamList(list);
    ASSERT_EQ(list.size(), 1u);
    EXPECT_EQ(list[0].paramId, 3);
    EXPECT_EQ(list[0].valueText, "value3");
}

// A widget bound to several parameters shows its main one in the tooltip and
// the help line unless it says otherwise; an unbound one shows nothing.
TEST(ControlledParamList, TheDefaultDisplayRecordsAreTheMainParameters)
{
    EnsureToolkit();
    TooltipRecordGenerator generator;
    TooltipRecordKnob knob(&generator, {2, 3});
    knob.mTooltipColour = 0xff123456;
    std::vector<TooltipContent> shown(3), controlled;
    knob.GetParamDisplayInfos(shown);
    knob.GetControlledParamList(controlled);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].paramId, 2);
    EXPECT_EQ(shown[0].displayName, controlled[0].displayName);
    EXPECT_EQ(shown[0].valueText, "value2");
    EXPECT_EQ(shown[0].colour, 0xff123456u);
    EXPECT_EQ(shown[0].normalizedText, "0.500000");
    EXPECT_EQ(shown[0].paramName, "name2");

    // The help line names the main parameter only, with its description.
    ParamTooltipManager tooltips(nullptr);
    EXPECT_EQ(tooltips.BuildStatusText(knob, 2, false, false), "title2: value2 [display2]");
    knob.SwitchParam(1);
    EXPECT_EQ(tooltips.BuildStatusText(knob, 2, false, false), "title3: value3 [display3]");

    // A redirected record is what the default shows too.
    RedirectedTooltipKnob redirected(&generator, {4});
    redirected.GetParamDisplayInfos(shown);
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].paramId, 9);

    TooltipRecordKnob unbound(&generator, {});
    EXPECT_NO_THROW(unbound.GetParamDisplayInfos(shown));
    EXPECT_TRUE(shown.empty());
    EXPECT_EQ(tooltips.BuildStatusText(unbound, 2, false, false), "");
}

// A widget that keeps the default records: the help line's description is
// the displayed parameter's display name under the widget's tooltip name.
TEST(ControlledParamList, TheHelpLineShowsTheDefaultDescriptionOfTheDisplayedParameter)
{
    EnsureToolkit();
    TooltipRecordGenerator generator;
    ParamTooltipManager params(nullptr);
    TooltipRecordKnob knob(&generator, {2, 3});
    knob.mTooltipName = "Cutoff";
    EXPECT_EQ(params.BuildStatusText(knob, 1, false, false), "Cutoff: display2");
    const std::string withValues = params.BuildStatusText(knob, 2, false, false);
    EXPECT_TRUE(withValues.ends_with(" [display2]")) << withValues;
    EXPECT_EQ(params.BuildStatusText(knob, 2, false, true), "display2") << "a controlled help line";
    // A switched view describes its current parameter.
    knob.SwitchParam(1);
    EXPECT_EQ(params.BuildStatusText(knob, 1, false, false), "Cutoff: display3");

    // An unbound widget has no description to add.
    TooltipRecordKnob unbound(nullptr, {});
    std::vector<TooltipContent> list(2);
    unbound.GetParamDescriptionInfos(list);
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(params.BuildStatusText(unbound, 2, false, false), "");

    // Nor has one whose main entry is unbound while another entry is bound.
    TooltipRecordKnob mainUnbound(&generator, {-1, 3});
    ASSERT_TRUE(mainUnbound.HasController());
    list.resize(2);
    EXPECT_NO_THROW(mainUnbound.GetParamDescriptionInfos(list));
    EXPECT_TRUE(list.empty());
    EXPECT_EQ(params.BuildStatusText(mainUnbound, 2, false, false), "");
}

TEST(ControlledParamList, TheMessageManagerHoversTheParameterOfTheWidgetsRecord)
{
    EnsureToolkit();
    TooltipRecordGenerator generator;
    MessageManagerControlled manager(MessageManager::kName, nullptr, {});
    TooltipRecordKnob knob(&generator, {4, 5});
    manager.SetHoveredParameter(&knob);
    EXPECT_EQ(manager.GetHoveredParamId(), 4);
    EXPECT_EQ(manager.GetEngineText(), MessageManagerControlled::kWaiting);

    RedirectedTooltipKnob redirected(&generator, {4});
    manager.SetHoveredParameter(&redirected);
    EXPECT_EQ(manager.GetHoveredParamId(), 9);

    // A widget without a controller hovers no parameter.
    TooltipRecordKnob unbound(nullptr, {});
    manager.SetHoveredParameter(&unbound);
    EXPECT_EQ(manager.GetHoveredParamId(), -1);
    manager.SetHoveredParameter(nullptr);
    EXPECT_EQ(manager.GetHoveredParamId(), -1);
}

TEST(TooltipBubble, SizeIsTheLayoutPlusSixteenAndLongTextsWrapAt256)
{
    EnsureToolkit();
    SmartComponent target("target");
    target.setBounds(100, 100, 40, 20);
    Tooltip bubble;
    bubble.Show(&target, "Short");
    int w = 0, h = 0;
    bubble.getContentSize(w, h);
    EXPECT_EQ(w, static_cast<int>(bubble.GetLayout().getWidth() + 16.0f));
    EXPECT_EQ(h, static_cast<int>(bubble.GetLayout().getHeight() + 16.0f));
    EXPECT_EQ(bubble.GetLayout().getNumLines(), 1);
    EXPECT_TRUE(bubble.isVisible());

    bubble.Show(&target, "A long tooltip text that tells what this control does, how it sounds and which "
                         "parameters of the voice it changes while you turn it");
    bubble.getContentSize(w, h);
    EXPECT_GT(bubble.GetLayout().getNumLines(), 1);
    EXPECT_LE(bubble.GetLayout().getWidth(), 256.0f);
    EXPECT_LE(w, 256 + 16);
    EXPECT_EQ(h, static_cast<int>(bubble.GetLayout().getHeight() + 16.0f));
    const juce::Image image = Korvane::TestSupport::PaintAndSave(bubble, "widgets/tooltip-bubble.png");
    EXPECT_EQ(image.getWidth(), bubble.getWidth());

    // Hiding: an expiry, then the fade; a click keeps it up.
    bubble.HideAfter(50);
    EXPECT_NE(bubble.GetExpiryTime(), 0u);
    EXPECT_TRUE(bubble.isTimerRunning());
    bubble.mouseDown(WidgetTest::MouseAt(bubble, 2, 2));
    EXPECT_EQ(bubble.GetExpiryTime(), 0u);
    bubble.removeFromDesktop();
}

// A rich record keeps its coloured runs; the runs left in the attributed
// string's default font and colour take the bubble's text font and colour.
TEST(TooltipPopup, RichTextDefaultRunsTakeTheBubblesTextColour)
{
    EnsureToolkit();
    SmartComponent parent("parent");
    parent.setSize(300, 100);
    SmartComponent source("source");
    source.setBounds(20, 30, 40, 40);
    parent.addAndMakeVisible(source);
    TooltipComponent popup("popup");
    popup.mTooltipMode = false;
    popup.mDefaultTextColour = juce::Colour(0xffd3d3d3u);
    parent.addAndMakeVisible(popup);
    popup.SetSource(&source, 1.0f, 1.0f, 1.0f, {INT_MAX, INT_MAX}, false);
    TooltipContent record;
    record.valueText = "40 %";
    record.richText.append("LFO 1 SC");
    record.richText.append(" 40 %", juce::Colour(0xffff0000u));
    popup.SetContent({record});
    ASSERT_EQ(popup.mLayout.getNumLines(), 1);
    const juce::TextLayout::Line& line = popup.mLayout.getLine(0);
    const juce::Font bubbleFont = popup.GetCurrentDrawable().GetTextDrawable().GetFont();
    int checked = 0;
    for (const juce::TextLayout::Run* run : line.runs) {
        const bool head = run->stringRange.getEnd() <= 8;
        EXPECT_EQ(run->colour, head ? juce::Colour(0xffd3d3d3u) : juce::Colour(0xffff0000u))
            << run->stringRange.getStart();
        if (head) {
            EXPECT_EQ(run->font, bubbleFont);
        }
        ++checked;
    }
    EXPECT_GE(checked, 2);
    parent.removeChildComponent(&popup);
}

TEST(TooltipPopup, DiagnosticModeAddsTheInternalNameAndValue)
{
    EnsureToolkit();
    const auto dir = std::filesystem::temp_directory_path() / ("qv-tooltipmode-" + std::to_string(::getpid()));
    std::filesystem::create_directories(dir / "Korvane");
    const Korvane::TestSupport::ScopedEnv programData("KORVANE_PROGRAMDATA", dir.string().c_str());
    TooltipContent record;
    record.valueText = "50 %";
    record.normalizedText = "0.500000";
    record.paramName = "FilterCutoff";
    SmartComponent parent("parent");
    parent.setSize(300, 100);
    SmartComponent source("source");
    source.setBounds(20, 30, 40, 40);
    parent.addAndMakeVisible(source);
    for (const bool withFile : {false, true})
    {
        if (withFile)
            std::ofstream(dir / "Korvane" / "tooltipmode.txt") << "on";
        TooltipComponent popup("popup");
        parent.addAndMakeVisible(popup);
        popup.SetSource(&source, 1.0f, 1.0f, 1.0f, {INT_MAX, INT_MAX}, false);
        popup.SetContent({record});
        EXPECT_EQ(popup.mShownText, withFile ? "50 % [FilterCutoff:0.500000]" : "50 %");
        // To the right of the source, centred on it.
        EXPECT_EQ(popup.getX(), 20 + 40 + 5 + 1);
        EXPECT_GT(popup.getWidth(), 0);
        // The first update has no pointer; a later one a third of the height.
        EXPECT_FLOAT_EQ(popup.mArrowWidth, 0.0f);
        TooltipContent second = record;
        second.valueText = "75 %";
        popup.SetContent({second});
        EXPECT_GT(popup.mArrowWidth, 0.0f);
        if (withFile)
        {
            parent.setSize(300, 100);
            parent.SetBackgroundColour(juce::Colour(0xff808080));
            const juce::Image image = Korvane::TestSupport::PaintAndSave(parent, "widgets/tooltip-popup.png");
            EXPECT_EQ(image.getPixelAt(popup.getX() + popup.getWidth() / 2, popup.getY() + 2).getARGB(),
                      0xff000000u);
        }
        parent.removeChildComponent(&popup);
    }
    std::filesystem::remove_all(dir);
}

// The real builder makes the message manager and both managers; a bubble
// display for "text_tooltip"; both elements in that order fail the build.
class HelpBuilderTest : public BuilderFixture
{
};

TEST_F(HelpBuilderTest, SharedComponentsMakeTheHelpDisplays)
{
    ASSERT_TRUE(Build(R"(<rootnode><sharedcomponents>
        <messagemanager parent="Main" show-description="2" popup-active="0" text-popup-active="1"
                        popup-bg-color="ff203040" popup-text-color="ffffff00"/>
      </sharedcomponents>
      <components><smartcomponent title="Main" w="100" h="100"/></components></rootnode>)"))
        << Error();
    auto* manager = dynamic_cast<MessageManager*>(Comp("Message Manager"));
    ASSERT_NE(manager, nullptr);
    EXPECT_EQ(dynamic_cast<MessageManagerControlled*>(manager), nullptr);
    EXPECT_EQ(manager->getParentComponent(), Comp("Main"));
    EXPECT_EQ(manager->GetShowDescription(), 2);
    EXPECT_FALSE(manager->IsPopupActive());
    EXPECT_TRUE(manager->IsTextPopupActive());
    EXPECT_EQ(manager->GetPopupTextColour(), 0xffffff00u);
    EXPECT_EQ(manager->GetPopup().getName(), "Message Manager_Popup");
    EXPECT_EQ(builder->GetParamTooltipManager()->GetDisplayComponent(), manager);
    EXPECT_EQ(builder->GetTextTooltipManager()->GetMessageManager(), manager);
    EXPECT_TRUE(manager->Invoke<void(int)>("ShowDescription", 1));
    EXPECT_EQ(manager->GetShowDescription(), 1);

    NewBuilder();
    ASSERT_TRUE(Build("<rootnode><sharedcomponents><text_tooltip/></sharedcomponents>"
                      "<components><smartcomponent title='tip' w='10' h='10' tooltip='hello'/></components>"
                      "</rootnode>"))
        << Error();
    ASSERT_NE(builder->GetTextTooltipManager(), nullptr);
    EXPECT_NE(builder->GetTextTooltipManager()->GetBubble(), nullptr);
    EXPECT_TRUE(builder->GetTextTooltipManager()->IsRegistered(Comp("tip")));

    NewBuilder();
    EXPECT_FALSE(Build("<rootnode><sharedcomponents><text_tooltip/><messagemanager/></sharedcomponents>"
                       "<components/></rootnode>"));
    EXPECT_NE(Error().find("Can't have both \"text_tooltip\" and \"messagemanager\"."), std::string::npos) << Error();
}

// The manager's look comes from its node (or the node's style) like any
// widget's; the popup takes its font size (36 without one) and its text
// colour (unless "popup-text-color" gives another).
TEST_F(HelpBuilderTest, ThePopupTakesTheLookOfTheManagersNode)
{
    struct Case
    {
        const char* label;
        const char* attributes;
        float size;
        uint32_t colour;
    };
    const Case cases[] = {
        {"no look", "", 36.0f, 0x00000000u},
        {"on the node", R"(text-fontsize="18" text-color="ff10e0a0")", 18.0f, 0xff10e0a0u},
        {"from the style", R"(predefined-style="help")", 22.0f, 0xffc0c0c0u},
        {"the style under the node", R"(predefined-style="help" text-fontsize="12")", 12.0f, 0xffc0c0c0u},
        {"an own popup colour", R"(text-color="ff10e0a0" popup-text-color="ffffff00")", 36.0f, 0xffffff00u},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.label);
        NewBuilder();
        ASSERT_TRUE(Build(std::string(R"(<rootnode><predefined-styles>)"
                                      R"(<predefined-style title="help" text-fontsize="22" text-color="ffc0c0c0"/>)"
                                      R"(</predefined-styles><sharedcomponents><messagemanager parent="Main" )") +
                          k.attributes +
                          R"(/></sharedcomponents>
          <components><smartcomponent title="Main" w="100" h="100"/></components></rootnode>)"))
            << Error();
        auto* manager = dynamic_cast<MessageManager*>(Comp("Message Manager"));
        ASSERT_NE(manager, nullptr);
        const TextDrawable& own = manager->GetCurrentDrawable().GetTextDrawable();
        const TextDrawable& popup = manager->GetPopup().GetCurrentDrawable().GetTextDrawable();
        EXPECT_FLOAT_EQ(popup.GetScaledFontSize(), k.size);
        EXPECT_EQ(popup.GetFont().getTypefaceName(), own.GetFont().getTypefaceName());
        EXPECT_EQ(manager->GetPopupTextColour(), k.colour);
        EXPECT_EQ(manager->GetPopup().mDefaultTextColour.getARGB(), k.colour);
    }
}

// The popup is not in the component tree while the GUI loads, yet it draws in
// the manager's rendering context.
TEST_F(HelpBuilderTest, ThePopupDrawsInTheManagersRenderingContext)
{
    builder.reset();
    root = std::make_unique<ViewComp>("view");
    root->setSize(1000, 600);
    builder = std::make_unique<TestBuilder>(&macros, root.get(), 0);
    ASSERT_TRUE(Build(R"(<rootnode><sharedcomponents><messagemanager parent="Main"/></sharedcomponents>
      <components><smartcomponent title="Main" w="100" h="100"/></components></rootnode>)"))
        << Error();
    auto* manager = dynamic_cast<MessageManager*>(Comp("Message Manager"));
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(manager->GetRootContext(), nullptr);
    EXPECT_EQ(manager->GetPopup().GetRootContext(), manager->GetRootContext());
    EXPECT_EQ(manager->GetPopup().getParentComponent(), nullptr);
}

// A combobox and a knob with tooltips, built by the real builder: a click on
// the combobox hides its tooltip and the display, a click on the knob shows
// the knob's.
TEST_F(HelpBuilderTest, AClickOnAComboboxHidesTheTooltipAndTheDisplay)
{
    builder->AddParam(7, "Wave", {"Saw", "Square"}, 0.0f);
    ASSERT_TRUE(Build(R"(<rootnode><sharedcomponents><messagemanager parent="Main"/></sharedcomponents>
      <components><smartcomponent title="Main" w="300" h="100">
        <combobox title="combo" param="Wave" x="0" y="0" w="120" h="20" tooltip="Pick one"/>
        <smartcomponent title="knob" x="150" y="0" w="40" h="40" tooltip="Turn me"/>
      </smartcomponent></components></rootnode>)"))
        << Error();
    auto* manager = dynamic_cast<MessageManager*>(Comp("Message Manager"));
    auto* combo = dynamic_cast<Combobox*>(Comp("combo"));
    SmartComponent* knob = Comp("knob");
    ASSERT_NE(manager, nullptr);
    ASSERT_NE(combo, nullptr);
    TextTooltipManager& texts = *builder->GetTextTooltipManager();
    ASSERT_TRUE(texts.IsRegistered(combo));
    ASSERT_TRUE(texts.IsRegistered(knob));
    std::vector<int> showing;
    SignalSlotEntry entry;
    ASSERT_TRUE(manager->GetSignal("is-showing-tooltip", entry));
    // Disconnected with the test's end: the builder outlives the list.
    const boost::signals2::scoped_connection connection =
        boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([&](int v) {
            showing.push_back(v);
        });
    manager->setVisible(true);

    texts.onSmartComponentMouseEnter(combo, WidgetTest::MouseAt(*combo, 2, 2));
    EXPECT_EQ(texts.GetCurrent(), combo);
    EXPECT_TRUE(texts.isTimerRunning());
    EXPECT_EQ(showing, (std::vector<int>{1}));

    texts.onSmartComponentClicked(combo, WidgetTest::MouseAt(*combo, 2, 2));
    EXPECT_EQ(texts.GetCurrent(), nullptr);
    EXPECT_FALSE(texts.isTimerRunning());
    EXPECT_FALSE(manager->isVisible());
    EXPECT_EQ(showing, (std::vector<int>{1, 0}));

    // A click on another widget shows its tooltip.
    texts.onSmartComponentClicked(knob, WidgetTest::MouseAt(*knob, 2, 2));
    EXPECT_EQ(texts.GetCurrent(), knob);
}

// "tooltip-container" names a component built before the widget: the text
// popup shows that component in place of its bubble, with the text in its
// value child. A name no component bears fails the build.
TEST_F(HelpBuilderTest, TheTooltipContainerIsShownInThePopup)
{
    ASSERT_TRUE(Build(R"(<rootnode><sharedcomponents>
        <messagemanager parent="Main" text-popup-active="1"/>
      </sharedcomponents>
      <components><smartcomponent title="Main" w="300" h="200">
        <smartcomponent title="tip" x="0" y="0" w="80" h="30">
          <smartcomponent title="tip_param_name" x="0" y="0" w="80" h="15"/>
          <smartcomponent title="tip_param_value" x="0" y="15" w="80" h="15" fit-width-to-text="1"/>
        </smartcomponent>
        <smartcomponent title="knob" x="100" y="50" w="40" h="40" tooltip="Turn me" tooltip-container="tip"/>
        <smartcomponent title="plain" x="200" y="50" w="40" h="40" tooltip="Plain"/>
      </smartcomponent></components></rootnode>)"))
        << Error();
    auto* manager = dynamic_cast<MessageManager*>(Comp("Message Manager"));
    ASSERT_NE(manager, nullptr);
    SmartComponent* knob = Comp("knob");
    SmartComponent* tip = Comp("tip");
    EXPECT_EQ(knob->mTooltipContainer.getComponent(), tip);
    EXPECT_EQ(Comp("plain")->mTooltipContainer.getComponent(), nullptr);
    SmartComponent* value = Comp("tip_param_value");
    std::vector<std::string> valueTexts;
    SignalSlotEntry entry;
    ASSERT_TRUE(value->GetSignal("TextChanged", entry));
    boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)->connect(
        [&](const std::string& t) { valueTexts.push_back(t); });
    const int emptyWidth = value->getWidth();
    // A template drawn in its disabled look still takes its texts as its own.
    value->setEnabled(false);
    TextTooltipManager& texts = *builder->GetTextTooltipManager();
    texts.onSmartComponentMouseEnter(knob, WidgetTest::MouseAt(*knob, 2, 2));
    manager->GetPopup().timerCallback();  // the delay is over
    texts.timerCallback();
    ASSERT_TRUE(manager->GetPopup().isVisible());
    EXPECT_EQ(tip->getParentComponent(), &manager->GetPopup());
    EXPECT_EQ(std::get<0>(manager->GetPopup().mCurrentTemplate).getComponent(), tip);
    EXPECT_EQ(value->GetText(), "Turn me");
    // The value child hears its new text and, laid out to its text, grows to it.
    EXPECT_EQ(valueTexts, (std::vector<std::string>{"Turn me"}));
    EXPECT_GT(value->getWidth(), emptyWidth);

    NewBuilder();
    EXPECT_FALSE(Build(R"(<rootnode><components>
        <smartcomponent title="knob" w="40" h="40" tooltip="Turn me" tooltip-container="nope"/>
      </components></rootnode>)"));
    EXPECT_NE(Error().find("The tooltip container nope has not been found."), std::string::npos) << Error();
}

// The parameter-bound message manager built by the real builder: the popup
// of a hovered parameter shows the engine's answer (and not the parameter's
// value text); an answer ending in "@" waits for the widget's own records and
// then leads them without its "@".
TEST_F(HelpBuilderTest, TheHoveredParametersPopupShowsTheEnginesAnswer)
{
    builder->AddParam(1, "Cutoff", {"Low", "High"}, 1.0f);
    builder->AddParam(2, "Request", {}, 0.0f);
    builder->AddParam(3, "Description", {}, 0.0f);
    builder->params[3].dataSize = 64;
    ASSERT_TRUE(Build(R"(<rootnode><sharedcomponents>
        <messagemanager parent="Main" popup-active="1">
          <multiple_params param="Request"/><multiple_params param="Description"/>
        </messagemanager>
      </sharedcomponents>
      <components><smartcomponent title="Main" w="300" h="200">
        <paramtext title="cut" param="Cutoff" x="100" y="50" w="60" h="20"/>
      </smartcomponent></components></rootnode>)"))
        << Error();
    auto* manager = dynamic_cast<MessageManagerControlled*>(Comp("Message Manager"));
    ASSERT_NE(manager, nullptr);
    auto* view = dynamic_cast<IViewControlled*>(Comp("cut"));
    ASSERT_NE(view, nullptr);
    struct Case
    {
        std::string answer;
        bool waitsForTheWidget;
        std::string shown;
    };
    const std::vector<Case> cases{
        {"Low-pass cutoff", false, "Low-pass cutoff"},
        {"Cutoff@", true, "Cutoff"},
    };
    for (const Case& c : cases)
    {
        manager->SetHoveredParameter(nullptr);
        manager->SetPopupRequest(true);
        manager->SetHoveredParameter(view);
        ASSERT_EQ(manager->GetHoveredParamId(), 1) << c.answer;
        manager->timerCallback(MessageManager::kRequestTimer);  // the request goes out
        ASSERT_FALSE(builder->params[2].guiWrites.empty()) << c.answer;
        EXPECT_FLOAT_EQ(builder->params[2].guiWrites.back(), 1.0f) << c.answer;
        builder->params[3].bytes = c.answer;  // the engine answers
        manager->UpdateViewFromModel(3);
        if (c.waitsForTheWidget)
        {
            std::vector<TooltipContent> records;
            view->GetParamDisplayInfos(records);
            ASSERT_EQ(records.size(), 1u);
            EXPECT_EQ(records.front().valueText, "High");
            manager->ShowPopup(records, nullptr);
        }
        ASSERT_TRUE(manager->GetPopup().isVisible()) << c.answer;
        EXPECT_EQ(manager->GetPopup().mShownText, c.shown);
    }
}

// The popup is drawn through OpenGL; while it is outside the component tree
// the manager hands it the context's coming and going, and the manager's
// first OpenGL pass gives it its state when it missed the context's coming.
TEST_F(ManagerFixture, ThePopupOutsideTheTreeHearsOfTheOpenGLContextThroughTheManager)
{
    TooltipComponent& popup = manager.GetPopup();
    ASSERT_EQ(popup.getParentComponent(), nullptr);
    EXPECT_TRUE(popup.IsOpenGLRendered());
    EXPECT_EQ(popup.GetCachedTexture(), nullptr);
    manager.OpenGLContextCreated();
    EXPECT_NE(popup.GetCachedTexture(), nullptr);
    EXPECT_TRUE(manager.IsPopupOpenGLInitialised());
    manager.OpenGLContextClosing();
    EXPECT_EQ(popup.GetCachedTexture(), nullptr);
    EXPECT_FALSE(manager.IsPopupOpenGLInitialised());
    manager.RenderOpenGL({0, 0});
    EXPECT_NE(popup.GetCachedTexture(), nullptr);
    manager.OpenGLContextClosing();

    // Inside the tree, the tree tells it.
    parent.addChildComponent(popup);
    manager.OpenGLContextCreated();
    EXPECT_EQ(popup.GetCachedTexture(), nullptr);
    parent.removeChildComponent(&popup);
}

}  // namespace
}  // namespace BuilderTest
