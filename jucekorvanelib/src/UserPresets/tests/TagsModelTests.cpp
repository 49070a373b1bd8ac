// The tags model over a real library: the tag rows of the menu and of the
// edit list, tagging and untagging presets through the tag files (a hidden
// tag coming back), the usage events, renaming with its refusals, and a
// name that is no built-in tag.
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BrowserTestSupport.h"
#include "basictools/CException.h"
#include "jucekorvanelib/Json/RecordFileHost.h"
#include "jucekorvanelib/Json/TagFile.h"
#include "jucekorvanelib/UserPresets/TagsModel.h"

namespace {

using namespace BrowserTest;

// GoogleTest builds a new fixture for each test, so tags, files and events changed in one test do
// not carry over to the next. Each test starts with three presets and a controller that reports
// its events to the recording manager.
class TagsModelTest : public ::testing::Test, protected Fixture
{
protected:
    void SetUp() override
    {
        // The tag files are set up before the controller exists, so the tags model finds the
        // built-in tags from its first use.
        ModelRecordFileHost host(*model);
        SyncBuiltInTagFiles(host);
        // The order fixes the indexes the tests rely on: paths[1] is the preset "Two".
        for (const char* name : {"One", "Two", "Three"})
            paths.push_back(Add({.name = name}));
        controller = MakeController(&manager);
        tags = &TagsModel::Of(*controller);
    }
    // Gives the names as the model holds them now, without a Reload, so a test can tell an
    // immediate update from one that needs reloading.
    std::vector<std::string> Names() const
    {
        std::vector<std::string> names;
        for (const TagEntry& t : tags->GetTags())
            names.push_back(t.name);
        return names;
    }
    // Reads the file anew on each call, so it shows what is on disk and not the model's state. A
    // file that cannot be opened gives an empty text.
    std::string TagFileText(const std::string& tag) const
    {
        std::ifstream in(dir.Path() / "Shared" / "Tags" / (tag + ".json"));
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    // Declared before the controller, which gets its address: members are destroyed in reverse
    // order, so the manager outlives the controller.
    BrowserTest::RecordingManager manager;
    std::unique_ptr<DatabaseBrowserController> controller;
    TagsModel* tags = nullptr;
    std::vector<std::string> paths;
};

TEST_F(TagsModelTest, TheMenuListsShownTagsAndTheEditListAllInTheirOrder)
{
    // Asking again for the same controller must give the same model, or state such as the edit
    // mode would be split between two objects.
    EXPECT_EQ(&TagsModel::Of(*controller), tags);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Red", "Orange", "Yellow"}));
    tags->mEditMode = true;
    tags->Reload();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Red", "Orange", "Yellow", "Green", "Blue", "Purple", "Gray"}));
    EXPECT_EQ(tags->GetTags()[0].color, "E41D1D");
    EXPECT_TRUE(tags->GetTags()[0].show_in_menu);
    // Index 3 is Green, the first tag of the edit list that the menu leaves out.
    EXPECT_FALSE(tags->GetTags()[3].show_in_menu);

    struct Case
    {
        std::string selected;
        std::string shown;
    } cases[] = {{"", ""}, {"Liked", "Liked"}, {"Orange", "Orange"}, {"Teal", ""}};
    // "Liked" has a display name although it is no row in either list, while the unknown "Teal"
    // gives an empty one.
    for (const Case& c : cases) {
        tags->mSelectedTag = c.selected;
        EXPECT_EQ(tags->GetSelectedTagDisplayName(), c.shown) << c.selected;
    }
}

TEST_F(TagsModelTest, TaggingGoesThroughTheFileAndBringsAHiddenTagBack)
{
    tags->AddTagToPresets(paths, "Green");
    EXPECT_EQ(model->GetTagsOfPresets({paths[1]}), (std::set<std::string>{"Green"}));
    // The preset's name must also be in the tag file, which shows that the change reached the disk
    // and not just the database.
    EXPECT_NE(TagFileText("Green").find("Two"), std::string::npos);
    // The first preset of a hidden tag brings it into the menu at once.
    EXPECT_EQ(Names(), (std::vector<std::string>{"Red", "Orange", "Yellow", "Green"}));
    // Three presets, three events with the tag's colour.
    ASSERT_EQ(manager.events.size(), 3u);
    for (const std::string& e : manager.events)
        EXPECT_EQ(e, "Tag/Tag Added/{\"color\":\"2C8F06\"}");

    tags->RemoveTagFromPresets(paths, "Green");
    EXPECT_TRUE(model->GetTagsOfPresets(paths).empty());
    EXPECT_EQ(TagFileText("Green").find("Two"), std::string::npos);
    // Its last preset gone, the tag stays in the menu.
    tags->Reload();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Red", "Orange", "Yellow", "Green"}));
    // The events from adding are still at the front of the list, so the last one is checked.
    EXPECT_EQ(manager.events.back(), "Tag/Tag Removed/{\"color\":\"2C8F06\"}");

    // Switched out of the menu from the edit list, and back.
    EXPECT_FALSE(tags->ToggleShownInMenu("Green"));
    tags->Reload();
    EXPECT_EQ(Names(), (std::vector<std::string>{"Red", "Orange", "Yellow"}));
    EXPECT_NE(TagFileText("Green").find("\"show_in_menu\":false"), std::string::npos) << TagFileText("Green");
    EXPECT_TRUE(tags->ToggleShownInMenu("Green"));
    tags->Reload();
    EXPECT_EQ(Names().size(), 4u);
}

TEST_F(TagsModelTest, ANameThatIsNoBuiltInTagChangesNothing)
{
    // "Liked" can be a selected tag, yet it is refused here just like an unknown or an empty name.
    for (const char* name : {"Liked", "Teal", ""}) {
        EXPECT_THROW(tags->AddTagToPresets(paths, name), Korvane::CException) << name;
        EXPECT_THROW(tags->RemoveTagFromPresets(paths, name), Korvane::CException) << name;
        EXPECT_THROW(tags->AddDroppedPresets(paths, name), Korvane::CException) << name;
    }
    // The calls must throw before they tag a preset or send an event.
    EXPECT_TRUE(model->GetTagsOfPresets(paths).empty());
    EXPECT_TRUE(manager.events.empty());
}

TEST_F(TagsModelTest, RenamingRefusesTakenAndMalformedNames)
{
    struct Case
    {
        std::string oldDisplay;
        std::string newDisplay;
        bool ok;
        std::string error;
    } cases[] = {
        {"Red", "Red", true, ""},
        {"Red", "Orange", false, "This tag already exists"},
        {"Red", " Warm", false, "This Tag name cannot start or end with a space."},
        {"Red", "Warm.", false, "This Tag name cannot start or end with a dot."},
        {"Red", "", false, "This Tag name cannot be empty."},
        {"Crimson", "Warm", false, "This tag does not exist"},
    };
    // The cases share one model, so a refused rename that still took effect would disturb the
    // later ones. The error text is new for each case, which shows that a success leaves it empty.
    for (const Case& c : cases) {
        std::string error;
        EXPECT_EQ(tags->RenameTag("Red", c.oldDisplay, c.newDisplay, error), c.ok) << c.newDisplay;
        EXPECT_EQ(error, c.error) << c.newDisplay;
    }
    // After the accepted rename to itself and the five refusals, the display name still leads to
    // the same tag.
    EXPECT_EQ(model->GetTagNameFromDisplayName("Red"), "Red");
    std::string error;
    ASSERT_TRUE(tags->RenameTag("Red", "Red", "Warm", error)) << error;
    // Only the display name changes: "Warm" leads back to the tag name "Red", and the file is
    // still found under "Red".
    EXPECT_EQ(model->GetTagNameFromDisplayName("Warm"), "Red");
    EXPECT_EQ(tags->GetTags()[0].display_name, "Warm");
    EXPECT_NE(TagFileText("Red").find("\"display_name\":\"Warm\""), std::string::npos) << TagFileText("Red");
}

}  // namespace
