// The store's widgets built by the builder from a small store page over a
// store controller on a real preset database: the five element names give
// the real widgets, the tiles and the pack page follow the packs' statuses
// and downloads, the preset list and the cart summary follow the controller.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <utility>

#include <unistd.h>

#include "BuilderTestSupport.h"
#include "OfferFixtures.h"
#include "StoreTestSupport.h"
#include "jucekorvanelib/DeclarativeUI/SimulatedMouseEvent.h"
#include "jucekorvanelib/graphics/RootRenderContext.h"
#include "jucekorvanelib/widgets/panels/StatusBars.h"
#include "jucekorvanelib/widgets/soundstore/PackInfoViewer.h"
#include "jucekorvanelib/widgets/soundstore/PurchasablePacksFilter.h"
#include "jucekorvanelib/widgets/soundstore/SoundStore.h"
#include "jucekorvanelib/widgets/soundstore/SoundStoreRegistration.h"
#include "jucekorvanelib/widgets/soundstore/StoreResultList.h"
#include "jucekorvanelib/widgets/presetbrowser/PresetBrowserRegistration.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"
#include "jucekorvanelib/widgets/presetbrowser/SmartFilledComponent.h"
#include "jucekorvanelib/widgets/text/SmartSearchBar.h"
#include "jucekorvanelib/widgets/text/TextRegistration.h"
#include "testsupport/Artefacts.h"

namespace BuilderTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
using Ctrl = SoundStoreController;
namespace fs = std::filesystem;

const std::string kListLook =
    "title-color=\"0xFFFFD060\" header-color=\"0xFF909090\" bar-color=\"0xFF3070C0\" font=\"&lt;Sans-Serif&gt;\" "
    "fontsize-title=\"14\" fontsize=\"12\" scrollbar-width=\"6\" row-height=\"20\" padding-x=\"0.01\" "
    "bg-hover-color=\"0xFF303840\" bg-active-color=\"0xFF2A5080\" text-hover-color=\"0xFFFFFFFF\" "
    "text-active-color=\"0xFFFFFFFF\" text-color-grey=\"0xFF9A9A9A\" bg-color=\"0xFF101418\" "
    "text-color=\"0xFFE8E8E8\"";

// The store's fonts and text colours, which the pack page requires.
std::string StoreConstants(const std::string& leftOut = {})
{
    std::string text = "<constants>";
    for (const char* font : {"STORE_FONT", "STORE_BOLD_FONT"})
        if (leftOut != font)
            text += std::string("<string name=\"") + font + "\" value=\"&lt;Sans-Serif&gt;\"/>";
    text += "<color name=\"STORE_TEXT_COLOR\" value=\"FFD8D8E0\"/><color name=\"STORE_BRIGHT_TEXT_COLOR\" "
            "value=\"FFFFFFFF\"/></constants>";
    return text;
}

// A pack list as the store page declares it: tiles of two per row whose
// drawables show the pack, and the hidden templates of the tiles' controls.
std::string TileList(const std::string& title, const std::string& geometry, const std::string& extra = {},
                     int perRow = 2)
{
    const std::string t = title;
    return "<purchasablepacksfilter title=\"" + t + "\" " + geometry + " item-h=\"100\" elem-by-row=\"" +
           std::to_string(perRow) + "\" "
           "padding=\"8\" item-bg-color=\"0xFF23262B\" text-color=\"0xFFE8E8E8\" notification-color=\"0xFF3AA0FF\" "
           "fontsize=\"12\" " + extra + ">"
           "<graphics>"
           "<drawable title=\"Sound Bank Name\" x=\"8\" y=\"6\" w=\"120\" h=\"20\" fontsize=\"14\" text-justify=\"33\" "
           "text-color=\"0xFFE8E8E8\"/>"
           "<drawable title=\"Sound Bank Count\" x=\"8\" y=\"28\" w=\"120\" h=\"16\" fontsize=\"12\" "
           "text-justify=\"33\" text-color=\"0xFFE8E8E8\"/>"
           "<drawable title=\"Sound Bank Baseline\" x=\"8\" y=\"46\" w=\"150\" h=\"16\" fontsize=\"11\" "
           "text-justify=\"33\" text-color=\"0xFF9AA0A6\"/>"
           "<drawable title=\"Sound Bank New Icon\" x=\"2\" y=\"2\" w=\"6\" h=\"6\" corner-size=\"3\"/>"
           "<drawable title=\"Sound Bank Play\" x=\"130\" y=\"40\" w=\"18\" h=\"18\" corner-size=\"9\" "
           "border-thickness=\"1\"/>"
           "</graphics>"
           "<button title=\"" + t + " Action Template\" x=\"8\" y=\"70\" w=\"100\" h=\"22\" text=\"\" fontsize=\"12\" "
           "bg-color=\"0xFF3AA0FF\" text-color=\"0xFFFFFFFF\"/>"
           "<spinner title=\"" + t + " Busy Template\" x=\"8\" y=\"70\" w=\"22\" h=\"22\" period=\"1\" "
           "bg-color=\"0xFF888888\"/>"
           "<button title=\"" + t + " Delete Template\" x=\"116\" y=\"70\" w=\"40\" h=\"22\" text=\"X\" "
           "bg-color=\"0xFF803030\" text-color=\"0xFFFFFFFF\"/>"
           "<button title=\"" + t + " Download Template\" x=\"134\" y=\"6\" w=\"20\" h=\"20\" text=\"v\" "
           "bg-color=\"0xFF2A5080\" text-color=\"0xFFFFFFFF\" text-color-active=\"0xFF112233\" "
           "border-color=\"0xFF666666\" border-active-color=\"0xFF445566\"/>"
           "<smartcomponent title=\"" + t + " Downloaded Template\" x=\"134\" y=\"6\" w=\"20\" h=\"20\" "
           "bg-color=\"0xFF21D004\"/>"
           "<circularstatusbar title=\"" + t + " Status Bar Template\" x=\"134\" y=\"6\" w=\"20\" h=\"20\" "
           "radius=\"8\" thickness=\"3\" fg-color=\"0xFF3AA0FF\"/>"
           "</purchasablepacksfilter>";
}

std::string StorePage()
{
    const std::string text = " bg-color=\"0x00000000\" text-color=\"0xFFE8E8E8\"";
    return "<rootnode>" + StoreConstants() + "<components x=\"0\" y=\"0\" w=\"720\" h=\"520\">" + kMessagePopup +
           "<soundstore title=\"Sound Store\" x=\"0\" y=\"0\" w=\"720\" h=\"520\" bg-color=\"0xFF15171A\">"
           + TileList("Sound Banks List", "x=\"0\" y=\"0\" w=\"360\" h=\"400\"") +
           TileList("My Library List", "x=\"0\" y=\"400\" w=\"360\" h=\"120\"", "") +
           "<pack-info-viewer title=\"Pack Info Viewer\" x=\"370\" y=\"0\" w=\"350\" h=\"250\" "
           "bg-color=\"0xFF1E2126\">"
           "<smartcomponent title=\"Pack Info Icon\" x=\"300\" y=\"10\" w=\"40\" h=\"40\"/>"
           "<smartcomponent title=\"Pack Info Description Short\" x=\"10\" y=\"110\" w=\"330\" h=\"16\"" +
           text +
           "/>"
           "<smartcomponent title=\"Pack Info Instruments\" x=\"180\" y=\"130\" w=\"160\" h=\"20\"" +
           text +
           "/>"
           "<smartfilledicon title=\"Pack Info Inst Icons\" x=\"200\" y=\"220\" w=\"140\" h=\"20\" "
           "item-h=\"20\" padding=\"4\" elem-by-row=\"6\"/>"
           "<smartcomponent title=\"Pack Info Name\" x=\"10\" y=\"10\" w=\"330\" h=\"28\"" +
           text +
           "/>"
           "<smartcomponent title=\"Pack Info Baseline\" x=\"10\" y=\"40\" w=\"330\" h=\"20\"" +
           text +
           "/>"
           "<smartcomponent title=\"Pack Info Description\" x=\"10\" y=\"64\" w=\"330\" h=\"60\"" +
           text +
           "/>"
           "<smartcomponent title=\"Pack Info Price\" x=\"10\" y=\"130\" w=\"10\" h=\"20\"" +
           text +
           "/>"
           "<smartcomponent title=\"Pack Info Count\" x=\"20\" y=\"130\" w=\"150\" h=\"20\"" +
           text +
           "/>"
           "<button title=\"Pack Action Button\" x=\"10\" y=\"160\" w=\"140\" h=\"30\" bg-color=\"0xFF3AA0FF\" "
           "text-color=\"0xFFFFFFFF\"/>"
           "<smartcomponent title=\"Pack Action Busy\" x=\"10\" y=\"160\" w=\"30\" h=\"30\" bg-color=\"0xFF888888\"/>"
           "<statusbar title=\"Pack Status Bar\" x=\"10\" y=\"200\" w=\"330\" h=\"8\"/>"
           "</pack-info-viewer>"
           "<storeresultlistheader title=\"Store PRL Header\" x=\"370\" y=\"260\" w=\"350\" h=\"24\" " +
           kListLook +
           "/>"
           "<storeresultlist title=\"Store PRL Body\" x=\"370\" y=\"284\" w=\"350\" h=\"200\" " +
           kListLook +
           "/>"
           "<smartcomponent title=\"Store Cart Popup\" x=\"370\" y=\"490\" w=\"210\" h=\"20\">"
           "<smartcomponent title=\"Store Cart Nb Banks\" x=\"0\" y=\"0\" w=\"100\" h=\"20\"" +
           text +
           "/>"
           "<smartcomponent title=\"Store Cart Total\" x=\"110\" y=\"0\" w=\"100\" h=\"20\"" +
           text +
           "/>"
           "</smartcomponent>"
           "</soundstore></components></rootnode>";
}

