// The preset loader component and the menus' view of a preset manager and its
// browser controller: pressing, choosing, the signals, the disabled state,
// hovering and the modified marker.
#include <stdexcept>

#include "jucekorvanelib/Preset/PresetLoaderComponent.h"
#include "jucekorvanelib/Preset/PresetManagerMenuContext.h"
#include "PresetLoaderTestSupport.h"
#include "PresetTestSupport.h"

namespace LoaderTest {
namespace {

// The match is exact and minds case: "Single" is not "single". An empty or unknown text falls back
// to 2, the same mode as "all", and is not treated as an error.
TEST(PresetLoaderSettings, ModeAttribute)
{
    const std::vector<std::pair<std::string, int32_t>> cases{
        {"single", 0}, {"multi", 1}, {"all", 2}, {"", 2}, {"Single", 2}, {"whatever", 2}};
    for (const auto& [text, mode] : cases)
        EXPECT_EQ(PresetLoaderComponent::ParsePresetMode(text), mode) << text;
}

// Adds nothing to the fixture; it gives the query tests a suite name of their own.
class BrowserQueryTest : public LoaderFixture
{
};

// GetAvailablePacks takes the kind first (0 factory, 1 user), while GetAvailableTypes takes the
// mode first: its 1 finds "Pad" of the multi preset, not "Keys" of the user one. A 2 means no
// restriction in either place. "Other" belongs to product 12 and must not show up.
TEST_F(BrowserQueryTest, PacksTypesAndPresetsFollowKindModeAndProduct)
{
    PresetDataId warm = Id("warm pad", 0, 66, "beta", true);
    warm.mCharacteristics["Timbre"] = {"Warm", "Soft"};
    PresetDataId multi = Id("Layer", 1, 66, "Alpha", true);
    multi.mType = "Pad";
    AddBrowser({warm, multi, Id("Mine", 0, 66, "User A", false), Id("Other", 0, 12, "Gamma", true)});
    PresetManagerMenuContext context(*mManager);
    IPresetMenuSource& source = context.GetBrowser();

    EXPECT_EQ(source.GetAvailablePacks(0, 2, 66), (std::vector<std::string>{"Alpha", "beta"}));  // without case
    EXPECT_EQ(source.GetAvailablePacks(1, 2, 66), (std::vector<std::string>{"User A"}));
    EXPECT_EQ(source.GetAvailablePacks(0, 0, 66), (std::vector<std::string>{"beta"}));  // singles only
    EXPECT_EQ(source.GetAvailableTypes(2, "", 2, 66), (std::vector<std::string>{"Keys", "Pad"}));
    EXPECT_EQ(source.GetAvailableTypes(1, "", 2, 66), (std::vector<std::string>{"Pad"}));

    const auto names = [](const std::vector<PresetDataId>& ids) {
        std::vector<std::string> out;
        for (const auto& id : ids)
            out.push_back(id.mName);
        return out;
    };
    EXPECT_EQ(names(source.GetPresets(2, 66)), (std::vector<std::string>{"Layer", "Mine", "warm pad"}));
    // With the last argument true a preset must carry every value asked for. "warm pad" has Warm
    // and Soft, so it is found here, but Warm and Dark together find nothing.
    EXPECT_EQ(names(source.GetPresetsByTypesAndPacks(2, "", 2, "", 66, "", {"Warm", "Soft"}, true)),
              (std::vector<std::string>{"warm pad"}));
    EXPECT_TRUE(source.GetPresetsByTypesAndPacks(2, "", 2, "", 66, "", {"Warm", "Dark"}, true).empty());
}

TEST_F(BrowserQueryTest, FilterStateAndMissingBrowser)
{
    PresetManagerMenuContext context(*mManager);
    try
    {
        context.GetBrowser();
        // FAIL returns from the test at once and throws nothing by default, so the handler below
        // sees only what GetBrowser throws.
        FAIL() << "no browser controller yet";
    }
    catch (const std::runtime_error& e)
    {
        EXPECT_STREQ(e.what(), "The preset Browser Controller hasn't been created yet");
    }
    PresetBrowserController& browser = AddBrowser({});
    IPresetMenuSource& source = context.GetBrowser();
    EXPECT_FALSE(source.HasTypeSelection());
    EXPECT_FALSE(source.IsFiltered());
    browser.SetTypeSelection({"Keys"});
    EXPECT_TRUE(source.HasTypeSelection());
    EXPECT_TRUE(source.IsFiltered());
    browser.SetResultList({Id("R")});
    ASSERT_EQ(source.GetResultList().size(), 1u);
    EXPECT_EQ(source.GetResultList()[0].mName, "R");

    // A new controller handed to the manager is followed.
    AddBrowser({Id("Fresh")});
    // The references taken above belong to the earlier controller, so the context is asked again
    // instead of using them after the exchange.
    EXPECT_EQ(context.GetBrowser().GetPresets(2, 66).size(), 1u);
}

class PresetLoaderTest : public LoaderFixture
{
protected:
    // The loader gets a plain pointer to the fixture's manager, so it must be destroyed first, as
    // a local of the test body is. The menu runner is replaced so that a press opens no real menu.
    std::unique_ptr<PresetLoaderComponent> MakeLoader(PresetLoaderComponent::Settings settings = {})
    {
        auto loader = std::make_unique<PresetLoaderComponent>("Loader1", mManager.get(), settings);
        loader->setSize(100, 20);
        loader->SetMenuRunner(mMenu.Runner());
        return loader;
    }

