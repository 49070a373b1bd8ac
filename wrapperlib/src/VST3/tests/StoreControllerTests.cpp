// The controller's side of the sound store: the listing of the offers into
// the store, when it runs, the store's preview mode and the samples folders
// of the pack being auditioned.
#include <gtest/gtest.h>

#include <atomic>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include <juce_core/juce_core.h>
#include <lame/lame.h>
#include <openssl/evp.h>

#include "wrapperlib/Params/ReservedParamNames.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/SoundStore/SoundStoreController.h"
#include "jucekorvanelib/SoundStore/tests/OfferFixtures.h"
#include "wrapperlib/KorvaneProcessor/UrlAudioStreamer.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "wrapperlib/VST3/VuvivGuiBase.h"
#include "wrapperlib/actions/ControllerActionHost.h"
#include "wrapperlib/actions/SamplesManager.h"
#include "testsupport/HttpsTestServer.h"
#include "testsupport/ScopedEnv.h"
#include "testsupport/TempFolder.h"
#include "testsupport/WaitFor.h"
#include "wrapperlib/VST3/StoreAudioStream.h"

namespace juce {
bool dispatchNextMessageOnSystemQueue(bool returnIfNoPendingMessages);
}

namespace Korvane::WrapperLib {
namespace {

using JuceKorvaneLib::PurchasableContent;
using JuceKorvaneLib::PurchasablePackInfo;
using JuceKorvaneLib::SoundStoreController;
using JuceKorvaneLib::TestOffers::Array;
using JuceKorvaneLib::TestOffers::Offer;
using Names = std::vector<std::string>;

constexpr uint32_t kPreviewModeId = 0x40000123;
const std::filesystem::path kPackFolder = "/store/packs";

struct Write
{
    int32_t source;
    float value;
};

// A controller with the store in place: a preset manager whose browser is
// the store (or a plain browser), and the parameter road for "Preview Mode"
// recorded instead of reaching an instrument.
class StoreTestController : public BaseController
{
public:
    bool HasSoundStore() const override { return hasSoundStore; }
    SamplesManager* GetSlotSamplesManager(uint32_t slot) override { return slot == 0 ? samples.get() : nullptr; }
    void ReleasePartGUIs() override
    {
        ++partGuiReleases;
        ++allPartGuiReleases;
    }
    // Over every instance, so that a test can see a call made for one that is gone.
    static inline std::atomic<int> allPartGuiReleases{0};
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t kind, uint32_t slot) const override
    {
        if (declaresPreviewMode && kind < kReservedInternalParamNames.size() &&
            kReservedInternalParamNames[kind] == "Preview Mode" && slot == 0)
            return kPreviewModeId;
        return BaseController::GetReservedInternalParamId(kind, slot);
    }
    bool SetParamValue(int32_t source, uint32_t id, ParamValue& value) override
    {
        if (id != kPreviewModeId)
            return BaseController::SetParamValue(source, id, value);
        writes.push_back({source, value.GetFloat()});
        return true;
    }

    // Gives the controller a preset manager and a browser: the store when
    // `store` is set, else the plain preset browser.
    void AddPresetManager(bool store)
    {
        mPresetManager = std::make_unique<PresetManager>(this);
        if (store)
            mPresetManager->SetPresetBrowserController(
                std::make_unique<SoundStoreController>(kPackFolder.string() + ".db3", &*mPresetManager));
        else
            mPresetManager->SetPresetBrowserController(
                std::make_unique<JuceKorvaneLib::PresetBrowserController>("", &*mPresetManager));
    }
    // Gives the controller its preset manager and browser the plug-in's way,
    // on a presets root of the test's own.
    void AddPresetManagerOn(const std::filesystem::path& presetsRoot)
    {
        mPresetManager = std::make_unique<PresetManager>(this);
        CreatePresetBrowserController((presetsRoot / "db.db3").string(), {}, hasSoundStore);
    }
    // The same over a database file and instrument names of the test's own.
    void AddPresetManagerWith(const std::string& databasePath, const std::vector<std::string>& names)
    {
        mPresetManager = std::make_unique<PresetManager>(this);
        CreatePresetBrowserController(databasePath, names, hasSoundStore);
    }
    // Links the store to this controller as the plug-in's browser creation does.
    void ConnectStore() { ConnectSoundStore(*Store()); }
    SoundStoreController* Store()
    {
        return dynamic_cast<SoundStoreController*>(mPresetManager->FindPresetBrowserController());
    }

    // A samples manager of the product, as the actions file gives one to the
    // slot (no sample parameters).
    std::unique_ptr<SamplesManager> MakeSamplesManager(const std::string& root = "/samples/own")
    {
        if (!actionHost)
            actionHost = std::make_unique<ControllerActionHost>(*this);
        return std::make_unique<SamplesManager>(std::vector<uint32_t>{}, std::vector<int32_t>{}, root,
                                                actionHost.get(),
                                                static_cast<int32_t>(JuceKorvaneLib::kOwnProductId));
    }
    // The manager's user folder; empty while it has none.
    static std::filesystem::path UserFolder(const SamplesManager& manager)
    {
        std::string folder;
        if (manager.GetIndexedFolder(manager.GetUserFolderSlot(), folder) != 0)
            return {};
        return std::filesystem::path(folder);
    }