class StoreWidgetTest : public BuilderFixture, public StoreTest::StoreFixture
{
protected:
    void SetUp() override
    {
        BuilderFixture::SetUp();
        RegisterSoundStoreElements(builder->GetElementRegistry());
        std::vector<PurchasableContent> offers;
        for (int32_t id : {3, 5, 7})
        {
            PurchasableContent offer = TestOffers::Offer(id);
            offer.mText1 = "Warm pads for long nights";
            offer.mMetadata.put("preset_count", id * 4);
            offer.mDate = boost::gregorian::date(2024, 1, id);
            offers.push_back(offer);
        }
        offers[1].mFlag2 = 1; // pack 5 is owned
        ctrl = store.get();
        manager.SetPresetBrowserController(std::move(store));
        // The manager starts the database's population on its own thread;
        // the store tables are written once it is done.
        indexPtr->GetScanner().WaitForScan();
        ctrl->SetPurchasablePacks(MakePurchasablePacks(offers, "quirvelv"));
        ctrl->SetStoreOpened(true);
        builder->GetShared().mPresetManager = &manager;
    }
    void TearDown() override
    {
        BuilderFixture::TearDown();
        manager.SetPresetBrowserController(nullptr);
    }
    // A preset file of a store pack, made on disk; its path as text.
    std::string PackFile(const std::string& name)
    {
        const fs::path file = StoreTest::StoreFixture::dir.Path() / "packs" / name;
        fs::create_directories(file.parent_path());
        std::ofstream(file) << "preset";
        return file.string();
    }
    bool BuildStore()
    {
        if (!Build(StorePage()))
            return false;
        view = dynamic_cast<SoundStore*>(Comp("Sound Store"));
        return view != nullptr;
    }
    PurchasablePacksFilter& Tiles() { return *dynamic_cast<PurchasablePacksFilter*>(Comp("Sound Banks List")); }
    PackInfoViewer& Page() { return *dynamic_cast<PackInfoViewer*>(Comp("Pack Info Viewer")); }
    size_t TileOf(const std::string& name)
    {
        const auto& names = Tiles().GetTileNames();
        return static_cast<size_t>(std::find(names.begin(), names.end(), name) - names.begin());
    }
    // A click at a point of c, received by the component there.
    void Click(juce::Component& c, juce::Point<int> at)
    {
        juce::Component* target = c.getComponentAt(at);
        if (target == nullptr)
            target = &c;
        at = target->getLocalPoint(&c, at);
        SimulatedMouseParams p;
        p.x = static_cast<float>(at.x);
        p.y = static_cast<float>(at.y);
        p.eventComponent = target;
        p.mouseDownX = p.x;
        p.mouseDownY = p.y;
        p.modifiers = juce::ModifierKeys::leftButtonModifier;
        const juce::MouseEvent e = MakeSimulatedMouseEvent(p);
        target->mouseDown(e);
        target->mouseUp(e);
    }
    // Places a pack's whole content in the download folder.
    void Deliver(const std::string& name)
    {
        const fs::path pack = ctrl->GetDownloadFolder() / name;
        PresetTest::WriteAll(pack / "Presets" / (name + ".json"), "{\"version\":\"1\",\"is_preview\":false}");
        for (const char* preset : {"Glass Pad", "Night Choir"})
        {
            PresetDataId id;
            id.mPack = name;
            id.mName = preset;
            PresetTest::WriteAll(pack / "Presets" / GetOwnProductDisplayName() / GetPresetFilePath(id, "", true),
                                 StoreTest::PresetFileBytes(name, ctrl->GetPackProductId(name), preset, dir.Path()));
        }
    }

    Ctrl* ctrl = nullptr;
    SoundStore* view = nullptr;
    // The drawing context of a view, for the tests that give the root one.
    RootRenderContext renderContext;
};

TEST_F(StoreWidgetTest, TheStoreElementsAreTheStoresWidgetsBoundToTheController)
{
    ASSERT_TRUE(BuildStore()) << Error();
    for (const char* name : {"soundstore", "pack-info-viewer", "purchasablepacksfilter", "storeresultlist",
                             "storeresultlistheader"})
    {
        const std::vector<std::string> standIns = builder->StandInElementNames();
        EXPECT_EQ(std::count(standIns.begin(), standIns.end(), name), 0) << name;
    }
    EXPECT_NE(dynamic_cast<StoreResultList*>(Comp("Store PRL Body")), nullptr);
    EXPECT_NE(dynamic_cast<StoreResultListHeader*>(Comp("Store PRL Header")), nullptr);
    EXPECT_EQ(view->GetPackInfoViewer(), &Page());
    EXPECT_EQ(ctrl->GetPackInfoViewer(), static_cast<IPackInfoPage*>(&Page())) << "the controller drives the page";
    EXPECT_EQ(ctrl->GetSoundStore(), static_cast<ISoundStoreView*>(view));
    EXPECT_FALSE(Page().isVisible()) << "no pack chosen yet";
    EXPECT_FALSE(Comp("Pack Status Bar")->isVisible());
    // The store binds its lists to the view's tile lists of their names.
    EXPECT_EQ(Tiles().GetPacksList(), &ctrl->GetStoreList());
    ASSERT_NE(view->FindPackList("My Library List"), nullptr);
    EXPECT_EQ(view->FindPackList("My Library List")->GetPacksList(), &ctrl->GetLibraryList());
    // Newest first; the library lists the owned pack only.
    EXPECT_EQ(Tiles().GetTileNames(), (std::vector<std::string>{"Pack 7", "Pack 5", "Pack 3"}));
    EXPECT_EQ(view->FindPackList("My Library List")->GetTileNames(), (std::vector<std::string>{"Pack 5"}));
    EXPECT_EQ(Comp("Store Cart Total")->GetText(), "----");

    // The store page closes and opens again with the component holding it
    // (the page a tab shows).
    ASSERT_TRUE(ctrl->IsStoreShown());
    // Only a view on screen follows its page.
    root->setVisible(true);
    root->addToDesktop(0);
    juce::Component* page = view->getParentComponent();
    ASSERT_NE(page, nullptr);
    page->setVisible(false);
    ASSERT_TRUE(ctrl->IsTimerRunning(Ctrl::kCloseTimer));
    ctrl->TimerCallback(Ctrl::kCloseTimer);
    EXPECT_FALSE(ctrl->IsStoreShown());
    const size_t opened = manager.CountEvents("Open");
    page->setVisible(true);
    EXPECT_TRUE(ctrl->IsStoreShown());
    EXPECT_EQ(manager.CountEvents("Open"), opened + 1);
    // The editor going off screen closes the store; coming back with the
    // page hidden does not open it.
    root->removeFromDesktop();
    page->setVisible(false);
    EXPECT_TRUE(ctrl->IsTimerRunning(Ctrl::kCloseTimer));
    ctrl->TimerCallback(Ctrl::kCloseTimer);
    root->addToDesktop(0);
    EXPECT_FALSE(ctrl->IsStoreShown());
    root->removeFromDesktop();

    // Without a store controller behind the preset manager the store's
    // elements fail the build.
    StoreTest::StorePresetManager plain;
    plain.SetPresetBrowserController(std::make_unique<PresetBrowserController>("", &plain));
    builder->GetShared().mPresetManager = &plain;
    for (const char* element : {"soundstore", "pack-info-viewer", "purchasablepacksfilter"})
    {
        NewBuilder();
        RegisterSoundStoreElements(builder->GetElementRegistry());
        builder->GetShared().mPresetManager = &plain;
        EXPECT_FALSE(Build("<rootnode>" + StoreConstants() + "<components x=\"0\" y=\"0\" w=\"10\" h=\"10\"><" + element +
                           " title=\"x\" x=\"0\" y=\"0\" w=\"10\" h=\"10\"/></components></rootnode>"))
            << element;
        EXPECT_NE(Error().find("SoundStoreController"), std::string::npos) << element << ": " << Error();
    }
}

