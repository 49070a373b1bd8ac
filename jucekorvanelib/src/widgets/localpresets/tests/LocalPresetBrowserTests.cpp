// The local preset browsers built by the real UI builder over a local preset
// manager whose presets are real files in a temporary folder: the combined
// index of the menu, stepping, the save entries, the "Global" preset, the
// remove cross, the controlled target, the preset strip's scrolling and its
// load as one undo step. The browser and its menu entries are also painted
// under artefacts/widgets/.
#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include "BlocksTestSupport.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/buttons/IButton.h"
#include "jucekorvanelib/widgets/localpresets/LocalPresetComboboxBrowser.h"
#include "jucekorvanelib/widgets/localpresets/LocalPresetRegistration.h"
#include "jucekorvanelib/widgets/localpresets/MsegPresetBrowser.h"
#include "jucekorvanelib/widgets/panels/ATopLevelComponent.h"
#include "testsupport/Artefacts.h"
#include "wrapperlib/Params/UndoSystem.h"

namespace BlocksTest {
namespace {

namespace fs = std::filesystem;
using Korvane::JuceKorvaneLib::IMessagePopup;
using Korvane::JuceKorvaneLib::LocalPresetComboboxBrowser;
using Korvane::JuceKorvaneLib::LocalPresetComboboxBrowserControlled;
using Korvane::JuceKorvaneLib::LocalPresetManager;
using Korvane::JuceKorvaneLib::LocalPresetPopupItem;
using Korvane::JuceKorvaneLib::MessagePopup;
using Korvane::JuceKorvaneLib::MsegPresetBrowser;
using Korvane::JuceKorvaneLib::DeclarativeUI::ScopedMenuRunner;
using Korvane::WrapperLib::UndoSystem;

// A preset of the three "Env" parameters.
std::string PresetText(const std::string& protection, const std::vector<float>& values)
{
    // The declared count comes from the vector, so it agrees with the entries that follow.
    // std::to_string writes six decimals, which is why a value such as 0.1f * 3 is stored as
    // 0.300000 and can be compared exactly with 0.3f later.
    std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<rootnode><protection flag=\"" + protection +
                       "\"/><size nb-params=\"" + std::to_string(values.size()) + "\"/>";
    for (std::size_t i = 0; i < values.size(); ++i)
        text += "<param id=\"" + std::to_string(i) + "\" value=\"" + std::to_string(values[i]) + "\"/>";
    return text + "</rootnode>";
}

void Click(SmartComponent& c)
{
    // Press and release share one event at the same point inside the component, so together they
    // make a click and not a drag.
    const juce::MouseEvent e = WidgetTest::MouseAt(c, 2, 2);
    c.mouseDown(e);
    c.mouseUp(e);
}

std::string MessagePopupXml()
{
    // The parts of each popup carry its title as a prefix, and the browsers look the popups up by
    // exactly these two titles. A build without the message popup would therefore fail, so this
    // text is appended to the browsers' XML in both build helpers.
    return R"(<message-popup title="MessagePopup" x="100" y="50" w="300" h="200">
        <smartcomponent title="MessagePopup Title" x="10" y="5" w="280" h="30"/>
        <smartcomponent title="MessagePopup Message" x="10" y="50" w="280" h="50"/>
        <ibutton title="MessagePopup Buttons 1" x="20" y="150" w="80" h="30"/>
        <ibutton title="MessagePopup Buttons 2" x="110" y="150" w="80" h="30"/>
        <ibutton title="MessagePopup Buttons 3" x="200" y="150" w="80" h="30"/>
      </message-popup>
      <text-input-popup title="TextInputPopup" x="100" y="50" w="300" h="160">
        <smartcomponent title="TextInputPopup Title" x="10" y="5" w="280" h="30"/>
        <smartcomponent title="TextInputPopup Message" x="10" y="40" w="280" h="30"/>
        <textbox title="TextInputPopup Text Entry" x="10" y="80" w="280" h="30" editable="1"/>
        <ibutton title="TextInputPopup Buttons 1" x="20" y="120" w="80" h="30"/>
        <ibutton title="TextInputPopup Buttons 2" x="110" y="120" w="80" h="30"/>
      </text-input-popup>)";
}

// One entry of a shown menu, as the runner sees it.
struct MenuEntry
{
    int id = 0;
    std::string text;
    bool enabled = true;
    bool header = false;
    // Set for preset entries alone; headers and plain entries such as "Save" leave it null.
    LocalPresetPopupItem* item = nullptr;
};

std::vector<MenuEntry> EntriesOf(const juce::PopupMenu& menu)
{
    std::vector<MenuEntry> entries;
    // The iterator stays on the top level of the menu. That is enough here, since folders appear
    // as section headers between the entries and not as submenus.
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item& i = it.getItem();
        if (i.isSeparator)
            continue;
        MenuEntry e;
        e.id = i.itemID;
        e.text = i.text.toStdString();
        e.enabled = i.isEnabled;
        e.header = i.isSectionHeader;
        // The toolkit's wrapper is the custom component and the preset entry is its first child,
        // hence the cast of the child and not of the wrapper itself.
        if (i.customComponent != nullptr && i.customComponent->getNumChildComponents() > 0)
            e.item = dynamic_cast<LocalPresetPopupItem*>(i.customComponent->getChildComponent(0));
        entries.push_back(e);
    }
    return entries;
}

