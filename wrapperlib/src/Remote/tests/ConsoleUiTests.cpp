// The console's editor simulation against components registered in a UI
// builder's table, as a built editor has them (needs an X display: xvfb-run).
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include <boost/any.hpp>
#include <gtest/gtest.h>

#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledComponent.h"
#include "jucekorvanelib/widgets/text/TextBox.h"
#include "jucekorvanelib/widgets/userpresets/PlaylistsMenu.h"
#include "wrapperlib/Remote/RemoteController.h"
#include "RuntimeFolder.h"
#include "WidgetTestSupport.h"

namespace {

using namespace Korvane::WrapperLib;
using Korvane::JuceKorvaneLib::DeclarativeUI::SmartComponent;
using Korvane::JuceKorvaneLib::DeclarativeUI::UIBuilder;
using Korvane::JuceKorvaneLib::DeclarativeUI::ViewComp;

// Writes down every mouse event it receives and whether it looked hovered.
class RecordingComponent : public SmartComponent
{
public:
    explicit RecordingComponent(const std::string& name) : SmartComponent(name) {}
    // None of the four handlers calls its SmartComponent counterpart, so a test sees the events
    // that arrive and not what the base class would make of them.
    void mouseDown(const juce::MouseEvent& e) override { Record("down", e); }
    void mouseUp(const juce::MouseEvent& e) override { Record("up", e); }
    void mouseEnter(const juce::MouseEvent& e) override { Record("enter", e); }
    void mouseExit(const juce::MouseEvent& e) override { Record("exit", e); }
    std::vector<std::string> events;

private:
    // Builds one entry from the event's name and two optional marks. A press on a hovered
    // component gives "down hovered"; the same press with a click count of 1 would give "down
    // hovered (not zero)", so the exact comparisons in the tests fail on a field that isn't as
    // expected.
    void Record(const char* what, const juce::MouseEvent& e)
    {
        // The simulated events are all made of zeros at the component's
        // origin, and carry the component as theirs: a handler may ask for
        // the screen position, as the sliders do.
        const juce::Point<int> screen = e.getScreenPosition();
        // The original component has to be null although the event component is this one. The
        // screen position is compared with where the component's own origin lies, so the check
        // holds wherever the component is placed.
        const bool zero = e.position.isOrigin() && e.eventComponent == this && e.originalComponent == nullptr &&
                          e.getNumberOfClicks() == 0 && e.eventTime == juce::Time() &&
                          e.mouseDownTime == juce::Time() && e.mods.getRawFlags() == 0 &&
                          screen == localPointToGlobal(juce::Point<int>());
        events.push_back(std::string(what) + (IsHovered() ? " hovered" : "") + (zero ? "" : " (not zero)"));
    }
};

// The editor as the console reaches it: a builder (null until built) and a
// root view.
struct EditorHost : IConsoleHost
{
    int32_t GetSlotInstrumentId(uint32_t) const override { return 0; }
    float GetFloatParamValue(uint32_t) override { return -1.0f; }
    void SetParamValue(int32_t, uint32_t, ParamValue&) override {}
    ParamValue GetParamValue(uint32_t) override { throw std::out_of_range("none"); }
    const ParamDescriptor& GetParamDescriptor(uint32_t) const override { throw std::out_of_range("none"); }
    bool GetMappedTarget(int32_t, int32_t&, std::size_t) override { return false; }
    std::vector<int32_t> GetMappingSourceIds() override { return {}; }
    bool HasStandaloneHost() const override { return false; }
    void SetHostData(int32_t, const std::vector<uint8_t>&, bool) override {}
    IConsolePerformance* GetPerformance() override { return nullptr; }
    bool HasPresetManager() const override { return false; }
    std::optional<std::pair<std::string, std::string>> GetPresetIdentity(uint32_t) override { return std::nullopt; }
    bool IsLoadingPreset() override { return false; }
    void SetPresetTransition(uint32_t, bool) override {}
    UIBuilder* GetUIBuilder() override { return builder; }
    ViewComp* GetRootView() override { return view; }

