// The parameter selector and the macro panel, built by the editor's builder
// from small GUI files over a real controller and its mapping manager; popup
// menus are answered by the tests.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "wrapperlib/Macros/MacroContentPanel.h"
#include "wrapperlib/Macros/ParamSelector.h"
#include "wrapperlib/Macros/tests/MappingTestSupport.h"
#include "wrapperlib/Params/tests/LogCapture.h"
#include "wrapperlib/VST3/VuvivUIBuilder.h"
#include "wrapperlib/VST3/VuvivViewComp.h"
#include "basictools/CException.h"
#include "testsupport/DisplayEnvironment.h"
#include "jucekorvanelib/widgets/buttons/ButtonRegistration.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/envelopes/BasicMultiPointEnvelopEditor.h"
#include "jucekorvanelib/widgets/sliders/ISlider.h"
#include "jucekorvanelib/widgets/sliders/SliderRegistration.h"

namespace Korvane::WrapperLib {
namespace {

using JuceKorvaneLib::Button;
using JuceKorvaneLib::ISlider;
using JuceKorvaneLib::DeclarativeUI::IViewControlled;
using Testing::InstrumentBuilder;
using Testing::MappingTestController;

// The call in the initialiser is what matters: it runs during static initialisation, before any
// test body starts. The pointer just gives the call a place at namespace scope.
const auto* const gDisplay = TestSupport::AddDisplayEnvironment();

// The number of envelope points per mapping. It sizes both the companion parameters of a mapping
// and the entry list of the test envelope editor, so the two must keep using the same constant; 3
// points give 2 * 3 + 1 = 7 entries.
constexpr std::size_t kPoints = 3;
// The two counts differ on purpose for the container tests: against three or five containers in
// the GUI file they give fewer, as many and more mappings than containers.
constexpr int kMacroMappings[2] = {3, 5};

// Two macros (three and five mappings, with companions), a hardware
// control, a plain mapped control whose candidates include a parameter of
// part 1, plain targets and the reserved controls the widgets read.
struct Instrument
{
    // This initialiser runs before the constructor body, which hands the id to the builder, so the
    // member has to stay initialised here.
    int32_t id = Testing::NextInstrumentId();
    uint32_t cutoff, resonance, drive, hw, plain, partControl, edited, assignMode, assignTarget;
    uint32_t macro[2];
    // Indexed by macro, then by mapping, both from zero. The ids carry the internal bit and are
    // therefore negative as int32_t, which is the form the widgets report them in.
    std::vector<int32_t> minIds[2];