    bool hasSoundStore = true;
    bool declaresPreviewMode = true;
    std::unique_ptr<ControllerActionHost> actionHost;
    std::unique_ptr<SamplesManager> samples;
    int partGuiReleases = 0;
    std::vector<Write> writes;
};

class Listener : public JuceKorvaneLib::IPresetManager::IListener
{
public:
    void OnPresetManagerChanged() override
    {
        ++changes;
        thread = std::this_thread::get_id();
    }
    void OnCurrentPresetChanged() override {}
    int changes = 0;
    std::thread::id thread;
};

class StoreControllerTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        mController = new StoreTestController();
        mController->AddPresetManager(true);
        mController->GetPresetManager()->SetSoundStoreOpen(true);
    }
    void TearDown() override
    {
        if (mController != nullptr)
            mController->release();
    }
    SoundStoreController& Store() { return *mController->Store(); }
    const PurchasablePackInfo& OnlyPack()
    {
        const auto& packs = Store().GetPurchasablePacks();
        EXPECT_EQ(packs.size(), 1u);
        return packs.front();
    }
    static void Pump(int ms = 50)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end)
            if (!juce::dispatchNextMessageOnSystemQueue(true))
                std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }

    StoreTestController* mController = nullptr;
};

TEST_F(StoreControllerTest, ListingTurnsTheOffersIntoTheStoresRecords)
{
    struct Case
    {
        const char* what;
        std::string price;
        std::optional<std::string> intro;
        std::optional<boost::property_tree::ptree> previewable;
        std::string expectedPrice;
        std::string expectedDescription;
        Names expectedPreviewable;
    };
    const Case cases[] = {
        {"every US$ replaced", "from US$9 to US$19", {}, {}, "from $9 to $19", "Forty warm pads.", {}},
        {"adjacent US$", "US$US$", {}, {}, "$$", "Forty warm pads.", {}},
        {"no US$", "19 EUR", {}, {}, "19 EUR", "Forty warm pads.", {}},
        {"intro phrase leads", "US$19", "New!", {}, "$19", "New!\nForty warm pads.", {}},
        {"empty intro phrase", "US$19", "", {}, "$19", "Forty warm pads.", {}},
        {"previewable sorted, once", "US$19", {}, Array({"B", "A", "B"}), "$19", "Forty warm pads.", {"A", "B"}},
    };
    for (const Case& c : cases)
    {
        PurchasableContent offer = Offer(7);
        offer.mPrice = c.price;
        offer.mSecondPrice = c.price;
        if (c.intro)
            offer.mMetadata.put("intro_phrase", *c.intro);
        if (c.previewable)
            offer.mMetadata.add_child("previewable", *c.previewable);
        mController->SetPurchasableContent({Offer(1, "otherproduct"), offer});
        mController->UpdatePurchasablePacks(true, false);
        const PurchasablePackInfo& pack = OnlyPack();
        EXPECT_EQ(pack.productId, 7) << c.what;
        EXPECT_EQ(pack.price, c.expectedPrice) << c.what;
        EXPECT_EQ(pack.basePrice, c.expectedPrice) << c.what;
        EXPECT_EQ(pack.description, c.expectedDescription) << c.what;
        EXPECT_EQ(pack.previewPresetNames, c.expectedPreviewable) << c.what;
        EXPECT_EQ(pack.parents.front().second,
                  JuceKorvaneLib::GetProductTableName(JuceKorvaneLib::kOwnProductId)) << c.what;
        EXPECT_TRUE(pack.hashComputed) << c.what;
    }
}

TEST_F(StoreControllerTest, StoreKeySelectsTheOffers)
{
    mController->SetPurchasableContent({Offer(1), Offer(2, "otherproduct"), Offer(3)});
    mController->UpdatePurchasablePacks(true, false);
    ASSERT_EQ(Store().GetPurchasablePacks().size(), 2u);
    EXPECT_EQ(Store().GetPurchasablePacks()[1].productId, 3);

    mController->SetStoreKey("otherproduct");
    mController->UpdatePurchasablePacks(true, false);
    EXPECT_EQ(OnlyPack().productId, 2);
}

TEST_F(StoreControllerTest, AllPresetsKeptFromTheStoresRecordWhenTheOfferHasNone)
{
    PurchasableContent withList = Offer(1);
    withList.mMetadata.add_child("all_presets", Array({"Y", "X", "Y"}));
    mController->SetPurchasableContent({withList});
    mController->UpdatePurchasablePacks(true, false);
    EXPECT_EQ(OnlyPack().presetNames, (Names{"X", "Y"}));

    // The next offer of the same pack comes without the list; a new pack has
    // no record to keep one from.
    mController->SetPurchasableContent({Offer(1), Offer(2)});
    mController->UpdatePurchasablePacks(true, false);
    const auto& packs = Store().GetPurchasablePacks();
    ASSERT_EQ(packs.size(), 2u);
    EXPECT_EQ(packs[0].presetNames, (Names{"X", "Y"}));
    EXPECT_TRUE(packs[1].presetNames.empty());

    // A list in the offer replaces the kept one.
    PurchasableContent newList = Offer(1);
    newList.mMetadata.add_child("all_presets", Array({"Z"}));
    mController->SetPurchasableContent({newList});
    mController->UpdatePurchasablePacks(true, false);
    EXPECT_EQ(OnlyPack().presetNames, (Names{"Z"}));
}

