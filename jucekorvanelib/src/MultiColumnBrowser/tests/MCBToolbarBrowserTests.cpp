// The toolbar browser over the preset database of a temporary presets
// folder: the categories for the current preset's instrument, the subtypes
// of configured types, and the preset browser's filters following a pick.
#include <filesystem>
#include <string>
#include <vector>

#include "BuilderTestSupport.h"
#include "MCBTestPopups.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBToolbarBrowser.h"
#include "jucekorvanelib/Preset/BasicPresetManager.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/MultiColumnBrowser/MCBBrowserListContainer.h"
#include "testsupport/Artefacts.h"

namespace MCBToolbarBrowserTest {
namespace {

namespace fs = std::filesystem;
using namespace BuilderTest;
using Korvane::JuceKorvaneLib::BasicPresetManager;
using Korvane::JuceKorvaneLib::MCBToolbarBrowser;
using Korvane::JuceKorvaneLib::MCBTreeNode;
using Korvane::JuceKorvaneLib::PresetBrowserController;
using Korvane::JuceKorvaneLib::PresetDataId;

PresetDataId Preset(const std::string& name, const std::string& type, const std::string& subtype, int32_t instrument,
                    int32_t mode)
{
    // Pack and designer are the same for all presets made here, so the tests can tell them apart
    // only by name, type, subtype, instrument and mode.
    PresetDataId id;
    id.mName = name;
    id.mPack = "Bank";
    id.mType = type;
    id.mSubtype = subtype;
    id.mInstrumentId = instrument;
    id.mMode = mode;
    id.mSoundDesigner = "Me";
    return id;
}

class ToolbarTest : public BuilderFixture
{
protected:
    void SetUp() override
    {
        // Has to run first: the folder and the builder used below come from the base fixture.
        BuilderFixture::SetUp();
        const fs::path presets = fs::path(folder->Path()) / "Presets";
        // The database file lies in this folder, so the folder is made before the controller is
        // given the path.
        fs::create_directories(presets);
        // The controller gets the plain address of the manager, while the manager takes ownership
        // of the controller below.
        auto controller = std::make_unique<PresetBrowserController>((presets / "db.db3").string(), &manager);
        controller->SetPresetIndex(Korvane::JuceKorvaneLib::MakePresetDatabaseIndex((presets / "db.db3").string()));
        // Taken before the move, which leaves the unique_ptr empty. A test that gives the manager
        // another controller works with its own pointer from then on.
        browserController = controller.get();
        manager.SetPresetBrowserController(std::move(controller));
        // Instrument 26 has one preset of mode 1 (Multi 26) and one of mode 0 (Single 26), so a
        // list for 26 shows whether the mode is respected. The three presets of instrument 66 all
        // have mode 0.
        const PresetDataId all[] = {
            Preset("Rhodes", "Keys", "Lofi Keys", 66, 0),   Preset("Bells One", "Keys", "Bells", 66, 0),
            Preset("Deep", "Bass", "Sub Bass", 66, 0),      Preset("Multi 26", "Pad", "Choir", 26, 1),
            Preset("Single 26", "Lead", "Solo Lead", 26, 0), Preset("Multi 105", "Drums", "Kick", 105, 1),
        };
        for (const PresetDataId& id : all) {
            const fs::path file = presets / (id.mName + ".qvp");
            // Write gets the path relative to the temporary folder, the database the full one. The
            // file name is the preset's name plus ".qvp", which later tests rely on when they
            // compare paths.
            folder->Write(fs::relative(file, folder->Path()).string(), "preset");
            browserController->AddOrUpdatePreset(id, file.string(), 1000);
        }
        // Serves the builder the base fixture made; Make replaces that builder and sets the
        // manager again.
        builder->GetShared().mPresetManager = &manager;
    }
    void TearDown() override
    {
        // The manager is a member of this class, so it is still alive while the base class cleans
        // up.
        BuilderFixture::TearDown();
    }
    // Builds one toolbar browser titled "tb" and stores it in browser. The attributes are spliced
    // into the opening tag, so they must be complete XML attributes such as
    // show-subtypes-for-types="Keys", or empty.
    bool Make(const std::string& attributes)
    {
        NewBuilder();
        // The shared data belongs to the builder, so the manager must be set after NewBuilder and
        // before Build: the browser's build fails when it finds no preset browser controller.
        builder->GetShared().mPresetManager = &manager;
        // The strip and the two templates are children of the browser and are tied to it by title:
        // tb_strip, tb_list and tb_item must match the three attributes that name them.
        const std::string gui =
            "<rootnode><components>" + MCBTest::kMessagePopup + "<MCBToolbarPresetBrowser title=\"tb\" x=\"0\" y=\"0\" w=\"400\" h=\"200\""
            " list-container=\"tb_strip\" list-template=\"tb_list\" item-template=\"tb_item\""
            " animation-duration-ms=\"0\" " + attributes + ">"
            "<smartcomponent title=\"tb_strip\" x=\"0\" y=\"0\" w=\"400\" h=\"200\"/>"
            "<MCBBrowserlistcontainer title=\"tb_list\" x=\"0\" y=\"0\" w=\"200\" h=\"200\"/>"
            "<MCBBrowsertextitem title=\"tb_item\" x=\"0\" y=\"0\" w=\"200\" h=\"20\" bg-color=\"FF262320\""
            " bg-active-color=\"FFC06020\" text-color=\"FFE8E0D8\" text-fontsize=\"13\"/>"
            "</MCBToolbarPresetBrowser></components></rootnode>";
        // Returns before browser is updated, so callers assert on the result before they use the
        // pointer.
        if (!Build(gui))
            return false;
        // Gives null when "tb" is missing or is another kind of component, and Make then reports
        // failure.
        browser = dynamic_cast<MCBToolbarBrowser*>(Comp("tb"));
        return browser != nullptr;
    }
    // Joins the names of the direct children in list order, as in "All,Bass,Keys"; a node without
    // children gives an empty string. Deeper levels are left out.
    static std::string Names(const MCBTreeNode& node)
    {
        std::string out;
        for (const auto& child : node.GetChildren())
            out += (out.empty() ? "" : ",") + std::string(child->GetName());
        return out;
    }
    // Looks up a preset under a category by path, "Bass/Deep" for example. The result is null when
    // either part is missing, and tests use that to check that an entry exists.
    MCBTreeNode* Entry(const std::string& category, const std::string& name) const
    {
        return browser->GetRoot()->FindNodeByPath(category + "/" + name);
    }