    // The runner keeps a pointer to this recorder and reads the answer when the menu is shown, so
    // a test sets the answer before each press.
    MenuRecorder mMenu;
};

TEST_F(PresetLoaderTest, ChoosingAPresetShowsItAndAnnouncesIt)
{
    AddBrowser({Id("Bass"), Id("Lead")});
    mManager->GetCurrentPreset().mId = Id("Init");
    auto loader = MakeLoader();
    std::vector<std::string> opened, changed;
    loader->Emit<void(const std::string&)>("PresetLoader_OpenPopup", std::string("ignored"));  // exists from the start
    DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(loader->GetSignal("PresetLoader_OpenPopup", entry));
    boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)
        ->connect([&](const std::string& s) { opened.push_back(s); });

    // Nothing connected to "ComponentChanged" yet: the choice is shown but not sent.
    mMenu.answer = 2;
    loader->mouseDown(PressOn(*loader));
    EXPECT_EQ(mMenu.shown, 1);
    EXPECT_EQ(opened, (std::vector<std::string>{"Loader1"}));
    EXPECT_EQ(loader->GetPopup().GetCurrent().mName, "Lead");
    EXPECT_EQ(loader->GetDrawableName(), "Lead");
    // This has to come before the GetSignal call below: asking for the signal is what creates it,
    // and a press alone does not.
    EXPECT_FALSE(loader->HasBuiltInSignal("ComponentChanged"));

    ASSERT_TRUE(loader->GetSignal("ComponentChanged", entry));
    boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)
        ->connect([&](const std::string& s) { changed.push_back(s); });
    // The id is looked up in the menu recorded by the previous press, which works because the same
    // presets give the same ids again.
    mMenu.answer = FindResultId(mMenu.last.entries, "Bass");
    loader->mouseDown(PressOn(*loader));
    EXPECT_EQ(loader->GetDrawableName(), "Bass");
    EXPECT_EQ(changed, (std::vector<std::string>{"Loader1"}));

    // Dismissed, or an id past the list: nothing changes and nothing is sent.
    for (int answer : {0, 999})
    {
        mMenu.answer = answer;
        loader->mouseDown(PressOn(*loader));
        EXPECT_EQ(loader->GetPopup().GetCurrent().mName, "Bass") << answer;
        EXPECT_EQ(changed.size(), 1u) << answer;
    }
}