TEST(StoreControllerGates, ListingAndRefreshRunOnlyWhenTheirConditionsHold)
{
    struct Case
    {
        const char* what;
        bool storeBrowser, storeOpen, hasSoundStore, blocked, reload, refresh;
        bool listed;
        int refreshRequests, resultRefreshes;
    };
    const Case cases[] = {
        {"all conditions", true, true, true, false, true, false, true, 0, 1},
        {"refresh asked", true, true, true, false, true, true, true, 1, 1},
        {"no reload", true, true, true, false, false, true, false, 1, 1},
        {"store closed", true, false, true, false, true, false, false, 0, 1},
        {"product without store", true, true, false, false, true, false, false, 0, 1},
        {"browser blocked", true, true, true, true, true, true, false, 0, 0},
        {"plain browser", false, true, true, false, true, true, false, 1, 1},
    };
    for (const Case& c : cases)
    {
        auto* controller = new StoreTestController();
        controller->hasSoundStore = c.hasSoundStore;
        controller->AddPresetManager(c.storeBrowser);
        controller->GetPresetManager()->SetSoundStoreOpen(c.storeOpen);
        JuceKorvaneLib::PresetBrowserController* browser = controller->GetPresetManager()->FindPresetBrowserController();
        browser->SetBlocked(c.blocked);
        controller->SetPurchasableContent({Offer(1)});
        const int listsBefore = browser->GetRefreshCount();
        controller->UpdatePurchasablePacks(c.reload, c.refresh);
        EXPECT_EQ(browser->GetRefreshRequestCount(), c.refreshRequests) << c.what;
        if (SoundStoreController* store = controller->Store())
        {
            EXPECT_EQ(store->GetPurchasablePacks().size(), c.listed ? 1u : 0u) << c.what;
            // The store view is updated once for the new records and once for
            // the results refresh.
            EXPECT_EQ(store->GetStoreViewUpdateCount(), (c.listed ? 1 : 0) + c.resultRefreshes) << c.what;
        }
        else
            EXPECT_EQ(browser->GetRefreshCount() - listsBefore, c.resultRefreshes) << c.what;
        controller->release();
    }
    // Without a preset manager nothing happens.
    auto* bare = new StoreTestController();
    bare->SetPurchasableContent({Offer(1)});
    bare->UpdatePurchasablePacks(true, true);
    bare->release();
}

TEST_F(StoreControllerTest, PreviewModeOnAndOff)
{
    Listener listener;
    mController->GetPresetManager()->AddListener(&listener);
    // Preview mode refreshes without reloading the offers.
    mController->SetPurchasableContent({Offer(1)});

    mController->OnPreviewModeChanged(true);
    EXPECT_TRUE(mController->IsPreviewMode());
    ASSERT_EQ(mController->writes.size(), 1u);
    EXPECT_EQ(mController->writes[0].source, kInternal);
    EXPECT_EQ(mController->writes[0].value, 1.0f);
    EXPECT_EQ(mController->partGuiReleases, 1);
    EXPECT_EQ(listener.changes, 1);
    EXPECT_EQ(Store().GetRefreshRequestCount(), 1);
    EXPECT_TRUE(Store().GetPurchasablePacks().empty());

    mController->OnPreviewModeChanged(false);
    EXPECT_FALSE(mController->IsPreviewMode());
    ASSERT_EQ(mController->writes.size(), 2u);
    EXPECT_EQ(mController->writes[1].value, 0.0f);
    EXPECT_EQ(mController->partGuiReleases, 1); // leaving releases no GUI
    EXPECT_EQ(listener.changes, 2);
    mController->GetPresetManager()->RemoveListener(&listener);

    // An instrument without "Preview Mode" gets no parameter write.
    mController->declaresPreviewMode = false;
    mController->OnPreviewModeChanged(true);
    EXPECT_EQ(mController->writes.size(), 2u);
    EXPECT_EQ(mController->partGuiReleases, 2);
}

TEST_F(StoreControllerTest, PreviewModeFromAnotherThreadFinishesOnTheMessageThread)
{
    Listener listener;
    mController->GetPresetManager()->AddListener(&listener);
    std::thread([this] { mController->OnPreviewModeChanged(true); }).join();
    // The parameter is set at once; the rest waits for the message thread.
    ASSERT_EQ(mController->writes.size(), 1u);
    EXPECT_EQ(mController->writes[0].value, 1.0f);
    EXPECT_EQ(listener.changes, 0);
    EXPECT_EQ(mController->partGuiReleases, 0);
    Pump();
    EXPECT_EQ(listener.changes, 1);
    EXPECT_EQ(listener.thread, std::this_thread::get_id());
    EXPECT_EQ(mController->partGuiReleases, 1);
    EXPECT_EQ(Store().GetRefreshRequestCount(), 1);
    mController->GetPresetManager()->RemoveListener(&listener);
}

TEST_F(StoreControllerTest, TaskPostedForAControllerThatIsGoneDoesNothing)
{
    // A second controller keeps the message manager alive across the release.
    auto* keeper = new StoreTestController();
    std::thread([this] { mController->OnPreviewModeChanged(true); }).join();
    const int before = StoreTestController::allPartGuiReleases.load();
    mController->release();
    mController = nullptr;
    Pump(); // would touch the released controller
    EXPECT_EQ(StoreTestController::allPartGuiReleases.load(), before) << "the task ran for a controller that is gone";
    keeper->release();
}