    // The order of registration matters for the internal parameters: the minimum ids are computed
    // from the number registered so far, so an internal parameter added between that computation
    // and the companions would shift them.
    Instrument()
    {
        InstrumentBuilder b(id);
        cutoff = b.Vst(InstrumentBuilder::Float("Cutoff", 0.5f));
        resonance = b.Vst(InstrumentBuilder::Float("Resonance", 0.2f));
        drive = b.Vst(InstrumentBuilder::Float("Drive", 0.4f));
        // Each macro names its first mapping parameter, and the mapping parameters below name
        // their macro. The strings have to agree: macro 0 is "__Macro1", starts at
        // "Macro1_Mapped1" and has 3 mappings.
        for (int m = 0; m < 2; ++m)
            macro[m] = b.Vst(InstrumentBuilder::Source("__Macro" + std::to_string(m + 1),
                                                       "Macro" + std::to_string(m + 1) + "_Mapped1",
                                                       static_cast<uint64_t>(kMacroMappings[m])));
        hw = b.Vst(InstrumentBuilder::Source("HWCtrl0", "__HW_Mapped__0", 1));
        plain = b.Vst(InstrumentBuilder::Source("Ctl0", "__Mapped__0", 1));
        // Unlike the plain control above, this one is registered with a trailing 1, which puts it
        // in part 1.
        partControl = b.Vst(InstrumentBuilder::Source("PartCtl", "__Mapped__1", 1, 1));
        edited = b.Vst(b.Discrete("Macro Edited", 2));
        assignMode = b.Vst(InstrumentBuilder::Float("MapAssignModeOn"));
        // The default of -1 stands for no assign target, the value the tests expect again once a
        // target has been let go.
        assignTarget = b.Vst(InstrumentBuilder::Float("CurrentMapAssignTargetParamId", -1.0f));
        for (int m = 0; m < 2; ++m)
        {
            ParamDescriptor d = InstrumentBuilder::Float("Macro" + std::to_string(m + 1) + "Name");
            d.mDefaultValue.SetData(nullptr, 16);
            d.SetMappingFlag(IsMacroNameParam, true);
            b.Internal(d);
        }
        // All mapping parameters are registered before the first companion. This gives
        // "Macro1_Mapped1" to "Macro1_Mapped3", then "Macro2_Mapped1" to "Macro2_Mapped5",
        // numbered from one although j counts from zero.
        for (int m = 0; m < 2; ++m)
            for (int j = 0; j < kMacroMappings[m]; ++j)
                b.Internal(InstrumentBuilder::MappingParam(
                    "Macro" + std::to_string(m + 1) + "_Mapped" + std::to_string(j + 1),
                    "__Macro" + std::to_string(m + 1)));
        // The count is read before the companions of mapping j are added, so count + 3 is the
        // index of the fourth one about to be registered. With 10 internal parameters present, the
        // companions start at index 10 and the minimum gets 13, combined with the internal bit.
        for (int m = 0; m < 2; ++m)
            for (int j = 0; j < kMacroMappings[m]; ++j)
            {
                // The minimum is the fourth companion.
                minIds[m].push_back(static_cast<int32_t>(b.Set().GetInternalParamCount() + 3) |
                                    static_cast<int32_t>(kInternalParamBit));
                b.MappingCompanions("__Macro" + std::to_string(m + 1), j, kPoints);
            }
        // These three complete the single-mapping sources above: each pairs the mapping name given
        // there with the name of its source, and both strings have to match that registration.
        b.Internal(InstrumentBuilder::MappingParam("__HW_Mapped__0", "HWCtrl0"));
        b.Internal(InstrumentBuilder::MappingParam("__Mapped__0", "Ctl0"));
        b.Internal(InstrumentBuilder::MappingParam("__Mapped__1", "PartCtl"));
    }
};

// Built on the first call and then shared by every test of the process, so parameter ids stay the
// same from test to test. It is handed out as const because a change would leak into later tests.
const Instrument& TheInstrument()
{
    static const Instrument instrument;
    return instrument;
}

// An envelope editor for the tests: a bound widget with one entry per point
// coordinate and one for the point count; it records its refreshes.
class TestEnvelopeEditor : public JuceKorvaneLib::BasicMultiPointEnvelopEditor
{
public:
    // All seven entries start at -1, no parameter, so an id found there later was bound by the
    // panel. The panel test reads the layout as x and y in turn for each point and then the count:
    // entry 1 is the y of point 0, entry 4 the x of point 2, entry 6 the point count.
    TestEnvelopeEditor(const std::string& title, JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator* g)
        : BasicMultiPointEnvelopEditor(title, g, std::vector<int>(2 * kPoints + 1, -1))
    {
    }
    // Replaces the drawing work by a counter, which lets a test see that the panel asked the
    // editor to update; the index passed in is ignored.
    void UpdateViewFromModel(int) override { ++refreshes; }
    int refreshes = 0;
};

// The plug-in's builder with the buttons, the sliders and the element
// "test-envelope".
class TestBuilder : public VuvivUIBuilder
{
public:
    // The element kinds are registered during construction because BuildUI must already know them
    // when it meets them in the GUI file.
    TestBuilder(BaseController& controller, GuiViewComp* root, int32_t slot) : VuvivUIBuilder(controller, root, slot)
    {
        JuceKorvaneLib::RegisterButtonElements(GetElementRegistry());
        JuceKorvaneLib::RegisterSliderElements(GetElementRegistry());
    }
    SmartComponent* CreateCustomComponent(const XmlNode* node, const std::string& elementName,
                                          const std::string& title) override
    {
        // The editor gets this builder as its generator of parameter controllers, so it can obtain
        // one when the panel binds it to a parameter. Every other element name goes on to the
        // plug-in's own builder.
        if (elementName == "test-envelope")
            return new TestEnvelopeEditor(title, this);
        return VuvivUIBuilder::CreateCustomComponent(node, elementName, title);
    }
};

// The widgets to leave out of a GUI file.
struct Omit
{
    std::string name;
};

// Returns the GUI text of container i, counted from one, and leaves out the one widget whose title
// equals `omit`. Row positions follow from i: container 2 lies at y = 40. An `omit` that matches
// no title here changes nothing, so the caller can pass the same string for each container.
std::string Container(int i, const std::string& omit)
{
    const std::string n = std::to_string(i);
    // Each knob is declared on "Cutoff" as a placeholder. A knob that the panel has bound shows
    // another id, and one it left alone still shows the id of Cutoff.
    auto knob = [&](const std::string& title) {
        return title == omit ? std::string()
                             : "<softknob title=\"" + title + "\" x=\"0\" y=\"0\" w=\"10\" h=\"10\" param=\"Cutoff\"/>";
    };
    std::string text;
    // The minimum and maximum knobs are children of the button, so leaving out the button takes
    // both with it.
    if ("Macro Container " + n != omit)
        text += "<button title=\"Macro Container " + n + "\" x=\"0\" y=\"" + std::to_string(20 * i) +
                "\" w=\"100\" h=\"20\">" + knob("Macro Min " + n + " Knob") + knob("Macro Max " + n + " Knob") +
                "</button>";
    // The envelope group is written in every case, since its closing tag at the end is
    // unconditional; only the knob and the editor inside it can be left out.
    text += "<smartcomponent title=\"Macro Envelope " + n + "\" x=\"100\" y=\"" + std::to_string(20 * i) +
            "\" w=\"100\" h=\"20\">" + knob("Macro Envelope " + n + " Macro View");
    // The point is a child of the editor so that a press can land inside the editor without
    // landing on the editor itself. It disappears together with the editor.
    if ("Macro Envelope " + n + " Editor" != omit)
        text += "<test-envelope title=\"Macro Envelope " + n +
                " Editor\" x=\"0\" y=\"0\" w=\"50\" h=\"20\"><smartcomponent title=\"Macro Envelope " + n +
                " Point\" x=\"0\" y=\"0\" w=\"5\" h=\"5\"/></test-envelope>";
    return text + "</smartcomponent>";
}

// Builds a complete GUI file with the given number of containers. Leaving out one widget by title
// produces the descriptions that must not build; with the default empty string the file is
// complete.
std::string GuiFile(int containers, const std::string& omit = {})
{
    std::string panel;
    for (int i = 1; i <= containers; ++i)
        panel += Container(i, omit);
    // The selectors differ in one trait each: a visible arrow colour, none, a popup switched off,
    // and mapping index 97, which none of the mappings here has. "Macro Opener" gives no mapping
    // index, so the default of -1 turns it into a button for the macro panel. A toolbar slider
    // exists for macro 1 alone.
    std::string text = R"(<rootnode syntax_version="2">
  <resolutions><resolution name="100%" w="600" h="400"/></resolutions>
  <components x="0" y="0" w="600" h="400">
    <param-selector title="Arrow Selector" x="0" y="0" w="200" h="30" param="HWCtrl0" mapping-index="0" arrow-color="FFFFFFFF"/>
    <param-selector title="Plain Selector" x="0" y="40" w="200" h="30" param="Ctl0" mapping-index="0"/>
    <param-selector title="Quiet Selector" x="0" y="40" w="200" h="30" param="Ctl0" mapping-index="0" show-popup="0"/>
    <param-selector title="Stray Selector" x="0" y="40" w="200" h="30" param="Ctl0" mapping-index="97"/>
    <param-selector title="Macro Opener" x="0" y="80" w="200" h="30" param="__Macro2"/>
    <softknob title="Toolbar_Macros 1 Slider" x="300" y="0" w="10" h="10" param="Cutoff"/>
    <smartcomponent title="macroPanel" x="0" y="120" w="600" h="280">
      <softknob title="Macro 1 Knob" x="0" y="0" w="10" h="10" param="__Macro1"/>
      <softknob title="Macro 2 Knob" x="20" y="0" w="10" h="10" param="__Macro2"/>
      <label title="Macro 1 Name" x="40" y="0" w="10" h="10"/>)";
    // The add button is a sibling of the content panel, not a child, so the panel has to find it
    // outside its own subtree. It is handled here because Container() writes only what lies inside
    // the panel.
    if (omit != "Panel Macro Add Destination")
        text += R"(<button title="Panel Macro Add Destination" x="60" y="0" w="10" h="10"/>)";
    text += R"(<macro-content-panel title="Macro Panel" x="0" y="20" w="600" h="260">)" + panel +
            "</macro-content-panel></smartcomponent></components></rootnode>";
    return text;
}

// Makes a single undragged click at (1, 1) with the given modifiers. The component is both the
// event's component and its originator, so a listener such as the panel sees which widget was hit
// even when its handler is called directly.
juce::MouseEvent EventOn(juce::Component& c, juce::ModifierKeys mods = {})
{
    auto source = juce::Desktop::getInstance().getMainMouseSource();
    const juce::Time now = juce::Time::getCurrentTime();
    const juce::Point<float> p(1.0f, 1.0f);
    return juce::MouseEvent(source, p, mods, 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p, now, 1, false);
}

// One answered menu: its top-level items (with the texts of submenus and
// ticked items) and the item ids of every entry by text.
struct SeenMenu
{
    // Texts of the outermost level in menu order, submenu titles included; entries inside submenus
    // are found through the ids instead.
    std::vector<std::string> top;
    std::vector<std::string> ticked;
    // Holds entries without a submenu, from every level. The text is the key, so of two entries
    // with the same text in different submenus the one read last stays.
    std::map<std::string, int> ids;
    juce::Component* anchor = nullptr;
};

// Walks the menu depth first and adds to `seen`, so the caller starts with an empty record. `top`
// is true for the outermost call only, which keeps submenu entries out of the top list.
void Read(const juce::PopupMenu& menu, SeenMenu& seen, bool top)
{
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
    {
        const juce::PopupMenu::Item& item = it.getItem();
        const std::string text = item.text.toStdString();
        if (top)
            seen.top.push_back(text);
        // An entry that opens a submenu has no id worth recording, as choosing it answers nothing.
        // Its children are read before its own tick is looked at, so ticked children come ahead of
        // a ticked parent.
        if (item.subMenu != nullptr)
            Read(*item.subMenu, seen, false);
        else
            seen.ids[text] = item.itemID;
        if (item.isTicked)
            seen.ticked.push_back(text);
    }
}

// The "gui" lines down to the debug level.
struct GuiLog : Testing::LogCapture
{
    GuiLog() { CLog::GetInstance().SetCategoryLevel("gui", kLogDebug); }
};

// A test starts with a running mapping manager and no GUI. It may first arrange mappings, then
// calls Build() and looks widgets up by title. Clicks are simulated by calling the widgets'
// handlers directly, so their effects can be checked on the following line.
class MacroWidgets : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Written before the manager starts, since it describes the manager's families. The order
        // of the destinations counts: menus number their candidates from it, so under "__Mapped__"
        // Cutoff is 1 and Drive is 2, and under "__HW_Mapped__" Resonance is 2.
        resources.WriteMapping(R"(<rootnode>
          <param name="__HW_Mapped__" dest_slot="current"><dest name="Cutoff"/><dest name="Resonance"/></param>
          <param name="__Mapped__" dest_slot="current"><dest name="Cutoff"/><dest name="Drive"/><dest name="PartCtl"/></param>
          </rootnode>)");
        // The fixture keeps a plain pointer to the manager and does not own it; TearDown ends it
        // explicitly.
        mgr = &Testing::StartMappings(*controller, in.id);
    }
    // The widgets hold a reference to the manager, so they go first and the manager is terminated
    // last. The builder goes before the root because it was given a raw pointer to it.
    void TearDown() override
    {
        builder.reset();
        root.reset();
        mgr->Terminate();
    }

    // Writes the GUI file and builds a whole new editor from it, returning false with the reason
    // in the builder's error text. A test may call it repeatedly: mappings and the selected macro
    // live in the manager and survive, but widget pointers, menu runners and signal connections
    // from the previous build are gone.
    bool Build(const std::string& text)
    {
        const auto path = resources.Dir() / "Product_gui.xml";
        // The stream is a temporary, so it is flushed and closed at the end of this statement and
        // the file is complete before the builder reads it.
        std::ofstream(path, std::ios::trunc) << text;
        // The old builder still points to the old root, which the next line destroys, so it has to
        // go first.
        builder.reset();
        root = std::make_unique<VuvivViewComp>("root");
        builder = std::make_unique<TestBuilder>(*controller, root.get(), 0);
        builder->SetGuiFile(path.string());
        return builder->BuildUI();
    }
    template <class T>
    T* Find(const std::string& name) const
    {
        // Looks through the whole tree below the root. The result is null when no widget has the
        // title and also when it has another type, so tests of optional widgets check it before
        // use.
        return dynamic_cast<T*>(root->GetChild(name, true));
    }
    MacroContentPanel* Panel() const { return Find<MacroContentPanel>("Macro Panel"); }
    // Titles count containers from one while GetContainers() and the mapping indices count from
    // zero: container 3 shows mapping 2.
    Button* ContainerButton(int i) const { return Find<Button>("Macro Container " + std::to_string(i)); }
    float Value(uint32_t id) { return controller->GetFloatParamValue(id); }
    // Writes with source 2, which the edit test below relies on as ranking under a gesture.
    void Set(uint32_t id, float v)
    {
        ParamValue value(v);
        controller->SetParamValue(2, id, value);
    }
    int32_t Macro(int m) const { return static_cast<int32_t>(in.macro[m]); }
    // The assigned target of mapping j of macro m, both from zero, as the manager knows it for
    // slot 0; -1 means the mapping is empty. The manager is asked, not the widgets, so this shows
    // that a change reached the mapping itself.
    int32_t Target(int m, int j) const
    {
        return mgr->GetAssignedTarget(
            mgr->mSlotMappings[0].mFamilies.at("Macro" + std::to_string(m + 1) + "_Mapped").mMappingParamIds
                [static_cast<std::size_t>(j)],
            0);
    }
    // A click on a container as the button makes it: the release toggles
    // the button, then tells its listeners.
    void Click(int i, juce::ModifierKeys mods = {})
    {
        Button* b = ContainerButton(i);
        // The flip has to come before the notification, because the panel works from the new
        // state. Clicking a selected container therefore reaches the panel with the button already
        // off.
        b->SetToggleState(!b->GetToggleState());
        Panel()->onSmartComponentClicked(b, EventOn(*b, mods));
    }
    // Element 0 belongs to container 1. Each of the `count` containers must exist, as the buttons
    // are used without a null check.
    std::vector<bool> Toggles(int count) const
    {
        std::vector<bool> states;
        for (int i = 1; i <= count; ++i)
            states.push_back(ContainerButton(i)->GetToggleState());
        return states;
    }
    // Answers every menu with `answer` and records it.
    template <class W>
    void AnswerMenus(W* widget, int answer)
    {
        // The runner answers within the call that opens the menu, so the outcome can be checked
        // right after the click. It belongs to this one widget and has to be set again after
        // another Build().
        widget->SetMenuRunner([this, answer](juce::PopupMenu& menu, juce::Component* anchor,
                                             std::function<void(int)> done) {
            SeenMenu seen;
            seen.anchor = anchor;
            Read(menu, seen, true);
            // The record is stored before the answer is given, since the answer may refresh or
            // hide the widgets the menu was opened for.
            menus.push_back(seen);
            done(answer);
        });
    }

    // Declared first so that it is constructed before and destroyed after every other member: JUCE
    // components and timers need its message manager for as long as they live.
    juce::ScopedJuceInitialiser_GUI juce;
    const Instrument& in = TheInstrument();
    Testing::TempResources resources;
    // The false tells the smart pointer not to add a reference: a new object already starts with
    // one, and a second would keep the controller alive after the fixture is gone.
    Steinberg::IPtr<MappingTestController> controller{new MappingTestController, false};
    ParamMappingMgr* mgr = nullptr;
    std::unique_ptr<VuvivViewComp> root;
    std::unique_ptr<TestBuilder> builder;
    std::vector<SeenMenu> menus;
};