// The pack page is driven by the controller once the view has handed it
// over: it follows the chosen pack and its status; a page that goes is
// forgotten, and so is everything when the view goes.
TEST_F(StoreWidgetTest, TheControllerDrivesThePackPageUntilItGoes)
{
    ASSERT_TRUE(BuildStore()) << Error();
    ASSERT_EQ(ctrl->GetPackInfoViewer(), static_cast<IPackInfoPage*>(&Page()));
    ctrl->SelectPurchasablePack("Pack 7");
    ASSERT_EQ(ctrl->GetCurrentPackName(), "Pack 7");
    EXPECT_TRUE(Page().isVisible());
    ASSERT_NE(Page().GetActionButton(), nullptr);
    ctrl->SetPackStatus(ctrl->GetCurrentPack().productId, Ctrl::kStatusInstalling);
    EXPECT_EQ(Page().GetActionButton()->GetText(), "Installing...");
    EXPECT_FALSE(Page().GetActionButton()->isEnabled());
    ctrl->SetPackStatus(ctrl->GetCurrentPack().productId, Ctrl::kStatusInstall);
    EXPECT_EQ(Page().GetActionButton()->GetText(), "Install");
    EXPECT_TRUE(Page().GetActionButton()->isEnabled());
    ctrl->GetCurrentList().ClearSelection(true);
    EXPECT_FALSE(Page().isVisible()) << "no pack chosen";

    // The page goes before the view: the controller tells it nothing more.
    PackInfoViewer* page = &Page();
    auto* holder = dynamic_cast<DeclarativeUI::SmartComponent*>(page->getParentComponent());
    ASSERT_NE(holder, nullptr);
    builder->GetShared().mComponents.erase(page->GetComponentName());
    holder->DeleteChild(page);
    EXPECT_EQ(ctrl->GetPackInfoViewer(), nullptr);
    EXPECT_EQ(view->GetPackInfoViewer(), nullptr);
    ctrl->SelectPurchasablePack("Pack 3");
    ASSERT_EQ(ctrl->GetCurrentPackName(), "Pack 3");
    ctrl->SetPackStatus(ctrl->GetCurrentPack().productId, Ctrl::kStatusInstalling);
    ctrl->SetPackDownloadProgress(ctrl->GetCurrentPack().productId, 0.5f);
    EXPECT_EQ(ctrl->GetSoundStore(), static_cast<ISoundStoreView*>(view)) << "the view stays bound";

    // The editor is torn down: the controller holds neither.
    NewBuilder();
    EXPECT_EQ(ctrl->GetSoundStore(), nullptr);
    EXPECT_EQ(ctrl->GetPackInfoViewer(), nullptr);
}

TEST_F(StoreWidgetTest, TilesShowTheirPacksStatusAndDownload)
{
    ASSERT_TRUE(BuildStore()) << Error();
    PurchasablePacksFilter& tiles = Tiles();
    struct Case
    {
        int32_t status;
        std::string label;
    };
    for (const Case& c : {Case{2, "Owned"}, Case{5, "Owned"}, Case{3, "Syncing..."}, Case{8, "In Cart"}, Case{9, ""}})
    {
        ctrl->SetPackStatus(3, c.status);
        EXPECT_EQ(tiles.GetTileButtonLabel(TileOf("Pack 3")), c.label) << c.status;
    }
    EXPECT_EQ(ctrl->GetPresetPackShortInfo("Pack 7").presetCount, 28);

    // A click on a tile's download mark installs its pack; the delivery's
    // progress turns the tile's ring.
    manager.request = [](int32_t, const std::string&, const std::string&) { return true; };
    Click(tiles, tiles.GetTileDownloadBounds(TileOf("Pack 7")).getCentre());
    ASSERT_EQ(manager.requests.size(), 1u);
    EXPECT_EQ(manager.requests[0].productId, 7);
    ctrl->SetPackDownloadProgress(7, 0.6f);
    EXPECT_FLOAT_EQ(tiles.GetTileProgress("Pack 7"), 0.6f);
    EXPECT_FALSE(Comp("Pack Status Bar")->isVisible()) << "not the shown pack's download";
    Korvane::TestSupport::PaintAndSave(*view, "widgets/soundstore-tiles.png");
    Deliver("Pack 7");
    ctrl->PackDownloadFinished(7, true, "");
    EXPECT_TRUE(ctrl->IsPackInstalled("Pack 7"));
    EXPECT_EQ(tiles.GetTileButtonLabel(TileOf("Pack 7")), "Installed");
    // The ring is gone once the delivery ended.
    EXPECT_FLOAT_EQ(tiles.GetTileProgress("Pack 7"), 0.0f);

    // A search narrows the tiles; a click elsewhere on a tile selects its
    // pack in the list, which opens its page.
    view->Invoke<void(const std::string&)>("FilterBanks", std::string("Pack 3"));
    EXPECT_EQ(tiles.GetTileNames(), (std::vector<std::string>{"Pack 3"}));
    Click(tiles, tiles.GetTileBounds(0).getTopLeft() + juce::Point<int>(10, 10));
    EXPECT_EQ(ctrl->GetCurrentPackName(), "Pack 3");
    EXPECT_EQ(ctrl->GetStoreList().GetSelectedItems(), (std::vector<std::string>{"Pack 3"}));
    EXPECT_EQ(&ctrl->GetCurrentList(), &ctrl->GetStoreList());
}

// The tile list's own "FilterBanks" lists the store's packs whose name holds
// the typed text, newest product first: the text is a LIKE pattern bound as
// a value, so "%" and "_" match as wildcards and quotes are only text.
TEST_F(StoreWidgetTest, TheTileListsOwnFilterListsThePacksWhoseNameHoldsTheText)
{
    ASSERT_TRUE(BuildStore()) << Error();
    PurchasablePacksFilter& tiles = Tiles();
    using Names = std::vector<std::string>;
    struct Case
    {
        const char* text;
        Names tiles;
    };
    const Case cases[] = {
        {"", {"Pack 7", "Pack 5", "Pack 3"}},
        {"Pack 5", {"Pack 5"}},
        {"pack 3", {"Pack 3"}},
        {"ack_7", {"Pack 7"}},
        {"P%k", {"Pack 7", "Pack 5", "Pack 3"}},
        {"Pack 4", {}},
        {"' OR 1=1 --", {}},
        {"x'); DELETE FROM Purchasable_Packs; --", {}},
    };
    for (const Case& c : cases)
    {
        tiles.Invoke<void(const std::string&)>("FilterBanks", std::string(c.text));
        EXPECT_EQ(tiles.GetTileNames(), c.tiles) << c.text;
    }
    EXPECT_EQ(Db().ExecuteInt("SELECT COUNT(*) FROM Purchasable_Packs"), 3);
    // A pack picked after a search is the one the page opens.
    tiles.Invoke<void(const std::string&)>("FilterBanks", std::string("3"));
    Click(tiles, tiles.GetTileBounds(0).getTopLeft() + juce::Point<int>(10, 10));
    EXPECT_EQ(ctrl->GetCurrentPackName(), "Pack 3");
}

// A click on a tile goes through the list's own click handling (its clicked
// signals, the pick of the pack alone) before the store's; a plain click on
// another tile replaces the pick.
TEST_F(StoreWidgetTest, ATileClickRunsTheListsClickHandlingFirst)
{
    ASSERT_TRUE(BuildStore()) << Error();
    PurchasablePacksFilter& tiles = Tiles();
    std::vector<std::string> clicked;
    SignalSlotEntry entry;
    ASSERT_TRUE(tiles.GetSignal("ElementClickedString", entry));
    boost::signals2::scoped_connection wire =
        boost::any_cast<boost::signals2::signal<void(const std::string&)>*>(entry.mValue)
            ->connect([&](const std::string& name) { clicked.push_back(name); });
    ASSERT_EQ(tiles.GetTileNames(), (std::vector<std::string>{"Pack 7", "Pack 5", "Pack 3"}));
    for (const int tile : {0, 2})
        Click(tiles, tiles.GetTileBounds(tile).getTopLeft() + juce::Point<int>(10, 10));
    EXPECT_EQ(clicked, (std::vector<std::string>{"Pack 7", "Pack 3"}));
    EXPECT_EQ(ctrl->GetStoreList().GetSelectedItems(), (std::vector<std::string>{"Pack 3"}));
    EXPECT_EQ(ctrl->GetCurrentPackName(), "Pack 3");
}