TEST_F(StoreControllerTest, SamplesFolderOfTheShownPack)
{
    const uint32_t product = JuceKorvaneLib::kOwnProductId;
    const std::filesystem::path expected =
        kPackFolder / "Pack 4" / "Samples" / JuceKorvaneLib::GetProductDisplayName(product, true);
    PurchasableContent hostile = Offer(5);
    hostile.mName = "..";
    mController->SetPurchasableContent({Offer(4), hostile});
    mController->UpdatePurchasablePacks(true, false);
    mController->samples = mController->MakeSamplesManager();
    SamplesManager& samples = *mController->samples;

    struct Case
    {
        const char* what;
        int32_t shownPack;
        bool storeOpen;
        std::filesystem::path expected;
    };
    const Case cases[] = {
        {"shown pack", 4, true, expected},
        {"store closed: unchanged", 5, false, expected},
        {"pack named ..: own samples", 5, true, {}},
        {"back to a plain pack", 4, true, expected},
        {"unknown pack: own samples", 99, true, {}},
    };
    for (const Case& c : cases)
    {
        Store().SetCurrentPackId(c.shownPack);
        mController->GetPresetManager()->SetSoundStoreOpen(c.storeOpen);
        mController->RefreshPackSamplesFolders();
        EXPECT_EQ(StoreTestController::UserFolder(samples), c.expected) << c.what;
    }
}

TEST_F(StoreControllerTest, NewSamplesManagerFollowsTheStoreOnlyInPreviewMode)
{
    mController->SetPurchasableContent({Offer(4)});
    mController->UpdatePurchasablePacks(true, false);
    Store().SetCurrentPackId(4);
    std::unique_ptr<SamplesManager> fresh = mController->MakeSamplesManager();
    mController->ApplyPackSamplesFolder(*fresh);
    EXPECT_TRUE(StoreTestController::UserFolder(*fresh).empty());

    mController->OnPreviewModeChanged(true);
    mController->ApplyPackSamplesFolder(*fresh);
    EXPECT_EQ(StoreTestController::UserFolder(*fresh).parent_path(), kPackFolder / "Pack 4" / "Samples");
}

// A slot that makes its samples manager while the store auditions a pack
// hands it to the controller, which points it at the pack's samples.
TEST_F(StoreControllerTest, ASlotsNewSamplesManagerListsTheAuditionedPacksSamples)
{
    mController->SetPurchasableContent({Offer(4)});
    mController->UpdatePurchasablePacks(true, false);
    Store().SetCurrentPackId(4);
    for (const bool preview : {false, true})
    {
        SCOPED_TRACE(preview ? "preview" : "no preview");
        mController->OnPreviewModeChanged(preview);
        std::unique_ptr<SamplesManager> fresh = mController->MakeSamplesManager();
        mController->RegisterSamplesManager(0, fresh.get());
        EXPECT_EQ(StoreTestController::UserFolder(*fresh).parent_path(),
                  preview ? kPackFolder / "Pack 4" / "Samples" : std::filesystem::path());
    }
    mController->RegisterSamplesManager(0, nullptr);
}

// Mini presets put stored file names right after the main slot's samples
// folder: the editor's builder gets the folder with one final separator,
// read from the slot's samples manager at each use (a replaced manager is
// seen without a rebuild).
TEST_F(StoreControllerTest, MiniPresetsReadTheMainSlotsSamplesFolderWithAFinalSeparator)
{
    mController->RebuildSlotGui(0);
    GuiBuilder* builder = mController->GetUIBuilder();
    ASSERT_NE(builder, nullptr);
    const std::function<std::string()> source = builder->GetShared().mSampleFolderSource;
    ASSERT_TRUE(source);
    EXPECT_EQ(source(), "");  // no samples manager yet
    struct Case
    {
        std::string root;
        std::string expected;
    };
    const Case cases[] = {
        {"/samples/own", "/samples/own/"},
        {"/samples/own/", "/samples/own/"},
        {"C:\\Korvane\\Samples\\", "C:\\Korvane\\Samples\\"},
        {"", ""},
    };
    for (const Case& c : cases)
    {
        mController->samples = mController->MakeSamplesManager(c.root);
        EXPECT_EQ(source(), c.expected) << c.root;
    }
    mController->samples.reset();
    EXPECT_EQ(source(), "");
}

// The browser controller the plug-in builds keeps the user content folder
// beside the presets root; the samples manager lists the product's user
// samples folder under it, for the plain browser and the store alike.
TEST(StoreControllerUserContent, TheSamplesManagersUserFolderIsUnderTheBrowsersUserContentFolder)
{
    const std::filesystem::path base =
        std::filesystem::temp_directory_path() / ("qv-usercontent-" + std::to_string(::getpid()));
    std::filesystem::remove_all(base);
    std::filesystem::create_directories(base / "presets");
    const std::filesystem::path expected =
        std::filesystem::canonical(base) / "User Content" / JuceKorvaneLib::GetProductDisplayName(JuceKorvaneLib::kOwnProductId, true);
    for (const bool store : {false, true})
    {
        auto* controller = new StoreTestController();
        controller->hasSoundStore = store;
        controller->AddPresetManagerOn(base / "presets");
        controller->samples = controller->MakeSamplesManager();
        EXPECT_EQ(StoreTestController::UserFolder(*controller->samples), expected) << "store " << store;
        // The browser reads the database file of that presets root.
        EXPECT_TRUE(std::filesystem::exists(base / "presets" / "db.db3")) << "store " << store;
        controller->release();
    }
    std::filesystem::remove_all(base);
}