    BasicPresetManager manager;
    // Not owned: the manager holds the controller that SetUp created.
    PresetBrowserController* browserController = nullptr;
    // Set by Make and part of the current builder's GUI, so each new Make replaces it.
    MCBToolbarBrowser* browser = nullptr;
};

// The current preset's instrument chooses the lists: 0 means every
// instrument in every mode, 26 and 105 the multi presets of that instrument.
TEST_F(ToolbarTest, CategoriesFollowTheInstrument)
{
    // Holds the current preset's instrument, then what the browser should report as instrument and
    // mode, then the names of the categories and of the presets under "All".
    struct Case
    {
        int32_t instrument;
        int32_t listedId;
        int32_t mode;
        const char* categories;
        const char* all;
    };
    // With 26 only Multi 26 is listed, because Single 26 has mode 0 and the list asks for mode 1.
    // With 66 the mode is 2 and the presets of mode 0 appear; the row for 0 shows that mode 2 lets
    // presets of both modes through.
    const Case cases[] = {
        {0, 111, 2, "All,Bass,Drums,Keys,Lead,Pad", "Bells One,Deep,Multi 105,Multi 26,Rhodes,Single 26"},
        {26, 26, 1, "All,Pad", "Multi 26"},
        {105, 105, 1, "All,Drums", "Multi 105"},
        {66, 66, 2, "All,Bass,Keys", "Bells One,Deep,Rhodes"},
    };
    for (const Case& c : cases) {
        // The name "None" matches no stored preset, so what is listed depends on the instrument
        // alone.
        manager.GetCurrentPreset().mId = Preset("None", "", "", c.instrument, 0);
        manager.GetCurrentPreset().mChildren.clear();
        // A new browser for each row keeps the tree and selection of the row before out of the
        // result.
        ASSERT_TRUE(Make("")) << Error();
        browser->RefreshData();
        ASSERT_NE(browser->GetRoot(), nullptr);
        EXPECT_EQ(browser->GetInstrumentId(), c.listedId) << c.instrument;
        EXPECT_EQ(browser->GetPresetMode(), c.mode) << c.instrument;
        EXPECT_EQ(Names(*browser->GetRoot()), c.categories) << c.instrument;
        std::vector<std::string> all;
        // Child 0 is "All", the first name in each row's category list.
        for (const auto& e : browser->GetRoot()->GetChildAt(0)->GetChildren())
            all.push_back(std::string(e->GetName()));
        // The order under "All" is not under test here; sorting makes the comparison with the
        // alphabetical literal independent of it.
        std::sort(all.begin(), all.end());
        std::string joined;
        for (const std::string& n : all)
            joined += (joined.empty() ? "" : ",") + n;
        EXPECT_EQ(joined, c.all) << c.instrument;
    }

    // A multi (instrument 1) lists the presets of its selected part's instrument.
    manager.GetCurrentPreset().mId = Preset("Multi", "", "", 1, 1);
    // Part numbers count from 1: part 2 is the second child, with instrument 105.
    manager.GetCurrentPreset().mChildren = {Preset("Part 1", "", "", 66, 0), Preset("Part 2", "", "", 105, 0)};
    struct Part
    {
        int32_t part;
        int32_t listedId;
        const char* categories;
    };
    // Part 3 lies past the two children, so the browser falls back to the multi's own instrument
    // 1. No stored preset has that instrument, which leaves "All" as the only category.
    const Part parts[] = {{2, 105, "All,Drums"}, {1, 66, "All,Bass,Keys"}, {3, 1, "All"}};
    for (const Part& p : parts) {
        // The part is chosen before the browser is built and refreshed, so the lists are made for
        // it.
        browserController->SelectPart(p.part);
        ASSERT_TRUE(Make("")) << Error();
        browser->RefreshData();
        EXPECT_EQ(browser->GetInstrumentId(), p.listedId) << p.part;
        EXPECT_EQ(Names(*browser->GetRoot()), p.categories) << p.part;
    }
    browserController->SelectPart(0);
    manager.GetCurrentPreset().mChildren.clear();
}

// Configured types give way to their subtypes, in the type table's order;
// a configured type without presets adds nothing.
TEST_F(ToolbarTest, ConfiguredTypesShowTheirSubtypes)
{
    manager.GetCurrentPreset().mId = Preset("Rhodes", "Keys", "Lofi Keys", 66, 0);
    ASSERT_TRUE(Make("show-subtypes-for-types=\"Keys;Pad;\"")) << Error();
    // The trailing semicolon of "Keys;Pad;" must not add an empty third entry.
    EXPECT_EQ(browser->GetShowSubtypesForTypes(), (std::vector<std::string>{"Keys", "Pad"}));
    browser->RefreshData();
    // Keys is replaced by its two subtypes, with Lofi Keys ahead of Bells although the alphabet
    // would turn them round. Bass is not configured and stays a type; Pad has no preset for
    // instrument 66 and is left out.
    EXPECT_EQ(Names(*browser->GetRoot()), "All,Lofi Keys,Bells,Bass");
    EXPECT_NE(Entry("Lofi Keys", "Rhodes"), nullptr);
    // No filter: the initial node is the current preset under "All".
    EXPECT_EQ(browser->GetSelectedNode(), Entry("All", "Rhodes"));
    EXPECT_EQ(browser->GetLastCategory(), "All");

    // Shown in a window: the categories and the presets of "All".
    juce::Component window;
    window.setBounds(0, 0, root->getWidth(), root->getHeight());
    // The root component is taken out of a parent it may already have, so that the window below
    // can hold it.
    if (root->getParentComponent() != nullptr)
        root->getParentComponent()->removeChildComponent(root.get());
    window.addAndMakeVisible(root.get());
    // Gives the window a native peer, so the browser is opened inside a component that is really
    // on the desktop.
    window.addToDesktop(juce::ComponentPeer::windowIsTemporary);
    window.setVisible(true);
    browser->OpenComponent();
    // Asserted, not just expected, because the next line indexes the lists. The two are the
    // categories and the presets of the selected category.
    ASSERT_EQ(browser->GetLists().size(), 2u);
    EXPECT_EQ(browser->GetLists()[0]->GetSelectedIndex(), 0);
    // Only checks that an image was painted; how it looks is left to whoever opens the saved file.
    EXPECT_TRUE(Korvane::TestSupport::PaintAndSave(*browser, "widgets/mcb_toolbar_browser.png").isValid());
    // The window is a local that does not own its child, so root is detached and goes on belonging
    // to the fixture.
    window.removeChildComponent(root.get());
    window.removeFromDesktop();

    // An effect's configured type gives way to the subtypes of the effect
    // taxonomy.
    const std::vector<std::string> effects = Korvane::JuceKorvaneLib::GetEffectProductIds();
    // Guards the call of front(), which must not be made on an empty vector.
    ASSERT_FALSE(effects.empty());
    // The product ids are strings, while a preset stores its instrument as a number.
    const int32_t effect = std::stoi(effects.front());
    const PresetDataId echo = Preset("Echo", "Delay", "Tape Delay", effect, 0);
    const fs::path file = fs::path(folder->Path()) / "Presets" / "Echo.qvp";
    folder->Write(fs::relative(file, folder->Path()).string(), "preset");
    // Added here and not in SetUp, so the lists the other tests expect stay as they are.
    browserController->AddOrUpdatePreset(echo, file.string(), 1000);
    manager.GetCurrentPreset().mId = echo;
    ASSERT_TRUE(Make("show-subtypes-for-types=\"Delay\"")) << Error();
    browser->RefreshData();
    // Of the stored presets only Echo carries this effect's id, so nothing but "All" and its
    // subtype category appears.
    EXPECT_EQ(Names(*browser->GetRoot()), "All,Tape Delay");
    EXPECT_NE(Entry("Tape Delay", "Echo"), nullptr);
}

// One selected type and nothing else: the current preset in that type's
// category, or the category itself; the "Filter" category lists the results.
// With a search besides the type, the current preset is the one of the
// results.
TEST_F(ToolbarTest, TheInitialNodeFollowsTheTypeFilter)
{
    struct Case
    {
        PresetDataId current;
        bool search;
        const char* expected;
    };
    // Deep is a Bass preset and is found in that category. Rhodes is not, so the category node
    // itself is selected. With the search on, the same Deep is taken from "Filter" and no longer
    // from "Bass".
    const Case cases[] = {
        {Preset("Deep", "Bass", "Sub Bass", 66, 0), false, "Bass/Deep"},
        {Preset("Rhodes", "Keys", "Lofi Keys", 66, 0), false, "Bass"},
        {Preset("Deep", "Bass", "Sub Bass", 66, 0), true, "Filter/Deep"},
    };
    for (const Case& c : cases) {
        manager.GetCurrentPreset().mId = c.current;
        browserController->SetTextFilter(c.search);
        browserController->SetTypeSelection({"Bass"});
        // The test fills the result list itself, since setting the type selection is a separate
        // call. Deep is the only Bass preset of instrument 66, so it is the one entry "Filter"
        // should show.
        browserController->SetResultList(browserController->GetPresetsByTypesAndPacks(2, "", 2, "Bass", 66, "", {}, true));
        ASSERT_TRUE(Make("")) << Error();
        browser->RefreshData();
        EXPECT_EQ(Names(*browser->GetRoot()), "All,Filter,Bass,Keys") << c.expected;
        EXPECT_EQ(Names(*browser->GetRoot()->FindNodeByPath("Filter")), "Deep");
        // Without this check a missing selection and a path that is not found would both be null
        // and compare as equal.
        ASSERT_NE(browser->GetSelectedNode(), nullptr) << c.expected;
        EXPECT_EQ(browser->GetSelectedNode(), browser->GetRoot()->FindNodeByPath(c.expected)) << c.expected;
    }
    browserController->SetTypeSelection({});
    browserController->SetTextFilter(false);
}

// A pick from a subtype or type category sets that filter; a pick under
// "All" afterwards clears them; the picked preset becomes the selected one.
TEST_F(ToolbarTest, PicksSetAndClearTheFilters)
{
    manager.GetCurrentPreset().mId = Preset("Rhodes", "Keys", "Lofi Keys", 66, 0);
    ASSERT_TRUE(Make("show-subtypes-for-types=\"Keys\"")) << Error();
    browser->RefreshData();
    struct Case
    {
        const char* category;
        const char* preset;
        std::vector<std::string> types;
        std::vector<std::string> subtypes;
    };
    // The rows run in order on one browser, each starting from the filters the row before left.
    // The "All" rows therefore prove that a filter is cleared: the first drops the subtype Lofi
    // Keys, the second the type Bass.
    const Case cases[] = {
        {"Lofi Keys", "Rhodes", {}, {"Lofi Keys"}},
        {"All", "Deep", {}, {}},
        {"Bass", "Deep", {"Bass"}, {}},
        {"All", "Bells One", {}, {}},
    };
    for (const Case& c : cases) {
        // Looked up anew for each row, because a pick can change the categories and a node kept
        // from before might no longer be in the tree.
        MCBTreeNode* entry = Entry(c.category, c.preset);
        ASSERT_NE(entry, nullptr) << c.category << "/" << c.preset;
        browser->SelectNode(entry, false, false);
        EXPECT_EQ(browserController->GetTypeSelection(), c.types) << c.category << "/" << c.preset;
        EXPECT_EQ(browserController->GetSubtypeSelection(), c.subtypes) << c.category << "/" << c.preset;
        EXPECT_EQ(browserController->GetSelectedPreset().mName, c.preset);
        EXPECT_EQ(browser->GetLastCategory(), c.category);
    }
    // Browsing (pre-selecting) changes no filter.
    browser->SelectNode(Entry("Bass", "Deep"), true, false);
    // The last row left the filters empty, and a real pick of Bass/Deep would have set {"Bass"};
    // an empty list shows that the second argument true kept the filters out of it.
    EXPECT_TRUE(browserController->GetTypeSelection().empty());
    EXPECT_FALSE(browser->DeleteNodeData(Entry("Bass", "Deep")));
}

// The filters a pick sets are the preset browser's own type and subtype
// filters, and its row of active filters follows them.
TEST_F(ToolbarTest, APickSetsThePresetBrowsersFilters)
{
    // The controller hands out its index through a more general type; the cast reaches the
    // database browser whose type and subtype controllers are checked below.
    auto* index = dynamic_cast<Korvane::JuceKorvaneLib::PresetDatabaseIndex*>(browserController->GetPresetIndex());
    ASSERT_NE(index, nullptr);
    Korvane::JuceKorvaneLib::DatabaseBrowserController& database = index->GetBrowser();
    // A view that ignores the names it is sent; the test needs it only as something to register
    // with the two filter controllers.
    struct List : Korvane::JuceKorvaneLib::IFilterListView
    {
        void FillWithNames(const std::vector<std::string>&, int32_t, bool) override {}
    };
    List types, subtypes;
    // Registered by address while the views are locals, so each AddComponent has its
    // RemoveComponent at the end of the test.
    database.GetTypesController().AddComponent(&types);
    database.GetSubtypesController().AddComponent(&subtypes);
    manager.GetCurrentPreset().mId = Preset("Rhodes", "Keys", "Lofi Keys", 66, 0);
    ASSERT_TRUE(Make("show-subtypes-for-types=\"Keys\"")) << Error();
    browser->RefreshData();
    struct Case
    {
        const char* category;
        const char* preset;
        std::vector<std::string> types;
        std::vector<std::string> subtypes;
        std::vector<std::string> active;
    };
    // The second row follows a subtype pick directly, with no "All" between them: setting the type
    // Bass has to drop the subtype Lofi Keys as well, or two active filters would show.
    const Case cases[] = {
        {"Lofi Keys", "Rhodes", {}, {"Lofi Keys"}, {"Lofi Keys"}},
        {"Bass", "Deep", {"Bass"}, {}, {"Bass"}},
        {"All", "Bells One", {}, {}, {}},
    };
    for (const Case& c : cases) {
        browser->SelectNode(Entry(c.category, c.preset), false, false);
        const std::string what = std::string(c.category) + "/" + c.preset;
        EXPECT_EQ(database.GetTypesController().GetSelectedItems(), c.types) << what;
        EXPECT_EQ(database.GetSubtypesController().GetSelectedItems(), c.subtypes) << what;
        EXPECT_EQ(database.GetActiveFilterList().GetNames(), c.active) << what;
    }
    // Both views are taken out before they leave scope, as the controllers belong to the index and
    // live on.
    database.GetTypesController().RemoveComponent(&types);
    database.GetSubtypesController().RemoveComponent(&subtypes);
}

// Picking under "All" after a type category, with browsing mode 0, clears
// the filters and the "Filter" category goes.
TEST_F(ToolbarTest, TheFilterCategoryFollowsThePicks)
{
    manager.GetCurrentPreset().mId = Preset("Deep", "Bass", "Sub Bass", 66, 0);
    // A single selected type with its results puts the browser in the filtered state, so "Filter"
    // is there and the initial node is Bass/Deep. The two assertions below confirm this start
    // before the pick is made.
    browserController->SetTypeSelection({"Bass"});
    browserController->SetResultList(browserController->GetPresetsByTypesAndPacks(2, "", 2, "Bass", 66, "", {}, true));
    ASSERT_TRUE(Make("")) << Error();
    browser->RefreshData();
    ASSERT_EQ(Names(*browser->GetRoot()), "All,Filter,Bass,Keys");
    ASSERT_EQ(browser->GetLastCategory(), "Bass");

    // There is no RefreshData between this pick and the checks, so the pick itself must bring the
    // categories up to date.
    browser->SelectNode(Entry("All", "Rhodes"), false, false);
    EXPECT_TRUE(browserController->GetTypeSelection().empty());
    EXPECT_EQ(Names(*browser->GetRoot()), "All,Bass,Keys");
    EXPECT_EQ(browser->GetLastCategory(), "All");
    EXPECT_EQ(browserController->GetSelectedPreset().mName, "Rhodes");
}

// What the preset toolbar and the browser's attached view are told.
struct RecordingToolbar : Korvane::JuceKorvaneLib::IPresetLoadResultView
{
    void ShowPresetLoadResult(int32_t) override {}
    void ShowCurrentPreset(const PresetDataId& id, const fs::path& path) override
    {
        shown.push_back(id.mName + "@" + path.filename().string());
    }
    std::vector<std::string> shown;
};
// Answers with a flag that each row of the test sets, so both answers can be tried on one
// controller.
struct AttachedView : Korvane::JuceKorvaneLib::IPresetBrowserAttachedView
{
    bool WantsBrowserNotification() const override { return wants; }
    bool wants = true;
};
// Stands in for the real controller and counts the notifications without passing them on to the
// view.
struct NotifiedController : PresetBrowserController
{
    using PresetBrowserController::PresetBrowserController;
    // The two weights keep the calls apart: a total of 1 can only be one call with true, while a
    // call with false would add 100.
    void NotifyAttachedView(bool changed) override { notified += changed ? 1 : 100; }
    int notified = 0;
};

// A pick becomes the preset browser's current preset (its file, no list
// places) and the preset toolbar is told to show and load it; a pick that
// leaves the filters as they are tells the attached view when it asks.
TEST_F(ToolbarTest, APickIsShownInTheToolbarAndBecomesTheCurrentPreset)
{
    const fs::path presets = fs::path(folder->Path()) / "Presets";
    auto own = std::make_unique<NotifiedController>((presets / "db.db3").string(), &manager);
    own->SetPresetIndex(Korvane::JuceKorvaneLib::MakePresetDatabaseIndex((presets / "db.db3").string()));
    // Both files exist already from SetUp; only the entries are added through this controller.
    for (const PresetDataId& id : {Preset("Rhodes", "Keys", "Lofi Keys", 66, 0), Preset("Deep", "Bass", "Sub Bass", 66, 0)})
        own->AddOrUpdatePreset(id, (presets / (id.mName + ".qvp")).string(), 1000);
    NotifiedController* controller = own.get();
    // Must come before Make, so that the browser is built against this controller. From here on
    // the test uses its own pointer, not browserController.
    manager.SetPresetBrowserController(std::move(own));
    RecordingToolbar toolbar;
    AttachedView view;
    // The toolbar and the view are locals registered by address, hence the two null calls at the
    // end.
    controller->SetPresetToolbar(&toolbar);
    controller->SetAttachedView(&view);
    manager.GetCurrentPreset().mId = Preset("Rhodes", "Keys", "Lofi Keys", 66, 0);
    ASSERT_TRUE(Make("")) << Error();
    browser->RefreshData();

    struct Case
    {
        const char* category;
        const char* preset;
        bool viewWants;
        int notified;
    };
    const Case cases[] = {
        {"Bass", "Deep", true, 0},     // the type filter is set
        {"All", "Rhodes", true, 1},    // the filters are cleared, not set
        {"All", "Deep", false, 0},     // the view does not ask
    };
    for (const Case& c : cases) {
        view.wants = c.viewWants;
        // The counter and the record are cleared for each row, so the checks see only what that
        // one pick caused.
        controller->notified = 0;
        toolbar.shown.clear();
        browser->SelectNode(Entry(c.category, c.preset), false, false);
        const std::string what = std::string(c.category) + "/" + c.preset;
        // Comparing with a vector of one element also proves that the toolbar was told exactly
        // once.
        EXPECT_EQ(toolbar.shown, std::vector<std::string>{std::string(c.preset) + "@" + c.preset + ".qvp"}) << what;
        EXPECT_EQ(controller->GetSelectedPreset().mName, c.preset) << what;
        EXPECT_EQ(controller->GetCurrentPresetPath(), presets / (std::string(c.preset) + ".qvp")) << what;
        // The pair (-1, -1) stands for no place in a list: the preset was picked in the toolbar
        // browser, not from the result list.
        EXPECT_EQ(controller->GetCurrentPresetPositions(), std::make_pair(-1, -1)) << what;
        EXPECT_EQ(controller->notified, c.notified) << what;
    }
    // Browsing tells nobody.
    toolbar.shown.clear();
    browser->SelectNode(Entry("Bass", "Deep"), true, false);
    EXPECT_TRUE(toolbar.shown.empty());
    // The controller belongs to the fixture's manager and outlives these locals, so it must let go
    // of them here.
    controller->SetPresetToolbar(nullptr);
    controller->SetAttachedView(nullptr);
}

// The result whose file is asked for becomes current; an unknown file
// clears the current preset.
TEST_F(ToolbarTest, AResultIsSelectedByItsFile)
{
    const fs::path presets = fs::path(folder->Path()) / "Presets";
    // Rhodes and Bells One are the two Keys presets of instrument 66, which gives the two results
    // asserted next.
    browserController->SetResultList(browserController->GetPresetsByTypesAndPacks(2, "", 2, "Keys", 66, "", {}, true));
    ASSERT_EQ(browserController->GetResultList().size(), 2u);
    // The name is read from the list, so the test does not depend on which of the two comes
    // second.
    const PresetDataId second = browserController->GetResultList()[1];
    EXPECT_TRUE(browserController->SelectResultByPath(presets / (second.mName + ".qvp")));
    EXPECT_EQ(browserController->GetSelectedPreset().mName, second.mName);
    // The first number is the place in the result list, counted from 0, so the second result is 1.
    EXPECT_EQ(browserController->GetCurrentPresetPositions().first, 1);
    EXPECT_EQ(browserController->ResetBrowsingState(true).mName, second.mName);
    // No result has this file. The call returns false and also drops the preset selected above, as
    // the empty name, empty path and (-1, -1) show.
    EXPECT_FALSE(browserController->SelectResultByPath(presets / "Nowhere.qvp"));
    EXPECT_TRUE(browserController->GetSelectedPreset().mName.empty());
    EXPECT_TRUE(browserController->GetCurrentPresetPath().empty());
    EXPECT_EQ(browserController->GetCurrentPresetPositions(), std::make_pair(-1, -1));
}

// A manager alone is not enough: this one was never given a controller, so Build must return false
// with a message that names the reason.
TEST_F(ToolbarTest, WithoutAControllerTheBuildFails)
{
    BasicPresetManager bare;
    NewBuilder();
    builder->GetShared().mPresetManager = &bare;
    EXPECT_FALSE(Build("<rootnode><components><MCBToolbarPresetBrowser title=\"tb\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/>"
                       "</components></rootnode>"));
    EXPECT_NE(Error().find("The preset Browser Controller hasn't been created yet"), std::string::npos) << Error();
}

}  // namespace
}  // namespace MCBToolbarBrowserTest