// The owner's anchor decides where the menu opens: attached to it, at least
// as wide as it and the width the owner gives, in at most five columns.
TEST_F(PresetLoaderTest, MenusOpenAtTheOwnersAnchor)
{
    AddBrowser({Id("Bass"), Id("Lead")});
    auto loader = MakeLoader();
    loader->mouseDown(PressOn(*loader));
    EXPECT_EQ(mMenu.anchor, nullptr);  // no anchor: at the mouse position

    juce::Component button;
    button.setSize(120, 20);
    loader->GetPopup().SetAnchor(&button, 200);
    loader->mouseDown(PressOn(*loader));
    EXPECT_EQ(mMenu.anchor, &button);

    struct Case { juce::Component* anchor; int32_t width; int minimum; };
    // The wider of anchor and given width wins: 120 against 200 gives 200, and 120 against 50
    // gives 120. Without an anchor the given width is ignored and both options stay at 0.
    for (const Case c : {Case{&button, 200, 200}, Case{&button, 50, 120}, Case{nullptr, 200, 0}})
    {
        const juce::PopupMenu::Options options = PresetMenuOptions(c.anchor, c.width);
        EXPECT_EQ(options.getTargetComponent(), c.anchor) << c.width;
        EXPECT_EQ(options.getMinimumWidth(), c.minimum) << c.width;
        EXPECT_EQ(options.getMaximumNumColumns(), c.anchor != nullptr ? 5 : 0) << c.width;
    }
}

// GetBrowser throws when the manager has no controller. The press has to catch that itself and log
// the text, since the toolkit calls mouseDown directly and no menu can be shown.
TEST_F(PresetLoaderTest, PressWithoutBrowserControllerIsLoggedNotThrown)
{
    PresetTest::LogCapture log;
    auto loader = MakeLoader();
    EXPECT_NO_THROW(loader->mouseDown(PressOn(*loader)));
    EXPECT_EQ(mMenu.shown, 0);
    EXPECT_TRUE(log.Contains("The preset Browser Controller hasn't been created yet"));
}

TEST_F(PresetLoaderTest, DisabledLoaderIgnoresPressesUnlessAskedNotTo)
{
    AddBrowser({Id("Bass")});
    struct Case
    {
        bool selfEnabled;
        bool parentEnabled;
        bool react;
        int shown;
    };
    // The third row has an enabled loader in a disabled parent, which counts as disabled too. With
    // react set, a press opens the menu whatever the enabled state.
    const std::vector<Case> cases{
        {true, true, false, 1}, {false, true, false, 0}, {true, false, false, 0}, {false, true, true, 1},
        {true, false, true, 1}};
    for (const auto& c : cases)
    {
        // Declared before the loader, so the loader is destroyed first, while its parent still
        // exists.
        juce::Component parent;
        auto loader = MakeLoader();
        parent.addChildComponent(*loader);
        loader->setEnabled(c.selfEnabled);
        parent.setEnabled(c.parentEnabled);
        loader->SetReactToMouseWhenDisabled(c.react);
        mMenu.shown = 0;
        loader->mouseDown(PressOn(*loader));
        EXPECT_EQ(mMenu.shown, c.shown) << c.selfEnabled << c.parentEnabled << c.react;
    }
}

TEST_F(PresetLoaderTest, DisabledColourFollowsTheEnabledState)
{
    juce::Component parent;
    auto loader = MakeLoader();
    parent.addChildComponent(*loader);
    loader->SetDisableColour(0xFF0000);
    std::vector<int> states;
    DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(loader->GetSignal("EnablementChanged", entry));
    boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([&](int s) { states.push_back(s); });

    // The parent is switched, not the loader: JUCE passes the change on to its children. The
    // colour is set while disabled and taken back to kNoColour afterwards, with one signal for
    // each change.
    parent.setEnabled(false);
    EXPECT_EQ(loader->GetDrawableColour(), 0xFF0000u);
    parent.setEnabled(true);
    EXPECT_EQ(loader->GetDrawableColour(), DeclarativeUI::SmartComponent::kNoColour);
    EXPECT_EQ(states, (std::vector<int>{0, 1}));
}

