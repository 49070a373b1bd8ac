// The player in the editor of a tour built by the real builder with a host
// double: the first-start and news offers and the preferences after them,
// a tour with its preset, values and signals, Next, Previous and Close, the
// unsaved-preset warning and the refusals; the screens are kept as
// artefacts.
#include "TutorialTestSupport.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/Tutorials/ITutorialHost.h"
#include "jucekorvanelib/Tutorials/TutoFocusComponent.h"
#include "jucekorvanelib/Tutorials/TutoListComponent.h"
#include "jucekorvanelib/Tutorials/TutoTextDisplay.h"
#include "jucekorvanelib/Tutorials/TutoZoneSelection.h"
#include "jucekorvanelib/actions/MultipleStepComponentAnimator.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "testsupport/Artefacts.h"

namespace TutorialTest {
namespace {

using Korvane::JuceKorvaneLib::MessagePopup;
using Korvane::JuceKorvaneLib::MultipleStepComponentAnimator;
using Korvane::JuceKorvaneLib::TutoFocusComponent;
using Korvane::JuceKorvaneLib::TutoListComponent;

class ActionTest : public TutorialFixture
{
protected:
    TutorialAction& Action()
    {
        auto* action = dynamic_cast<TutorialAction*>(builder->GetTutorialAction());
        EXPECT_NE(action, nullptr);
        return *action;
    }
    MessagePopup& PopupNamed(const std::string& name) { return *dynamic_cast<MessagePopup*>(Comp(name)); }
    TutoListComponent& List() { return *dynamic_cast<TutoListComponent*>(Comp("Tuto_List")); }
    // A receiver of the player's signals.
    struct Receiver : Slots
    {
    } recorder;
    void Snap(const std::string& name) { Korvane::TestSupport::PaintAndSave(*root, "screens/" + name + ".png"); }
    // A three-screen tour: a preset and a value, then a signal to the panel,
    // then a last screen.
    void WriteTour(const std::string& preset)
    {
        WriteTutorial("01_Filter_Basics.xml",
                      File(R"(<category title="Sound"/>
                        <set><multiple_params title="x:0.75" param="Cut"/></set>
                        <screen cond="next" title="The filter" preset=")" + preset + R"(" components="Cutoff Knob">
                          <body style="body" text="The cutoff knob sets where the filter starts."/>
                          <zone x="40" y="330" w="400" h="230" id="1"/>
                          <tooltip id="1" text="The second panel"/>
                        </screen>
                        <screen cond="next" title="Hiding">
                          <signal dest="Second Panel" slot="CloseComponentVoid"/>
                          <body style="body" text="The second panel is gone."/>
                        </screen>
                        <screen cond="next" title="The end"><body style="body" text="Done."/></screen>)"));
        WriteTutorial("02_News.xml", File(Screen("What is new", "", "is-news-tuto=\"1\"")));
    }
};

// The player's default host keeps the tour offers among the preset
// manager's preferences, so that they outlive the editor.
TEST(TutorialHostTest, PreferencesAreThePresetManagers)
{
    Korvane::JuceKorvaneLib::BasicPresetManager manager;
    Korvane::JuceKorvaneLib::PresetManagerTutorialHost host(&manager);
    EXPECT_FALSE(host.GetPreference(TutorialAction::kStartPreference).has_value());
    host.SetPreference(TutorialAction::kStartPreference, 0.0f);
    float stored = -1.0f;
    ASSERT_TRUE(manager.GetPreference(TutorialAction::kStartPreference, stored));
    EXPECT_EQ(stored, 0.0f);
    manager.SetPreference(TutorialAction::kNewsPreference, 5.0f);
    EXPECT_EQ(Korvane::JuceKorvaneLib::PresetManagerTutorialHost(&manager).GetPreference(TutorialAction::kNewsPreference),
              std::optional<float>(5.0f));
}

// A screen's preset loads through the preset manager's database browser:
// the host finds it there unless it was given one.
TEST(TutorialHostTest, ThePresetBrowserIsThePresetManagersDatabaseBrowser)
{
    using namespace Korvane::JuceKorvaneLib;
    TempFolder folder;
    BasicPresetManager manager;
    PresetManagerTutorialHost host(&manager);
    EXPECT_EQ(host.GetPresetBrowser(), nullptr) << "no browser controller yet";
    auto controller =
        std::make_unique<PresetBrowserController>((std::filesystem::path(folder.Path()) / "db.db3").string(), &manager);
    PresetBrowserController* made = controller.get();
    manager.SetPresetBrowserController(std::move(controller));
    EXPECT_EQ(host.GetPresetBrowser(), nullptr) << "a browser controller without its database";
    made->SetPresetIndex(MakePresetDatabaseIndex((std::filesystem::path(folder.Path()) / "db.db3").string()));
    auto* index = dynamic_cast<PresetDatabaseIndex*>(made->GetPresetIndex());
    ASSERT_NE(index, nullptr);
    EXPECT_EQ(host.GetPresetBrowser(), &index->GetBrowser());
    RecordingBrowser given;
    host.SetPresetBrowser(&given);
    EXPECT_EQ(host.GetPresetBrowser(), &given);
    EXPECT_EQ(PresetManagerTutorialHost(nullptr).GetPresetBrowser(), nullptr);
}

TEST_F(ActionTest, FirstStartOfferIsMadeOnceAndRecorded)
{
    WriteTour(folder->Write("presets/Init.qvp", "x"));
    builder->AddParam(4, "Cut", {}, 0.0f);
    ASSERT_TRUE(BuildTourEditor("launch-first-time=\"1\"")) << Error();
    // The offer of the first start wins over the news; it is recorded.
    MessagePopup& popup = PopupNamed("First Start MessagePopup");
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.GetPopupTitle(), "Welcome");
    EXPECT_NE(popup.GetPopupMessage().find("quick tour"), std::string::npos);
    EXPECT_FLOAT_EQ(host.preferences.at(TutorialAction::kStartPreference), 0.0f);
    EXPECT_FLOAT_EQ(host.preferences.at(TutorialAction::kNewsPreference), 5.0f);
    EXPECT_EQ(popup.getX(), (1000 - popup.getWidth()) / 2);
    Snap("tutorial_first_start_offer");
    // "Yes" without a preset toolbar opens nothing; the popup closes.
    popup.ClickPopupButton(1);
    EXPECT_EQ(Action().GetCurrentTutoIndex(), -1);

