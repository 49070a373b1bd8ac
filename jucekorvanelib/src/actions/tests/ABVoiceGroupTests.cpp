// The voice group manager: its "Assign To" menu through an injected menu
// runner, edit buttons and the edited group.
#include <gtest/gtest.h>
#include <juce_gui_basics/juce_gui_basics.h>

#include "ABTestSupport.h"
#include "jucekorvanelib/Preset/PresetLoaderWidgets.h"
#include "jucekorvanelib/actions/GroupVoiceManager.h"

namespace ABTest {
namespace {

// The items of a menu: "#header", "--" for separators, else "<id>:<text>".
std::vector<std::string> Items(const juce::PopupMenu& menu)
{
    // The iterator is not recursive by default, so the items of a submenu would not appear in the
    // list.
    std::vector<std::string> out;
    for (juce::PopupMenu::MenuItemIterator it(menu); it.next();) {
        const juce::PopupMenu::Item& item = it.getItem();
        // The separator test comes first, and both special kinds are written without an ID. Plain
        // items carry theirs, so a test can see which number picks which entry, as in "5:Create
        // New group".
        if (item.isSeparator)
            out.push_back("--");
        else if (item.isSectionHeader)
            out.push_back("#" + item.text.toStdString());
        else
            out.push_back(std::to_string(item.itemID) + ":" + item.text.toStdString() +
                          (item.isEnabled ? "" : " (disabled)") + (item.isTicked ? " (ticked)" : ""));
    }
    return out;
}

// Drives a real manager built from a description, with the menu, the group copy and the edited
// group signal replaced by recorders. Parameters 30 to 34 hold the groups of voices 0 to 4, and
// parameter 40 holds the edited group. A test calls BuildManager, sets the answer, clicks a
// component by name and then reads the recorded results and the model.
class VoiceGroupTest : public ABFixture
{
protected:
    void SetUp() override
    {
        // The base fixture goes first, because the parameters are added to its model.
        ABFixture::SetUp();
        // Six values per voice let a test store index 5, which is outside the four groups of the
        // manager. The fifth voice serves the description with one child too many.
        for (int v = 0; v < 5; ++v)
            model.Add(30 + v, "Voice" + std::to_string(v) + "Group").items = {"1", "2", "3", "4", "5", "6"};
        model.Add(40, "EditedGroup").items = {"1", "2", "3", "4"};
    }
    // Voices 0..count-1; groups of the first voices as given (6 values each).
    GroupVoiceManager* BuildManager(int count, const std::vector<int>& groups, const std::string& extra = {})
    {
        std::string components;
        std::string children;
        for (int v = 0; v < count; ++v) {
            const std::string n = std::to_string(v);
            components += "<testcombo title=\"combo" + n + "\" param=\"Voice" + n + "Group\"/>" +
                          "<testbutton title=\"edit" + n + "\"/>";
            children += "<children group_component=\"combo" + n + "\" edit_component=\"edit" + n + "\"/>";
            // The values are stored before the build, so the manager finds them when it is made.
            // Voices without an entry in the list start in group 0.
            model.Get(30 + v).value = Index(v < static_cast<int>(groups.size()) ? groups[static_cast<std::size_t>(v)] : 0);
        }
        // A refused description returns null before any hook is set, and the test then reads the
        // reason from Message().
        if (!BuildWith(Placed(components), R"(<groupvoicemanager title="gvm" nb-voices="4" param="EditedGroup" )" +
                                               extra + ">" + children + "</groupvoicemanager>"))
            return nullptr;
        auto* manager = Action<GroupVoiceManager>("gvm");
        // The runner calls done before it returns, so the whole choice is over when Click returns.
        // The answer must therefore be set before the click.
        manager->SetMenuRunner([this](const juce::PopupMenu& menu, juce::Component* anchor,
                                      std::function<void(int)> done) {
            shownMenu = Items(menu);
            anchors.push_back(anchor);
            done(answer);
        });
        manager->SetGroupCopier([this](int32_t from, int32_t to) { copies.emplace_back(from, to); });
        // Connected after the build, so a signal sent during the build is not recorded.
        manager->mCurrentEditedGroupChanged.connect([this](int g) { editedSignals.push_back(g); });
        return manager;
    }
    // Normalised value of a group among six values: group 2 gives 0.4 and group 5 gives 1.0.
    static float Index(int group) { return static_cast<float>(group) / 5.0f; }
    int GroupOf(int voice) const
    {
        // The inverse of Index, with the same count of six values: a stored 0.4 reads as group 2.
        return Korvane::JuceKorvaneLib::DeclarativeUI::IParameterController::ValueIndexOf(model.params.at(30 + voice).value, 6);
    }
    bool Lit(int voice) const
    {
        // The voice must be one that BuildManager created, since the result of the cast is used
        // directly.
        return dynamic_cast<ButtonBase*>(Comp("edit" + std::to_string(voice)))->GetToggleState();
    }
    // Calls the listener method directly, so no mouse event or visible window is needed.
    void Click(const std::string& name) { Action<GroupVoiceManager>("gvm")->onSmartComponentClicked(Comp(name)); }