// ------------------------------------------------------------------ selector

TEST_F(MacroWidgets, ArrowSitsAtTheRightEdgeOnlyWithAColour)
{
    ASSERT_TRUE(Build(GuiFile(3))) << builder->GetErrorText();
    struct Case
    {
        const char* name;
        bool arrow;
        float textWidth;
    };
    // The arrow takes a strip of 20 from the right of the 200 wide selector, which leaves 180 for
    // the text; without a colour the text keeps the full width.
    for (const Case& c : {Case{"Arrow Selector", true, 180.0f}, Case{"Plain Selector", false, 200.0f}})
    {
        auto* selector = Find<ParamSelector>(c.name);
        ASSERT_NE(selector, nullptr) << c.name;
        // Checked first because the expected widths and arrow corners hold only for a selector of
        // 200 by 30.
        ASSERT_EQ(selector->getBounds(), juce::Rectangle<int>(0, selector->getY(), 200, 30)) << c.name;
        EXPECT_FLOAT_EQ(selector->GetTextDrawable().GetArea().getWidth(), c.textWidth) << c.name;
        EXPECT_EQ(!selector->GetArrowPath().isEmpty(), c.arrow) << c.name;
    }
    // Corners (182, 13), (198, 13) and (190, 18).
    const juce::Path& arrow = Find<ParamSelector>("Arrow Selector")->GetArrowPath();
    EXPECT_EQ(arrow.getBounds(), juce::Rectangle<float>(182.0f, 13.0f, 16.0f, 5.0f));
    EXPECT_TRUE(arrow.contains(190.0f, 17.0f));
    // Inside the bounding box but outside the triangle, so a filled rectangle would not pass. At y
    // = 17.5 the left edge has reached x = 182 + 8 * 4.5 / 5 = 189.2, well to the right of 183.
    EXPECT_FALSE(arrow.contains(183.0f, 17.5f));
}

