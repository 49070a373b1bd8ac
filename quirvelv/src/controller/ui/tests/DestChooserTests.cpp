// The destination chooser built from small descriptions with its destination
// and add buttons: the assigning mode entered and left by clicks, doubles
// refused, the lowest free slot of a group, the pitch signal, the hover
// reveal and the description errors.
#include "BuilderTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/BasicMidiAssignmentManager.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "ui/QuirvelDestChooser.h"

namespace DestChooserTest {
namespace {

using Korvane::JuceKorvaneLib::Button;
using Korvane::JuceKorvaneLib::QuirvelDestChooser;
using Korvane::JuceKorvaneLib::DeclarativeUI::ElementRequest;
using Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent;

const std::vector<std::string> kItems = {"None", "Cutoff", "Pitch 1", "Reso"};

class ChooserFixture : public BuilderTest::BuilderFixture
{
protected:
    static constexpr int kFirst = 70;
    void SetUp() override
    {
        BuilderFixture::SetUp();
        for (int i = 0; i < 3; ++i)
            builder->AddParam(kFirst + i, "dest" + std::to_string(i + 1), kItems, 0.0f);
        builder->GetElementRegistry().Register("qrv_dest_chooser", [](const ElementRequest& r) -> SmartComponent* {
            r.buildChildren = false;
            return QuirvelDestChooser::Create(r.node, r.title, r.builder.GetMidiAssignmentManager(),
                                              r.builder.GetShared());
        });
    }
    // Chooser k (1..3) owns dest<k>; the others of the group follow.
    static std::string Chooser(int k, int count, const std::string& attributes,
                               const std::string& dests = kDests)
    {
        std::string xml = "<qrv_dest_chooser title=\"c" + std::to_string(k) + "\" x=\"0\" y=\"" +
                          std::to_string(30 * k) + "\" w=\"120\" h=\"22\" " + attributes + ">";
        xml += "<multiple_params param=\"dest" + std::to_string(k) + "\"/>";
        for (int i = 1; i <= count; ++i)
            if (i != k)
                xml += "<multiple_params param=\"dest" + std::to_string(i) + "\"/>";
        return xml + dests + "</qrv_dest_chooser>";
    }
    static constexpr const char* kDests = R"(<dest item="Cutoff" comp="bCut" add-button="addCut"/>)"
                                          R"(<dest item="Pitch 1" comp="bPitch"/>)"
                                          R"(<dest item="Reso" comp="bReso" add-button="addReso"/>)";
    bool BuildChoosers(const std::string& choosers, const std::string& sections = "",
                       const std::string& rootAttributes = "")
    {
        std::string buttons;
        int x = 200;
        for (const char* name : {"bCut", "bPitch", "bReso", "addCut", "addReso"}) {
            buttons += std::string("<button title=\"") + name + "\" x=\"" + std::to_string(x) +
                       "\" y=\"0\" w=\"40\" h=\"20\"/>";
            x += 50;
        }
        return Build("<rootnode" + rootAttributes + ">" + sections + "<components>" + buttons + choosers +
                     "</components></rootnode>");
    }
    QuirvelDestChooser* C(int k) { return dynamic_cast<QuirvelDestChooser*>(Comp("c" + std::to_string(k))); }
    Button* B(const std::string& name) { return dynamic_cast<Button*>(Comp(name)); }
    void Set(int k, int index)
    {
        builder->params[kFirst + k - 1].value = static_cast<float>(index) / 3.0f;
        for (int j = 1; j <= 3; ++j)
            if (C(j) != nullptr)
                C(j)->UpdateViewFromModel(kFirst + k - 1);
    }
    int Index(int k) { return static_cast<int>(std::lround(builder->params[kFirst + k - 1].value * 3.0f)); }
    static juce::MouseEvent Press(QuirvelDestChooser& c, juce::ModifierKeys::Flags button)
    {
        auto source = juce::Desktop::getInstance().getMainMouseSource();
        const juce::Time now = juce::Time::getCurrentTime();
        const juce::Point<float> p(5.0f, 5.0f);
        return juce::MouseEvent(source, p, juce::ModifierKeys(button), 0.0f, 0.0f, 0.0f, 0.0f, 0.0f, &c, &c, now, p,
                                now, 1, false);
    }
    void Left(QuirvelDestChooser& c) { c.mouseDown(Press(c, juce::ModifierKeys::leftButtonModifier)); }
};

TEST_F(ChooserFixture, TwoLeftClicksShowThenHideTheDestinationButtons)
{
    ASSERT_TRUE(BuildChoosers(Chooser(1, 1, ""))) << Error();
    auto* c = C(1);
    ASSERT_NE(c, nullptr);
    for (const char* name : {"bCut", "bPitch", "bReso"})
        B(name)->setVisible(false);
    std::vector<std::string> journal;
    WidgetTest::Watch(*c, "Assigning", journal);
    Set(1, 1);
    Left(*c);
    EXPECT_TRUE(c->IsAssigning());
    for (const char* name : {"bCut", "bPitch", "bReso"})
        EXPECT_TRUE(B(name)->isVisible()) << name;
    EXPECT_TRUE(B("bCut")->GetToggleState()) << "the current destination is highlighted";
    EXPECT_FALSE(B("bReso")->GetToggleState());
    EXPECT_EQ(c->GetTextColourNow().getARGB(), 0xFF2CC2F1u);
    Left(*c);
    EXPECT_FALSE(c->IsAssigning());
    for (const char* name : {"bCut", "bPitch", "bReso"})
        EXPECT_FALSE(B(name)->isVisible()) << name;
    EXPECT_EQ(journal, (std::vector<std::string>{"Assigning(1)", "Assigning(0)"}));
    EXPECT_EQ(c->GetTextColourNow().getARGB(), 0xFFFFFFFFu);
    // "ExitAssigning" leaves the mode without a signal, the current
    // destination's button left showing.
    Left(*c);
    ASSERT_TRUE(c->Invoke<void()>("ExitAssigning"));
    EXPECT_FALSE(c->IsAssigning());
    EXPECT_TRUE(B("bCut")->isVisible());
    EXPECT_FALSE(B("bReso")->isVisible());
    EXPECT_EQ(journal.size(), 3u);
    ASSERT_TRUE(c->Invoke<void()>("ExitAssigning"));
    EXPECT_EQ(journal.size(), 3u);
}

TEST_F(ChooserFixture, ADestinationButtonAssignsAndEndsTheAssigningMode)
{
    ASSERT_TRUE(BuildChoosers(Chooser(1, 2, "") + Chooser(2, 2, "allow-doubles=\"false\"")));
    std::vector<std::string> journal;
    WidgetTest::Watch(*C(2), "Assigning", journal);
    Set(1, 1);  // chooser 1 holds Cutoff
    // With doubles allowed chooser 1's destination can also be taken by ...
    Left(*C(2));
    C(2)->onSmartComponentClicked(B("bReso"));
    EXPECT_EQ(Index(2), 3);
    EXPECT_FALSE(C(2)->IsAssigning());
    // ... but chooser 2 refuses doubles: Cutoff is left, the mode still ends.
    Left(*C(2));
    C(2)->onSmartComponentClicked(B("bCut"));
    EXPECT_EQ(Index(2), 3);
    EXPECT_FALSE(C(2)->IsAssigning());
    EXPECT_EQ(journal, (std::vector<std::string>{"Assigning(1)", "Assigning(0)", "Assigning(1)", "Assigning(0)"}));
    // The held destination is disabled in the item menu, never "None".
    C(2)->UpdateViewFromModel(kFirst + 1);
    EXPECT_TRUE(C(2)->IsItemDisabled(1));
    EXPECT_FALSE(C(2)->IsItemDisabled(3));
    Set(1, 0);
    EXPECT_FALSE(C(2)->IsItemDisabled(0));
    EXPECT_FALSE(C(2)->IsItemDisabled(1));
    // Chooser 1 allows doubles: it takes Reso although chooser 2 holds it.
    Left(*C(1));
    C(1)->onSmartComponentClicked(B("bReso"));
    EXPECT_EQ(Index(1), 3);
    // Outside the assigning mode a destination button assigns nothing.
    C(1)->onSmartComponentClicked(B("bCut"));
    EXPECT_EQ(Index(1), 3);
}

// The item menu opens on a right click only, with the destinations the
// other slots hold greyed out (never "None").
TEST_F(ChooserFixture, TheRightClickOpensTheItemMenuWithHeldDestinationsDisabled)
{
    ASSERT_TRUE(BuildChoosers(Chooser(1, 2, "allow-doubles=\"false\"") + Chooser(2, 2, "")));
    Set(2, 3);
    std::vector<std::pair<std::string, bool>> shown;
    int menus = 0;
    Korvane::JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner runner(
        [&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            ++menus;
            shown.clear();
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                shown.emplace_back(it.getItem().text.toStdString(), it.getItem().isEnabled);
            return 0;
        });
    C(1)->mouseDown(Press(*C(1), juce::ModifierKeys::rightButtonModifier));
    ASSERT_EQ(menus, 1);
    EXPECT_FALSE(C(1)->IsAssigning());
    // The parameter's name heads the menu.
    const std::vector<std::pair<std::string, bool>> expected = {
        {"dest1", true}, {"None", true}, {"Cutoff", true}, {"Pitch 1", true}, {"Reso", false}};
    EXPECT_EQ(shown, expected);
    Left(*C(1));
    EXPECT_EQ(menus, 1) << "a left click assigns, it opens no menu";
    // Set to "None" elsewhere, the destination is free again.
    Set(2, 0);
    Left(*C(1));
    C(1)->mouseDown(Press(*C(1), juce::ModifierKeys::rightButtonModifier));
    ASSERT_EQ(menus, 2);
    for (const auto& [text, enabled] : shown)
        EXPECT_TRUE(enabled) << text;
}

// A value between two destinations reads as the destination whose range
// holds it (the integer part of the count of values times the value), for
// the chooser's own destination and for those that the group holds.
TEST_F(ChooserFixture, AValueBetweenDestinationsReadsAsTheDestinationWhoseRangeHoldsIt)
{
    ASSERT_TRUE(BuildChoosers(Chooser(1, 2, "allow-doubles=\"false\"")));
    std::vector<std::string> journal;
    WidgetTest::Watch(*C(1), "HasPitchMapping", journal);
    std::vector<std::pair<std::string, bool>> shown;
    Korvane::JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner runner(
        [&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            shown.clear();
            for (juce::PopupMenu::MenuItemIterator it(menu); it.next();)
                shown.emplace_back(it.getItem().text.toStdString(), it.getItem().isEnabled);
            return 0;
        });
    struct Case
    {
        float own, other;
        const char* pitch;     // the pitch signal of the own destination
        const char* disabled;  // the item the other slot holds, or none
    } cases[] = {
        {0.76f, 0.2f, "HasPitchMapping(0)", nullptr},  // Reso; None
        {0.74f, 0.76f, "HasPitchMapping(1)", "Reso"},  // Pitch 1; Reso
        {0.2f, 0.5f, "HasPitchMapping(0)", "Pitch 1"}, // None; Pitch 1
    };
    for (const Case& c : cases) {
        builder->params[kFirst + 1].value = c.other;
        builder->params[kFirst].value = c.own;
        journal.clear();
        C(1)->UpdateViewFromModel(kFirst);
        EXPECT_EQ(journal, std::vector<std::string>{c.pitch}) << c.own;
        C(1)->mouseDown(Press(*C(1), juce::ModifierKeys::rightButtonModifier));
        for (const auto& [text, enabled] : shown)
            EXPECT_EQ(enabled, c.disabled == nullptr || text != c.disabled) << c.other << " " << text;
    }
}

// A right click on a chooser whose own parameter has no description opens no
// menu and says so.
TEST_F(ChooserFixture, TheRightClickOnAnUndescribedParameterOnlyLogs)
{
    ASSERT_TRUE(BuildChoosers(Chooser(1, 1, "")));
    int menus = 0;
    Korvane::JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner runner(
        [&](const juce::PopupMenu&, const juce::PopupMenu::Options&) {
            ++menus;
            return 0;
        });
    WidgetTest::LogCapture log({"parameters"});
    builder->params[kFirst].name.clear();
    C(1)->mouseDown(Press(*C(1), juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(menus, 0);
    EXPECT_TRUE(log.Contains("invalid controller for param " + std::to_string(kFirst)));
    builder->params[kFirst].name = "dest1";
    C(1)->mouseDown(Press(*C(1), juce::ModifierKeys::rightButtonModifier));
    EXPECT_EQ(menus, 1);
    EXPECT_EQ(log.Count("invalid controller"), 1);
}

TEST_F(ChooserFixture, AnAddButtonFillsTheLowestFreeSlotOfTheGroup)
{
    const std::string on = "auto-assign-with-button=\"true\"";
    ASSERT_TRUE(BuildChoosers(Chooser(2, 3, on) + Chooser(1, 3, on) + Chooser(3, 3, on))) << Error();
    std::vector<std::string> journal;
    for (int k = 1; k <= 3; ++k) {
        WidgetTest::Watch(*C(k), "NewDestCreated", journal);
        WidgetTest::Watch(*C(k), "OpenAdvancedPanel", journal);
    }
    auto press = [&](const std::string& button) {
        for (int k : {2, 3, 1})
            C(k)->onSmartComponentClicked(B(button));
    };
    press("addCut");
    EXPECT_EQ(Index(1), 1) << "the lowest id among the free slots";
    EXPECT_EQ(Index(2), 0);
    EXPECT_EQ(Index(3), 0);
    EXPECT_EQ(journal, (std::vector<std::string>{"NewDestCreated(1)", "OpenAdvancedPanel"}));
    // Pressed again, the holder opens its panel; nobody assigns.
    journal.clear();
    press("addCut");
    EXPECT_EQ(journal, (std::vector<std::string>{"NewDestCreated(1)", "OpenAdvancedPanel"}));
    EXPECT_EQ(Index(2), 0);
    // Every slot holds another destination: each chooser says so.
    Set(1, 2);
    Set(2, 2);
    Set(3, 1);
    journal.clear();
    press("addReso");
    EXPECT_EQ(journal.size(), 6u);
    EXPECT_EQ(std::count(journal.begin(), journal.end(), "NewDestCreated(0)"), 3);
    for (int k = 1; k <= 3; ++k)
        EXPECT_NE(Index(k), 3) << k;
    // Becoming visible, the add button of a held destination tells its holder.
    journal.clear();
    B("addCut")->setVisible(false);
    B("addCut")->setVisible(true);
    EXPECT_EQ(journal, std::vector<std::string>{"NewDestCreated(1)"});
}

TEST_F(ChooserFixture, APitchDestinationRaisesThePitchMapping)
{
    ASSERT_TRUE(BuildChoosers(Chooser(1, 1, "")));
    std::vector<std::string> journal;
    WidgetTest::Watch(*C(1), "HasPitchMapping", journal);
    for (int index : {2, 3, 0, 1, 2})
        Set(1, index);
    EXPECT_EQ(journal, (std::vector<std::string>{"HasPitchMapping(1)", "HasPitchMapping(0)", "HasPitchMapping(0)",
                                                 "HasPitchMapping(0)", "HasPitchMapping(1)"}));
}

TEST_F(ChooserFixture, HoveringRevealsTheCurrentDestinationsButton)
{
    ASSERT_TRUE(BuildChoosers(Chooser(1, 1, "text-color=\"FF000000\" text-color-active=\"FF0000FE\"")));
    auto* c = C(1);
    for (const char* name : {"bCut", "bPitch", "bReso"})
        B(name)->setVisible(false);
    Set(1, 2);
    c->mouseEnter(WidgetTest::MouseAt(*c, 5, 5));
    EXPECT_TRUE(B("bPitch")->isVisible());
    EXPECT_TRUE(B("bPitch")->GetToggleState());
    EXPECT_EQ(c->GetTextColourNow().getARGB(), juce::Colour(0xFF000000u).interpolatedWith(juce::Colour(0xFF0000FEu), 0.5f).getARGB());
    c->mouseExit(WidgetTest::MouseAt(*c, 5, 5));
    EXPECT_FALSE(B("bPitch")->isVisible());
    EXPECT_EQ(c->GetTextColourNow().getARGB(), 0xFF000000u);
    // A button already showing stays after the pointer leaves.
    B("bPitch")->setVisible(true);
    c->mouseEnter(WidgetTest::MouseAt(*c, 5, 5));
    c->mouseExit(WidgetTest::MouseAt(*c, 5, 5));
    EXPECT_TRUE(B("bPitch")->isVisible());
}

// Destinations made by loops, replacements and conditions count like written
// ones, the element's first and then its style's, their texts resolved.
TEST_F(ChooserFixture, ControlElementsMakeDestinations)
{
    const std::string sections =
        R"(<constants><string name="N" value=""/><string name="ADD" value="addReso"/>)"
        R"(<double name="WITH_CUT" value="1"/></constants>)"
        R"(<predefined-styles><predefined-style title="chooser">)"
        R"(<dest item="Reso" comp="bReso" add-button="${ADD}"/></predefined-style></predefined-styles>)";
    const std::string dests =
        R"(<if constant="WITH_CUT"><for src="k" in="Cut"><dest item="${k}off" comp="b${k}" add-button="add${k}"/>)"
        R"(</for></if><if constant="0"><dest item="Nope" comp="nothere"/></if>)"
        R"(<array><replace src="N" from="1" to="1"/><dest item="Pitch ${N}" comp="bPitch"/></array>)";
    ASSERT_TRUE(BuildChoosers(Chooser(1, 1, R"(predefined-style="chooser")", dests), sections,
                              R"( syntax_version="2")"))
        << Error();
    auto* c = C(1);
    ASSERT_NE(c, nullptr);
    const std::vector<QuirvelDestChooser::Dest> expected = {
        {"Cutoff", "bCut"}, {"Pitch 1", "bPitch"}, {"Reso", "bReso"}};
    EXPECT_EQ(c->GetDestinations(), expected);
    EXPECT_EQ(c->GetAddButtonDestinations(),
              (std::vector<QuirvelDestChooser::Dest>{{"Cutoff", "addCut"}, {"Reso", "addReso"}}));
    EXPECT_EQ(c->GetDestinationButton(1), B("bCut"));
    EXPECT_EQ(c->GetDestinationButton(2), B("bPitch"));
    EXPECT_EQ(c->GetDestinationButton(3), B("bReso"));
    // The looped destination's button assigns like a written one.
    Left(*c);
    c->onSmartComponentClicked(B("bCut"));
    EXPECT_EQ(Index(1), 1);
}

TEST_F(ChooserFixture, DescriptionErrorsFailTheBuild)
{
    struct Case
    {
        std::string dests, error;
    } cases[] = {
        {R"(<dest item="Nope" comp="bCut"/>)", "c1: The dest Nope isn't defined in the params dest1"},
        {R"(<dest item="Cutoff" comp="nothere"/>)", "nothere"},
        {R"(<dest comp="bCut"/>)", "item"},
        {R"(<dest item="Cutoff" comp="c1"/>)", "has wrong type. Must be a Button."},
    };
    for (const Case& k : cases) {
        NewBuilder();
        SetUp();
        EXPECT_FALSE(BuildChoosers(Chooser(1, 1, "", k.dests))) << k.dests;
        EXPECT_NE(Error().find(k.error), std::string::npos) << k.dests << ": " << Error();
    }
}

}  // namespace
}  // namespace DestChooserTest