// The browser the plug-in builds reads the database file it is given, for
// the instruments named (an unknown name registers nothing, where no names
// would register this product); the plain browser keeps the folder beside
// that file as its preset folder, the store as its pack folder. Without a
// database path there is no index.
TEST(StoreControllerDatabase, TheBrowserReadsTheDatabaseFileItIsGivenForTheInstrumentsNamed)
{
    const std::filesystem::path base = TestSupport::MakeTempFolder("qv-browserdb");
    const std::string database = (base / "Library" / "db.db3").string();
    std::filesystem::create_directories(base / "Library");
    for (const bool store : {false, true})
    {
        auto* controller = new StoreTestController();
        controller->hasSoundStore = store;
        controller->AddPresetManagerWith(database, {"No Such Instrument"});
        JuceKorvaneLib::PresetBrowserController* browser = controller->GetPresetManager()->FindPresetBrowserController();
        ASSERT_NE(browser, nullptr) << "store " << store;
        EXPECT_EQ(browser->GetSoundStoreController() != nullptr, store);
        auto* index = dynamic_cast<JuceKorvaneLib::PresetDatabaseIndex*>(browser->GetPresetIndex());
        ASSERT_NE(index, nullptr) << "store " << store;
        EXPECT_EQ(std::filesystem::path(index->GetModel().GetDatabasePath()), std::filesystem::path(database));
        EXPECT_TRUE(std::filesystem::exists(database)) << "store " << store;
        EXPECT_TRUE(index->GetModel().GetProductKeys().empty()) << "store " << store;
        if (store)
            EXPECT_EQ(controller->Store()->GetPackFolder(), base / "Library" / "db");
        else
            EXPECT_EQ(browser->GetPresetLocation(), base / "Library" / "db");

        controller->AddPresetManagerWith("", {});
        ASSERT_NE(controller->GetPresetManager()->FindPresetBrowserController(), nullptr);
        EXPECT_EQ(controller->GetPresetManager()->FindPresetBrowserController()->GetPresetIndex(), nullptr);
        controller->release();
    }
    std::filesystem::remove_all(base);
}

// A pack delivers its samples as "Samples/<product>/...": the plug-in's store
// installs them into the folder of the products' samples folders, so that
// they land in the product's own samples folder, the root of its samples
// managers, at the depth the pack gives them.
TEST(StoreControllerSamples, AnInstalledPacksSamplesLandInTheProductsSamplesFolder)
{
    const std::filesystem::path base = TestSupport::MakeTempFolder("qv-storesamples");
    std::filesystem::create_directories(base / "presets");
    auto* controller = new StoreTestController();
    controller->AddPresetManagerOn(base / "presets");
    SoundStoreController& store = *controller->Store();
    const std::string product = JuceKorvaneLib::GetProductDisplayName(JuceKorvaneLib::kOwnProductId, true);
    const auto write = [](const std::filesystem::path& path, const std::string& bytes) {
        std::filesystem::create_directories(path.parent_path());
        std::ofstream(path, std::ios::binary) << bytes;
    };
    const std::filesystem::path pack = store.GetDownloadFolder() / "Night Drive";
    write(pack / "Presets" / "Night Drive.json", "{\"version\":\"1\",\"is_preview\":false}");
    write(pack / "Samples" / product / "Night Drive" / "loop.wav", "RIFF loop");

    ASSERT_TRUE(store.InstallPackFiles("Night Drive"));
    const std::filesystem::path root = JuceKorvaneLib::ISamplesManager::GetSamplesFolder(product);
    ASSERT_FALSE(root.empty());
    std::ifstream sample(root / "Night Drive" / "loop.wav");
    std::string text;
    std::getline(sample, text);
    EXPECT_EQ(text, "RIFF loop");
    EXPECT_FALSE(std::filesystem::exists(root / product)); // not one folder deeper
    // Once installed the delivery holds no samples any more.
    EXPECT_FALSE(std::filesystem::exists(pack / "Samples"));
    controller->release();
}

// The store's catalogue comes from the store address of the settings, and a
// pack's content is delivered into the folder the store names, its end
// reported to the store controller on the message thread.
namespace StoreContent {

// The test CA is trusted through the HTTPS client's CA-file setting, set
// before the process's TLS context is made.
const bool kTestCaTrusted = [] {
    ::setenv("KORVANE_UPDATE_CA_FILE", TestSupport::TestCertificates().caCert.c_str(), 1);
    return true;
}();

std::string Sha256Hex(const std::string& bytes)
{
    unsigned char digest[EVP_MAX_MD_SIZE];
    unsigned int length = 0;
    EVP_Digest(bytes.data(), bytes.size(), digest, &length, EVP_sha256(), nullptr);
    static const char* hex = "0123456789abcdef";
    std::string text;
    for (unsigned int i = 0; i < length; ++i)
    {
        text += hex[digest[i] >> 4];
        text += hex[digest[i] & 15];
    }
    return text;
}

std::string PackArchive()
{
    juce::ZipFile::Builder builder;
    const auto add = [&builder](const char* name, const std::string& data) {
        builder.addEntry(new juce::MemoryInputStream(data.data(), data.size(), true), 9, name, juce::Time());
    };
    add("Presets/Quirvel V/Warm Pad.qvp", "a preset");
    add("Presets/Night Drive.json", "{\"version\":\"1\",\"is_preview\":false}");
    add("Samples/loop.wav", std::string(5000, 'w'));
    juce::MemoryOutputStream out;
    builder.writeToStream(out, nullptr);
    return std::string(static_cast<const char*>(out.getData()), out.getDataSize());
}

} // namespace StoreContent