TEST_F(MacroWidgets, SelectorNeedsTheEditorsRootView)
{
    // The lookup resolves any name to the hardware control, so the parameter cannot be the reason
    // for the error; the root component is the only thing that does not fit.
    JuceKorvaneLib::DeclarativeUI::SShared shared(
        [this](const std::string&) { return std::pair<int32_t, bool>{static_cast<int32_t>(in.hw), true}; });
    JuceKorvaneLib::DeclarativeUI::SmartComponent plainRoot("root");
    shared.mRootComponent = &plainRoot;
    XmlDocument doc("<param-selector param=\"HWCtrl0\"/>", false, "test");
    try
    {
        std::unique_ptr<ParamSelector> s(ParamSelector::Create(doc.mRoot, "S", *mgr, shared));
        // FAIL records the failure and returns from the test. It does not rely on the catch block
        // below, which sees only what Create throws.
        FAIL() << "no error";
    }
    catch (const CException& e)
    {
        EXPECT_NE(std::string(e.what()).find("[ParamSelector] RootComponent should be a VuvivViewComp"),
                  std::string::npos);
    }
}

TEST_F(MacroWidgets, MenuOffersTheSlotsOfTheSelectedPart)
{
    ASSERT_TRUE(Build(GuiFile(3))) << builder->GetErrorText();
    struct Case
    {
        const char* selector;
        uint32_t slot;
        std::vector<std::string> top;
    };
    // With the main slot selected every part is listed; with part n selected just "Main" and that
    // part remain. The "-" is a real entry that clears the mapping, not a separator.
    const Case cases[] = {
        {"Plain Selector", 0, {"Main", "Part 1", "Part 2", "-", "Assign"}},
        // Every candidate is of the main slot: a part cannot assign.
        {"Plain Selector", 1, {"Main", "Part 1", "-"}},
        {"Plain Selector", 2, {"Main", "Part 2", "-"}},
        {"Arrow Selector", 1, {"Main", "Part 1", "-"}},
    };
    for (const Case& c : cases)
    {
        auto* selector = Find<ParamSelector>(c.selector);
        // The answer 0 dismisses the menu, so opening it changes neither the mapping nor the text
        // and the cases do not influence one another.
        AnswerMenus(selector, 0);
        selector->SetText("Drive");
        // Sets the selected slot directly instead of loading it, so that nothing but the menu
        // reacts. It is put back at the end of the case, and the check after the loop relies on
        // slot 0.
        mgr->mSelectedSlot = c.slot;
        menus.clear();
        selector->mouseDown(EventOn(*selector));
        ASSERT_EQ(menus.size(), 1u) << c.selector << " " << c.slot;
        EXPECT_EQ(menus[0].top, c.top) << c.selector << " " << c.slot;
        EXPECT_EQ(menus[0].anchor, selector);
        mgr->mSelectedSlot = 0;
    }
    // The shown target is ticked; candidates are numbered in list order.
    auto* plain = Find<ParamSelector>("Plain Selector");
    // The runner and the text "Drive" are still those set in the loop, as every menu there was
    // dismissed. The tick follows the text shown on the selector.
    menus.clear();
    plain->mouseDown(EventOn(*plain));
    ASSERT_EQ(menus.size(), 1u);
    EXPECT_EQ(menus[0].ticked, std::vector<std::string>{"Drive"});
    EXPECT_EQ(menus[0].ids.at("Cutoff"), 1);
    EXPECT_EQ(menus[0].ids.at("Drive"), 2);
    // The fixed entries use negative ids, so they cannot collide with candidates, which count up
    // from 1, or with 0, which means dismissed.
    EXPECT_EQ(menus[0].ids.at("-"), -1);
    EXPECT_EQ(menus[0].ids.at("Assign"), -2);
}

TEST_F(MacroWidgets, ChoicesAssignClearAndStartMapAssign)
{
    ASSERT_TRUE(Build(GuiFile(3))) << builder->GetErrorText();
    auto* selector = Find<ParamSelector>("Arrow Selector");
    // The parameter that stores the target of the hardware control's one mapping. Asking the
    // manager for it shows that a choice changed the assignment and not only the text.
    const auto hwMapping = static_cast<uint32_t>(
        mgr->mSlotMappings[0].mFamilies.at("__HW_Mapped__").mMappingParamIds.at(0));

    AnswerMenus(selector, 2);  // "Resonance"
    selector->mouseDown(EventOn(*selector));
    EXPECT_EQ(selector->GetText(), "Resonance");
    EXPECT_EQ(mgr->GetAssignedTarget(static_cast<int32_t>(hwMapping), 0), static_cast<int32_t>(in.resonance));

    AnswerMenus(selector, -1);  // "-"
    selector->mouseDown(EventOn(*selector));
    EXPECT_EQ(selector->GetText(), "-");
    EXPECT_EQ(mgr->GetAssignedTarget(static_cast<int32_t>(hwMapping), 0), -1);

    // Follows the clearing on purpose: a dismissed menu must leave the "-" as it is.
    AnswerMenus(selector, 0);  // dismissed
    selector->mouseDown(EventOn(*selector));
    EXPECT_EQ(selector->GetText(), "-");

    AnswerMenus(selector, -2);  // "Assign"
    selector->mouseDown(EventOn(*selector));
    EXPECT_GT(Value(in.assignMode), 0.0f);
}

// A slot's load blanks its selectors first: the loaded mappings name theirs
// again, one of no loaded mapping shows nothing instead of a stale name.
TEST_F(MacroWidgets, ALoadLeavesNoStaleNameOnASelector)
{
    ASSERT_TRUE(Build(GuiFile(3))) << builder->GetErrorText();
    auto* stray = Find<ParamSelector>("Stray Selector");
    auto* plain = Find<ParamSelector>("Plain Selector");
    // Both texts are planted by hand and correspond to no mapping, so only the load can replace
    // them.
    stray->SetText("Stale");
    plain->SetText("Stale");
    mgr->LoadCurrentSlot(0, false, false, false, 0, std::nullopt);
    EXPECT_EQ(stray->GetText(), "");
    // Only the stale text is ruled out here; which name appears depends on the target that the
    // mapping stores.
    EXPECT_NE(plain->GetText(), "Stale");
}

// A plain control whose family applies no default destinations keeps its
// stored target unheard when the defaults are loaded: its selector says "-".
TEST_F(MacroWidgets, ALoadWithoutDefaultsShowsADashOnThePlainSelector)
{
    ASSERT_TRUE(Build(GuiFile(3))) << builder->GetErrorText();
    auto* plain = Find<ParamSelector>("Plain Selector");
    ASSERT_NE(plain, nullptr);
    // The descriptions are matched by family name without the index, "__Mapped__" rather than
    // "__Mapped__0".
    auto family = std::find_if(mgr->mMappedParamNames.begin(), mgr->mMappedParamNames.end(),
                               [](const MappedParamDesc& d) { return d.mName == "__Mapped__"; });
    ASSERT_NE(family, mgr->mMappedParamNames.end());
    family->mDefaultMapping = false;
    plain->SetText("Stale");
    // The second argument is what differs from the load in the previous test: it asks for the
    // defaults, which the family has just been told not to apply.
    mgr->LoadCurrentSlot(0, true, false, false, 0, std::nullopt);
    EXPECT_EQ(plain->GetText(), "-");
}