// Each tile carries its own controls, made once from the list's hidden
// templates: the action button follows the pack's status (a busy spinner in
// its place while it works), the delete button acts in the cart only, the
// progress ring hides at 0, and the play mark shows while the pointer is
// over the tile.
TEST_F(StoreWidgetTest, TilesCarryTheirOwnControlsMadeOnceFromTheTemplates)
{
    using F = PurchasablePacksFilter;
    root->SetRenderContext(&renderContext);
    ASSERT_TRUE(BuildStore()) << Error();
    F& tiles = Tiles();
    for (const char* templ : {" Action Template", " Busy Template", " Delete Template", " Download Template",
                              " Downloaded Template", " Status Bar Template"})
        EXPECT_FALSE(Comp(std::string("Sound Banks List") + templ)->isVisible()) << templ;
    const size_t pack3 = TileOf("Pack 3");
    ASSERT_LT(pack3, tiles.GetTileNames().size());
    for (const char* control : {F::kAction, F::kBusy, F::kDelete, F::kDownload, F::kDownloaded, F::kProgress})
        EXPECT_NE(tiles.GetTileControl(pack3, control), nullptr) << control;
    auto* action = dynamic_cast<F::IndexedButton*>(tiles.GetTileControl(pack3, F::kAction));
    ASSERT_NE(action, nullptr);
    EXPECT_EQ(action->GetIndex(), pack3);
    EXPECT_EQ(action->GetKind(), F::IndexedButton::kAction);
    EXPECT_EQ(action->getBounds(), Comp("Sound Banks List Action Template")->getBounds()) << "the template's place";
    // The download toggle looks as its template does in both states.
    auto* download = dynamic_cast<Button*>(tiles.GetTileControl(pack3, F::kDownload));
    ASSERT_NE(download, nullptr);
    const bool downloadState = download->GetToggleState();
    const struct
    {
        bool on;
        uint32_t text;
        uint32_t border;
    } looks[] = {{true, 0xFF112233u, 0xFF445566u}, {false, 0xFFFFFFFFu, 0xFF666666u}};
    for (const auto& look : looks)
    {
        download->SetToggleState(look.on);
        EXPECT_EQ(download->GetTextDrawable().GetTextColour().getARGB(), look.text) << look.on;
        EXPECT_EQ(download->GetBorder().GetColour().getARGB(), look.border) << look.on;
    }
    download->SetToggleState(downloadState);

    // Every control draws in the list's context: at any scale of the view,
    // at the size of its template.
    RootRenderContext* context = tiles.GetRenderContext();
    ASSERT_EQ(context, &renderContext);
    for (const char* control : {F::kAction, F::kBusy, F::kDelete, F::kDownload, F::kDownloaded, F::kProgress})
        EXPECT_EQ(tiles.GetTileControl(pack3, control)->GetRenderContext(), context) << control;
    const float viewScale = context->mUIScale;
    for (const float scale : {viewScale, 0.5f, 1.5f})
    {
        context->mUIScale = scale;
        for (const auto& [control, templ] : {std::pair{F::kAction, " Action Template"},
                                             std::pair{F::kDownload, " Download Template"},
                                             std::pair{F::kDownloaded, " Downloaded Template"}})
            EXPECT_FLOAT_EQ(tiles.GetTileControl(pack3, control)->GetTextDrawable().GetScaledFontSize(),
                            Comp(std::string("Sound Banks List") + templ)->GetTextDrawable().GetScaledFontSize())
                << control << " at " << scale;
    }
    context->mUIScale = viewScale;

    // A second layout makes nothing new.
    EditableButton& tile = *tiles.GetTile(pack3);
    const size_t children = static_cast<size_t>(tile.getNumChildComponents());
    SmartComponent* ring = tiles.GetTileControl(pack3, F::kProgress);
    ASSERT_NE(ring, nullptr);
    const juce::Rectangle<int> ringPlace = ring->getBounds();
    ring->setBounds(ringPlace.translated(7, 5));
    tiles.PlaceItemExtras(pack3);
    ctrl->UpdateStoreLists();
    EXPECT_EQ(static_cast<size_t>(tile.getNumChildComponents()), children);
    // ...but places every control again, the last one too.
    EXPECT_EQ(ring->getBounds(), ringPlace);

    // The status on the action button, the spinner while the pack is busy.
    const struct
    {
        int32_t status;
        const char* label;
        bool enabled;
        bool busy;
    } cases[] = {
        {0, "Add to Cart", true, false}, {1, "Get", true, false},     {2, "Owned", false, false},
        {4, "", false, true},            {6, "Syncing...", false, false}, {7, "Retry", true, false},
        {9, "", false, false},
    };
    SmartComponent* busy = tiles.GetTileControl(pack3, F::kBusy);
    for (const auto& c : cases)
    {
        tiles.SetTileState(tile, c.status, "Pack 3", false);
        EXPECT_EQ(tiles.GetTileButtonLabel(pack3), c.label) << c.status;
        if (*c.label != 0)
        {
            EXPECT_EQ(action->isEnabled(), c.enabled) << c.status;
        }
        EXPECT_EQ(busy->isVisible(), c.busy) << c.status;
    }

    // The delete button of a list that is not the cart does nothing.
    Db().Execute("UPDATE Purchasable_Packs SET in_cart=1 WHERE product_id=3", {});
    const juce::Rectangle<int> remove = tiles.getLocalArea(&tile, tiles.GetTileControl(pack3, F::kDelete)->getBounds());
    Click(tiles, remove.getCentre());
    EXPECT_EQ(Count("SELECT in_cart FROM Purchasable_Packs WHERE product_id=3"), 1);

    // A progress of 0 hides the ring.
    tiles.SetTileProgress("Pack 3", 0.4f);
    EXPECT_TRUE(tiles.GetTileControl(pack3, F::kProgress)->isVisible());
    tiles.SetTileProgress("Pack 3", 0.0f);
    EXPECT_FALSE(tiles.GetTileControl(pack3, F::kProgress)->isVisible());

    // The play mark.
    const auto play = [&]() -> ADrawable* {
        for (const auto& d : tile.GetExtraDrawables())
            if (d->GetName() == "Sound Bank Play")
                return dynamic_cast<ADrawable*>(d.get());
        return nullptr;
    };
    ASSERT_NE(play(), nullptr);
    SimulatedMouseParams over;
    over.eventComponent = &tile;
    const juce::MouseEvent none = MakeSimulatedMouseEvent(over);
    tiles.onSmartComponentMouseEnter(&tile, none);
    EXPECT_EQ(play()->GetBackground().GetColour().getARGB(), 0xffffffffu);
    EXPECT_EQ(play()->GetBorder().GetColour().getARGB(), 0xffffffffu);
    Korvane::TestSupport::PaintAndSave(tiles, "widgets/soundstore-tile-hover.png");
    tiles.onSmartComponentMouseExit(&tile, none);
    EXPECT_EQ(play()->GetBackground().GetColour().getARGB(), 0x00ffffffu);
}