    UIBuilder* builder = nullptr;
    ViewComp* view = nullptr;
};

class ConsoleUi : public WidgetTest::ToolkitTest
{
protected:
    void SetUp() override
    {
        ToolkitTest::SetUp();
        // The controller takes ownership of the host, so its address is kept first: through it a
        // test sets builder and view later. The pointer is good only while the controller keeps
        // its host.
        auto owned = std::make_unique<EditorHost>();
        host = owned.get();
        console = std::make_unique<RemoteController>(std::move(owned), RemoteController::kServerName);
        // Both components are in the table from the start, while the host still has no builder to
        // offer. Before Built() a command thus fails for want of the builder, not of the entry.
        for (auto* c : {&button, &playlist})
            builder.GetShared().mComponents[c->GetComponentName()] = c;
    }
    void Built() { host->builder = &builder; }
    std::string Run(const std::string& line) { return console->Execute(line); }

    remotetests::RuntimeFolder folder;
    EditorHost* host = nullptr;
    std::unique_ptr<RemoteController> console;
    UIBuilder builder;
    RecordingComponent button{"Btn"};
    RecordingComponent playlist{"playlist"};
};

// Built() is not called, so the commands meet a null builder. The mouse command reports that as a
// missing component, while debug_repaint, which meets a null root view here, stays silent.
TEST_F(ConsoleUi, WithoutABuiltEditor)
{
    EXPECT_EQ(Run("click Btn"), "Error: UIBuilder not ready yet");
    EXPECT_EQ(Run("click playlist 1"), "Error: UIBuilder not ready yet");
    EXPECT_EQ(Run("signal CloseComponentVoid Btn"), "Error: BaseController or UIBuilder not ready yet");
    EXPECT_EQ(Run("mouse down x Btn"), "Error: Component doesn't exist Btn");
    EXPECT_EQ(Run("debug_repaint 1"), "");
    EXPECT_TRUE(button.events.empty());
}

// In the mouse command the word between action and component must be there, but down and up work
// alike with "x" and "whatever". Without it the line is one argument short. Unlike a click, a
// simulated press shows no hover.
TEST_F(ConsoleUi, ClickAndMouseReplies)
{
    Built();
    // Btn is in the table but is of another class than the smartfilled and textbox forms want, and
    // they answer as if it did not exist. For playlists, 12 is outside 0-9 and x is no number,
    // while 3 is a good index and gets as far as the missing menu.
    const struct
    {
        const char* line;
        const char* reply;
        std::vector<std::string> events; // what "Btn" received
    } cases[] = {
        {"click Btn", "MouseClick Btn", {"down hovered", "up hovered"}},
        {"click Nobody", "Error: Component doesn't exists ", {}},
        {"click Btn Btn", "Error: incorrect number of arguments in command 'click'.\n", {}},
        // The sub-form words come before any component name.
        {"click playlist", "Error: incorrect number of arguments in command 'playlist'", {}},
        {"click playlist 12", "Error, should be a number between 0-9", {}},
        {"click playlist x", "Error: Wrong index", {}},
        {"click playlist 3", "Error: Couldn't get [Playlist Titles] (playlistsmenu) component ", {}},
        {"click smartfilled Btn", "Error: incorrect number of arguments in command 'smartfilled'.\n", {}},
        {"click smartfilled Btn 0", "Error: Component Btn doesn't exists", {}},
        {"click smartfilledchild Btn 0", "Error: Component Btn doesn't exists", {}},
        {"click smartfilledchild Btn", "Error: incorrect number of arguments in command 'smartfilledchild'.\n", {}},
        {"click textbox Btn hello", "Error: Component Btn doesn't exists", {}},
        {"click textbox Btn", "Error: incorrect number of arguments in command 'textbox'.\n", {}},
        {"mouse down x Btn", "Simulated down", {"down"}},
        {"mouse up whatever Btn", "Simulated up", {"up"}},
        {"mouse up Btn", "Error: incorrect number of arguments in command 'mouse'.\n", {}},
        {"mouse down x Nobody", "Error: Component doesn't exist Nobody", {}},
        {"mouse press x Btn", "Error:  Action not found press", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        // The button is shared by all cases. Starting from an empty list, the error cases also
        // prove that nothing was sent.
        button.events.clear();
        EXPECT_EQ(Run(c.line), c.reply);
        EXPECT_EQ(button.events, c.events);
        // A click leaves no hover behind, and no enter or exit is sent.
        EXPECT_FALSE(button.IsHovered());
    }
    EXPECT_TRUE(playlist.events.empty());
}

// A click of the console, the simulate slot and the Return key of a focused
// component hand the component the same simulated events. The console's
// click shows the hover look before the press; the key click (and the slot,
// which clicks as the key does) takes it once the press has run.
TEST_F(ConsoleUi, ConsoleClicksSimulateSlotsAndTheReturnKeyMakeOneEvent)
{
    Built();
    // Each act checks its own result, since the roads answer differently: the console with a text,
    // the key press with a bool.
    const struct
    {
        const char* road;
        std::function<void()> act;
        std::vector<std::string> events;
    } roads[] = {
        {"console click", [&] { EXPECT_EQ(Run("click Btn"), "MouseClick Btn"); }, {"down hovered", "up hovered"}},
        {"simulate slot", [&] { EXPECT_EQ(Run("signal SimulateMouseClick Btn"), "SimulateMouseClickBtn"); },
         {"down", "up hovered"}},
        {"Return key", [&] { EXPECT_TRUE(button.keyPressed(juce::KeyPress(juce::KeyPress::returnKey))); },
         {"down", "up hovered"}},
    };
    for (const auto& road : roads) {
        SCOPED_TRACE(road.road);
        button.events.clear();
        road.act();
        EXPECT_EQ(button.events, road.events);
        // A hover left on would also spoil the next road, whose first event would read "down
        // hovered" in place of "down".
        EXPECT_FALSE(button.IsHovered());
    }
}

TEST_F(ConsoleUi, ClickTextboxSetsTheTextOfATextBox)
{
    Built();
    Korvane::JuceKorvaneLib::TextBox box("Name", Korvane::JuceKorvaneLib::TextBoxAttributes{});
    // The box is a local and the builder outlives it, so the entry is erased again before the test
    // ends.
    builder.GetShared().mComponents["Name"] = &box;
    EXPECT_EQ(Run("click textbox Name hello"), "Name");
    EXPECT_EQ(box.GetText(), "hello");
    EXPECT_EQ(Run("click textbox Btn hello"), "Error: Component Btn doesn't exists") << "Btn is no text box";
    EXPECT_EQ(box.GetText(), "hello");
    builder.GetShared().mComponents.erase("Name");
}

TEST_F(ConsoleUi, ClickPlaylistNeedsThePlaylistsMenuUnderItsName)
{
    Built();
    // A component of another class under the menu's name is no menu.
    RecordingComponent impostor{"Playlist Titles"};
    builder.GetShared().mComponents["Playlist Titles"] = &impostor;
    EXPECT_EQ(Run("click playlist 0"), "Error: Couldn't get [Playlist Titles] (playlistsmenu) component ");
    Korvane::JuceKorvaneLib::PlaylistsMenu menu("Playlist Titles", nullptr, nullptr);
    // Overwrites the impostor's entry, so one erase at the end is enough for both locals.
    builder.GetShared().mComponents["Playlist Titles"] = &menu;
    EXPECT_EQ(Run("click playlist 0"), "Selected playlist 0");
    EXPECT_EQ(Run("click playlist 7"), "Selected playlist 7");
    builder.GetShared().mComponents.erase("Playlist Titles");
    EXPECT_TRUE(impostor.events.empty());
}

TEST_F(ConsoleUi, HoverFollowsTheExactWordTrue)
{
    Built();
    // The order matters: each flag that isn't the exact word follows a "true", so it has to switch
    // the hover off and can't pass by leaving it as it was.
    for (const auto& [flag, hovered] : std::vector<std::pair<std::string, bool>>{
             {"true", true}, {"True", false}, {"true", true}, {"yes", false}}) {
        SCOPED_TRACE(flag);
        EXPECT_EQ(Run("mouse hover " + flag + " Btn"), "Simulated hover");
        EXPECT_EQ(button.IsHovered(), hovered);
    }
    // The hover look changes without an enter or exit being sent; the button would have recorded
    // either.
    EXPECT_TRUE(button.events.empty());
}

TEST_F(ConsoleUi, SignalReachesOneSlotOnceAndIsDisconnected)
{
    Built();
    // A JUCE component starts invisible. Without this line the check after the command would hold
    // even if the slot never ran.
    button.setVisible(true);
    EXPECT_EQ(Run("signal CloseComponentVoid Btn"), "CloseComponentVoidBtn");
    EXPECT_FALSE(button.isVisible());
    // Through an adapter with a literal argument; a second time works too,
    // since each command removes its connection.
    for (int i = 0; i < 2; ++i) {
        // The text in brackets reaches the slot as the number 40. The reply repeats the slot as
        // typed, with the component's name run on behind it.
        EXPECT_EQ(Run("signal SetWidth(40) Btn"), "SetWidth(40)Btn");
        EXPECT_EQ(button.getWidth(), 40);
        // Back to zero, so that the second round sees 40 only if the signal arrives again.
        button.setSize(0, 0);
    }
    EXPECT_TRUE(console->GetConnections().empty());

    WidgetTest::LogCapture log({"gui"});
    // A missing component and a missing slot get different replies, and the missing slot also
    // leaves its reason in the log.
    EXPECT_EQ(Run("signal CloseComponentVoid Nobody"), "Error while sending signal : Nobody");
    EXPECT_EQ(Run("signal NoSuchSlot Btn"), "Error");
    EXPECT_TRUE(log.Contains("RemoteController - Couldn't connect signal __Internal_PreActionvoid"));
    EXPECT_TRUE(log.Contains("RemoteController - Couldn't send signal to : Btn"));
    EXPECT_EQ(Run("signal CloseComponentVoid"), "Error: incorrect number of arguments in command 'signal'.\n");
    EXPECT_TRUE(console->GetConnections().empty());
}

TEST_F(ConsoleUi, DebugRepaintSetsTheRootViewsFlag)
{
    ViewComp view("root");
    host->view = &view;
    // Only "1" switches the flag on; "0", "yes" and a missing argument leave it off. The third
    // case raises it again so that the missing argument has something to clear. No builder is
    // needed for this command.
    const struct
    {
        const char* line;
        bool flag;
    } cases[] = {{"debug_repaint 1", true}, {"debug_repaint 0", false}, {"debug_repaint 1", true},
                 {"debug_repaint", false}, {"debug_repaint yes", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(Run(c.line), "");
        EXPECT_EQ(view.GetRepaintDebug(), c.flag);
    }
    EXPECT_EQ(Run("debug_repaint 1 --complete 1"), "1");
}

} // namespace

namespace {

using Korvane::JuceKorvaneLib::SimpleFilledComponent;
using Korvane::JuceKorvaneLib::SmartFilledComponent;

// A filled list of the editor: the console clicks its items by place.
TEST_F(ConsoleUi, AFilledListsItemsAreClickedByIndex)
{
    SimpleFilledComponent::Options options;
    options.itemHeight = 20;
    options.cross = true;
    SmartFilledComponent list("Types", options);
    list.setSize(300, 20);
    list.FillWithNames(std::vector<std::string>{"Bass", "Keys"}, false, true);
    // Only Keys, at index 1, gets a delete button. Child 0 then fails because its item has no such
    // button and child 5 because there is no such item, with different replies.
    list.GetItemButton(1)->AddDeleteButton("x");
    builder.GetShared().mComponents["Types"] = &list;
    Built();
    std::vector<std::string> clicked;
    Korvane::JuceKorvaneLib::DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(list.GetSignal("ElementClickedString", entry));
    // The cast must name the exact signal type or it throws. The connection ends before the list
    // and clicked go, as it is declared after them.
    boost::signals2::scoped_connection c =
        boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)
            ->connect([&](const std::string& name) { clicked.push_back(name); });

    const std::pair<const char*, const char*> cases[] = {
        {"click smartfilled Types 1", "MouseClick Types filters button 1"},
        {"click smartfilled Types 2", "Error: Component doesn't exists "},
        {"click smartfilled Types x", "Error: Wrong indexx"},
        {"click smartfilledchild Types 1", "MouseClick Types filters button 1 delete"},
        {"click smartfilledchild Types 0", "Error: Component doesn't exists "},
        {"click smartfilledchild Types 5", "Error: Component not found"},
        {"click smartfilledchild Types -1", "Error: Component not found"},
        {"click smartfilledchild Types y", "Error: Wrong index y"},
    };
    for (const auto& [line, reply] : cases)
        EXPECT_EQ(Run(line), reply) << line;
    // Only the first command clicks an item. The click on the delete button of the same item adds
    // no second "Keys" and doesn't switch its toggle back.
    EXPECT_EQ(clicked, (std::vector<std::string>{"Keys"}));
    EXPECT_TRUE(list.GetItemButton(1)->GetToggleState());
    builder.GetShared().mComponents.erase("Types");
}

}  // namespace