TEST_F(StoreControllerTest, CatalogueAndPackContentComeFromTheStoreAddress)
{
    TestSupport::HttpsTestServer server;
    const std::string zip = StoreContent::PackArchive();
    const std::string key = JuceKorvaneLib::ProductTable()[JuceKorvaneLib::kOwnProductId].key;
    server.Set("/catalogue.json",
               TestSupport::HttpsReply::File(
                   "{\"catalogue_version\":1,\"packs\":[{\"pack_id\":7,\"name\":\"Night Drive\",\"product_key\":\"" + key +
                   "\",\"price\":\"US$19\",\"archives\":{\"pack\":{\"url\":\"" + server.BaseUrl() +
                   "/night.zip\",\"size\":" + std::to_string(zip.size()) + ",\"sha256\":\"" +
                   StoreContent::Sha256Hex(zip) + "\"}}},{\"pack_id\":8,\"name\":\"Other\",\"product_key\":\"other\"}]}"));
    server.Set("/night.zip", TestSupport::HttpsReply::File(zip));
    TestSupport::ScopedEnv address("KORVANE_STORE_URL", server.BaseUrl().c_str());
    const std::filesystem::path target =
        std::filesystem::temp_directory_path() / ("qv-storecontent-" + std::to_string(::getpid()));
    std::filesystem::remove_all(target);

    mController->UpdatePurchasablePacks(true, false);
    for (int i = 0; i < 400 && Store().GetPurchasablePacks().empty(); ++i)
        Pump(50);
    ASSERT_EQ(Store().GetPurchasablePacks().size(), 1u); // the other product's pack is not listed
    EXPECT_EQ(OnlyPack().name, "Night Drive");
    EXPECT_EQ(OnlyPack().price, "$19");

    JuceKorvaneLib::IPresetManager& manager = *mController->GetPresetManager();
    const std::string packFolder = (target / "Night Drive").string();
    EXPECT_FALSE(manager.RequestPackContent(99, packFolder, "")); // not in the catalogue
    EXPECT_FALSE(manager.RequestPackContent(7, packFolder, "samples")); // no such archive
    ASSERT_TRUE(manager.RequestPackContent(7, packFolder, ""));
    for (int i = 0; i < 400 && Store().GetFinishedDownloads().empty(); ++i)
        Pump(50);
    ASSERT_EQ(Store().GetFinishedDownloads().size(), 1u);
    EXPECT_EQ(Store().GetFinishedDownloads()[0].packId, 7);
    EXPECT_TRUE(Store().GetFinishedDownloads()[0].success);
    // A content request is no store download: the pack carries no downloading
    // mark, so its tiles show no progress once it ends.
    EXPECT_FLOAT_EQ(Store().GetPackDownloadProgress(7), 0.0f);
    std::ifstream preset(target / "Night Drive" / "Presets" / "Quirvel V" / "Warm Pad.qvp");
    std::string text;
    std::getline(preset, text);
    EXPECT_EQ(text, "a preset");
    std::filesystem::remove_all(target);
}

// A store that answers no catalogue when the store first opens leaves the
// offers as they were; the next opening asks again and lists the packs.
TEST_F(StoreControllerTest, AStoreReopenedAfterAFailedCatalogueAsksAgain)
{
    TestSupport::HttpsTestServer server;
    const std::string key = JuceKorvaneLib::ProductTable()[JuceKorvaneLib::kOwnProductId].key;
    const auto catalogueRequests = [&server] {
        int n = 0;
        for (const auto& r : server.Requests())
            n += r.target == "/catalogue.json" ? 1 : 0;
        return n;
    };
    server.Set("/catalogue.json", TestSupport::HttpsReply::Status(503));
    TestSupport::ScopedEnv address("KORVANE_STORE_URL", server.BaseUrl().c_str());
    mController->ConnectStore();
    mController->GetPresetManager()->SetSoundStoreOpen(false);
    mController->SetPurchasableContent({Offer(7)});

    Store().SetStoreOpened(true);
    for (int i = 0; i < 200 && catalogueRequests() == 0; ++i)
        Pump(20);
    ASSERT_EQ(catalogueRequests(), 1);
    Pump(300);
    ASSERT_EQ(Store().GetPurchasablePacks().size(), 1u) << "a failed fetch keeps the offers";
    EXPECT_EQ(OnlyPack().productId, 7);

    server.Set("/catalogue.json",
               TestSupport::HttpsReply::File("{\"catalogue_version\":1,\"packs\":[{\"pack_id\":9,\"name\":\"Dawn\","
                                             "\"product_key\":\"" + key + "\"}]}"));
    Store().SetStoreOpened(false);
    Pump(200);
    Store().SetStoreOpened(true);
    for (int i = 0; i < 200 && (Store().GetPurchasablePacks().empty() || OnlyPack().productId != 9); ++i)
        Pump(20);
    EXPECT_EQ(catalogueRequests(), 2);
    ASSERT_EQ(Store().GetPurchasablePacks().size(), 1u);
    EXPECT_EQ(OnlyPack().name, "Dawn");

    // Once read, the catalogue is not asked for at every opening.
    Store().SetStoreOpened(false);
    Pump(200);
    Store().SetStoreOpened(true);
    Pump(300);
    EXPECT_EQ(catalogueRequests(), 2);
}

// The store's auditions put the instance into preview mode, and closing the
// store ends it.
TEST_F(StoreControllerTest, StoreAuditionsSwitchTheInstanceIntoPreviewMode)
{
    mController->ConnectStore();
    Store().SetStoreOpened(true);
    EXPECT_FALSE(mController->IsPreviewMode());
    Store().AuditionPreset("/packs/Night Drive/Presets/Warm Pad");
    EXPECT_TRUE(mController->IsPreviewMode());
    Store().SetStoreOpened(false);
    Store().TimerCallback(SoundStoreController::kCloseTimer);
    EXPECT_FALSE(mController->IsPreviewMode());
}