TEST_F(StoreWidgetTest, ThePackPageFollowsTheSelectedPackAndInstallsIt)
{
    ASSERT_TRUE(BuildStore()) << Error();
    struct Sounds
    {
        int32_t count;
        const char* text;
    };
    for (const Sounds c : {Sounds{0, "0 Sound"}, Sounds{1, "1 Sound"}, Sounds{2, "2 Sounds"}})
        EXPECT_EQ(PackInfoViewer::SoundCountText(c.count), c.text);
    struct Look
    {
        int32_t status;
        const char* label;
        bool enabled;
    };
    for (const Look l : {Look{2, "Install", true}, Look{3, "Installed", false}, Look{5, "Installing...", false},
                         Look{6, "Syncing...", false}, Look{7, "Retry", true}})
    {
        EXPECT_EQ(PackInfoViewer::PageStatusLook(l.status).label, l.label);
        EXPECT_EQ(PackInfoViewer::PageStatusLook(l.status).enabled, l.enabled) << l.status;
    }

    Deliver("Pack 7");
    int pageShown = 0;
    SignalSlotEntry entry;
    ASSERT_TRUE(view->GetSignal("ShowPackPage", entry));
    boost::signals2::scoped_connection shown =
        boost::any_cast<boost::signals2::signal<void()>*>(entry.mValue)->connect([&] { ++pageShown; });
    // Every reset of the preset area asks for the pack page, whatever the
    // controller holds; giving a pack up resets nothing and asks for nothing.
    ASSERT_EQ(ctrl->GetCurrentPackName(), "");
    view->ResetPackPresetList();
    EXPECT_EQ(pageShown, 1);
    view->OnCurrentPackChanged();
    EXPECT_EQ(pageShown, 1);
    pageShown = 0;
    // A pack's presets come sorted by name, ascending, whatever the header
    // showed before.
    auto* header = dynamic_cast<StoreResultListHeader*>(Comp("Store PRL Header"));
    ASSERT_NE(header, nullptr);
    ASSERT_FALSE(header->GetColumns().empty());
    header->GetColumns()[0].descending = true;
    header->SetSortColumn(2);
    ctrl->SetPresetSort(2, false);
    ASSERT_TRUE(view->Invoke<void(const std::string&)>("OpenPackPage", std::string("Pack 7")));
    EXPECT_EQ(pageShown, 1);
    EXPECT_EQ(header->GetSortColumn(), 0);
    EXPECT_FALSE(header->GetColumns()[0].descending);
    EXPECT_EQ(ctrl->GetSortColumn(), 0);
    EXPECT_TRUE(ctrl->IsSortAscending());
    EXPECT_TRUE(Page().isVisible());
    EXPECT_EQ(ctrl->GetStoreState(), Ctrl::kStateReadyToInstall);
    EXPECT_EQ(Comp("Pack Info Name")->GetText(), "Pack 7");
    EXPECT_EQ(Comp("Pack Info Baseline")->GetText(), "Warm pads for long nights");
    EXPECT_EQ(Comp("Pack Info Count")->GetText(), "28 Sounds");
    SmartComponent* action = Comp("Pack Action Button");
    EXPECT_EQ(action->GetText(), "Install");
    EXPECT_TRUE(action->isEnabled());
    // The shown pack chosen again is announced again: its page is asked
    // for and its presets come back sorted by name.
    header->SetSortColumn(2);
    ctrl->SetPresetSort(2, false);
    ASSERT_TRUE(view->Invoke<void(const std::string&)>("OpenPackPage", std::string("Pack 7")));
    EXPECT_EQ(pageShown, 2);
    EXPECT_EQ(header->GetSortColumn(), 0);
    EXPECT_EQ(ctrl->GetSortColumn(), 0);
    EXPECT_EQ(ctrl->GetStoreState(), Ctrl::kStateReadyToInstall);
    // The delivered presets are listed for listening, each one loadable.
    StoreResultList& presets = *view->GetPresetList();
    ASSERT_EQ(presets.GetNumRows(), 2);
    EXPECT_EQ(presets.GetCellText(0, 0), "Glass Pad");
    EXPECT_EQ(presets.GetCellText(0, 4), "Pack 7");
    EXPECT_TRUE(presets.IsRowEnabled(1));
    EXPECT_FALSE(presets.IsRowEnabled(2));
    Korvane::TestSupport::PaintAndSave(*view, "widgets/soundstore-pack-page.png");

    Page().onSmartComponentClicked(action);
    EXPECT_EQ(ctrl->GetStoreState(), Ctrl::kStateInstalled);
    EXPECT_EQ(action->GetText(), "Installed");
    EXPECT_FALSE(action->isEnabled());
    EXPECT_EQ(manager.CountEvents("Install Pack"), 1u);

    // Busy hides the button; the next status brings it back.
    Page().ShowPackStatus(4);
    EXPECT_FALSE(action->isVisible());
    EXPECT_TRUE(Comp("Pack Action Busy")->isVisible());
    Page().ShowPackStatus(2);
    EXPECT_TRUE(action->isVisible());
    EXPECT_FALSE(Comp("Pack Action Busy")->isVisible());
}

// A "Pack Action Button" that is no button is not the page's action: the
// page neither labels it nor hides it for a busy pack, and a click on it
// installs nothing.
TEST_F(StoreWidgetTest, ThePackPagesActionIsOnlyAButtonOfThatName)
{
    std::string page = StorePage();
    const std::string button = "<button title=\"Pack Action Button\"";
    const size_t at = page.find(button);
    ASSERT_NE(at, std::string::npos);
    page.replace(at, button.size(), "<smartcomponent title=\"Pack Action Button\"");
    ASSERT_TRUE(Build(page)) << Error();
    view = dynamic_cast<SoundStore*>(Comp("Sound Store"));
    ASSERT_NE(view, nullptr);
    SmartComponent* other = Comp("Pack Action Button");
    ASSERT_NE(other, nullptr);
    EXPECT_EQ(Page().GetActionButton(), nullptr);

    Deliver("Pack 7");
    ASSERT_TRUE(view->Invoke<void(const std::string&)>("OpenPackPage", std::string("Pack 7")));
    ASSERT_EQ(ctrl->GetStoreState(), Ctrl::kStateReadyToInstall);
    EXPECT_EQ(Comp("Pack Info Name")->GetText(), "Pack 7");
    EXPECT_EQ(other->GetText(), "");
    Page().ShowPackStatus(4);
    EXPECT_TRUE(other->isVisible());
    EXPECT_FALSE(Comp("Pack Action Busy")->isVisible());
    Page().onSmartComponentClicked(other);
    EXPECT_EQ(ctrl->GetStoreState(), Ctrl::kStateReadyToInstall);
    EXPECT_EQ(manager.CountEvents("Install Pack"), 0u);
}

// The page's icon (its own, else the folder's default), the instruments
// with an icon for each one that is not special, the short description, the
// count placed after the price, the store's constants (required), and a
// refresh from the controller whenever the page is shown.
TEST_F(StoreWidgetTest, ThePackPageShowsItsIconsAndInstrumentsAndRefreshesWhenShown)
{
    ASSERT_TRUE(BuildStore()) << Error();
    PackInfoViewer& page = Page();
    EXPECT_EQ(page.GetStoreFonts().at("STORE_BOLD_FONT"), "<Sans-Serif>");
    EXPECT_EQ(page.GetStoreColours().at("STORE_TEXT_COLOR"), juce::Colour(0xFFD8D8E0));
    EXPECT_EQ(page.GetStoreColours().at("STORE_BRIGHT_TEXT_COLOR"), juce::Colour(0xFFFFFFFF));

    const fs::path icons = fs::temp_directory_path() / ("qv-pack-icons-" + std::to_string(::getpid()));
    fs::remove_all(icons);
    fs::create_directories(icons);
    const auto writeIcon = [&icons](const std::string& name) {
        juce::Image image(juce::Image::ARGB, 4, 4, true);
        image.clear(image.getBounds(), juce::Colours::orange);
        juce::FileOutputStream out(juce::File((icons / name).string()));
        return out.openedOk() && juce::PNGImageFormat().writeImageToStream(image, out);
    };
    ASSERT_TRUE(writeIcon("default.png"));
    PurchasablePackInfo pack;
    pack.productId = 7;
    pack.name = "Pack 7";
    pack.iconsFolder = icons.string();
    pack.presetCount = 1;
    pack.description = "Forty warm pads.";
    pack.parents = {{3, "Quirvel V"}, {11, "Special Edition"}, {12, "Quirvel W"}};
    manager.specialIds = {11};
    SmartComponent* icon = Comp("Pack Info Icon");
    const auto iconPath = [icon] { return icon->GetImagePath("bg-image"); };

    page.UpdatePackInfo(pack);
    EXPECT_EQ(iconPath(), (icons / "default.png").string()) << "no icon of its own: the folder's default";
    ASSERT_TRUE(writeIcon("7.png"));
    {
        // An instrument's icon twice as wide as high.
        juce::Image wide(juce::Image::ARGB, 8, 4, true);
        wide.clear(wide.getBounds(), juce::Colours::orange);
        juce::FileOutputStream out(juce::File((icons / "3.png").string()));
        ASSERT_TRUE(out.openedOk() && juce::PNGImageFormat().writeImageToStream(wide, out));
    }
    page.UpdatePackInfo(pack);
    EXPECT_EQ(iconPath(), (icons / "7.png").string());
    EXPECT_EQ(PackInfoViewer::GetIconPath(pack), (icons / "7.png").string());
    EXPECT_EQ(Comp("Pack Info Instruments")->GetText(), "Quirvel V, Special Edition, Quirvel W");
    auto* instrumentIcons = dynamic_cast<SmartFilledComponent*>(Comp("Pack Info Inst Icons"));
    ASSERT_NE(instrumentIcons, nullptr);
    EXPECT_EQ(instrumentIcons->GetAllNames(),
              (std::vector<std::string>{icons.string() + "/3.png", icons.string() + "/12.png"}));
    // Each icon is its item's picture, at the item's height and the icon's
    // proportions; an instrument without an icon file shows none.
    const EditableButton* withIcon = instrumentIcons->GetItemButton(0);
    ASSERT_TRUE(withIcon->HasImage("bg-image"));
    EXPECT_EQ(withIcon->getWidth(), 2 * withIcon->getHeight());
    EXPECT_FALSE(instrumentIcons->GetItemButton(1)->HasImage("bg-image"));
    const juce::Image drawn = instrumentIcons->createComponentSnapshot(instrumentIcons->getLocalBounds(), false);
    EXPECT_EQ(drawn.getPixelAt(withIcon->getBounds().getCentreX(), withIcon->getBounds().getCentreY()),
              juce::Colours::orange);
    EXPECT_EQ(Comp("Pack Info Description")->GetText(), "Forty warm pads.");
    EXPECT_EQ(Comp("Pack Info Description Short")->GetText(), "Forty warm pads.");
    EXPECT_EQ(Comp("Pack Info Count")->GetText(), "1 Sound");
    // The count follows the empty price; the icons row sits above the busy element.
    const float scale = page.GetScaleFactor();
    EXPECT_EQ(Comp("Pack Info Count")->getX(), Comp("Pack Info Price")->getX() + static_cast<int>(8.0f * scale));
    SmartComponent* busy = Comp("Pack Action Busy");
    EXPECT_EQ(instrumentIcons->getX(), busy->getX());
    EXPECT_EQ(instrumentIcons->getBottom(), busy->getY() - static_cast<int>(10.0f * scale));

    // An empty icons folder leaves the icon; a folder without either file removes it.
    pack.iconsFolder.clear();
    page.UpdatePackInfo(pack);
    EXPECT_EQ(iconPath(), (icons / "7.png").string());
    pack.iconsFolder = (icons / "none").string();
    page.UpdatePackInfo(pack);
    EXPECT_FALSE(icon->HasImage("bg-image"));
    EXPECT_EQ(PackInfoViewer::GetIconPath(pack), "");
    fs::remove_all(icons);

    // Shown, the page shows the controller's current pack again.
    Comp("Pack Info Name")->SetText("stale");
    page.Show();
    EXPECT_TRUE(page.isVisible());
    EXPECT_EQ(Comp("Pack Info Name")->GetText(), ctrl->GetCurrentPack().name);

    // The store's constants are required.
    for (const char* constant : {"STORE_FONT", "STORE_BOLD_FONT"})
    {
        NewBuilder();
        RegisterSoundStoreElements(builder->GetElementRegistry());
        builder->GetShared().mPresetManager = &manager;
        EXPECT_FALSE(Build("<rootnode>" + StoreConstants(constant) +
                           "<components x=\"0\" y=\"0\" w=\"10\" h=\"10\"><pack-info-viewer title=\"x\" x=\"0\" "
                           "y=\"0\" w=\"10\" h=\"10\"/></components></rootnode>"));
        EXPECT_NE(Error().find(std::string("String constant is missing : ") + constant), std::string::npos) << Error();
    }
}