    // The next editor of the same instrument makes no offer.
    NewBuilder();
    RegisterTutorials();
    builder->AddParam(4, "Cut", {}, 0.0f);
    ASSERT_TRUE(BuildTourEditor("launch-first-time=\"1\"")) << Error();
    EXPECT_FALSE(PopupNamed("First Start MessagePopup").isVisible());

    // After an update the news offer comes once more.
    host.preferences[TutorialAction::kNewsPreference] = 3.0f;
    NewBuilder();
    RegisterTutorials();
    builder->AddParam(4, "Cut", {}, 0.0f);
    ASSERT_TRUE(BuildTourEditor("")) << Error();
    EXPECT_EQ(PopupNamed("First Start MessagePopup").GetPopupTitle(), "Thank You For Updating!");
    EXPECT_FLOAT_EQ(host.preferences.at(TutorialAction::kNewsPreference), 5.0f);
}

TEST_F(ActionTest, TourRunsItsScreensWithPresetValuesAndSignals)
{
    const std::string preset = folder->Write("presets/Init.qvp", "x");
    WriteTour(preset);
    builder->AddParam(4, "Cut", {}, 0.0f);
    ASSERT_TRUE(BuildTourEditor("")) << Error();
    TutorialAction& action = Action();
    ASSERT_EQ(action.GetTutoNames(), (std::vector<std::string>{"01_Filter_Basics", "02_News"}));
    // No parameter of its own (-1) before the ones the files set.
    EXPECT_EQ(action.GetBoundParamIds(), (std::vector<int>{-1, 4}));
    auto* focus = dynamic_cast<TutoFocusComponent*>(Comp("Tutorial_Focus"));
    ASSERT_NE(focus, nullptr);

    // Started from its button on the list panel.
    ASSERT_EQ(List().GetCategories().size(), 1u);
    Button* start = List().GetCategories()[0].buttons[0].get();
    EXPECT_EQ(start->GetText(), "Filter");
    List().onSmartComponentClicked(start);
    ASSERT_EQ(action.GetCurrentTutoIndex(), 0);
    EXPECT_EQ(host.events, (std::vector<std::string>{"Tutorial/Open/01_Filter_Basics"}));
    EXPECT_EQ(host.browser.requests, (std::vector<std::string>{"0/0/" + preset + "/3"}));
    EXPECT_EQ(builder->params[4].guiWrites, (std::vector<float>{0.75f}));
    EXPECT_TRUE(focus->isVisible());
    EXPECT_TRUE(Comp("Tutorial_Main")->isVisible());
    EXPECT_EQ(Comp("Tutorial_Title")->GetText(), "Filter");
    EXPECT_EQ(Comp("tuto_TextBox_Steps")->GetText(), "1/3");
    EXPECT_FALSE(Comp("tuto_TextBox_Prev")->isVisible());
    EXPECT_TRUE(Comp("tuto_TextBox_Next")->isVisible());
    EXPECT_EQ(Comp("Tutorial_TextDisplay")->GetChildCount(), 2u);
    // The knob and the zone are holes in the shade.
    EXPECT_TRUE(focus->GetHoles().containsPoint(85 + 40, 100 + 40));
    EXPECT_TRUE(focus->GetHoles().containsPoint(100, 400));
    EXPECT_FALSE(focus->GetHoles().containsPoint(300, 100));
    focus->Recompute();
    Snap("tutorial_step_1");

    List().onSmartComponentClicked(List().GetNextButton());
    EXPECT_EQ(Comp("tuto_TextBox_Steps")->GetText(), "2/3");
    EXPECT_FALSE(Comp("Second Panel")->isVisible());
    EXPECT_TRUE(Comp("tuto_TextBox_Prev")->isVisible());
    EXPECT_TRUE(action.GetConnections().empty());
    Snap("tutorial_step_2");

    List().onSmartComponentClicked(List().GetNextButton());
    EXPECT_EQ(Comp("tuto_TextBox_Steps")->GetText(), "3/3");
    EXPECT_EQ(Comp("tuto_TextBox_Next")->GetText(), "Close");
    Snap("tutorial_step_3");
    List().onSmartComponentClicked(List().GetPrevButton());
    EXPECT_EQ(Comp("tuto_TextBox_Steps")->GetText(), "2/3");
    EXPECT_EQ(Comp("tuto_TextBox_Next")->GetText(), "Next");
    // Next on the last screen ("Close") ends the tour.
    action.GoToStep(1);
    action.GoToStep(1);
    EXPECT_EQ(action.GetCurrentTutoIndex(), -1);
    EXPECT_FALSE(focus->isVisible());
    EXPECT_FALSE(Comp("Tutorial_Main")->isVisible());
    Snap("tutorial_closed");
}

TEST_F(ActionTest, TheEditorsStepAnimatorsJumpWhileATourRuns)
{
    builder->GetActionRegistry().Register("o1-component-animator", [](const DeclarativeUI::ActionRequest& r) {
        return MultipleStepComponentAnimator::Create(r.node, r.title, r.builder.GetShared());
    });
    WriteTutorial("01_Tour.xml", File(Screen("One", R"(<body style="body" text="One."/>)")));
    // "Panel" (40, 40, 400 wide) slides to x 500 over ten seconds.
    ASSERT_TRUE(BuildTourEditor("", "", R"(<o1-component-animator title="anim" component="editor">
          <smartcomponent title="Panel">
            <step time-ms="10000" initial-pos-x="0.04" final-pos-x="0.5" initial-pos-y="0.1" final-pos-y="0.1"
                  initial-width="0.4" final-width="0.4" initial-height="0.5" final-height="0.5"/>
          </smartcomponent></o1-component-animator>)"))
        << Error();
    TutorialAction& action = Action();
    auto* anim = dynamic_cast<MultipleStepComponentAnimator*>(builder->GetShared().mComponentListeners.at("anim"));
    ASSERT_NE(anim, nullptr);
    EXPECT_EQ(action.GetAnimators(), std::vector<MultipleStepComponentAnimator*>{anim});
    const auto shiftX = [this] { return Comp("Panel")->getTransform().mat02; };

    // A slide under way when the tour starts ends at once at its target.
    anim->Run(1);
    ASSERT_TRUE(anim->isTimerRunning());
    ASSERT_TRUE(action.LoadTuto(0));
    EXPECT_TRUE(anim->JumpsToTarget());
    EXPECT_FALSE(anim->isTimerRunning());
    EXPECT_FLOAT_EQ(shiftX(), 460.0f);
    // During the tour a run back jumps too.
    anim->Run(0);
    EXPECT_FALSE(anim->isTimerRunning());
    EXPECT_NEAR(shiftX(), 0.0f, 1e-3f);
    // Closed: the animator animates again.
    action.CloseTuto();
    EXPECT_FALSE(anim->JumpsToTarget());
    anim->Run(1);
    EXPECT_TRUE(anim->isTimerRunning());
    EXPECT_LT(shiftX(), 460.0f);
    anim->Interrupt();
}

TEST_F(ActionTest, WarningsAndRefusals)
{
    WriteTour(folder->Write("presets/Init.qvp", "x"));
    builder->AddParam(4, "Cut", {}, 0.0f);
    ASSERT_TRUE(BuildTourEditor("")) << Error();
    TutorialAction& action = Action();
    MessagePopup& popup = PopupNamed("MessagePopup");

    // An unsaved preset: the warning; Cancel leaves everything as it was.
    host.modified = true;
    action.RequestTutoByName("01_Filter_Basics");
    EXPECT_TRUE(popup.isVisible());
    EXPECT_EQ(popup.GetPopupTitle(), "Warning");
    EXPECT_NE(popup.GetPopupMessage().find("override your current preset"), std::string::npos);
    Snap("tutorial_modified_preset_warning");
    popup.ClickPopupButton(2);
    EXPECT_EQ(action.GetCurrentTutoIndex(), -1);
    EXPECT_TRUE(host.browser.requests.empty());
    // Ok starts it.
    action.RequestTutoByName("01_Filter_Basics");
    popup.ClickPopupButton(1);
    EXPECT_EQ(action.GetCurrentTutoIndex(), 0);
    action.CloseTuto();

    // An unknown name: the error popup names it.
    action.RequestTutoByName("Nope");
    EXPECT_EQ(popup.GetPopupTitle(), "Error");
    EXPECT_EQ(popup.GetPopupMessage(), "Error while loading Tutorial: Nope");
    popup.ClickPopupButton(1);

    // An index past the list is refused and changes nothing.
    {
        LogCapture log;
        EXPECT_FALSE(action.LoadTuto(2));
        EXPECT_FALSE(action.LoadTuto(-1));
        EXPECT_EQ(log.Count("Tutorials - [LoadTuto] No tutorial of index "), 2);
    }
    EXPECT_EQ(action.GetCurrentTutoIndex(), -1);
    EXPECT_EQ(host.events.size(), 1u);

    // A preset that does not load stops the screen change.
    host.browser.loads = false;
    LogCapture log;
    EXPECT_FALSE(action.LoadTuto(0));
    EXPECT_TRUE(log.Contains("Tutorials - [ExecuteAction] Couldn't load preset "));
    // Without a browser the screen's preset cannot be loaded at all.
    host.withBrowser = false;
    action.CloseTuto();
    EXPECT_THROW(action.LoadTuto(0), std::runtime_error);
}

TEST_F(ActionTest, TheHostsRoutingHelpOpensAndClosesThroughItsSlots)
{
    WriteTutorial("Ableton Live.xml", File("<category title=\"Routing Help\"/>" + Screen("a") + Screen("b")));
    WriteTutorial("Other.xml", File(Screen("o")));
    builder->AddParam(3, "Host", {"Reaper", "Ableton Live 11 Suite"}, 1.0f);
    ASSERT_TRUE(BuildTourEditor("param=\"Host\"")) << Error();
    TutorialAction& action = Action();
    std::vector<std::string> fired;
    SignalConnector connector(&action, &recorder);
    recorder.RegisterSlot<void(int)>("Launched", std::function<void(int)>([&](int on) {
                                         fired.push_back("Launched(" + std::to_string(on) + ")");
                                     }));
    recorder.RegisterSlot<void()>("Help", std::function<void()>([&] { fired.push_back("Help"); }));
    ASSERT_TRUE(connector.Connect("TutoLaunched", "Launched"));
    ASSERT_TRUE(connector.Connect("TutoHelpLaunched", "Help"));
    const auto invoke = [&](const char* slot) {
        SignalSlotEntry entry;
        ASSERT_TRUE(action.GetSlot(slot, entry));
        boost::any_cast<std::function<void()>>(entry.mValue)();
    };

    action.UpdateViewFromModel(3);
    ASSERT_EQ(action.GetHostName(), "Ableton Live");
    invoke("LoadTutoHelp");
    EXPECT_EQ(action.GetCurrentTutoIndex(), 0);
    EXPECT_EQ(fired, (std::vector<std::string>{"Launched(0)", "Launched(1)", "Help"}));
    // Already running: nothing happens.
    fired.clear();
    invoke("LoadTutoHelp");
    EXPECT_TRUE(fired.empty());
    // Closing it while another tutorial runs does nothing.
    action.CloseTuto();
    action.LoadTuto(1);
    fired.clear();
    invoke("CloseTutoHelp");
    EXPECT_EQ(action.GetCurrentTutoIndex(), 1);
    action.LoadTuto(0);
    invoke("CloseTutoHelp");
    EXPECT_EQ(action.GetCurrentTutoIndex(), -1);
    // The last tutorial stays known: "CloseTuto" closes again.
    fired.clear();
    invoke("CloseTuto");
    EXPECT_EQ(fired, (std::vector<std::string>{"Launched(0)"}));
}

TEST_F(ActionTest, APopupOverTheTourBecomesAHoleAndFreezesTheHover)
{
    WriteTutorial("Zones.xml", File(Screen("two zones", R"(
        <zone x="40" y="40" w="200" h="200" id="1"/><zone x="40" y="330" w="200" h="200" id="2"/>
        <tooltip id="1" text="first"/><tooltip id="2" text="second"/>)")));
    ASSERT_TRUE(BuildTourEditor("")) << Error();
    TutorialAction& action = Action();
    auto* focus = dynamic_cast<TutoFocusComponent*>(Comp("Tutorial_Focus"));
    ASSERT_TRUE(action.LoadTuto(0));
    // The popups and windows of the editor are watched, not highlighted.
    EXPECT_EQ(focus->GetTopLevelComponents().size(), 2u);
    EXPECT_FALSE(focus->hitTest(100, 100));
    ASSERT_EQ(focus->GetHoveredZoneId(), "1");

    MessagePopup& popup = PopupNamed("MessagePopup");
    popup.Show();
    focus->Recompute();
    EXPECT_TRUE(focus->IsHoverFrozen());
    EXPECT_TRUE(focus->GetHoles().containsPoint(popup.getBounds().getCentre()));
    // Pointing at the other labelled zone changes nothing while it is open.
    EXPECT_FALSE(focus->hitTest(100, 400));
    EXPECT_EQ(focus->GetHoveredZoneId(), "1");
    Snap("tutorial_popup_over_the_tour");
    // The next screen hides the popups of the editor.
    action.GoToStep(1);
    EXPECT_FALSE(popup.isVisible());
}

// A folder whose name ends in ".xml" is no tutorial: the list panel shows
// the tutorials in it and none named after the folder.
TEST_F(ActionTest, AFolderNamedLikeATutorialIsWalkedIntoNotListed)
{
    WriteTutorial("01_Intro.xml", File(Screen("Hello")));
    WriteTutorial("Advanced.xml/02_Arp.xml", File(Screen("Arp")));
    ASSERT_TRUE(BuildTourEditor("")) << Error();
    EXPECT_EQ(Action().GetTutoNames(), (std::vector<std::string>{"01_Intro", "02_Arp"}));
    ASSERT_EQ(List().GetCategories().size(), 1u);
    std::vector<std::string> shown;
    for (const auto& button : List().GetCategories()[0].buttons)
        shown.push_back(button->GetText());
    EXPECT_EQ(shown, (std::vector<std::string>{"Intro", "Arp"}));
}

TEST_F(ActionTest, TheFactoryMakesTheTutorialClasses)
{
    Korvane::XmlDocument doc("<e title='t'/>", false, "e");
    struct Case
    {
        const char* element;
        std::function<bool(SmartComponent*)> isItsClass;
        bool buildsChildren;
    };
    const Case cases[] = {
        {"tuto-list", [](SmartComponent* c) { return dynamic_cast<TutoListComponent*>(c) != nullptr; }, false},
        {"tuto_text_display",
         [](SmartComponent* c) { return dynamic_cast<Korvane::JuceKorvaneLib::TutoTextDisplay*>(c) != nullptr; }, false},
        {"tuto_focus_component", [](SmartComponent* c) { return dynamic_cast<TutoFocusComponent*>(c) != nullptr; },
         true},
        {"tuto_zones_selection",
         [](SmartComponent* c) { return dynamic_cast<Korvane::JuceKorvaneLib::TutoZoneSelection*>(c) != nullptr; },
         false},
    };
    const std::vector<std::string> standIns = builder->StandInElementNames();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.element);
        bool children = true;
        std::unique_ptr<SmartComponent> made(builder->CreateComponent(doc.mRoot, c.element, "t", children));
        EXPECT_TRUE(c.isItsClass(made.get()));
        EXPECT_EQ(children, c.buildsChildren);
        EXPECT_FALSE(std::binary_search(standIns.begin(), standIns.end(), c.element));
    }
}

}  // namespace
}  // namespace TutorialTest