    // The item ID that the menu runner returns; 0 is what a dismissed menu gives.
    int answer = 0;
    std::vector<std::string> shownMenu;
    std::vector<juce::Component*> anchors;
    std::vector<std::pair<int32_t, int32_t>> copies;
    std::vector<int> editedSignals;
};

TEST_F(VoiceGroupTest, MenuListsUsedGroupsAndCreatesANewGroupAfterCopying)
{
    // Groups 0 and 1 are in use, so the menu offers IDs 1 and 2, each one above its group index,
    // and the first free group is 2.
    GroupVoiceManager* gvm = BuildManager(3, {0, 0, 1});
    ASSERT_NE(nullptr, gvm) << Message();
    EXPECT_EQ(0, gvm->GetEditedGroup());
    answer = 5;  // "Create New group": nb-voices + 1
    Click("combo2");
    EXPECT_EQ((std::vector<std::string>{"#Assign To", "1:G1", "2:G2", "--", "5:Create New group"}), shownMenu);
    EXPECT_EQ(Comp("combo2"), anchors.at(0));
    // The copy starts from group 0, the edited one, and not from group 1, which voice 2 leaves.
    EXPECT_EQ((std::vector<std::pair<int32_t, int32_t>>{{0, 2}}), copies);
    EXPECT_EQ(2, GroupOf(2));
    EXPECT_EQ(2, gvm->GetEditedGroup());
    EXPECT_EQ(2, editedSignals.back());
    EXPECT_TRUE(Lit(2));
    EXPECT_FALSE(Lit(0));
}

TEST_F(VoiceGroupTest, ChoosingAGroupMovesTheVoiceAndDismissingChangesNothing)
{
    LogCapture log;
    GroupVoiceManager* gvm = BuildManager(3, {0, 0, 1});
    ASSERT_NE(nullptr, gvm) << Message();
    // Item ID 2 stands for group index 1, the index that the log line shows.
    answer = 2;  // G2
    Click("combo0");
    EXPECT_EQ(1, GroupOf(0));
    EXPECT_EQ(1, gvm->GetEditedGroup());
    EXPECT_TRUE(log.Contains("Assign Voice 0 to group 1"));
    answer = 0;
    // The first choice has already sent signals, so the count is kept to show that dismissing adds
    // none.
    const std::size_t signals = editedSignals.size();
    Click("combo1");
    EXPECT_EQ(0, GroupOf(1));
    EXPECT_EQ(signals, editedSignals.size());
    // A dismissed menu still goes through the assignment: ID 0 less one is logged as group -1, and
    // voice 1 stays in group 0.
    EXPECT_TRUE(log.Contains("Assign Voice 1 to group -1"));
    EXPECT_TRUE(copies.empty());
}

TEST_F(VoiceGroupTest, AllGroupsInUseLeaveNoCreateItemAndPrefixNamesItems)
{
    // Four voices fill all four groups, so both the separator and the create item are absent. The
    // answer is still 0, so the click moves nothing.
    ASSERT_NE(nullptr, BuildManager(4, {0, 1, 2, 3}, R"(group-prefix="Layer ")")) << Message();
    Click("combo0");
    EXPECT_EQ((std::vector<std::string>{"#Assign To", "1:Layer 1", "2:Layer 2", "3:Layer 3", "4:Layer 4"}), shownMenu);
}

TEST_F(VoiceGroupTest, EditButtonLightsEveryVoiceOfItsGroup)
{
    GroupVoiceManager* gvm = BuildManager(4, {0, 1, 1, 2});
    ASSERT_NE(nullptr, gvm) << Message();
    // Voice 2 is in group 1 together with voice 1, so both of their buttons light.
    Click("edit2");
    EXPECT_EQ(1, gvm->GetEditedGroup());
    EXPECT_EQ((std::vector<bool>{false, true, true, false}),
              (std::vector<bool>{Lit(0), Lit(1), Lit(2), Lit(3)}));
    EXPECT_EQ(1, editedSignals.back());
    EXPECT_TRUE(shownMenu.empty()) << "an edit button opens no menu";
    // The bound parameter selects the edited group too.
    model.Set(40, 1.0f);
    // Parameter 40 has four values, so 1.0 is index 3. No voice is in that group, yet it can be
    // edited.
    EXPECT_EQ(3, gvm->GetEditedGroup());
}

TEST_F(VoiceGroupTest, GroupBeyondTheVoiceCountReadsAsZeroWithALog)
{
    // The capture starts before the build so that messages logged while building are kept too.
    WidgetTest::LogCapture log({"parameters"});
    // Index 5 is stored as 1.0 and lies outside groups 0 to 3. Voice 1 holds a valid group and
    // shows that only the bad value is replaced.
    GroupVoiceManager* gvm = BuildManager(2, {5, 1});
    ASSERT_NE(nullptr, gvm) << Message();
    EXPECT_EQ(0, gvm->GetVoiceGroupIdx(0));
    EXPECT_EQ(1, gvm->GetVoiceGroupIdx(1));
    EXPECT_TRUE(log.Contains("GroupVoiceManager : Invalid Value for GroupID recorded for combobox combo0 : 5"));
    EXPECT_TRUE(log.Contains("[GetVoiceGroupIdx] "));
}

TEST_F(VoiceGroupTest, DescriptionErrors)
{
    // Five children against nb-voices="4": the limit in the message is the nb-voices value.
    EXPECT_EQ(nullptr, BuildManager(5, {}));
    EXPECT_EQ("Too many children [5] for component gvm_Listener[Max=4]", Message());

    NewABBuilder();
    // One button is named for both roles, and the message shows that the group role is checked
    // first.
    EXPECT_FALSE(BuildWith(Placed(R"(<testbutton title="edit0"/>)"),
                           R"(<groupvoicemanager title="gvm" nb-voices="4"><children group_component="edit0" edit_component="edit0"/></groupvoicemanager>)"));
    EXPECT_EQ("Child component edit0 should be a combobox for GroupVoiceManager gvm", Message());

    NewABBuilder();
    // A combobox passes the group check, so this description reaches the check of the edit role.
    EXPECT_FALSE(BuildWith(Placed(R"(<testcombo title="combo0" param="Voice0Group"/>)"),
                           R"(<groupvoicemanager title="gvm" nb-voices="4"><children group_component="combo0" edit_component="combo0"/></groupvoicemanager>)"));
    EXPECT_EQ("Child component combo0 should be a button for GroupVoiceManager gvm", Message());

    NewABBuilder();
    EXPECT_FALSE(BuildWith("", R"(<groupvoicemanager title="gvm"/>)"));
    EXPECT_EQ("Attribute (nb-voices) required not defined", Message());

    NewABBuilder();
    // Neither name exists, and the error names the group component, which is looked up first.
    EXPECT_FALSE(BuildWith("", R"(<groupvoicemanager title="gvm" nb-voices="4"><children group_component="nothing" edit_component="x"/></groupvoicemanager>)"));
    EXPECT_EQ("Child component nothing not found for GroupVoiceManager gvm", Message());
}

}  // namespace
}  // namespace ABTest