TEST_F(StoreWidgetTest, PresetListRowsAndCartSummary)
{
    ASSERT_TRUE(BuildStore()) << Error();
    StoreResultList& list = *view->GetPresetList();
    // Before the first pack: the store's first refresh of its lists leaves
    // the list empty, nothing to load.
    EXPECT_EQ(list.GetNumRows(), 0);
    EXPECT_FALSE(list.IsRowEnabled(0));
    StoreResultListRow row;
    row.presetName = "A";
    row.soundDesigner = "B";
    row.instrumentName = "C";
    row.typeName = "D";
    row.packName = "E";
    const int changes = list.GetListChangedCount();
    list.SetRows({row});
    EXPECT_EQ(list.GetListChangedCount(), changes + 1);
    EXPECT_EQ(list.GetHoveredRow(), -1);
    for (const auto& [column, text] : std::vector<std::pair<int, std::string>>{
             {0, "A"}, {1, "B"}, {2, "C"}, {3, "D"}, {4, "E"}, {5, ""}})
        EXPECT_EQ(list.GetCellText(0, column), text) << column;
    EXPECT_EQ(list.GetCellText(-1, 0), "");
    EXPECT_FALSE(list.IsRowEnabled(0)) << "a row not allowed is not enabled";

    int cartCount = -1;
    SignalSlotEntry entry;
    ASSERT_TRUE(view->GetSignal("CartCount", entry));
    boost::signals2::scoped_connection wire =
        boost::any_cast<boost::signals2::signal<void(int)>*>(entry.mValue)->connect([&](int n) { cartCount = n; });
    struct Case
    {
        int32_t count;
        const char* text;
    };
    for (const Case c : {Case{0, "0 bank"}, Case{1, "1 bank"}, Case{2, "2 banks"}})
    {
        view->SetCartSummary(c.count, "€ 22.99");
        EXPECT_EQ(Comp("Store Cart Nb Banks")->GetText(), c.text);
        EXPECT_EQ(cartCount, c.count);
    }
    EXPECT_EQ(Comp("Store Cart Total")->GetText(), "€ 22.99");
}

// The host's next-preset steps walk the store's preview list while the store
// is open: the row is selected in the list at once and loaded after the delay.
TEST_F(StoreWidgetTest, NextPresetStepsWalkThePreviewListAndLoadAfterTheDelay)
{
    ASSERT_TRUE(BuildStore()) << Error();
    StoreResultList& list = *view->GetPresetList();
    std::vector<StoreResultListRow> rows(2);
    rows[0].presetName = "Warm Pad";
    rows[0].filePath = PackFile("Warm Pad");
    rows[0].allowed = true;
    rows[1].presetName = "Deep";
    rows[1].filePath = PackFile("Deep");
    rows[1].allowed = true;
    list.SetRows(rows);
    manager.loads.clear();
    ctrl->NextPreset(1);
    ctrl->NextPreset(1);
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{1}));
    EXPECT_TRUE(manager.loads.empty()) << "no load while stepping";
    ctrl->TimerCallback(Ctrl::kPreviewLoadTimer);
    ASSERT_EQ(manager.loads.size(), 1u);
    EXPECT_EQ(manager.loads[0], fs::path(PackFile("Deep")).wstring());
    ctrl->NextPreset(1);
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{1})) << "the last row stays";

    // The selected row taken out of a selection that keeps another row: the
    // step goes on from the first row still marked.
    list.SetSelection({0, 1}, false);
    list.RemoveFromSelection(1);
    ASSERT_EQ(list.GetSelectedRow(), -1);
    ctrl->NextPreset(1);
    EXPECT_EQ(list.GetSelection(), (std::vector<int>{1}));
    EXPECT_EQ(list.GetSelectedRow(), 1);
}

// A preset found by the browser's search is chosen in the preview list by
// its name: loaded when it may be, selected in any case.
TEST_F(StoreWidgetTest, APresetChosenByNameIsSelectedAndLoadedWhenAllowed)
{
    ASSERT_TRUE(BuildStore()) << Error();
    StoreResultList& list = *view->GetPresetList();
    std::vector<StoreResultListRow> rows(3);
    const char* names[] = {"Warm Pad", "Deep", "Deep"};
    for (size_t i = 0; i < rows.size(); ++i)
    {
        rows[i].presetName = names[i];
        rows[i].filePath = PackFile(names[i] + std::to_string(i));
        rows[i].allowed = i != 0;
    }
    list.SetRows(rows);
    struct Case
    {
        const char* name;
        std::vector<int> selection;
        std::vector<std::wstring> loads;
    };
    const Case cases[] = {
        {"Deep", {1}, {fs::path(PackFile("Deep1")).wstring()}}, // the first of that name
        {"Warm Pad", {0}, {}},            // may not be loaded
        {"Unknown", {0}, {}},             // nothing changes
    };
    for (const Case& c : cases)
    {
        manager.loads.clear();
        view->SelectPreviewPresetByName(c.name);
        EXPECT_EQ(list.GetSelection(), c.selection) << c.name;
        EXPECT_EQ(manager.loads, c.loads) << c.name;
    }
    // The first row, chosen as a click chooses it; nothing without rows.
    rows[0].allowed = true;
    list.SetRows(rows);
    list.SetSelection({2}, false);
    manager.loads.clear();
    view->SelectFirstPreviewPreset();
    EXPECT_EQ(list.GetSelection(), std::vector<int>{0});
    EXPECT_EQ(manager.loads, std::vector<std::wstring>{fs::path(PackFile("Warm Pad0")).wstring()});
    list.SetRows({});
    manager.loads.clear();
    view->SelectFirstPreviewPreset();
    EXPECT_TRUE(manager.loads.empty());
}

// The GUI's "stop the demo" reaches the preset manager of the store's
// controller, which stops the player.
TEST_F(StoreWidgetTest, TheStopDemoSlotStopsTheDemoSong)
{
    ASSERT_TRUE(BuildStore()) << Error();
    ASSERT_EQ(manager.demoStops, 0);
    view->Invoke<void()>("StopPlayingAudioDemo");
    EXPECT_EQ(manager.demoStops, 1);
}