TEST_F(PresetLoaderTest, HoverTexts)
{
    auto loader = MakeLoader();
    std::vector<std::string> hovered;
    DeclarativeUI::SignalSlotEntry entry;
    ASSERT_TRUE(loader->GetSignal("CurrentPresetNameHovered", entry));
    boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)
        ->connect([&](const std::string& s) { hovered.push_back(s); });

    struct Case
    {
        PresetDataId id;
        int32_t child;
        std::string text;
    };
    // A multi preset adds the name of its part, and the wording depends on the instrument: child 1
    // is "Lower" on 7, while child 2 on 13 is "Voice 3", counted from 1. Leaving the loader sends
    // an empty text.
    const std::vector<Case> cases{
        {Id("Bass"), 0, "Bass"}, {Id("Split", 1, 7), 1, "Split Lower"}, {Id("Layer", 1, 13), 2, "Layer Voice 3"}};
    for (const auto& c : cases)
    {
        loader->GetPopup().SetCurrent(c.id, c.child);
        hovered.clear();
        loader->mouseEnter(PressOn(*loader));
        loader->mouseExit(PressOn(*loader));
        EXPECT_EQ(hovered, (std::vector<std::string>{c.text, ""})) << c.text;
    }
}

TEST_F(PresetLoaderTest, ModifiedMarkerIsAppendedOnce)
{
    struct Case
    {
        std::string text;
        bool modified;
        int calls;
        std::string expected;
    };
    // The second row calls twice and still gets one star. In the last row the drawn text is empty,
    // so the name comes from the popup's current preset, "Held", before the star is added.
    const std::vector<Case> cases{
        {"Bass", true, 1, "Bass*"}, {"Bass", true, 2, "Bass*"}, {"Bass", false, 1, "Bass"}, {"", true, 1, "Held*"}};
    for (const auto& c : cases)
    {
        auto loader = MakeLoader();
        loader->GetPopup().SetCurrent(Id("Held"), 0);
        loader->SetDrawableName(c.text);
        mManager->SetModified(c.modified);
        for (int i = 0; i < c.calls; ++i)
            loader->ShowModifiedMarker();
        EXPECT_EQ(loader->GetDrawableName(), c.expected) << c.text << c.calls;
    }

    // Without names shown the text is left alone.
    PresetLoaderComponent::Settings noName;
    noName.displayPresetName = false;
    // The manager is still marked as modified by the last row above, so a star would appear here
    // if names were shown.
    auto loader = MakeLoader(noName);
    loader->SetPreset({Id("Bass"), 0}, false);
    loader->ShowModifiedMarker();
    EXPECT_EQ(loader->GetDrawableName(), "");
}

TEST_F(PresetLoaderTest, PopupListensToTheManagerForTheLoaderLifetime)
{
    AddBrowser({Id("Bass")});
    auto loader = MakeLoader();
    EXPECT_TRUE(mManager->HasListeners());
    loader->GetPopup().ShowPopupMenu(0, false);
    EXPECT_FALSE(loader->GetPopup().GetItems().empty());
    // The message empties the items that ShowPopupMenu has just built, so a menu made from the
    // manager's old state is not kept.
    mManager->SendPresetManagerMessage(IPresetManager::kMessageManagerChanged);
    EXPECT_TRUE(loader->GetPopup().GetItems().empty());
    // The manager outlives the loader, so the popup has to take itself off the listener list when
    // the loader goes, or the manager would call a destroyed object.
    loader.reset();
    EXPECT_FALSE(mManager->HasListeners());
}

} // namespace
} // namespace LoaderTest
