// How a store view binds to the store controller once the GUI is loaded:
// only the first store view of an editor serves the controller, and the
// scrolling area of the pack lists is looked up by name, its absence logged.
// And which packs a pack list of a given kind shows.
#include <filesystem>
#include <fstream>
#include <mutex>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "OfferFixtures.h"
#include "StoreTestSupport.h"
#include "basictools/Log.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"
#include "jucekorvanelib/widgets/soundstore/PurchasablePacksFilter.h"
#include "jucekorvanelib/widgets/soundstore/SoundStore.h"
#include "jucekorvanelib/widgets/soundstore/SoundStoreRegistration.h"

namespace BuilderTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
namespace fs = std::filesystem;

// CountLines searches for this text inside each captured line, so whatever the logger puts before
// or after it does not matter, but the wording itself must match what the store logs.
constexpr const char* kViewportWarning = "No ZoomableComponent named 'Sound Banks Viewport' found";

// Title and children are pasted in without XML escaping, so callers must pass text that is already
// valid markup. The title is also the name under which View looks the widget up.
std::string Store(const std::string& title, const std::string& children)
{
    return "<soundstore title=\"" + title + "\" x=\"0\" y=\"0\" w=\"400\" h=\"300\">" + children + "</soundstore>";
}

std::string Page(const std::string& stores)
{
    // The editor's message popup, which the store's lists ask for.
    return "<rootnode><components x=\"0\" y=\"0\" w=\"800\" h=\"300\">" + kMessagePopup + stores +
           "</components></rootnode>";
}

// The fixture is itself the log's output: SetUp installs it with SetOutput and OnNewLine collects
// what the store logs while a page is built.
class StoreViewBindingTest : public BuilderFixture, public StoreTest::StoreFixture, public CLog::Output
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        RegisterSoundStoreElements(builder->GetElementRegistry());
        // The raw pointer is taken before the move below empties store. The manager owns the
        // controller from then on, so ctrl stays usable until TearDown resets it there.
        ctrl = store.get();
        manager.SetPresetBrowserController(std::move(store));
        indexPtr->GetScanner().WaitForScan();
        builder->GetShared().mPresetManager = &manager;

        // The store's warnings go to the category "browser".
        std::random_device rd;
        // The random suffix keeps test processes running at the same time from sharing, and
        // deleting, one another's directory.
        logDir = fs::temp_directory_path() / ("qv_storebind_" + std::to_string(rd()));
        fs::create_directories(logDir);
        const fs::path conf = logDir / "log.conf";
        // The temporary stream is destroyed at the end of this statement, which flushes and closes
        // the file before LoadConf reads it.
        std::ofstream(conf) << "LogInRelease 1\nLogOutputColors 0\nbrowser debug\n";
        // Dropping the current instance makes GetInstance start a new log, so settings loaded
        // earlier in the process do not mix with this configuration.
        CLog::Destroy();
        CLog& log = CLog::GetInstance();
        {
            std::lock_guard<std::mutex> lock(log.GetLock());
            log.LoadConf(conf.string(), "", true);
        }
        log.SetOutput(this);
    }
    void TearDown() override
    {
        // The order matters. The log lets go of this object first, then the widgets are torn down,
        // and the controller goes last because a bound view clears its registration there when it
        // is destroyed.
        CLog::GetInstance().SetOutput(nullptr);
        CLog::Destroy();
        BuilderFixture::TearDown();
        manager.SetPresetBrowserController(nullptr);
        std::error_code ec;
        // With an error code passed in, a failed removal is ignored instead of throwing out of
        // TearDown.
        fs::remove_all(logDir, ec);
    }
    void OnNewLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(linesMutex);
        lines.push_back(line);
    }
    // Counts matching lines, not occurrences: a line holding the text twice adds one.
    int CountLines(const std::string& text)
    {
        std::lock_guard<std::mutex> lock(linesMutex);
        int n = 0;
        for (const std::string& line : lines)
            n += line.find(text) != std::string::npos ? 1 : 0;
        return n;
    }
    // Gives null both when there is no such component and when the name belongs to another type,
    // so tests assert on the result before using it.
    SoundStore* View(const std::string& name) { return dynamic_cast<SoundStore*>(Comp(name)); }

    SoundStoreController* ctrl = nullptr;
    fs::path logDir;
    // Guards lines, which OnNewLine fills from whichever thread logs while the test clears or
    // counts them.
    std::mutex linesMutex;
    std::vector<std::string> lines;
};