// The store page with the parts beside the pack lists: the genre and
// sub-genre lists, the promotions, the cart popup with its list, and a new-
// packs badge outside the store (with its count) and one without a count.
std::string FullStorePage()
{
    const std::string text = " bg-color=\"0x00000000\" text-color=\"0xFFE8E8E8\"";
    const std::string chips = " item-h=\"22\" padding=\"2\" elem-by-row=\"4\" fontsize=\"12\" text-color=\"0xFFE8E8E8\" "
                              "text-color-active=\"0xFFFFFFFF\" item-bg-color=\"0xFF303840\" "
                              "item-active-color=\"0xFF2A5080\" item-hover-color=\"0xFF303840\"";
    return "<rootnode>" + StoreConstants() + "<components x=\"0\" y=\"0\" w=\"720\" h=\"520\">" + kMessagePopup +
           "<smartcomponent title=\"Toolbar_New_Packs\" x=\"690\" y=\"0\" w=\"30\" h=\"16\" bg-color=\"0xFF3AA0FF\">"
           "<smartcomponent title=\"Toolbar_New_Packs_Count\" x=\"0\" y=\"0\" w=\"30\" h=\"16\"" + text + "/>"
           "</smartcomponent>"
           "<smartcomponent title=\"Store_New_Free_Packs\" x=\"650\" y=\"0\" w=\"30\" h=\"16\"/>"
           "<soundstore title=\"Sound Store\" x=\"0\" y=\"20\" w=\"720\" h=\"500\" bg-color=\"0xFF15171A\">"
           "<smartsearchbar title=\"SearchBar SoundStore\" x=\"0\" y=\"470\" w=\"200\" h=\"24\" editable=\"1\"/>"
           "<storeresultlist title=\"Store PRL Body\" x=\"580\" y=\"130\" w=\"140\" h=\"200\" " + kListLook + "/>"
           "<smartcomponent title=\"Sound Store Comments Container\" x=\"580\" y=\"340\" w=\"140\" h=\"30\">"
           "<smartcomponent title=\"Sound Store Preset Comments\" x=\"0\" y=\"0\" w=\"140\" h=\"30\"" + text + "/>"
           "</smartcomponent>"
           "<smartfilledcomponent title=\"Store Genres Filter\" x=\"0\" y=\"0\" w=\"360\" h=\"24\"" + chips + "/>"
           "<smartfilledcomponent title=\"Store Subgenres Filter\" x=\"0\" y=\"26\" w=\"360\" h=\"24\"" + chips + "/>"
           + TileList("Sound Banks List", "x=\"0\" y=\"52\" w=\"360\" h=\"228\"") +
           TileList("Sound Banks Promos List", "x=\"370\" y=\"0\" w=\"350\" h=\"120\"", "") +
           "<smartcomponent title=\"Store Cart Popup\" x=\"370\" y=\"130\" w=\"200\" h=\"300\" "
           "bg-color=\"0xFF1E2126\">"
           + TileList("Store Cart List", "x=\"0\" y=\"0\" w=\"200\" h=\"240\"", "", 1) +
           "<smartcomponent title=\"Store Cart Nb Banks\" x=\"8\" y=\"250\" w=\"90\" h=\"20\"" + text + "/>"
           "<smartcomponent title=\"Store Cart Total\" x=\"100\" y=\"250\" w=\"92\" h=\"20\"" + text + "/>"
           "</smartcomponent>"
           "</soundstore></components></rootnode>";
}

class FullStoreWidgetTest : public StoreWidgetTest
{
protected:
    void SetUp() override
    {
        StoreWidgetTest::SetUp();
        RegisterPresetBrowserElements(builder->GetElementRegistry());
        RegisterTextElements(builder->GetElementRegistry());
    }
    bool BuildFullStore()
    {
        if (!Build(FullStorePage()))
            return false;
        view = dynamic_cast<SoundStore*>(Comp("Sound Store"));
        return view != nullptr;
    }
    PurchasablePacksFilter& List(const char* name) { return *dynamic_cast<PurchasablePacksFilter*>(Comp(name)); }
    // The store tables with exactly `count` packs not seen yet, `free` of
    // them free (the packs added are of another catalogue).
    void NewPacks(int count, int free)
    {
        Db().Execute("DELETE FROM Purchasable_Packs WHERE product_id >= 1000", {});
        Db().Execute("UPDATE Purchasable_Packs SET is_new=0", {});
        for (int i = 0; i < count; ++i)
            Db().Execute("INSERT INTO Purchasable_Packs (product_id, instrument_id, name, baseline, description, "
                         "is_free, is_new) VALUES (?, ?, ?, '', '', ?, 1)",
                         {Database::Value{int64_t{1000 + i}}, Database::Value{int64_t{Ctrl::kInstrumentId}},
                          Database::Value{"New " + std::to_string(i)}, Database::Value{int64_t{i < free ? 1 : 0}}});
    }
    template <class Sig>
    boost::signals2::signal<Sig>* Signal(const char* name)
    {
        SignalSlotEntry entry;
        if (!view->GetSignal(name, entry))
            return nullptr;
        return boost::any_cast<boost::signals2::signal<Sig>*>(entry.mValue);
    }
};

TEST_F(FullStoreWidgetTest, NewPackBadgesShowTheirCountAndTheStoreHidesThem)
{
    ASSERT_TRUE(BuildFullStore()) << Error();
    SmartComponent* toolbar = Comp("Toolbar_New_Packs");
    SmartComponent* free = Comp("Store_New_Free_Packs");
    free->setVisible(true);
    struct Case
    {
        int count;
        int free;
        const char* text;
    };
    for (const Case c : {Case{0, 0, "0"}, Case{1, 1, "1"}, Case{99, 0, "99"}, Case{100, 3, "99+"}})
    {
        NewPacks(c.count, c.free);
        view->UpdateNewPackCounts();
        EXPECT_EQ(Comp("Toolbar_New_Packs_Count")->GetText(), c.text) << c.count;
        EXPECT_EQ(toolbar->isVisible(), c.count > 0) << c.count;
        EXPECT_TRUE(free->isVisible()) << "a badge without its count keeps its visibility";
    }

    // Opening the store hides the toolbar's badge, not the free packs' one;
    // the free tab hides that one only; closing hides nothing.
    view->Invoke<void(int)>("SoundStoreOpened", 0);
    EXPECT_TRUE(toolbar->isVisible());
    view->Invoke<void(int)>("SoundStoreOpened", 1);
    EXPECT_FALSE(toolbar->isVisible());
    EXPECT_TRUE(free->isVisible());
    toolbar->setVisible(true);
    view->Invoke<void()>("SoundStoreFreeTabOpened");
    EXPECT_FALSE(free->isVisible());
    EXPECT_TRUE(toolbar->isVisible());

    // Every pack seen: the count goes to 0 and the badge with it.
    ctrl->MarkAllPacksAsSeen();
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Purchasable_Packs WHERE is_new=1"), 0);
    EXPECT_EQ(Comp("Toolbar_New_Packs_Count")->GetText(), "0");
    EXPECT_FALSE(toolbar->isVisible());
}

// The store listens to the badges it found outside it and forgets one that
// goes: the counts and the slots go on with the others.
TEST_F(FullStoreWidgetTest, TheStoreListensToItsBadgesAndForgetsOneThatGoes)
{
    ASSERT_TRUE(BuildFullStore()) << Error();
    EXPECT_EQ(view->GetListenerName(), "Sound Store_Listener");
    SmartComponent* toolbar = Comp("Toolbar_New_Packs");
    SmartComponent* free = Comp("Store_New_Free_Packs");
    for (SmartComponent* badge : {toolbar, free})
    {
        EXPECT_TRUE(badge->HasListener(view)) << badge->GetComponentName();
        EXPECT_TRUE(view->IsWatching(badge)) << badge->GetComponentName();
    }
    const std::size_t watched = view->GetWatchedCount();

    auto* holder = dynamic_cast<SmartComponent*>(toolbar->getParentComponent());
    ASSERT_NE(holder, nullptr);
    builder->GetShared().mComponents.erase("Toolbar_New_Packs");
    builder->GetShared().mComponents.erase("Toolbar_New_Packs_Count");
    holder->DeleteChild(toolbar);
    EXPECT_EQ(view->GetWatchedCount(), watched - 1);
    NewPacks(3, 1);
    view->UpdateNewPackCounts();
    view->Invoke<void(int)>("SoundStoreOpened", 1);
    ctrl->MarkAllPacksAsSeen();
    free->setVisible(true);
    view->Invoke<void()>("SoundStoreFreeTabOpened");
    EXPECT_FALSE(free->isVisible()) << "the badge that stays is still served";
    EXPECT_TRUE(free->HasListener(view));
}