const MenuEntry* Find(const std::vector<MenuEntry>& entries, const std::string& text)
{
    // Headers are passed over, so a folder that shares its name with a preset cannot be returned
    // in its place. The result points into the given vector and is valid until that vector
    // changes; it is null when no entry has the text.
    for (const MenuEntry& e : entries)
        if (e.text == text && !e.header)
            return &e;
    return nullptr;
}

class LocalPresetBrowserTest : public StoreFixture
{
protected:
    void SetUp() override
    {
        StoreFixture::SetUp();
        // The icon font of the remove cross and the drop-down triangle.
        Korvane::Resources::GetInstance().AddNewResourcesPath(QV_TEST_RESOURCES_DIR);
        // Makes the parameters 100 to 102, named Env0 to Env2, and below 110 to 112, named Alt0 to
        // Alt2, all at 0.5. No preset value used in these tests is 0.5 in the blocks checked for
        // staying untouched, so a parameter still at 0.5 was not loaded.
        AddRun(100, "Env", 3, 0.5f);
        AddRun(110, "Alt", 3, 0.5f);
        // Three items make this parameter discrete: 0.0 is index 0, 0.5 is index 1 and 0.99 is
        // index 2.
        store.Add(150, "Target").items = {"T0", "T1", "T2"};
        store.undo = &undo;
    }
    // A fresh editor over the same parameters and preset files: every build
    // of a test starts from one.
    void NewStoreBuilder()
    {
        // The manager belongs to the old build, so the pointer is dropped before that build goes.
        // The builder is then destroyed before the root component it was given is replaced.
        manager = nullptr;
        builder.reset();
        root = std::make_unique<SmartComponent>("root");
        root->setSize(1000, 600);
        builder = std::make_unique<StoreBuilder>(&macros, root.get(), store);
        // The element names have to be known before any XML is built, so every new builder is
        // given them here.
        Korvane::JuceKorvaneLib::RegisterLocalPresetElements(builder->GetElementRegistry());
        builder->GetShared().mResourcesFolder = folder->Path("res") + "/";
        builder->GetShared().mUndoSystem = &undo;
    }
    void TearDown() override
    {
        // The undo system is a member of this fixture and is destroyed before the inherited store,
        // so the store must not keep pointing at it.
        store.undo = nullptr;
        StoreFixture::TearDown();
    }

    // The presets folder the manager lists (made by the manager's build).
    fs::path PresetFolder() const { return fs::path(folder->Path("resources")) / "Env"; }
    void WritePreset(const std::string& list, const std::string& name, const std::vector<float>& values)
    {
        // A name may hold a folder, as in "Pads/Soft", which is why the parent of the whole path
        // is created and not just the list's folder.
        const fs::path path = PresetFolder() / list / (name + ".env");
        fs::create_directories(path.parent_path());
        // The stream is a temporary, so the file is closed, and complete on disk, at the end of
        // this statement.
        std::ofstream(path, std::ios::binary) << PresetText(list == "Factory" ? "Factory" : "User", values);
    }
    // Writes the presets before the build: the factory ones with values
    // 0.1 k, the user ones 0.05 + 0.1 k.
    void WritePresets(const std::vector<std::string>& factory, const std::vector<std::string>& user)
    {
        // The factor is k + 1: three factory presets hold 0.1, 0.2 and 0.3, and two user presets
        // hold 0.15 and 0.25. The two lists thus share no value, and a loaded parameter tells
        // which preset it came from.
        for (std::size_t k = 0; k < factory.size(); ++k)
            WritePreset("Factory", factory[k], std::vector<float>(3, 0.1f * static_cast<float>(k + 1)));
        for (std::size_t k = 0; k < user.size(); ++k)
            WritePreset("User", user[k], std::vector<float>(3, 0.05f + 0.1f * static_cast<float>(k + 1)));
    }

    LocalPresetComboboxBrowser* BuildBrowser(const std::string& attributes,
                                             const std::string& element = "localpresetcombobrowser",
                                             const std::string& managerAttributes = "")
    {
        // The presets must be written before this call, because the manager lists its files as
        // part of the build.
        NewStoreBuilder();
        // The two controlled blocks are the manager's targets: target 0 is view A with the Env
        // parameters, target 1 is view B with the Alt ones. The handler attribute links the
        // manager to the browser titled LPB.
        const bool ok = BuildStore(
            "<testview title=\"A\" params=\"Env0,Env1,Env2\"/><testview title=\"B\" params=\"Alt0,Alt1,Alt2\"/>"
            "<" + element + " title=\"LPB\" x=\"10\" y=\"10\" w=\"160\" h=\"24\" bg-color=\"FF202020\""
            " text-color=\"FFE0E0E0\" text-fontsize=\"14\" display-drop-down=\"1\" drop-down-color=\"FFFFC000\" " +
                attributes + "/>" + MessagePopupXml(),
            "<localpresetmanager title=\"LPM\" extension=\"env\" path=\"Env\" handler=\"LPB\" " +
                managerAttributes +
                "><controlled-block><controlled name=\"A\"/></controlled-block>"
                "<controlled-block><controlled name=\"B\"/></controlled-block></localpresetmanager>");
        // A failed build is recorded with the builder's message and answered with null. A test
        // that wants the build to fail has to call BuildStore itself.
        EXPECT_TRUE(ok) << Error();
        if (!ok)
            return nullptr;
        manager = Action<LocalPresetManager>("LPM");
        // The popups are closed once here so that a later check of their visibility shows whether
        // the browser opened them.
        ClosePopups();
        return dynamic_cast<LocalPresetComboboxBrowser*>(Comp("LPB"));
    }