TEST_F(MacroWidgets, ClickInMapAssignModeFirstLeavesIt)
{
    ASSERT_TRUE(Build(GuiFile(3))) << builder->GetErrorText();
    auto* selector = Find<ParamSelector>("Plain Selector");
    AnswerMenus(selector, 0);
    // Counts how often the panel asks to be closed, which tells the two ways of leaving the mode
    // apart: 0 with a target, 1 without.
    int closed = 0;
    Panel()->mCloseMacroPanelSignal.connect([&closed] { ++closed; });

    // The assign target is a plain parameter mapped onto no macro: leaving
    // the mode is all the click does.
    Set(in.assignMode, 1.0f);
    // Set on the manager directly, so the click finds a target without any panel container having
    // been selected.
    mgr->mMapAssignTargetParamId = static_cast<int32_t>(in.cutoff);
    selector->mouseDown(EventOn(*selector));
    EXPECT_EQ(Value(in.assignMode), 0.0f);
    EXPECT_TRUE(menus.empty());
    EXPECT_EQ(closed, 0);

    // Without a target the panel closes and the menu opens.
    Set(in.assignMode, 1.0f);
    mgr->mMapAssignTargetParamId = -1;
    // The menu is answered with 0, so the click ends here without an assignment and just the
    // opening is counted.
    selector->mouseDown(EventOn(*selector));
    EXPECT_EQ(Value(in.assignMode), 0.0f);
    EXPECT_EQ(menus.size(), 1u);
    EXPECT_EQ(closed, 1);
}

TEST_F(MacroWidgets, MacroOpenerOpensThePanelOnItsMacro)
{
    ASSERT_TRUE(Build(GuiFile(3))) << builder->GetErrorText();
    auto* opener = Find<ParamSelector>("Macro Opener");
    // No menu is expected; the runner is set so that one would be recorded and fail the last check
    // instead of being shown.
    AnswerMenus(opener, 0);
    std::vector<std::string> journal;
    // Both signals write into one journal because their order counts: the edit view of slot 0 has
    // to be opened before the macro panel.
    Panel()->mOpenEditViewPanelSignal.connect([&journal](int slot) { journal.push_back("edit " + std::to_string(slot)); });
    Panel()->mOpenMacroPanelSignal.connect([&journal] { journal.push_back("open"); });
    opener->mouseDown(EventOn(*opener));
    EXPECT_EQ(journal, (std::vector<std::string>{"edit 0", "open"}));
    EXPECT_EQ(mgr->GetSelectedMacroIndex(), 1u);
    EXPECT_TRUE(menus.empty());
}

TEST_F(MacroWidgets, QuietSelectorOnlyLogs)
{
    ASSERT_TRUE(Build(GuiFile(3))) << builder->GetErrorText();
    auto* quiet = Find<ParamSelector>("Quiet Selector");
    // The answer would assign the first candidate, so a menu opened by mistake would show up in
    // the record.
    AnswerMenus(quiet, 1);
    // Created before the click, as it captures what is logged while it exists.
    GuiLog log;
    quiet->mouseDown(EventOn(*quiet));
    EXPECT_TRUE(menus.empty());
    EXPECT_TRUE(log.Contains("[param selector] do not show popup"));
}

// ------------------------------------------------------------------ panel

TEST_F(MacroWidgets, ContainersFollowTheMappingsOfTheSelectedMacro)
{
    // The mappings are made before the build, and macro 0 is selected again last, because the
    // panel looks for as many containers as the selected macro has mappings at that moment: 3 of
    // the 5 in the file.
    mgr->SelectMacro(0);
    mgr->SetMapping(Macro(0), static_cast<int32_t>(in.cutoff), 0);
    mgr->SetMapping(Macro(0), static_cast<int32_t>(in.drive), 2);
    mgr->SelectMacro(1);
    mgr->SetMapping(Macro(1), static_cast<int32_t>(in.resonance), 2);
    mgr->SelectMacro(0);
    ASSERT_TRUE(Build(GuiFile(5))) << builder->GetErrorText();
    MacroContentPanel* panel = Panel();
    ASSERT_NE(panel, nullptr);
    ASSERT_TRUE(panel->IsInitialized());
    // Three mappings: three containers found, the second without a target.
    ASSERT_EQ(panel->GetContainers().size(), 3u);
    panel->Refresh();
    EXPECT_EQ(ContainerButton(1)->GetText(), "Cutoff");
    EXPECT_TRUE(ContainerButton(1)->isVisible());
    EXPECT_FALSE(ContainerButton(2)->isVisible());
    EXPECT_EQ(ContainerButton(3)->GetText(), "Drive");
    // The fourth and fifth containers are left alone.
    EXPECT_EQ(Find<ISlider>("Macro Min 4 Knob")->GetParamIdFromIdx(0), static_cast<int32_t>(in.cutoff));
    const MappingFamily& first = mgr->mSlotMappings[0].mFamilies.at("Macro1_Mapped");
    for (std::size_t i = 0; i < 3; ++i)
    {
        const MacroContainerWidgets& c = panel->GetContainers()[i];
        // The minimum ids come from the instrument's own arithmetic and not from the manager, so
        // this also checks that the manager picked the right companion.
        EXPECT_EQ(c.mMinKnob->GetParamIdFromIdx(0), in.minIds[0][i]) << i;
        EXPECT_EQ(c.mMaxKnob->GetParamIdFromIdx(0), first.mMaxValueParamIds[i]) << i;
        EXPECT_EQ(c.mMacroView->GetParamIdFromIdx(0), Macro(0)) << i;
        const MappingEnvelopeParams& e = first.mEnvelopes[i];
        EXPECT_EQ(c.mEnvelopeView->GetParamIdFromIdx(1), e.mPointYParamIds[0]) << i;
        EXPECT_EQ(c.mEnvelopeView->GetParamIdFromIdx(4), e.mPointXParamIds[2]) << i;
        EXPECT_EQ(c.mEnvelopeView->GetParamIdFromIdx(static_cast<int>(2 * kPoints)), e.mPointCountParamId) << i;
    }
    // The cast holds because TestBuilder creates a TestEnvelopeEditor for every envelope editor in
    // these files.
    EXPECT_GT(static_cast<TestEnvelopeEditor*>(panel->GetContainers()[0].mEnvelopeEditor)->refreshes, 0);
    // The macro of the row in use is enabled, the other follows its mappings.
    EXPECT_TRUE(Find<ISlider>("Macro 1 Knob")->isEnabled());
    EXPECT_TRUE(panel->GetRows()[0].mToolbarSlider != nullptr);
    EXPECT_EQ(panel->GetRows()[0].mToolbarSlider->GetParamIdFromIdx(0), Macro(0));
    // The GUI file has a toolbar slider for macro 1 only. The second row works without one, so a
    // toolbar slider is optional, unlike the widgets whose absence fails the build.
    EXPECT_EQ(panel->GetRows()[1].mToolbarSlider, nullptr);

    // Five mappings on three containers: three are bound.
    ASSERT_TRUE(Build(GuiFile(3))) << builder->GetErrorText();
    // The macro changes after the build, so the panel has three containers for five mappings. It
    // binds mappings 0 to 2 and leaves 3 and 4 without a container.
    mgr->SelectMacro(1);
    Panel()->Refresh();
    for (std::size_t i = 0; i < 3; ++i)
        EXPECT_EQ(Panel()->GetContainers()[i].mMinKnob->GetParamIdFromIdx(0), in.minIds[1][i]) << i;
    EXPECT_EQ(ContainerButton(3)->GetText(), "Resonance");
    EXPECT_FALSE(ContainerButton(1)->isVisible());

    // Back to the macro of three mappings on a panel that found five
    // containers: the last two are hidden.
    ASSERT_TRUE(Build(GuiFile(5))) << builder->GetErrorText();
    ASSERT_EQ(Panel()->GetContainers().size(), 5u);
    mgr->SelectMacro(0);
    Panel()->Refresh();
    EXPECT_TRUE(ContainerButton(1)->isVisible());
    EXPECT_FALSE(ContainerButton(4)->isVisible());
    EXPECT_FALSE(ContainerButton(5)->isVisible());
}