TEST_F(FullStoreWidgetTest, GenreListsNarrowTheTilesAndPromotionsShowOnTheFrontOnly)
{
    std::vector<PurchasableContent> offers;
    const std::pair<int32_t, std::pair<const char*, const char*>> genres[] = {
        {3, {"Ambient", "Drone"}}, {5, {"Techno", "Acid"}}, {7, {"Ambient", "Space"}}};
    for (const auto& [id, genre] : genres)
    {
        PurchasableContent offer = TestOffers::Offer(id);
        offer.mDate = boost::gregorian::date(2024, 1, id);
        offer.mSecondPrice = offer.mPrice; // at its regular price
        offer.mGenres[genre.first] = {genre.second};
        offers.push_back(offer);
    }
    offers[2].mText2 = "-30%"; // pack 7 is on promotion
    ctrl->SetPurchasablePacks(MakePurchasablePacks(offers, "quirvelv"));
    ASSERT_TRUE(BuildFullStore()) << Error();
    int promos = -1;
    boost::signals2::scoped_connection wire = Signal<void(int)>("ShowPromos")->connect([&](int on) { promos = on; });
    ctrl->UpdateStoreLists();
    auto* genreList = dynamic_cast<SmartFilledComponent*>(Comp("Store Genres Filter"));
    auto* subgenreList = dynamic_cast<SmartFilledComponent*>(Comp("Store Subgenres Filter"));
    ASSERT_NE(genreList, nullptr);
    ASSERT_NE(subgenreList, nullptr);
    EXPECT_EQ(genreList->GetAllNames(), (std::vector<std::string>{"Ambient", "Techno"}));
    EXPECT_TRUE(subgenreList->GetAllNames().empty());
    EXPECT_EQ(List("Sound Banks Promos List").GetTileNames(), (std::vector<std::string>{"Pack 7"}));
    EXPECT_EQ(promos, 1);

    struct Step
    {
        const char* what;
        std::function<void()> pick;
        std::vector<std::string> tiles;
        std::vector<std::string> subgenres;
        int promos;
    };
    const Step steps[] = {
        {"a genre", [&] { genreList->SetNameSelected(true, "Ambient", false, true); }, {"Pack 7", "Pack 3"},
         {"Drone", "Space"}, 0},
        {"and one of its sub-genres", [&] { subgenreList->SetNameSelected(true, "Space", false, true); },
         {"Pack 7"}, {"Drone", "Space"}, 0},
        {"cleared", [&] { genreList->ClearSelection(true); }, {"Pack 7", "Pack 5", "Pack 3"}, {}, 1},
    };
    for (const Step& s : steps)
    {
        s.pick();
        EXPECT_EQ(List("Sound Banks List").GetTileNames(), s.tiles) << s.what;
        EXPECT_EQ(subgenreList->GetAllNames(), s.subgenres) << s.what;
        EXPECT_EQ(promos, s.promos) << s.what;
        if (std::string(s.what) == "a genre")
        {
            // The chip picked shows its active colour.
            EditableButton* chip = genreList->GetItemButton(0);
            ASSERT_NE(chip, nullptr);
            EXPECT_EQ(chip->GetText(), "Ambient");
            EXPECT_TRUE(chip->GetToggleState());
            const juce::Image shot = chip->createComponentSnapshot(chip->getLocalBounds());
            EXPECT_EQ(shot.getPixelAt(3, shot.getHeight() / 2).getARGB(), 0xFF2A5080u);
            Korvane::TestSupport::PaintAndSave(*root, "widgets/soundstore-genres.png");
        }
    }
}

TEST_F(FullStoreWidgetTest, ClosingTheStoreEmptiesItsSearch)
{
    ASSERT_TRUE(BuildFullStore()) << Error();
    auto* bar = dynamic_cast<SmartSearchBar*>(Comp("SearchBar SoundStore"));
    ASSERT_NE(bar, nullptr);
    bar->SetText("Pack 3");
    view->Invoke<void(const std::string&)>("FilterBanks", std::string("Pack 3"));
    EXPECT_EQ(List("Sound Banks List").GetTileNames(), (std::vector<std::string>{"Pack 3"}));
    bar->setVisible(false);
    ctrl->SetStoreOpened(false);
    ctrl->TimerCallback(Ctrl::kCloseTimer);
    EXPECT_EQ(bar->GetText(), "");
    EXPECT_TRUE(bar->isVisible());
    // Opened again, every pack is offered.
    ctrl->SetStoreOpened(true);
    EXPECT_EQ(List("Sound Banks List").GetTileNames(), (std::vector<std::string>{"Pack 7", "Pack 5", "Pack 3"}));
}

TEST_F(FullStoreWidgetTest, TheWaitingIndicatorShowsOnlyWhileTheStoreHasNoPackAtAll)
{
    ASSERT_TRUE(BuildFullStore()) << Error();
    int waiting = -1;
    boost::signals2::scoped_connection wire =
        Signal<void(int)>("StoreInitializing")->connect([&](int on) { waiting = on; });
    struct Step
    {
        const char* what;
        std::function<void()> act;
        int waiting;
    };
    const Step steps[] = {
        {"the packs listed", [&] { ctrl->UpdateStoreLists(); }, 0},
        // A search that finds nothing lists no tile: that is no reason to wait.
        {"a search without result, then the lists refreshed",
         [&] {
             view->Invoke<void(const std::string&)>("FilterBanks", std::string("nothing like it"));
             ctrl->UpdateStoreLists();
         },
         0},
        {"no pack in the store tables", [&] {
             Db().Execute("DELETE FROM Purchasable_Packs", {});
             ctrl->UpdateStoreLists();
         },
         1},
    };
    for (const Step& s : steps)
    {
        waiting = -1;
        s.act();
        EXPECT_EQ(waiting, s.waiting) << s.what;
    }
}

TEST_F(FullStoreWidgetTest, TheCommentShowsForTheRowUnderThePointerOrElseTheChosenOne)
{
    ASSERT_TRUE(BuildFullStore()) << Error();
    Db().Execute("INSERT OR IGNORE INTO Packs (key_id, name) VALUES (900, 'Pack 3')");
    for (const auto& [name, comment] : std::vector<std::pair<std::string, std::string>>{
             {"Warm Pad", "Slow attack"}, {"Deep", ""}})
        ASSERT_EQ(Db().Execute("INSERT INTO Preset_Id (name, instrument_key, sound_designer, pack, file_path, "
                               "time_last_save, comment) VALUES (?, 66, 0, 900, ?, '0', ?)",
                               {Database::Value{name}, Database::Value{GetNormalizedPath("/packs/" + name, true)},
                                Database::Value{comment}}),
                  Database::kOk);
    StoreResultList& list = *view->GetPresetList();
    std::vector<StoreResultListRow> rows(2);
    rows[0].presetName = "Warm Pad";
    rows[0].filePath = "/packs/Warm Pad";
    rows[1].presetName = "Deep";
    rows[1].filePath = "/packs/Deep";
    list.SetRows(rows);
    DeclarativeUI::SmartComponent* box = Comp("Sound Store Comments Container");
    DeclarativeUI::SmartComponent* comment = Comp("Sound Store Preset Comments");
    struct Step
    {
        const char* what;
        std::function<void()> act;
        const char* text;
    };
    const Step steps[] = {
        {"over the first row", [&] { view->OnHoveredRowChanged(0); }, "Slow attack"},
        {"over a row without comment", [&] { view->OnHoveredRowChanged(1); }, ""},
        {"past the rows, none chosen", [&] { view->OnHoveredRowChanged(-1); }, ""},
        {"the first row chosen", [&] { view->SelectPreviewRow(0); }, "Slow attack"},
        {"over the second row", [&] { view->OnHoveredRowChanged(1); }, ""},
        {"past the rows again", [&] { view->OnHoveredRowChanged(-1); }, "Slow attack"},
    };
    for (const Step& s : steps)
    {
        s.act();
        EXPECT_EQ(comment->GetText(), s.text) << s.what;
        EXPECT_EQ(box->isVisible(), std::string(s.text) != "") << s.what;
    }
}

TEST_F(FullStoreWidgetTest, TheCartPopupListsTheCartAndItsTotal)
{
    ASSERT_TRUE(BuildFullStore()) << Error();
    EXPECT_TRUE(List("Store Cart List").GetTileNames().empty());
    EXPECT_EQ(Comp("Store Cart Total")->GetText(), "----");
    Db().Execute("UPDATE Purchasable_Packs SET in_cart=1 WHERE product_id IN (3, 7)", {});
    ctrl->UpdateCartTotal();
    ctrl->UpdateStoreLists();
    // The cart by name.
    EXPECT_EQ(List("Store Cart List").GetTileNames(), (std::vector<std::string>{"Pack 3", "Pack 7"}));
    EXPECT_EQ(Comp("Store Cart Nb Banks")->GetText(), "2 banks");
    EXPECT_EQ(Comp("Store Cart Total")->GetText(), "$ 38");
    Korvane::TestSupport::PaintAndSave(*root, "widgets/soundstore-cart.png");

    // A click on a cart tile's delete button takes the pack out.
    PurchasablePacksFilter& cart = List("Store Cart List");
    EditableButton& first = *cart.GetTile(0);
    Click(cart, cart.getLocalArea(&first, cart.GetTileControl(0, PurchasablePacksFilter::kDelete)->getBounds())
                    .getCentre());
    EXPECT_EQ(cart.GetTileNames(), (std::vector<std::string>{"Pack 7"}));
    EXPECT_EQ(Comp("Store Cart Nb Banks")->GetText(), "1 bank");
    EXPECT_EQ(Comp("Store Cart Total")->GetText(), "$ 19");
}

} // namespace
} // namespace BuilderTest