// Without a store address the store asks nothing: the offers given stay.
TEST_F(StoreControllerTest, WithoutAStoreAddressTheOffersStayAsGiven)
{
    TestSupport::ScopedEnv address("KORVANE_STORE_URL", nullptr);
    mController->SetPurchasableContent({Offer(7)});
    mController->UpdatePurchasablePacks(true, false);
    Pump(100);
    ASSERT_EQ(Store().GetPurchasablePacks().size(), 1u);
    EXPECT_FALSE(mController->GetPresetManager()->RequestPackContent(7, "/tmp", ""));
}

// The addresses the preview player was asked to open (it opens none).
class AddressRecorder : public IStreamFactory
{
public:
    std::unique_ptr<juce::InputStream> createStream(const juce::URL& url, int) override
    {
        std::lock_guard lock(mutex);
        addresses.push_back(url.toString(true).toStdString());
        return nullptr;
    }
    std::vector<std::string> Addresses()
    {
        std::lock_guard lock(mutex);
        return addresses;
    }
    std::mutex mutex;
    std::vector<std::string> addresses;
};

// Store previews are played from https addresses only, as every other
// request of the store is made.
TEST_F(StoreControllerTest, StorePreviewsArePlayedFromHttpsAddressesOnly)
{
    auto recorder = std::make_unique<AddressRecorder>();
    AddressRecorder& asked = *recorder;
    auto player = std::make_unique<UrlAudioStreamer>(nullptr, std::move(recorder));
    player->Prepare(512, 48000.0);
    mController->SetUrlAudioStreamer(std::move(player));
    struct Case
    {
        const char* url;
        bool played;
    };
    const Case cases[] = {
        {"http://127.0.0.1:8080/demo.mp3", false},
        {"ftp://127.0.0.1/demo.mp3", false},
        {"file:///tmp/demo.mp3", false},
        {"https://127.0.0.1:8443/demo.mp3", true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(mController->PlayStorePreview(c.url), c.played) << c.url;
    ASSERT_TRUE(TestSupport::WaitFor([&] { return !asked.Addresses().empty(); }));
    EXPECT_EQ(asked.Addresses(), (std::vector<std::string>{"https://127.0.0.1:8443/demo.mp3"}));
}

// A pack without a demo song leaves the player no address: the demo button
// does not play the last pack's song again.
TEST_F(StoreControllerTest, APackWithoutADemoSongLeavesThePlayerNoAddress)
{
    auto recorder = std::make_unique<AddressRecorder>();
    AddressRecorder& asked = *recorder;
    auto player = std::make_unique<UrlAudioStreamer>(nullptr, std::move(recorder));
    player->Prepare(512, 48000.0);
    UrlAudioStreamer& streamer = *player;
    mController->SetUrlAudioStreamer(std::move(player));
    ASSERT_TRUE(mController->PlayStorePreview("https://127.0.0.1:8443/demo.mp3"));
    ASSERT_TRUE(TestSupport::WaitFor([&] { return asked.Addresses().size() == 1; }));
    EXPECT_FALSE(mController->PlayStorePreview(""));
    streamer.Play();
    ASSERT_TRUE(TestSupport::WaitFor([&] { return asked.Addresses().size() == 2; }));
    EXPECT_EQ(asked.Addresses().back(), "");
}

// Seconds of a 440 Hz tone as a stereo MP3 (libmp3lame).
std::string DemoSongMp3(int seconds = 1)
{
    constexpr int kRate = 48000;
    const int frames = kRate * seconds;
    std::vector<float> tone(static_cast<size_t>(frames));
    for (int i = 0; i < frames; ++i)
        tone[static_cast<size_t>(i)] = 0.5f * std::sin(2.f * 3.14159265f * 440.f * static_cast<float>(i) / kRate);
    lame_t lame = lame_init();
    lame_set_in_samplerate(lame, kRate);
    lame_set_out_samplerate(lame, kRate);
    lame_set_num_channels(lame, 2);
    lame_set_brate(lame, 128);
    lame_set_bWriteVbrTag(lame, 0);
    EXPECT_GE(lame_init_params(lame), 0);
    std::vector<unsigned char> out(static_cast<size_t>(frames) * 2 + 7200);
    int n = lame_encode_buffer_ieee_float(lame, tone.data(), tone.data(), frames, out.data(), static_cast<int>(out.size()));
    EXPECT_GT(n, 0);
    n += lame_encode_flush(lame, out.data() + n, static_cast<int>(out.size()) - n);
    lame_close(lame);
    return std::string(reinterpret_cast<const char*>(out.data()), static_cast<size_t>(std::max(n, 0)));
}

// Previews and demo songs come through the store's HTTPS client and its
// trusted roots: a server whose certificate the store does not trust (one
// nobody vouches for, one for another host name) is never heard, one it
// trusts plays, and a seek asks the server for the rest of the file.
TEST_F(StoreControllerTest, StorePreviewsPlayOnlyFromServersTheStoreTrusts)
{
    (void)StoreContent::kTestCaTrusted;
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 512, 48000.0};
    mController->setupProcessing(setup);
    const std::string song = DemoSongMp3();
    using Identity = TestSupport::HttpsTestServer::Identity;
    const struct
    {
        const char* what;
        Identity identity;
        bool plays;
    } cases[] = {
        {"self-signed", Identity::SelfSigned, false},
        {"another host's", Identity::WrongHost, false},
        {"trusted", Identity::Valid, true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        TestSupport::HttpsTestServer server(TestSupport::HttpsTestServer::Options{c.identity, false});
        server.Set("/demo.mp3", TestSupport::HttpsReply::File(song));
        ASSERT_TRUE(mController->PlayStorePreview(server.BaseUrl() + "/demo.mp3"));
        UrlAudioStreamer* player = mController->GetUrlAudioStreamer();
        ASSERT_NE(player, nullptr);
        // Set on this thread, which also runs the player's messages.
        int state = 1;
        player->mOnStateChanged = [&state](int s) { state = s; };
        std::vector<float> left(512), right(512);
        float* outputs[] = {left.data(), right.data()};
        float loudest = 0.f;
        // The audio thread's turns, with the messages between them.
        ASSERT_TRUE(TestSupport::WaitFor([&] {
            std::fill(left.begin(), left.end(), 0.f);
            std::fill(right.begin(), right.end(), 0.f);
            player->Process(outputs, 2, 512);
            for (float v : left)
                loudest = std::max(loudest, std::abs(v));
            Pump(5);
            return c.plays ? state == 2 && loudest > 0.05f : state == 0;
        }, std::chrono::seconds(20))) << "state " << state << ", loudest " << loudest;
        const auto requests = server.Requests();
        if (c.plays)
        {
            ASSERT_FALSE(requests.empty());
            EXPECT_EQ(requests.front().target, "/demo.mp3");
        }
        else
        {
            EXPECT_TRUE(requests.empty()) << "nothing is asked of a server the store does not trust";
        }
        mController->SetUrlAudioStreamer(nullptr);
    }

    // The stream's seek: forward within what was read, back by a new request.
    TestSupport::HttpsTestServer server;
    server.Set("/demo.mp3", TestSupport::HttpsReply::File(song));
    auto stream = StoreAudioStreamFactory().createStream(juce::URL(server.BaseUrl() + "/demo.mp3"), 5000);
    ASSERT_NE(stream, nullptr);
    EXPECT_EQ(stream->getTotalLength(), static_cast<juce::int64>(song.size()));
    char bytes[16] = {};
    ASSERT_EQ(stream->read(bytes, 4), 4);
    EXPECT_EQ(std::string(bytes, 4), song.substr(0, 4));
    ASSERT_TRUE(stream->setPosition(100));
    ASSERT_EQ(stream->read(bytes, 8), 8);
    EXPECT_EQ(std::string(bytes, 8), song.substr(100, 8));
    ASSERT_TRUE(stream->setPosition(2));
    ASSERT_EQ(stream->read(bytes, 8), 8);
    EXPECT_EQ(std::string(bytes, 8), song.substr(2, 8));
    const auto last = server.LastRequest();
    ASSERT_TRUE(last.has_value());
    ASSERT_EQ(last->headers.count("range"), 1u);
    EXPECT_EQ(last->headers.at("range"), "bytes=2-");
    // An http address is refused before any request.
    EXPECT_EQ(StoreAudioStreamFactory().createStream(juce::URL("http://127.0.0.1:1/demo.mp3"), 5000), nullptr);
}

// The store's "stop the demo" goes through the preset manager: the demo song
// that plays fades out to silence.
TEST_F(StoreControllerTest, ThePresetManagersDemoStopSilencesTheDemoSong)
{
    (void)StoreContent::kTestCaTrusted;
    Steinberg::Vst::ProcessSetup setup{Steinberg::Vst::kRealtime, Steinberg::Vst::kSample32, 512, 48000.0};
    mController->setupProcessing(setup);
    TestSupport::HttpsTestServer server;
    server.Set("/demo.mp3", TestSupport::HttpsReply::File(DemoSongMp3(10)));
    // Without a player there is nothing to stop.
    ASSERT_EQ(mController->GetUrlAudioStreamer(), nullptr);
    mController->GetPresetManager()->StopAudioDemo();
    ASSERT_TRUE(mController->PlayStorePreview(server.BaseUrl() + "/demo.mp3"));
    UrlAudioStreamer* player = mController->GetUrlAudioStreamer();
    ASSERT_NE(player, nullptr);
    std::vector<float> left(512), right(512);
    float* outputs[] = {left.data(), right.data()};
    const auto loudest = [&] {
        std::fill(left.begin(), left.end(), 0.f);
        std::fill(right.begin(), right.end(), 0.f);
        player->Process(outputs, 2, 512);
        float peak = 0.f;
        for (float v : left)
            peak = std::max(peak, std::abs(v));
        Pump(5);
        return peak;
    };
    ASSERT_TRUE(TestSupport::WaitFor([&] { return loudest() > 0.05f; }, std::chrono::seconds(20)))
        << "the demo song plays";
    mController->GetPresetManager()->StopAudioDemo();
    // The fade-out ends in silence that lasts, long before the song's end.
    int blocks = 0;
    while (loudest() != 0.f && blocks < 100)
        ++blocks;
    ASSERT_LT(blocks, 100) << "the song is still heard a second after the stop";
    for (int block = 0; block < 20; ++block)
        EXPECT_EQ(loudest(), 0.f) << "block " << block;
    EXPECT_FALSE(player->IsPlaying());
}

} // namespace
} // namespace Korvane::WrapperLib