// Knobs and views that the description leaves without a parameter come
// alive once the panel binds them.
TEST_F(MacroWidgets, KnobsDeclaredWithoutAParameterWorkOnceBound)
{
    mgr->SelectMacro(0);
    mgr->SetMapping(Macro(0), static_cast<int32_t>(in.cutoff), 0);
    std::string gui = GuiFile(3);
    for (const std::string title : {"Macro Min 1 Knob", "Macro Envelope 1 Macro View"})
    {
        // Has to match the text written by Container() exactly, up to and including the parameter
        // attribute. The assertion below stops the test if the two drift apart, as it would
        // otherwise check an unchanged file.
        const std::string declared = "title=\"" + title + "\" x=\"0\" y=\"0\" w=\"10\" h=\"10\" param=\"Cutoff\"";
        const std::size_t at = gui.find(declared);
        ASSERT_NE(at, std::string::npos) << title;
        gui.replace(at, declared.size(), "title=\"" + title + "\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"");
    }
    ASSERT_TRUE(Build(gui)) << builder->GetErrorText();
    ISlider* minimum = Find<ISlider>("Macro Min 1 Knob");
    ISlider* view = Find<ISlider>("Macro Envelope 1 Macro View");
    ASSERT_NE(minimum, nullptr);
    ASSERT_NE(view, nullptr);
    // Checked before the refresh to show that the knob starts without a controller; otherwise the
    // later check would prove nothing about the binding.
    EXPECT_FALSE(minimum->HasController());
    Panel()->Refresh();
    ASSERT_EQ(minimum->GetParamIdFromIdx(0), in.minIds[0][0]);
    EXPECT_TRUE(minimum->HasController());
    EXPECT_TRUE(view->HasController());
    EXPECT_TRUE(Panel()->GetContainers()[0].mEnvelopeView->HasController());
    // The bound knob reads and writes its parameter.
    Set(static_cast<uint32_t>(in.minIds[0][0]), 0.25f);
    EXPECT_FLOAT_EQ(minimum->GetParameterController(-1)->GetValue(), 0.25f);
}

TEST_F(MacroWidgets, MissingRequiredWidgetsFailTheBuild)
{
    struct Case
    {
        const char* omit;
        const char* error;
    };
    // Each case drops one widget, from different containers, so that later containers are shown to
    // be checked as well as the first. The error names the panel's member for the widget and not
    // its title.
    for (const Case& c : {Case{"Macro Container 2", "Error in MacroContentPanel mButton"},
                          Case{"Macro Min 1 Knob", "Error in MacroContentPanel mMinSlider"},
                          Case{"Macro Max 3 Knob", "Error in MacroContentPanel mMaxSlider"},
                          Case{"Macro Envelope 2 Macro View", "Error in MacroContentPanel mMacroViewSlider"},
                          Case{"Macro Envelope 1 Editor", "Error in MacroContentPanel mMacroEnv"},
                          Case{"Panel Macro Add Destination", "Error in MacroContentPanel mAddDestination"}})
    {
        // The builder of a failed build is kept, so its error text can be read until the next
        // Build() replaces it.
        EXPECT_FALSE(Build(GuiFile(3, c.omit))) << c.omit;
        EXPECT_NE(builder->GetErrorText().find(c.error), std::string::npos) << c.omit << ": " << builder->GetErrorText();
    }
}

// The element of `title` in a GUI file becomes an element of another kind
// (its closing tag too).
std::string WithElementKind(std::string text, const std::string& element, const std::string& title,
                            const std::string& kind)
{
    // Matches the tag name directly followed by the title, so the title must be the first
    // attribute, as it is in the elements built here.
    const std::size_t open = text.find("<" + element + " title=\"" + title + "\"");
    // The text comes back unchanged when nothing matches; the caller compares it with the original
    // to notice this.
    if (open == std::string::npos)
        return text;
    const std::size_t tagEnd = text.find('>', open);
    // A self-closing element has no closing tag to rename. Otherwise the first closing tag of that
    // name is taken, which is the right one as long as no element of the same kind is nested
    // inside.
    if (text[tagEnd - 1] != '/')
    {
        const std::size_t close = text.find("</" + element + ">", tagEnd);
        // The closing tag is replaced before the opening one: it lies further back, so `open`
        // stays valid. The size + 3 covers "</" and ">", which makes 9 characters for "</button>".
        text.replace(close, element.size() + 3, "</" + kind + ">");
    }
    // Replaces only "<" and the name, so title, position and the other attributes stay as they
    // were.
    text.replace(open, element.size() + 1, "<" + kind);
    return text;
}

// A required widget of another kind than the panel works with fails the
// build as a missing one does: an image button for a container or the add
// button, a knob for an envelope editor.
TEST_F(MacroWidgets, RequiredWidgetsOfAnotherKindFailTheBuild)
{
    struct Case
    {
        const char* element;
        const char* title;
        const char* kind;
        const char* error;
    };
    // The titles are unchanged, so the panel does find a widget under each one; what fails is its
    // type, and the error is the same as for a widget that is not there.
    for (const Case& c : {Case{"button", "Macro Container 2", "ibutton", "Error in MacroContentPanel mButton"},
                          Case{"test-envelope", "Macro Envelope 1 Editor", "softknob",
                               "Error in MacroContentPanel mMacroEnv"},
                          Case{"button", "Panel Macro Add Destination", "ibutton",
                               "Error in MacroContentPanel mAddDestination"}})
    {
        const std::string text = WithElementKind(GuiFile(3), c.element, c.title, c.kind);
        ASSERT_NE(text, GuiFile(3)) << c.title;
        EXPECT_FALSE(Build(text)) << c.title;
        EXPECT_NE(builder->GetErrorText().find(c.error), std::string::npos) << c.title << ": " << builder->GetErrorText();
    }
}

// Adds a filled macro to the fixture: containers 1 to 3 show Cutoff, Resonance and Drive, and all
// are visible and unselected when a test body starts.
class PanelWithMappings : public MacroWidgets
{
protected:
    void SetUp() override
    {
        MacroWidgets::SetUp();
        mgr->SelectMacro(0);
        mgr->SetMapping(Macro(0), static_cast<int32_t>(in.cutoff), 0);
        mgr->SetMapping(Macro(0), static_cast<int32_t>(in.resonance), 1);
        mgr->SetMapping(Macro(0), static_cast<int32_t>(in.drive), 2);
        // A fatal failure in SetUp keeps the test body from running, so the tests of this fixture
        // can use the panel without checking it. TearDown still runs.
        ASSERT_TRUE(Build(GuiFile(3))) << builder->GetErrorText();
        Panel()->Refresh();
    }
    // Calls the panel's key handler directly and returns whether it used the key. The character is
    // separate from the key code because JUCE keeps both in a key press.
    bool Key(int code, juce::ModifierKeys mods = {}, juce::juce_wchar c = 0)
    {
        return Panel()->keyPressed(juce::KeyPress(code, mods, c));
    }
    // Writes the stored target of mapping j of the first macro as a preset
    // would, without the manager's assignment.
    void StoreTarget(std::size_t j, uint32_t target)
    {
        // A mapping parameter holds its target as the raw bytes of an int32_t, not as a float, so
        // the value is filled with those 4 bytes.
        const int32_t local = static_cast<int32_t>(target);
        ParamValue value;
        value.SetData(&local, sizeof local);
        controller->SetParamValue(
            MappingSource::kEdit,
            static_cast<uint32_t>(mgr->mSlotMappings[0].mFamilies.at("Macro1_Mapped").mMappingParamIds[j]), value);
    }
};

TEST_F(PanelWithMappings, CtrlATogglesAllByTheFirst)
{
    const juce::ModifierKeys ctrl(juce::ModifierKeys::ctrlModifier);
    Click(1);
    EXPECT_EQ(Toggles(3), (std::vector<bool>{true, false, false}));
    // The first container decides for all: it is on, so everything goes off, and with it off the
    // next press turns everything on. The two presses also show that the case of the character
    // does not matter.
    EXPECT_TRUE(Key('A', ctrl, 'a'));
    EXPECT_EQ(Toggles(3), (std::vector<bool>{false, false, false}));
    EXPECT_TRUE(Key('A', ctrl, 'A'));
    EXPECT_EQ(Toggles(3), (std::vector<bool>{true, true, true}));
    // False tells JUCE that the key was not used, so it can go on to other components.
    EXPECT_FALSE(Key('A', {}, 'a'));
    EXPECT_FALSE(Key('B', ctrl, 'b'));
}

TEST_F(PanelWithMappings, ShiftClickSelectsFromTheAnchor)
{
    Click(1);
    EXPECT_EQ(Panel()->GetAnchor(), 0);
    // Selecting the first mapping makes its target the assign target.
    EXPECT_EQ(Value(in.assignTarget), static_cast<float>(in.cutoff));
    Click(3, juce::ModifierKeys(juce::ModifierKeys::shiftModifier));
    // The range runs from the anchor, index 0, to the clicked index 2 and includes container 2 in
    // between, which was never clicked. The anchor stays, so another shift click would start from
    // the same place.
    EXPECT_EQ(Toggles(3), (std::vector<bool>{true, true, true}));
    EXPECT_EQ(Panel()->GetAnchor(), 0);
    // A plain click keeps only the clicked container.
    Click(2);
    // Container 2 was on, so the click turned it off before the panel cleared the others, and
    // nothing stays selected. The second click turns it on and makes it the new anchor.
    EXPECT_EQ(Toggles(3), (std::vector<bool>{false, false, false}));
    Click(2);
    EXPECT_EQ(Toggles(3), (std::vector<bool>{false, true, false}));
    EXPECT_EQ(Panel()->GetAnchor(), 1);
    // Ctrl adds without a range.
    Click(3, juce::ModifierKeys(juce::ModifierKeys::ctrlModifier));
    EXPECT_EQ(Toggles(3), (std::vector<bool>{false, true, true}));
}

TEST_F(PanelWithMappings, RightClickDeleteRemovesTheSelectionOrTheClickedMapping)
{
    struct Case
    {
        const char* name;
        std::vector<int> selected;  // containers selected before the right-click
        int clicked;
        std::vector<int32_t> remaining;  // targets of mappings 0..2 afterwards
    };
    const Instrument& i = in;
    // A right-click on a selected container acts on the whole selection, so mappings 0 and 2 go
    // together. On an unselected one it acts on that container alone, and the selected container 1
    // keeps its target.
    const Case cases[] = {
        {"on a selected container", {1, 3}, 3, {-1, static_cast<int32_t>(i.resonance), -1}},
        {"on an unselected container", {1}, 2, {static_cast<int32_t>(i.cutoff), -1, static_cast<int32_t>(i.drive)}},
    };
    for (const Case& c : cases)
    {
        // The previous case deleted mappings, so all three are set again before the selection is
        // made.
        mgr->SetMapping(Macro(0), static_cast<int32_t>(in.cutoff), 0);
        mgr->SetMapping(Macro(0), static_cast<int32_t>(in.resonance), 1);
        mgr->SetMapping(Macro(0), static_cast<int32_t>(in.drive), 2);
        Panel()->Refresh();
        for (int k = 1; k <= 3; ++k)
            ContainerButton(k)->SetToggleState(false);
        // The states are set directly and not through Click(), so the panel's own rules for plain
        // and modified clicks do not change the selection being prepared.
        for (int k : c.selected)
            ContainerButton(k)->SetToggleState(true);
        AnswerMenus(Panel(), 1);
        menus.clear();
        GuiLog log;
        Button* b = ContainerButton(c.clicked);
        // Called without flipping the toggle first, unlike Click(): a right-click must find the
        // selection as it was prepared.
        Panel()->onSmartComponentClicked(
            b, EventOn(*b, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)));
        ASSERT_EQ(menus.size(), 1u) << c.name;
        EXPECT_EQ(menus[0].top, std::vector<std::string>{"Delete"}) << c.name;
        EXPECT_EQ(menus[0].anchor, b) << c.name;
        EXPECT_TRUE(log.Contains("Right-Click - Delete Mapping " + std::to_string(c.clicked))) << c.name;
        for (int j = 0; j < 3; ++j)
            EXPECT_EQ(Target(0, j), c.remaining[static_cast<std::size_t>(j)]) << c.name << " mapping " << j;
    }
}