    // Opens the browser's menu; `pick` sees the entries and answers the choice.
    void OpenMenu(LocalPresetComboboxBrowser& browser,
                  std::function<int(const std::vector<MenuEntry>&)> pick)
    {
        // The runner takes the place of the real menu for this scope and has to exist before the
        // press, since mouseDown opens the menu. The value it returns is the chosen id, with 0 for
        // a menu closed without a choice.
        ScopedMenuRunner runner([&](const juce::PopupMenu& menu, const juce::PopupMenu::Options&) {
            // Kept in the fixture so that a test can look at ids and texts after the menu has
            // closed. Each opening replaces the list, and with it the pointers Find gave out.
            shown = EntriesOf(menu);
            return pick(shown);
        });
        browser.mouseDown(WidgetTest::MouseAt(browser, 5, 5));
    }
    // The editor keeps its popups closed until something opens them.
    void ClosePopups()
    {
        // A build without one of the popups is accepted: the lookup's cast gives null and that
        // name is skipped.
        for (const char* name : {"MessagePopup", "TextInputPopup"})
            if (auto* popup = dynamic_cast<Korvane::JuceKorvaneLib::ATopLevelComponent*>(Comp(name)))
                popup->CloseComponent();
    }
    std::vector<float> Env() { return {store[100].value, store[101].value, store[102].value}; }
    MessagePopup* Popup() const { return dynamic_cast<MessagePopup*>(Comp("MessagePopup")); }