TEST_F(StoreViewBindingTest, OnlyTheFirstStoreViewServesTheControllerAndKeepsItWhenTheOtherGoes)
{
    ASSERT_TRUE(Build(Page(Store("Sound Store", "") + Store("Second Store", ""))));
    SoundStore* first = View("Sound Store");
    SoundStore* second = View("Second Store");
    ASSERT_NE(first, nullptr);
    ASSERT_NE(second, nullptr);

    ASSERT_NE(ctrl->GetSoundStore(), nullptr);
    EXPECT_NE(first->IsAttached(), second->IsAttached()) << "exactly one view is bound";
    // The pair is sorted by the flag, not by position on the page, so the checks below hold
    // whichever view was bound.
    SoundStore* bound = first->IsAttached() ? first : second;
    SoundStore* other = first->IsAttached() ? second : first;
    EXPECT_EQ(ctrl->GetSoundStore(), static_cast<ISoundStoreView*>(bound));

    // The view that stayed apart goes: the controller still talks to the
    // bound one.
    auto* holder = dynamic_cast<DeclarativeUI::SmartComponent*>(other->getParentComponent());
    ASSERT_NE(holder, nullptr);
    // The name entry is erased first, while the widget can still tell its name, so that the shared
    // map keeps no pointer to a deleted component.
    builder->GetShared().mComponents.erase(other->GetComponentName());
    holder->DeleteChild(other);
    EXPECT_EQ(ctrl->GetSoundStore(), static_cast<ISoundStoreView*>(bound));
    EXPECT_TRUE(bound->IsAttached());
}

TEST_F(StoreViewBindingTest, TheBoundViewGoingFreesTheControllerForTheNextBuild)
{
    ASSERT_TRUE(Build(Page(Store("Sound Store", ""))));
    ASSERT_TRUE(View("Sound Store")->IsAttached());
    // The editor is built again: the widgets of the first build go first.
    NewBuilder();
    // The new builder needs the same wiring as in SetUp, the manager and the store elements,
    // before it can build a store page.
    builder->GetShared().mPresetManager = &manager;
    RegisterSoundStoreElements(builder->GetElementRegistry());
    // Checked between the two builds: a pointer left over from the destroyed view would dangle and
    // keep the next view from binding.
    EXPECT_EQ(ctrl->GetSoundStore(), nullptr);
    ASSERT_TRUE(Build(Page(Store("Sound Store", ""))));
    SoundStore* rebuilt = View("Sound Store");
    ASSERT_NE(rebuilt, nullptr);
    EXPECT_TRUE(rebuilt->IsAttached());
    EXPECT_EQ(ctrl->GetSoundStore(), static_cast<ISoundStoreView*>(rebuilt));
}