TEST_F(PanelWithMappings, DeleteKeyRemovesTheSelection)
{
    Click(2);
    EXPECT_TRUE(Key(juce::KeyPress::deleteKey));
    EXPECT_EQ(Target(0, 0), static_cast<int32_t>(in.cutoff));
    EXPECT_EQ(Target(0, 1), -1);
    // Deleting leaves a gap and does not move later mappings up, so Drive stays at index 2.
    EXPECT_EQ(Target(0, 2), static_cast<int32_t>(in.drive));
    // The refresh hides the emptied container.
    EXPECT_FALSE(ContainerButton(2)->isVisible());
}

TEST_F(PanelWithMappings, AddDestinationEntersAndLeavesMapAssignMode)
{
    auto* add = Find<Button>("Panel Macro Add Destination");
    ASSERT_EQ(Panel()->GetAddDestinationButton(), add);
    std::vector<int> edited;
    Panel()->mOpenEditViewPanelSignal.connect([&edited](int slot) { edited.push_back(slot); });
    // The toggle state set here tells the panel which way to go: on enters map-assign mode, off
    // leaves it.
    add->SetToggleState(true);
    Panel()->onSmartComponentClicked(add, EventOn(*add));
    EXPECT_EQ(Value(in.assignMode), 1.0f);
    EXPECT_EQ(edited, std::vector<int>{0});
    add->SetToggleState(false);
    Panel()->onSmartComponentClicked(add, EventOn(*add));
    EXPECT_EQ(Value(in.assignMode), 0.0f);
    EXPECT_FALSE(add->GetToggleState());
}

TEST_F(PanelWithMappings, PressesInsideAnEnvelopeEditorAreOneGesture)
{
    auto* editor = Find<TestEnvelopeEditor>("Macro Envelope 2 Editor");
    auto* point = Find<JuceKorvaneLib::DeclarativeUI::SmartComponent>("Macro Envelope 2 Point");
    ASSERT_NE(point, nullptr);
    // Building and refreshing may already have recorded gestures, so the list is emptied to leave
    // only those of the press.
    controller->gestures.clear();
    Panel()->mouseDown(EventOn(*point));
    Panel()->mouseUp(EventOn(*point));
    // Container 2 is mapping 1, and its gesture is reported on that mapping's minimum parameter.
    // The id is printed as unsigned, since the stored int32_t is negative because of the internal
    // bit.
    const std::string id = std::to_string(static_cast<uint32_t>(in.minIds[0][1]));
    EXPECT_EQ(controller->gestures, (std::vector<std::string>{"begin 11 " + id, "end 11 " + id}));
    // A press on the editor itself starts none.
    controller->gestures.clear();
    // The panel tells the two presses apart by the event's component: the point lies inside the
    // editor, here it is the editor itself.
    Panel()->mouseDown(EventOn(*editor));
    EXPECT_TRUE(controller->gestures.empty());
}