    // Declared before the undo system, whose clock reads it.
    int64_t now = 1'000'000'000'000;
    // The clock moves on by a fixed amount at each reading, so no two readings are equal and the
    // results do not depend on how fast the test runs.
    UndoSystem undo{{}, [this] { return now += 1'000'000'000; }};
    LocalPresetManager* manager = nullptr;
    std::vector<MenuEntry> shown;
};

TEST_F(LocalPresetBrowserTest, PresetEntriesCountFactoryThenUserFromOne)
{
    struct Case
    {
        std::vector<std::string> factory;
        int firstUserId;
    };
    // Without factory presets the first user preset has index 0 and id 1; after three factory
    // presets it has index 3 and id 4.
    for (const Case& c : {Case{{}, 1}, Case{{"Default", "Bright", "Warm"}, 4}}) {
        SCOPED_TRACE(c.firstUserId);
        // Clears the files of the previous case, which would otherwise still be listed and shift
        // the ids.
        fs::remove_all(PresetFolder());
        WritePresets(c.factory, {"Mine", "Yours"});
        LocalPresetComboboxBrowser* browser = BuildBrowser("show-preset-name=\"1\"");
        ASSERT_NE(browser, nullptr);
        OpenMenu(*browser, [&](const std::vector<MenuEntry>& entries) {
            const MenuEntry* mine = Find(entries, "Mine");
            return mine != nullptr ? mine->id : 0;
        });
        const MenuEntry* mine = Find(shown, "Mine");
        ASSERT_NE(mine, nullptr);
        EXPECT_EQ(mine->id, c.firstUserId);
        EXPECT_EQ(Find(shown, "Yours")->id, c.firstUserId + 1);
        // The choice loaded the first user preset into the target.
        EXPECT_EQ(browser->GetCurrentPresetIndex(), c.firstUserId - 1);
        EXPECT_EQ(browser->GetText(), "Mine");
        // The first user preset holds 0.05 + 0.1 = 0.15 in both cases. Had the index counted the
        // factory list only, the second case would show a multiple of 0.1.
        EXPECT_NEAR(store[100].value, 0.15f, 1e-6);
        EXPECT_EQ(manager->GetCurrentNames()[0], "Mine");
    }
}

TEST_F(LocalPresetBrowserTest, StepsWrapAroundThePresetsAndLoadThem)
{
    // The combined indices are Default 0, Bright 1, Warm 2, Mine 3 and Yours 4.
    WritePresets({"Default", "Bright", "Warm"}, {"Mine", "Yours"});
    LocalPresetComboboxBrowser* browser = BuildBrowser("show-preset-name=\"1\" none-text=\"-\"");
    ASSERT_NE(browser, nullptr);
    EXPECT_EQ(browser->GetText(), "-");  // no preset yet: the none text
    ASSERT_EQ(browser->GetCurrentPresetIndex(), -1);
    ASSERT_TRUE(browser->Invoke<void()>("SetPreviousItem"));
    // Stepping back from no preset gives 3 and not 4: -1 - 1 = -2, and -2 + 5 = 3.
    EXPECT_EQ(browser->GetCurrentPresetIndex(), 3);
    EXPECT_EQ(browser->GetText(), "Mine");
    EXPECT_NEAR(store[101].value, 0.15f, 1e-6);
    // Two steps forward go from 3 to 4, the last preset, and then round to 0.
    ASSERT_TRUE(browser->Invoke<void()>("SetNextItem"));
    ASSERT_TRUE(browser->Invoke<void()>("SetNextItem"));
    EXPECT_EQ(browser->GetCurrentPresetIndex(), 0);  // from the last one back to the first
    EXPECT_EQ(browser->GetText(), "Default");
    ASSERT_TRUE(browser->Invoke<void()>("UnselectPreset"));
    // Unselecting brings back the state before the first load: index -1 and the none text.
    EXPECT_EQ(browser->GetCurrentPresetIndex(), -1);
    EXPECT_EQ(browser->GetText(), "-");
}

TEST_F(LocalPresetBrowserTest, SaveIsEnabledOnlyWhileAUserPresetIsCurrent)
{
    WritePresets({"Default", "Bright"}, {"Mine"});
    LocalPresetComboboxBrowser* browser = BuildBrowser("show-save=\"1\" custom-item=\"Init\"");
    ASSERT_NE(browser, nullptr);
    // Opens the menu, notes whether "Save" is enabled, then makes the choice. The answer therefore
    // describes the preset that was current before the choice, and each call sets the scene for
    // the next one.
    const auto saveEnabled = [&](const std::string& choose) {
        bool enabled = false;
        OpenMenu(*browser, [&](const std::vector<MenuEntry>& entries) {
            enabled = Find(entries, "Save")->enabled;
            const MenuEntry* pick = Find(entries, choose);
            // The empty text used in the last call matches no entry, so the menu closes without a
            // choice and the user preset stays current.
            return pick != nullptr ? pick->id : 0;
        });
        return enabled;
    };
    EXPECT_FALSE(saveEnabled("Bright"));  // none current while the menu was shown
    EXPECT_FALSE(saveEnabled("Mine"));    // a factory preset was current
    EXPECT_TRUE(saveEnabled(""));         // a user preset is current
    ASSERT_NE(Find(shown, "Save As"), nullptr);
    // Preset ids are the combined index + 1, so the other entries need ids beyond the last
    // preset's, or a choice of "Save" would be taken for a preset. "Mine" is the last preset here.
    EXPECT_GT(Find(shown, "Save As")->id, Find(shown, "Save")->id);
    EXPECT_GT(Find(shown, "Init")->id, Find(shown, "Mine")->id);

    // "Save" writes the current user preset again with the present values.
    store.Write(100, 0.9f, false);
    OpenMenu(*browser, [&](const std::vector<MenuEntry>& entries) { return Find(entries, "Save")->id; });
    // Loading "Default" first overwrites the 0.9 in the parameter with 0.1. The 0.9 seen after
    // loading index 2, "Mine", can then only come from the saved file.
    ASSERT_TRUE(manager->LoadPreset(0, 0));
    ASSERT_TRUE(manager->LoadPreset(2, 0));
    EXPECT_NEAR(store[100].value, 0.9f, 1e-6);

    int custom = 0;
    // The browser serves as both ends of the connection: its signal is tied to a slot the test
    // registers on it under a free name.
    browser->RegisterSlot<void()>("Probe", [&] { ++custom; });
    Korvane::JuceKorvaneLib::SignalConnector(browser, browser).Connect("CustomItemClicked", "Probe");
    OpenMenu(*browser, [&](const std::vector<MenuEntry>& entries) { return Find(entries, "Init")->id; });
    EXPECT_EQ(custom, 1);
}

TEST_F(LocalPresetBrowserTest, GlobalStaysUnremovableWithUseGlobal)
{
    WritePresets({"Default"}, {"Global", "Mine"});
    // With use-global the "Global" entry loses its cross, while without it the name has no special
    // meaning. "Mine" and "Default" are the controls: a user preset is removable and a factory
    // preset is not, whatever the setting.
    for (const bool useGlobal : {true, false}) {
        SCOPED_TRACE(useGlobal);
        LocalPresetComboboxBrowser* browser = BuildBrowser(useGlobal ? "use-global=\"1\"" : "");
        ASSERT_NE(browser, nullptr);
        // Answering 0 only shows the menu; nothing is loaded or removed.
        OpenMenu(*browser, [](const std::vector<MenuEntry>&) { return 0; });
        ASSERT_NE(Find(shown, "Global"), nullptr);
        ASSERT_NE(Find(shown, "Global")->item, nullptr);
        EXPECT_EQ(Find(shown, "Global")->item->IsRemovable(), !useGlobal);
        EXPECT_TRUE(Find(shown, "Mine")->item->IsRemovable());
        EXPECT_FALSE(Find(shown, "Default")->item->IsRemovable());
    }
    // "LoadGlobal" and "SaveGlobal" act only with use-global.
    LocalPresetComboboxBrowser* browser = BuildBrowser("use-global=\"1\"");
    std::vector<int> global;
    browser->RegisterSlot<void(int)>("Probe", [&](int v) { global.push_back(v); });
    Korvane::JuceKorvaneLib::SignalConnector(browser, browser).Connect("GlobalPresetClicked", "Probe");
    ASSERT_TRUE(browser->Invoke<void()>("LoadGlobal"));
    // "Default" is 0, so "Global", the first user preset, has the combined index 1 and the value
    // 0.15.
    EXPECT_EQ(browser->GetCurrentPresetIndex(), 1);
    EXPECT_NEAR(store[100].value, 0.15f, 1e-6);
    store.Write(100, 0.7f, false);
    ASSERT_TRUE(browser->Invoke<void()>("SaveGlobal"));  // overwrites the existing "Global"
    // The list is unchanged after the save: the existing preset was overwritten and no second
    // "Global" was added.
    EXPECT_EQ(manager->GetUserNames(), (std::vector<std::string>{"Global", "Mine"}));
    // "Mine" is loaded in between to replace the 0.7 still in the parameter with 0.25, so that the
    // value checked below has been read from the file.
    OpenMenu(*browser, [](const std::vector<MenuEntry>& entries) { return Find(entries, "Mine")->id; });
    OpenMenu(*browser, [](const std::vector<MenuEntry>& entries) { return Find(entries, "Global")->id; });
    EXPECT_NEAR(store[100].value, 0.7f, 1e-6);
    // Two values arrive in all, 0 and then 1, over one load, one save and two menu choices.
    EXPECT_EQ(global, (std::vector<int>{0, 1}));
}

TEST_F(LocalPresetBrowserTest, APressOnTheRightFifteenPercentAsksForTheRemoval)
{
    WritePresets({"Default"}, {"Keep", "Mine"});
    LocalPresetComboboxBrowser* browser = BuildBrowser("show-preset-name=\"1\"");
    ASSERT_NE(browser, nullptr);
    // The entry laid out 200 wide: a press at 80 % loads, at 90 % asks.
    const auto pressAt = [&](const std::string& name, float fraction) {
        // The press is sent to the entry itself and its id is returned as the choice, as a real
        // menu would do. The entry only notes the wish for removal; the browser acts on it
        // together with the id.
        OpenMenu(*browser, [&](const std::vector<MenuEntry>& entries) {
            LocalPresetPopupItem* item = Find(entries, name)->item;
            // The size must be set before the press, because the zone of the cross is a fraction
            // of the width: it begins at 0.85 * 200 = 170. The presses used here fall at 160, 180
            // and 190.
            item->setSize(200, 20);
            item->mouseDown(WidgetTest::MouseAt(*item, static_cast<int>(fraction * 200.0f), 10));
            return Find(entries, name)->id;
        });
    };
    pressAt("Mine", 0.80f);
    // "Default" is 0 and "Keep" is 1, so "Mine" has the combined index 2. The same number is
    // expected as the pending removal below.
    EXPECT_EQ(browser->GetCurrentPresetIndex(), 2);
    EXPECT_FALSE(Popup()->isVisible());
    EXPECT_TRUE(fs::exists(PresetFolder() / "User" / "Mine.env"));

    pressAt("Mine", 0.90f);
    EXPECT_EQ(browser->GetPendingRemoval(), 2);
    ASSERT_TRUE(Popup()->isVisible());
    EXPECT_EQ(Popup()->mTitle->GetText(), "Delete");
    EXPECT_EQ(Popup()->mMessage->GetText(), "Are you sure you want to remove this preset ?");
    // Asking alone deletes nothing: the file has to be there until the question is confirmed.
    EXPECT_TRUE(fs::exists(PresetFolder() / "User" / "Mine.env"));
    // Button 0 is "Ok", which runs the removal; its answer also closes the popup.
    Click(*dynamic_cast<SmartComponent*>(Popup()->mButtons[0].button));
    EXPECT_FALSE(Popup()->isVisible());
    EXPECT_FALSE(fs::exists(PresetFolder() / "User" / "Mine.env"));
    EXPECT_EQ(manager->GetUserNames(), std::vector<std::string>{"Keep"});

    // A factory entry has no cross: its right end loads it.
    pressAt("Default", 0.95f);
    // 190 lies in the zone of the cross, but the entry is not removable, so the press counts as a
    // plain choice.
    EXPECT_EQ(browser->GetCurrentPresetIndex(), 0);
    EXPECT_FALSE(Popup()->isVisible());
}

TEST_F(LocalPresetBrowserTest, AFailedLoadShowsTheManagersErrorAndKeepsTheIndex)
{
    WritePresets({"Default"}, {"Mine"});
    LocalPresetComboboxBrowser* browser = BuildBrowser("");
    ASSERT_NE(browser, nullptr);
    // Loads a good preset first, so that the index has a value other than -1 to keep.
    OpenMenu(*browser, [](const std::vector<MenuEntry>& entries) { return Find(entries, "Default")->id; });
    ASSERT_EQ(browser->GetCurrentPresetIndex(), 0);
    // Replaced after the build, so the manager already lists "Mine" and the menu still offers it.
    // The file declares four parameters while the block has three, and the load is refused.
    std::ofstream(PresetFolder() / "User" / "Mine.env", std::ios::binary) << "<rootnode><size nb-params=\"4\"/></rootnode>";
    OpenMenu(*browser, [](const std::vector<MenuEntry>& entries) { return Find(entries, "Mine")->id; });
    EXPECT_EQ(browser->GetCurrentPresetIndex(), 0);
    ASSERT_TRUE(Popup()->isVisible());
    EXPECT_EQ(Popup()->mTitle->GetText(), "Error");
    EXPECT_EQ(Popup()->mMessage->GetText(), "Corrupted file.");
}

TEST_F(LocalPresetBrowserTest, TheControlledVariantServesItsParametersIndexMinusTheOffset)
{
    WritePresets({"Default"}, {});
    struct Case
    {
        float value;
        int target;
    };
    // The offset of 1 is taken from the parameter's index: 0.99 is index 2 and gives target 1, 0.5
    // is index 1 and gives target 0. For index 0 the target is expected to be 0 and not -1.
    LocalPresetComboboxBrowser* browser =
        BuildBrowser("param=\"Target\" target-id-offset=\"1\"", "localpresetcombobrowser_controlled");
    auto* controlled = dynamic_cast<LocalPresetComboboxBrowserControlled*>(browser);
    ASSERT_NE(controlled, nullptr);
    // The case with target 1 stands between the two with target 0, so the last one shows a real
    // change back and not just the starting value.
    for (const Case& c : {Case{0.0f, 0}, Case{0.99f, 1}, Case{0.5f, 0}}) {
        SCOPED_TRACE(c.value);
        store.Automate(150, c.value);
        EXPECT_EQ(controlled->GetTargetId(), c.target);
    }
    store.Automate(150, 0.99f);
    // No preset is current yet, so the step loads index 0, "Default" with 0.1, into the Alt block.
    // The Env block keeps its 0.5.
    ASSERT_TRUE(controlled->Invoke<void()>("SetNextItem"));
    EXPECT_NEAR(store[110].value, 0.1f, 1e-6);  // target 1 is the second block
    EXPECT_NEAR(store[100].value, 0.5f, 1e-6);
}

TEST_F(LocalPresetBrowserTest, TheControlledVariantNeedsADiscreteParameter)
{
    // Env0 is a continuous parameter, so creating the element throws and the build answers false.
    // BuildBrowser is not used, because it would count that as a failure of the test.
    NewStoreBuilder();
    EXPECT_FALSE(BuildStore("<localpresetcombobrowser_controlled title=\"LPB\" param=\"Env0\"/>", ""));
    EXPECT_NE(Error().find("Local Preset Combo Browser Controlled: parameter must be discrete."), std::string::npos)
        << Error();
}

TEST_F(LocalPresetBrowserTest, TheBrowserAndItsEntriesArePainted)
{
    // The slash puts "Soft" into the folder "Pads", which the menu shows as a header once the
    // manager is built with show-subfolders.
    WritePresets({"Default", "Bright"}, {"Mine", "Pads/Soft"});
    manager = nullptr;
    LocalPresetComboboxBrowser* browser =
        BuildBrowser("show-preset-name=\"1\" browser-text-color=\"FF000000\" browser-hover-color=\"FFFFC000\"",
                     "localpresetcombobrowser", "show-subfolders=\"1\"");
    ASSERT_NE(browser, nullptr);
    // Two steps from no preset go to index 0 and then to index 1, "Bright", which the menu below
    // must mark as current.
    ASSERT_TRUE(browser->Invoke<void()>("SetNextItem"));
    ASSERT_TRUE(browser->Invoke<void()>("SetNextItem"));
    const juce::Image combo = Korvane::TestSupport::PaintAndSave(*browser, "widgets/localpreset-browser.png");
    EXPECT_EQ(browser->GetText(), "Bright");
    // The drop-down glyph is drawn at the right end in its colour.
    bool amber = false;
    // Looks through the last 24 columns for one pixel of exactly the drop-down colour. One is
    // enough, since the edges of the glyph are blended with the background.
    for (int x = combo.getWidth() - 24; x < combo.getWidth(); ++x)
        for (int y = 0; y < combo.getHeight(); ++y)
            amber = amber || (WidgetTest::Pixel(combo, x, y) & 0xFFFFFF) == 0xFFC000;
    EXPECT_TRUE(amber);

    // The entries are checked and painted inside the callback, while the menu is shown, and 0 is
    // returned at the end so that nothing is loaded.
    OpenMenu(*browser, [&](const std::vector<MenuEntry>& entries) {
        // The folder of "Pads/Soft" is a header before its entry.
        bool header = false;
        for (const MenuEntry& e : entries)
            header = header || (e.header && e.text == "Pads");
        EXPECT_TRUE(header);
        // Four rows of 22 pixels, one for each entry named below, in the order of the menu.
        juce::Image strip(juce::Image::ARGB, 200, 22 * 4, true);
        {
            // The inner block ends the graphics context before the image is saved, so that all
            // drawing has reached it.
            juce::Graphics g(strip);
            g.fillAll(juce::Colour(0xFF303030));
            int y = 0;
            for (const char* name : {"Default", "Bright", "Mine", "Soft"}) {
                LocalPresetPopupItem* item = Find(entries, name)->item;
                EXPECT_NE(item, nullptr) << name;
                if (item == nullptr)
                    continue;
                // No real menu lays the entries out here, so each gets its size before the
                // snapshot is taken.
                item->setSize(200, 22);
                const juce::Image one = item->createComponentSnapshot(item->getLocalBounds(), true);
                g.drawImageAt(one, 0, y);
                y += 22;
            }
        }
        Korvane::TestSupport::SaveArtefactPng(strip, "widgets/localpreset-menu-items.png");
        // The current entry ("Bright") is lightened amber behind black text;
        // a user entry has its cross in the right 15 %.
        EXPECT_EQ(WidgetTest::Pixel(strip, 5, 22 + 11) & 0xFFFFFF, 0xFFCB2Bu);
        const auto layout = Find(entries, "Mine")->item->ComputeLayout(200, 22);
        // The cross starts no further left than 0.85 * 200 = 170, the place where a press begins
        // to ask for removal, and ends one pixel before the right edge.
        EXPECT_GE(layout.icon.getX(), 170);
        EXPECT_EQ(layout.icon.getRight(), 199);
        return 0;
    });
}

// ------------------------------------------------------------------ preset strip

class MsegPresetBrowserTest : public LocalPresetBrowserTest
{
protected:
    MsegPresetBrowser* BuildStrip(int buttons, int slots, const std::string& attributes)
    {
        // The slots 90 wide between the two scroll buttons.
        const std::string right = std::to_string(20 + 90 * slots);
        // Each scroll button is 20 wide, so 4 slots make a strip of 40 + 360 = 400 with the right
        // button at 380. The children's titles start with the strip's own title, M, as the strip
        // looks them up by that prefix.
        std::string xml = "<testview title=\"A\" params=\"Env0,Env1,Env2\"/>"
                          "<msegpresetbrowser title=\"M\" x=\"0\" y=\"100\" w=\"" + std::to_string(40 + 90 * slots) +
                          "\" h=\"40\" param=\"Target\" " + attributes +
                          "><ibutton title=\"M_ScrollLeft\" x=\"0\" y=\"0\" w=\"20\" h=\"40\"/>"
                          "<ibutton title=\"M_ScrollRight\" x=\"" + right + "\" y=\"0\" w=\"20\" h=\"40\"/>";
        for (int i = 1; i <= slots; ++i)
            xml += "<smartcomponent title=\"M_Slot" + std::to_string(i) + "\" x=\"" + std::to_string(20 + 90 * (i - 1)) +
                   "\" y=\"0\" w=\"90\" h=\"40\"/>";
        // The buttons all start at the same place, since the strip moves the visible ones over its
        // slots and hides the others.
        for (int i = 1; i <= buttons; ++i)
            xml += "<ibutton title=\"M_Preset" + std::to_string(i) + "\" x=\"0\" y=\"0\" w=\"90\" h=\"40\"/>";
        xml += "</msegpresetbrowser>" + MessagePopupXml();
        NewStoreBuilder();
        // A single controlled block, so 0 is the only valid target. Failure is answered with null
        // and not recorded, which lets a test check the error text itself.
        if (!BuildStore(xml, "<localpresetmanager title=\"LPM\" extension=\"env\" path=\"Env\" handler=\"M\">"
                             "<controlled-block><controlled name=\"A\"/></controlled-block></localpresetmanager>"))
            return nullptr;
        manager = Action<LocalPresetManager>("LPM");
        ClosePopups();
        return dynamic_cast<MsegPresetBrowser*>(Comp("M"));
    }
    void WriteFactory(int n)
    {
        std::vector<std::string> names;
        // Numbering from 10 keeps the names equally long, so for the counts used here their text
        // order is also their number order.
        for (int i = 0; i < n; ++i)
            names.push_back("P" + std::to_string(10 + i));
        WritePresets(names, {});
    }
};

TEST_F(MsegPresetBrowserTest, ScrollsByItsStepWithinThePresets)
{
    WriteFactory(10);
    MsegPresetBrowser* strip = BuildStrip(10, 4, "scroll-step=\"3\"");
    ASSERT_NE(strip, nullptr) << Error();
    SmartComponent* left = strip->GetScrollLeftButton();
    SmartComponent* right = strip->GetScrollRightButton();
    EXPECT_FALSE(left->isEnabled());
    EXPECT_TRUE(right->isEnabled());
    std::vector<std::size_t> firsts;
    for (int i = 0; i < 3; ++i) {
        Click(*right);
        firsts.push_back(strip->GetFirstVisible());
    }
    // The window starts at 3, then at 6; the third click would lead to 9 but is held at 10 - 4 =
    // 6, where the last slot shows the last preset.
    EXPECT_EQ(firsts, (std::vector<std::size_t>{3, 6, 6}));
    EXPECT_FALSE(right->isEnabled());
    // The four shown buttons sit in the four slots, the others are hidden.
    for (std::size_t i = 0; i < 10; ++i) {
        SmartComponent* button = strip->GetPresetButtons()[i];
        const bool inWindow = i >= 6;
        EXPECT_EQ(button->isVisible(), inWindow) << i;
        if (inWindow) {
            // Button 6 sits in slot 0 and button 9 in slot 3.
            EXPECT_EQ(button->getBounds(), strip->GetSlots()[i - 6]->getBounds()) << i;
        }
    }
    firsts.clear();
    for (int i = 0; i < 3; ++i) {
        Click(*left);
        firsts.push_back(strip->GetFirstVisible());
    }
    // Going back takes 6 to 3 and then to 0, and a further click stays at 0.
    EXPECT_EQ(firsts, (std::vector<std::size_t>{3, 0, 0}));
    EXPECT_FALSE(left->isEnabled());
}

TEST_F(MsegPresetBrowserTest, ButtonsMustMatchThePresets)
{
    WriteFactory(7);
    // Eight buttons over seven presets: one button would have nothing to load, so the whole build
    // is refused.
    EXPECT_EQ(BuildStrip(8, 4, ""), nullptr);
    EXPECT_NE(Error().find("Mseg Preset Browser : Number of buttons and presets don't match."), std::string::npos)
        << Error();
    // As many slots as presets: nothing to scroll.
    MsegPresetBrowser* strip = BuildStrip(7, 7, "");
    ASSERT_NE(strip, nullptr) << Error();
    EXPECT_FALSE(strip->GetScrollLeftButton()->isEnabled());
    // The window already ends at the last preset, 0 + 7 = 7, so neither direction can move.
    EXPECT_FALSE(strip->GetScrollRightButton()->isEnabled());
}

TEST_F(MsegPresetBrowserTest, ALoadIsOneUndoStepThatAnnouncesItself)
{
    WriteFactory(3);
    store[150].value = 0.5f;  // index 1: target 0 without "index-at-zero"
    MsegPresetBrowser* strip = BuildStrip(3, 3, "");
    ASSERT_NE(strip, nullptr) << Error();
    // The argument is not used by the strip; the call makes it read the parameter's index again.
    strip->UpdateViewFromModel(-1);
    ASSERT_EQ(strip->GetTargetIndex(), 0);
    int loaded = 0;
    strip->RegisterSlot<void()>("Probe", [&] { ++loaded; });
    Korvane::JuceKorvaneLib::SignalConnector(strip, strip).Connect("PresetLoaded", "Probe");

    const int before = undo.GetTransactionCount();
    Click(*strip->GetPresetButtons()[1]);
    // The load announces itself once, although the announcement was also recorded for undo and
    // redo.
    EXPECT_EQ(loaded, 1);
    // The second factory preset holds 0.2 in each of its three parameters.
    EXPECT_EQ(Env(), std::vector<float>(3, 0.2f));
    // Three parameters changed, yet only one transaction was added, so a single undo takes back
    // the whole preset.
    ASSERT_EQ(undo.GetTransactionCount(), before + 1);
    EXPECT_EQ(undo.GetTransactionName(undo.GetCurrentIndex()), "MSEG Envelope : Preset Load");
    EXPECT_FALSE(undo.IsInTransaction());
    undo.Undo();
    EXPECT_EQ(Env(), std::vector<float>(3, 0.5f));
    // Undo calls the recorded announcement, and the redo below calls it again, so a listener can
    // refresh in both directions.
    EXPECT_EQ(loaded, 2);
    undo.Redo();
    EXPECT_EQ(Env(), std::vector<float>(3, 0.2f));
    EXPECT_EQ(loaded, 3);
}

TEST_F(MsegPresetBrowserTest, ALoadInsideAnOpenTransactionJoinsIt)
{
    WriteFactory(3);
    store[150].value = 0.5f;
    MsegPresetBrowser* strip = BuildStrip(3, 3, "");
    ASSERT_NE(strip, nullptr) << Error();
    strip->UpdateViewFromModel(-1);
    const int before = undo.GetTransactionCount();
    undo.BeginTransaction("Outer", true);
    // One edit before the load and one after it, both on the Alt parameters, which the preset does
    // not touch. They show that the transaction spans the load.
    store.Write(110, 0.9f, false);
    Click(*strip->GetPresetButtons()[2]);
    // The browser's load left the outer transaction open.
    EXPECT_TRUE(undo.IsInTransaction());
    // This write still belongs to the outer step, which would not hold if the strip had ended the
    // transaction after its load.
    store.Write(111, 0.8f, false);
    undo.EndTransaction(false);
    ASSERT_EQ(undo.GetTransactionCount(), before + 1);
    // The step keeps the name given by its owner, as the strip adds no transaction of its own when
    // one is open.
    EXPECT_EQ(undo.GetTransactionName(undo.GetCurrentIndex()), "Outer");
    EXPECT_EQ(Env(), std::vector<float>(3, 0.3f));
    undo.Undo();
    // One step takes back the whole transaction, the load and both edits.
    EXPECT_EQ(Env(), std::vector<float>(3, 0.5f));
    EXPECT_NEAR(store[110].value, 0.5f, 1e-6);
    EXPECT_NEAR(store[111].value, 0.5f, 1e-6);
}

TEST_F(MsegPresetBrowserTest, AFailedLoadShowsTheErrorPopup)
{
    WriteFactory(2);
    store[150].value = 0.0f;  // index 0: target -1, which the manager does not have
    MsegPresetBrowser* strip = BuildStrip(2, 2, "");
    ASSERT_NE(strip, nullptr) << Error();
    strip->UpdateViewFromModel(-1);
    // 0 - 1 = -1. Converted to an unsigned number for the manager it becomes 4294967295, far
    // beyond the single target of this build.
    ASSERT_EQ(strip->GetTargetIndex(), -1);
    Click(*strip->GetPresetButtons()[0]);
    ASSERT_TRUE(Popup()->isVisible());
    EXPECT_EQ(Popup()->mTitle->GetText(), "Error");
    EXPECT_EQ(Popup()->mMessage->GetText(), "Could not load/save parameters.");
    // The failed load has left the three parameters at their starting value.
    EXPECT_EQ(Env(), std::vector<float>(3, 0.5f));
}

}  // namespace
}  // namespace BlocksTest