TEST_F(StoreViewBindingTest, TheBanksViewportIsFoundByNameAndItsAbsenceIsLogged)
{
    struct Case
    {
        // Besides naming the trace, the label selects the expected browse page below, so renaming
        // the nested case means changing that comparison too.
        const char* label;
        std::string children;
        bool found;
    };
    const Case cases[] = {
        {"a zoomable area", "<zoomablecomponent title=\"Sound Banks Viewport\" x=\"0\" y=\"0\" w=\"300\" h=\"200\" "
         "attached_comp=\"Sound Banks\"><smartcomponent title=\"Sound Banks\" x=\"0\" y=\"0\" w=\"300\" "
         "h=\"200\"/></zoomablecomponent>",
         true},
        {"nested in a panel",
         "<smartcomponent title=\"Store Browse Page\" x=\"0\" y=\"0\" w=\"400\" h=\"300\">"
         "<zoomablecomponent title=\"Sound Banks Viewport\" x=\"0\" y=\"0\" w=\"300\" h=\"200\" "
         "attached_comp=\"Sound Banks\"><smartcomponent title=\"Sound Banks\" x=\"0\" y=\"0\" w=\"300\" "
         "h=\"200\"/></zoomablecomponent></smartcomponent>",
         true},
        {"another kind of component",
         "<smartcomponent title=\"Sound Banks Viewport\" x=\"0\" y=\"0\" w=\"300\" h=\"200\"/>", false},
        {"none", "", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.label);
        // Replacing the builder destroys the previous case's view and frees the controller;
        // otherwise this case's view would not be attached.
        NewBuilder();
        builder->GetShared().mPresetManager = &manager;
        RegisterSoundStoreElements(builder->GetElementRegistry());
        {
            // Cleared after the old widgets are gone and before the build, so the count covers
            // this case's lines alone.
            std::lock_guard<std::mutex> lock(linesMutex);
            lines.clear();
        }
        ASSERT_TRUE(Build(Page(Store("Sound Store", c.children))));
        SoundStore* view = View("Sound Store");
        ASSERT_NE(view, nullptr);
        ASSERT_TRUE(view->IsAttached());
        EXPECT_EQ(view->GetBanksViewport() != nullptr, c.found);
        if (c.found)
        {
            EXPECT_EQ(view->GetBanksViewport(), dynamic_cast<ZoomableComponent*>(Comp("Sound Banks Viewport")));
        }
        // A component with the right name but the wrong type counts as absent: it gives one
        // warning, just like an empty store.
        EXPECT_EQ(CountLines(kViewportWarning), c.found ? 0 : 1);
        // The browse page is found wherever it is; the others are missing.
        EXPECT_EQ(view->GetBrowsePage(), c.label == std::string("nested in a panel") ? Comp("Store Browse Page")
                                                                                     : nullptr);
        EXPECT_EQ(view->GetHomePage(), nullptr);
        EXPECT_EQ(view->GetLibraryPage(), nullptr);
        EXPECT_FALSE(view->IsPackPanelShown()) << "no page on screen";
    }
}

TEST_F(StoreViewBindingTest, ARegularPriceListShowsOnlyThePacksSoldAtTheirUsualPrice)
{
    std::vector<PurchasableContent> offers;
    // The id doubles as the day in January 2024, so a higher id means a newer pack: pack 9 is
    // dated 9 January, pack 3 the 3rd.
    for (int32_t id : {3, 5, 7, 9})
    {
        PurchasableContent offer = TestOffers::Offer(id);
        offer.mDate = boost::gregorian::date(2024, 1, id);
        offer.mSecondPrice = offer.mPrice; // at its regular price
        offers.push_back(offer);
    }
    // Each of these three changes takes one pack off its regular price in a different way. Indexes
    // follow the id list, so offers[1] is pack 5, and pack 3 at index 0 stays untouched.
    offers[1].mText2 = "-30%";       // pack 5 has a discount
    offers[2].mSecondPrice = "US$25"; // pack 7 sells below its base price
    offers[3].mFlag1 = 2;             // pack 9 is free for now
    ctrl->SetPurchasablePacks(MakePurchasablePacks(offers, "quirvelv"));

    const std::string list = "<purchasablepacksfilter title=\"Sound Banks Promos List\" x=\"0\" y=\"0\" w=\"360\" "
                             "h=\"300\" item-h=\"118\" elem-by-row=\"2\"/>";
    ASSERT_TRUE(Build(Page(Store("Sound Store", list))));
    auto* promotions = dynamic_cast<PurchasablePacksFilter*>(Comp("Sound Banks Promos List"));
    ASSERT_NE(promotions, nullptr);
    ctrl->UpdateStoreLists();
    // The regular kind is asked of the controller directly, without a widget. The list built above
    // shows the other three packs.
    EXPECT_EQ(ctrl->GetPackNames(SoundStoreController::kListRegularPrice), (std::vector<std::string>{"Pack 3"}));
    // The two kinds split the packs between them, newest first.
    EXPECT_EQ(promotions->GetTileNames(), (std::vector<std::string>{"Pack 9", "Pack 7", "Pack 5"}));
}

} // namespace
} // namespace BuilderTest