// The manager refreshes the panel itself: an edit of the macro (reported
// through "Macro Edited" by a gesture) and a slot reset rebind the widgets
// without the panel being asked.
// Deselected, the panel leaves map-assign mode and lets its target go;
// selected again, it shows the mappings as they are now.
TEST_F(PanelWithMappings, DeselectingLeavesMapAssignModeAndSelectingRefreshes)
{
    auto* add = Find<Button>("Panel Macro Add Destination");
    Click(1);
    // Confirms the starting point: the click has made Cutoff the assign target, so the -1 after
    // deselecting is a real change.
    ASSERT_EQ(Value(in.assignTarget), static_cast<float>(in.cutoff));
    add->SetToggleState(true);
    Panel()->onSmartComponentClicked(add, EventOn(*add));
    ASSERT_EQ(Value(in.assignMode), 1.0f);
    Panel()->SetSelected(false);
    EXPECT_FALSE(add->GetToggleState());
    EXPECT_EQ(Value(in.assignMode), 0.0f);
    EXPECT_EQ(Value(in.assignTarget), -1.0f);
    EXPECT_FALSE(Panel()->GetSelectedState());
    // Changed behind the panel's back: shown once the panel is selected.
    StoreTarget(1, in.drive);
    // The button still has its old text, which shows that storing the target refreshes nothing by
    // itself and that the later change comes from selecting the panel.
    ASSERT_EQ(ContainerButton(2)->GetText(), "Resonance");
    Panel()->SetSelected(true);
    EXPECT_EQ(ContainerButton(2)->GetText(), "Drive");
}

TEST_F(PanelWithMappings, ManagerRefreshesThePanelAfterAnEdit)
{
    ASSERT_EQ(ContainerButton(2)->GetText(), "Resonance");
    // A new mapping shows at once.
    mgr->SetMapping(Macro(0), static_cast<int32_t>(in.drive), 1);
    EXPECT_EQ(ContainerButton(2)->GetText(), "Drive");
    // A stored target changed behind the manager's back shows after an edit
    // of the macro (the first macro stays selected)...
    StoreTarget(1, in.resonance);
    ParamValue edited(0.0f);
    // The source makes the difference here. The value 0 is that of the macro already selected, so
    // the refresh cannot come from a change of macro.
    controller->SetParamValue(MappingSource::kGesture, in.edited, edited);
    EXPECT_EQ(ContainerButton(2)->GetText(), "Resonance");
    // ... but not below a gesture.
    StoreTarget(1, in.drive);
    ParamValue plain(0.0f);
    controller->SetParamValue(2, in.edited, plain);
    // The stored target is Drive by now, so the old text proves that no refresh took place.
    EXPECT_EQ(ContainerButton(2)->GetText(), "Resonance");
}

// A parameter picked in map-assign mode joins the selected macro: the
// panel's menu closes, the mode ends and the panel shows the new mapping at
// once. A parameter the macro already drives is only shown selected.
TEST_F(PanelWithMappings, PickingAParameterInMapAssignModeEndsItAndShowsTheMapping)
{
    struct Case
    {
        const char* name;
        uint32_t picked;
        float modeAfter;
        float targetAfter;
        std::vector<std::string> texts;  // of containers 1 to 3 afterwards
        std::vector<bool> toggles;
    };
    // The first pick fills the free third mapping and ends the mode. The second is already the
    // target of mapping 0, so nothing is added, the mode stays on and container 1 is shown
    // selected.
    const Case cases[] = {
        {"a new target", in.drive, 0.0f, -1.0f, {"Cutoff", "Resonance", "Drive"}, {false, false, false}},
        // The refresh shows the picked mapping selected, then lets the target
        // go again (a macro has no single target).
        {"a target of the macro", in.cutoff, 1.0f, -1.0f, {"Cutoff", "Resonance", ""}, {true, false, false}},
    };
    for (const Case& c : cases)
    {
        // Frees the third mapping, which the first case has filled, so both cases start with
        // Cutoff, Resonance and an empty place.
        mgr->SetMapping(Macro(0), -1, 2);
        // A right-click menu left open.
        Panel()->SetMenuRunner([](juce::PopupMenu&, juce::Component*, std::function<void(int)>) {});
        // This runner never calls back, so the panel keeps regarding its menu as open until
        // something closes it.
        Button* b = ContainerButton(1);
        Panel()->onSmartComponentClicked(
            b, EventOn(*b, juce::ModifierKeys(juce::ModifierKeys::rightButtonModifier)));
        ASSERT_TRUE(Panel()->IsShowingPopup()) << c.name;
        auto* add = Find<Button>("Panel Macro Add Destination");
        add->SetToggleState(true);
        Panel()->onSmartComponentClicked(add, EventOn(*add));
        ASSERT_EQ(Value(in.assignMode), 1.0f) << c.name;

        mgr->AssignToSelectedMacro(static_cast<int32_t>(c.picked));
        EXPECT_EQ(Value(in.assignMode), c.modeAfter) << c.name;
        EXPECT_EQ(Value(in.assignTarget), c.targetAfter) << c.name;
        // The menu is closed only where the pick ends the mode; in the second case both stay as
        // they were.
        EXPECT_EQ(Panel()->IsShowingPopup(), c.modeAfter != 0.0f) << c.name;
        for (int k = 1; k <= 3; ++k)
        {
            Button* container = ContainerButton(k);
            // A hidden container may still carry the text of its former target, so it counts as
            // empty whatever its text is.
            const std::string text = container->isVisible() ? container->GetText() : std::string();
            EXPECT_EQ(text, c.texts[static_cast<std::size_t>(k - 1)]) << c.name << " container " << k;
        }
        EXPECT_EQ(Toggles(3), c.toggles) << c.name;
        // The second case ends with the menu open and the mode on, so both are closed here and the
        // next pass or the teardown starts from a settled panel.
        Panel()->ClosePopup();
        Panel()->QuitAssignMode();
    }
}

} // namespace
} // namespace Korvane::WrapperLib

namespace Korvane::WrapperLib {
namespace {

// Widgets bind internal parameters too: their ids carry the top bit and read
// negative as the builder's int ids; only -1 means "no parameter".
TEST_F(MacroWidgets, InternalParametersGetAParameterController)
{
    ASSERT_TRUE(Build(GuiFile(3)));
    const std::optional<uint32_t> id = builder->GetParamIdFromName("Macro1Name");
    ASSERT_TRUE(id.has_value());
    ASSERT_NE(*id & kInternalParamBit, 0u);
    // With the top bit set the conversion gives a negative number: 0x80000000 becomes -2147483648.
    // Code that takes such ids must compare with -1 and must not treat every negative id as no
    // parameter.
    const int asInt = static_cast<int>(*id);
    ASSERT_LT(asInt, 0);
    // The caller owns the controller that is created, hence the unique_ptr. The last call below
    // returns null, so there is nothing to release.
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::IParameterController> made(
        builder->CreateParameterController(asInt, nullptr, nullptr));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetParamId(), asInt);
    EXPECT_EQ(made->GetName(), "Macro1Name");
    EXPECT_EQ(builder->CreateParameterController(-1, nullptr, nullptr), nullptr);
}

}  // namespace
}  // namespace Korvane::WrapperLib
