// A pack's way from the loopback store into the user's folders and the preset
// database: the install flow of the selected pack, the install queue, content
// requests refused and retried, and deliveries that must install nothing.
#include <filesystem>
#include <functional>

#include <gtest/gtest.h>

#include "OfferFixtures.h"
#include "StoreTestSupport.h"
#include "jucekorvanelib/Preset/ProductTable.h"

namespace Korvane::JuceKorvaneLib {
namespace {

namespace fs = std::filesystem;
using StoreTest::StoreFixture;
using TestSupport::HttpsReply;
using TestSupport::HttpsTestServer;
using Value = Database::Value;
using Ctrl = SoundStoreController;

const std::string kPack = "Night Drive";

std::string CatalogueJson(const std::string& base, const std::string& zip, const std::string& hash = "h1",
                          int64_t size = -1)
{
    return "{\"catalogue_version\":1,\"packs\":[{\"pack_id\":7,\"name\":\"" + kPack +
           "\",\"product_key\":\"quirvelv\",\"price\":\"€ 19\",\"flag2\":1,\"content_hash\":\"" + hash +
           "\",\"genres\":{\"Ambient\":[\"Drone\"]},\"archives\":{\"pack\":{\"url\":\"" + base +
           "/packs/night.zip\",\"size\":" + std::to_string(size < 0 ? static_cast<int64_t>(zip.size()) : size) +
           ",\"sha256\":\"" + StoreTest::Sha256Hex(zip) + "\"}}}]}";
}

class StoreInstall : public ::testing::Test, public StoreFixture
{
protected:
    void Serve(const std::string& zip, HttpsReply archive)
    {
        server.Set("/catalogue.json", HttpsReply::File(CatalogueJson(server.BaseUrl(), zip)));
        server.Set("/packs/night.zip", std::move(archive));
        UseStore(server.BaseUrl());
        LoadCatalogue();
        store->SetStoreOpened(true);
    }
    int InstalledRows()
    {
        return Count("SELECT COUNT(*) FROM Preset_Id pi JOIN Packs p ON p.key_id = pi.pack WHERE p.name=? AND "
                     "pi.hide_in_browser=0 AND pi.file_path LIKE ?",
                     {Value{kPack}, Value{GetNormalizedPath(presets.string(), true) + "%"}});
    }
    int HiddenRows() { return Count("SELECT COUNT(*) FROM Preset_Id WHERE hide_in_browser=1"); }
    fs::path Sample() const { return dir / "samples" / kPack / "loop.wav"; }

    HttpsTestServer server;
    const std::string zip = StoreTest::PackArchive(kPack, 7, {"Warm Pad", "Deep"}, dir.Path());
};

TEST_F(StoreInstall, ABoughtPackIsDownloadedAuditionedAndInstalled)
{
    Serve(zip, HttpsReply::File(zip));
    EXPECT_EQ(Text("SELECT owned FROM Purchasable_Packs WHERE product_id=7"), "1");

    store->SelectPurchasablePack(kPack);
    EXPECT_EQ(store->GetCurrentPack().productId, 7);
    EXPECT_EQ(store->GetStoreState(), Ctrl::kStateDownloading);
    ASSERT_TRUE(tasks.RunUntil([&] { return store->GetStoreState() == Ctrl::kStateReadyToInstall; }));
    // Delivered for listening: the presets are listed hidden from the
    // download folder, nothing is in the user's folders yet.
    EXPECT_EQ(store->GetPackStatus(7), Ctrl::kStatusInstall);
    EXPECT_EQ(HiddenRows(), 2);
    EXPECT_EQ(InstalledRows(), 0);
    EXPECT_FALSE(fs::exists(presets / (kPack + ".json")));

    store->PackInfoViewerAction();
    EXPECT_EQ(store->GetStoreState(), Ctrl::kStateInstalled);
    EXPECT_EQ(store->GetPackStatus(7), Ctrl::kStatusInstalled);
    EXPECT_TRUE(store->IsPackInstalled(kPack));
    EXPECT_EQ(InstalledRows(), 2);
    EXPECT_EQ(HiddenRows(), 0) << "the listening copies are dropped";
    EXPECT_TRUE(fs::exists(presets / (kPack + ".json")));
    EXPECT_EQ(PresetTest::ReadAll(Sample()), StoreTest::WavBytes(4000));
    EXPECT_FALSE(fs::exists(store->GetDownloadFolder() / kPack / "Presets"));
    EXPECT_EQ(manager.CountEvents("Install Pack"), 1u);
    EXPECT_EQ(manager.events.back().value, kPack);

    // The page's button of an installed pack, and a tile's, do nothing.
    const size_t requests = manager.requests.size();
    store->PackInfoViewerAction();
    store->PackTileAction(kPack);
    EXPECT_EQ(manager.requests.size(), requests);
    EXPECT_EQ(manager.CountEvents("Install Pack"), 1u);
}

TEST_F(StoreInstall, TheShownPacksPresetsAreListedLoadableFirstInTheirSortOrder)
{
    Serve(zip, HttpsReply::File(zip));
    store->SelectPurchasablePack(kPack);
    ASSERT_TRUE(tasks.RunUntil([&] { return store->GetStoreState() == Ctrl::kStateReadyToInstall; }));
    const auto names = [&] {
        std::vector<std::string> list;
        for (const StorePresetRow& row : store->GetCurrentPackPresetRows())
            list.push_back(row.presetName + (row.allowed ? "" : " (not allowed)"));
        return list;
    };
    using Names = std::vector<std::string>;
    EXPECT_EQ(names(), (Names{"Deep", "Warm Pad"}));
    for (const StorePresetRow& row : store->GetCurrentPackPresetRows())
    {
        EXPECT_EQ(row.packName, kPack);
        EXPECT_EQ(row.typeName, "Pad");
        EXPECT_EQ(row.soundDesigner, "Designer");
        EXPECT_EQ(row.instrumentName, GetOwnProductDisplayName());
        EXPECT_TRUE(fs::exists(fs::u8path(row.filePath))) << row.filePath;
    }
    // The instrument is named by its key, whatever name the instruments
    // table holds for it.
    ASSERT_EQ(Db().Execute("UPDATE Instruments SET name='Other name' WHERE key_id=66"), Database::kOk);
    for (const StorePresetRow& row : store->GetCurrentPackPresetRows())
        EXPECT_EQ(row.instrumentName, GetOwnProductDisplayName()) << row.presetName;
    store->SetPresetSort(0, false);
    EXPECT_EQ(names(), (Names{"Warm Pad", "Deep"}));

    // A preset of another instrument is listed, after the loadable ones, but
    // cannot be loaded.
    ASSERT_EQ(Db().Execute("INSERT OR IGNORE INTO Instruments (key_id, name, version) VALUES (12, 'Other', '1')"),
              Database::kOk);
    Db().Execute("UPDATE Preset_Id SET instrument_key=12 WHERE name='Warm Pad'");
    for (const bool ascending : {true, false})
    {
        store->SetPresetSort(0, ascending);
        EXPECT_EQ(names(), (Names{"Deep", "Warm Pad (not allowed)"})) << ascending;
    }

    // A preset in a bank of the pack's name that names another product id
    // is not the pack's.
    ASSERT_EQ(Db().Execute("UPDATE Preset_ProductIds SET product_id=99 WHERE preset_key IN "
                           "(SELECT key_id FROM Preset_Id WHERE name='Deep')"),
              Database::kOk);
    EXPECT_EQ(names(), (Names{"Warm Pad (not allowed)"}));
}

TEST_F(StoreInstall, APresetOfThePackJustInstalledStaysLoadedWhenTheStoreCloses)
{
    PresetData mine;
    mine.mId.mName = "My Sound";
    mine.mId.mPack = "User";
    manager.SetCurrentPreset(mine, (presets / "My Sound").wstring(), 0);
    Serve(zip, HttpsReply::File(zip));
    store->SelectPurchasablePack(kPack);
    ASSERT_TRUE(tasks.RunUntil([&] { return store->GetStoreState() == Ctrl::kStateReadyToInstall; }));
    const std::vector<StorePresetRow> rows = store->GetCurrentPackPresetRows();
    ASSERT_FALSE(rows.empty());
    store->AuditionPreset(fs::u8path(rows.front().filePath));
    store->PackInfoViewerAction();
    ASSERT_TRUE(store->IsPackInstalled(kPack));
    PresetData installed;
    installed.mId.mName = rows.front().presetName;
    installed.mId.mPack = kPack;
    manager.SetCurrentPreset(installed, (presets / "Installed").wstring(), 0);
    const size_t loads = manager.loadRequests.size();
    store->SetStoreOpened(false);
    store->TimerCallback(Ctrl::kCloseTimer);
    EXPECT_EQ(manager.loadRequests.size(), loads) << "the installed pack's preset was replaced";
}

TEST_F(StoreInstall, AChangedContentHashResynchronisesThePack)
{
    Serve(zip, HttpsReply::File(zip));
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Purchasable_Packs_SubGenres WHERE product_id=7"), 1);
    const std::string before = Text("SELECT hash FROM Purchasable_Packs WHERE product_id=7");
    std::string changed = CatalogueJson(server.BaseUrl(), zip, "h2");
    changed.replace(changed.find("\"Drone\""), 7, "\"Drone\",\"Space\"");
    server.Set("/catalogue.json", HttpsReply::File(changed));
    LoadCatalogue();
    EXPECT_NE(Text("SELECT hash FROM Purchasable_Packs WHERE product_id=7"), before);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Purchasable_Packs_SubGenres WHERE product_id=7"), 2);
    EXPECT_EQ(Count("SELECT COUNT(*) FROM Purchasable_Packs"), 1);
}

TEST_F(StoreInstall, DeliveriesThatFailTheirChecksInstallNothing)
{
    std::string flipped = zip;
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);
    HttpsReply cut = HttpsReply::File(zip);
    cut.cutAfter = static_cast<int64_t>(zip.size() / 2);
    HttpsReply shorter = HttpsReply::File(zip.substr(0, zip.size() - 10));
    shorter.honourRange = false;
    struct Case
    {
        const char* what;
        HttpsReply reply;
        bool installed;
    };
    const Case cases[] = {
        {"whole", HttpsReply::File(zip), true},
        {"cut at half, resumed", cut, true},
        {"one flipped byte", HttpsReply::File(flipped), false},
        {"wrong size", shorter, false},
    };
    for (const Case& c : cases)
    {
        StoreFixture fresh;
        HttpsTestServer host;
        host.Set("/catalogue.json", HttpsReply::File(CatalogueJson(host.BaseUrl(), zip)));
        host.Set("/packs/night.zip", c.reply);
        fresh.UseStore(host.BaseUrl());
        fresh.LoadCatalogue();
        fresh.store->SetStoreOpened(true);
        // Installed from its tile: no pack page open.
        fresh.store->PackTileAction(kPack);
        EXPECT_TRUE(fresh.store->IsPackDownloading(7)) << c.what;
        EXPECT_EQ(fresh.store->GetPackStatus(7), Ctrl::kStatusInstalling) << c.what;
        ASSERT_TRUE(fresh.tasks.RunUntil([&] { return !fresh.store->IsPackDownloading(7); })) << c.what;
        fresh.tasks.RunUntil([&] { return fresh.store->GetPackStatus(7) != Ctrl::kStatusInstalling; });
        EXPECT_EQ(fresh.store->IsPackInstalled(kPack), c.installed) << c.what;
        EXPECT_EQ(fresh.store->GetPackStatus(7), c.installed ? Ctrl::kStatusInstalled : Ctrl::kStatusInstall)
            << c.what;
        EXPECT_EQ(fs::exists(fresh.dir / "samples" / kPack / "loop.wav"), c.installed) << c.what;
        EXPECT_EQ(fs::exists(fresh.presets / GetOwnProductDisplayName()), c.installed) << c.what;
        if (std::string(c.what).rfind("cut", 0) == 0)
        {
            std::vector<std::string> ranges;
            for (const auto& r : host.Requests())
                if (r.target == "/packs/night.zip")
                    ranges.push_back(r.headers.count("range") != 0 ? r.headers.at("range") : "");
            ASSERT_GE(ranges.size(), 2u);
            EXPECT_EQ(ranges[1], "bytes=" + std::to_string(zip.size() / 2) + "-");
        }
    }
}

// The install flow with content requests answered by the test itself.
class StoreFlow : public ::testing::Test, public StoreFixture
{
protected:
    void SetUp() override
    {
        std::vector<PurchasableContent> offers;
        for (int32_t id : {3, 5, 7})
        {
            PurchasableContent offer = TestOffers::Offer(id);
            offer.mName = id == 7 ? kPack : "Pack " + std::to_string(id);
            offers.push_back(offer);
        }
        store->SetPurchasablePacks(MakePurchasablePacks(offers, "quirvelv"));
        store->SetStoreOpened(true);
    }
    // The user's own preset "Mine" of "My Sounds", written in the presets folder.
    void WriteUsersOwnPreset(PresetData& mine, fs::path& path)
    {
        mine.mId.mName = "Mine";
        mine.mId.mPack = "My Sounds";
        mine.mId.mInstrumentId = 66;
        mine.mId.mInstrumentVersion = "1.0.0";
        mine.mId.mType = "Keys";
        mine.mId.mProductIds = {66};
        path = presets / GetOwnProductDisplayName() / GetPresetFilePath(mine.mId, "", false);
        fs::create_directories(path.parent_path());
        ASSERT_TRUE(PresetData::WritePresetFile(path, mine));
    }
    // Places a pack's content in the download folder, as the content service does.
    void Deliver(const std::string& name, bool preview)
    {
        const fs::path pack = store->GetDownloadFolder() / name;
        PresetTest::WriteAll(pack / "Presets" / (name + ".json"),
                             std::string("{\"version\":\"1\",\"is_preview\":") + (preview ? "true" : "false") + "}");
        PresetDataId id;
        id.mPack = name;
        id.mName = "One";
        PresetTest::WriteAll(pack / "Presets" / GetOwnProductDisplayName() / GetPresetFilePath(id, "", true),
                             StoreTest::PresetFileBytes(name, store->GetPackProductId(name), "One", dir.Path()));
        if (!preview)
            PresetTest::WriteAll(pack / "Samples" / "one.wav", StoreTest::WavBytes(100));
    }
};

TEST_F(StoreFlow, ContentAlreadyDeliveredShowsInstallAtOnce)
{
    Deliver(kPack, false);
    store->SelectPurchasablePack(kPack);
    EXPECT_EQ(store->GetStoreState(), Ctrl::kStateReadyToInstall);
    EXPECT_EQ(store->GetPackStatus(7), Ctrl::kStatusInstall);
    EXPECT_TRUE(manager.requests.empty());

    // Presets only: the flow asks for the samples.
    store->SelectPurchasablePack({});
    EXPECT_EQ(store->GetStoreState(), Ctrl::kStateNone);
    Deliver("Pack 3", true);
    manager.request = [](int32_t, const std::string&, const std::string&) { return true; };
    store->SelectPurchasablePack("Pack 3");
    ASSERT_EQ(manager.requests.size(), 1u);
    EXPECT_EQ(manager.requests[0].kind, "samples");
    EXPECT_EQ(manager.requests[0].folder, (store->GetDownloadFolder() / "Pack 3").string());
    EXPECT_EQ(store->GetStoreState(), Ctrl::kStateDownloading);
}

TEST_F(StoreFlow, InstallingKeepsTheUsersSamplesAndReplacesPresets)
{
    const fs::path download = store->GetDownloadFolder() / kPack;
    const Ctrl::InstallFolders to = store->GetInstallFolders();
    Deliver(kPack, false);
    // A preset in each former instrument folder of the product table, a
    // sample the user has already and a preset of the pack the user's folder
    // holds an older copy of.
    ASSERT_FALSE(GetFormerProductFolders().empty());
    for (const auto& [former, current] : GetFormerProductFolders())
        PresetTest::WriteAll(download / "Presets" / former / "Factory" / kPack / "Old", "old " + former);
    PresetTest::WriteAll(to.samples / "one.wav", "the user's own");
    PresetDataId id;
    id.mPack = kPack;
    id.mName = "One";
    const fs::path installedPreset = to.presets / GetOwnProductDisplayName() / GetPresetFilePath(id, "", true);
    PresetTest::WriteAll(installedPreset, "older copy");

    ASSERT_TRUE(store->InstallPackFiles(kPack));
    struct Case
    {
        const char* what;
        fs::path path;
        std::string content; // empty: must not exist
    };
    const Case cases[] = {
        {"sample kept", to.samples / "one.wav", "the user's own"},
        {"preset replaced", installedPreset, StoreTest::PresetFileBytes(kPack, 7, "One", dir.Path())},
        {"marker", to.presets / (kPack + ".json"), "{\"version\":\"1\",\"is_preview\":false}"},
        {"delivery's presets removed", download / "Presets", ""},
        {"delivery's samples removed", download / "Samples", ""},
    };
    for (const Case& c : cases)
    {
        if (c.content.empty())
            EXPECT_FALSE(fs::exists(c.path)) << c.what;
        else
            EXPECT_EQ(PresetTest::ReadAll(c.path), c.content) << c.what;
    }
    // Each former instrument folder's presets are merged into the folder of
    // the product that replaced it (the folders the database also reads
    // under their current product), and the former folder is not installed.
    for (const auto& [former, current] : GetFormerProductFolders())
    {
        EXPECT_EQ(PresetTest::ReadAll(to.presets / current / "Factory" / kPack / "Old"), "old " + former) << former;
        EXPECT_FALSE(fs::exists(to.presets / former)) << former;
    }
    // The marker of a pack none of whose presets the database holds is stale.
    EXPECT_FALSE(store->IsPackInstalled(kPack));
    EXPECT_FALSE(fs::exists(to.presets / (kPack + ".json")));
    // Nothing to install: no presets folder, or a name that is no plain name.
    EXPECT_FALSE(store->InstallPackFiles(kPack));
    EXPECT_FALSE(store->InstallPackFiles(".."));
}

// A pack names only its own files: the marker, Factory/<pack>/ of each
// instrument folder, Shared/<pack>/ with its bank picture, and samples that
// never replace. Any other name, a link in the pack or one where it lands
// refuses the whole pack before its first copy: the database, the user's
// presets, another pack's files and the shared data stay as they were.
TEST_F(StoreFlow, AHostilePackIsRefusedWholeAndLeavesEveryFileAsItWas)
{
    const Ctrl::InstallFolders to = store->GetInstallFolders();
    const fs::path download = store->GetDownloadFolder() / kPack;
    const fs::path instrument = to.presets / GetOwnProductDisplayName();
    const fs::path elsewhere = dir / "elsewhere";
    PresetTest::WriteAll(instrument / "User" / "My Own.qvp", "the user's own preset");
    PresetTest::WriteAll(instrument / "Factory" / "Other Pack" / "One", "another pack's preset");
    PresetTest::WriteAll(to.shared / "Install" / "quirvelv.info", "installed hashes");
    PresetTest::WriteAll(to.shared / "WebView" / "Cache" / "page", "web view data");
    PresetTest::WriteAll(elsewhere / "keep.txt", "kept");
    const fs::path database = PresetDatabaseIndex::DatabaseFileOf(to.presets);
    ASSERT_TRUE(fs::is_regular_file(database));
    const std::vector<fs::path> existing = {database, instrument / "User" / "My Own.qvp",
                                            instrument / "Factory" / "Other Pack" / "One",
                                            to.shared / "Install" / "quirvelv.info",
                                            to.shared / "WebView" / "Cache" / "page", elsewhere / "keep.txt"};
    std::vector<std::string> before;
    for (const fs::path& path : existing)
        before.push_back(PresetTest::ReadAll(path));

    const auto file = [&](const std::string& relative) {
        return [&download, relative] { PresetTest::WriteAll(download / relative, "hostile"); };
    };
    struct Case
    {
        const char* what;
        std::function<void()> add;
        fs::path planted; // must not exist afterwards; empty: none
    };
    const std::string own = "Presets/" + GetOwnProductDisplayName() + "/";
    const Case cases[] = {
        {"the preset database", file("Presets/db.db3"), {}},
        {"the user's own preset", file(own + "User/My Own.qvp"), {}},
        {"a new preset among the user's", file(own + "User/Planted.qvp"), instrument / "User" / "Planted.qvp"},
        {"another pack's preset", file(own + "Factory/Other Pack/One"), {}},
        {"another pack's marker", file("Presets/Other Pack.json"), to.presets / "Other Pack.json"},
        {"a file loose in an instrument folder", file(own + "Loose.qvp"), instrument / "Loose.qvp"},
        {"the update manager's installed hashes", file("Shared/Install/quirvelv.info"), {}},
        {"the web view's data", file("Shared/WebView/Cache/page"), {}},
        {"a link in the pack",
         [&] { fs::create_directory_symlink(elsewhere, download / "Presets" / GetOwnProductDisplayName() / "Escape"); },
         instrument / "Escape"},
        {"a link where the pack's presets land",
         [&] {
             fs::create_directories(instrument / "Factory");
             fs::create_directory_symlink(elsewhere, instrument / "Factory" / kPack);
         },
         elsewhere / "One"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        fs::remove_all(download);
        Deliver(kPack, false);
        c.add();
        EXPECT_FALSE(store->InstallPackFiles(kPack));
        for (size_t i = 0; i < existing.size(); ++i)
            EXPECT_EQ(PresetTest::ReadAll(existing[i]), before[i]) << existing[i];
        if (!c.planted.empty())
        {
            EXPECT_FALSE(fs::exists(fs::symlink_status(c.planted))) << c.planted;
        }
        // Nothing of the pack was copied, and its delivery stays for another try.
        EXPECT_FALSE(fs::exists(to.presets / (kPack + ".json")));
        EXPECT_FALSE(fs::exists(to.samples / "one.wav"));
        EXPECT_TRUE(fs::exists(download / "Presets" / (kPack + ".json")));
        fs::remove(instrument / "Factory" / kPack); // the link of the last case
    }

    // Through the install flow: refused, reported, not installed.
    fs::remove_all(download);
    Deliver(kPack, false);
    PresetTest::WriteAll(download / "Shared" / "Install" / "quirvelv.info", "forged");
    store->InstallPack(7, kPack);
    EXPECT_FALSE(store->IsPackInstalled(kPack));
    EXPECT_EQ(manager.CountEvents("Error Installing"), 1u);
    EXPECT_EQ(PresetTest::ReadAll(to.shared / "Install" / "quirvelv.info"), "installed hashes");

    // The pack's own shared folder and its bank picture install.
    fs::remove_all(download);
    Deliver(kPack, false);
    PresetTest::WriteAll(download / "Shared" / kPack / "cover.png", "cover");
    PresetTest::WriteAll(download / "Shared" / "images" / "hx8_images" / "packs" / (kPack + ".png"), "bank picture");
    ASSERT_TRUE(store->InstallPackFiles(kPack));
    EXPECT_EQ(PresetTest::ReadAll(to.shared / kPack / "cover.png"), "cover");
    EXPECT_EQ(PresetTest::ReadAll(to.shared / "images" / "hx8_images" / "packs" / (kPack + ".png")), "bank picture");
    EXPECT_TRUE(fs::exists(to.samples / "one.wav"));
}

// A pack's own folders are named after it, so a pack named like a folder of
// the shared or presets folder that is not the pack's (one of the product's
// own, another product's, a user's bank picture) is refused whole: the file
// there stays as it was, nothing is planted, nothing of the pack is copied.
// A pack installed before replaces its own shared files.
TEST_F(StoreFlow, APackNamedLikeAFolderThatIsNotItsOwnWritesNothingThere)
{
    const Ctrl::InstallFolders to = store->GetInstallFolders();
    const fs::path instrument = to.presets / GetOwnProductDisplayName();
    const auto factoryPreset = [&instrument](const std::string& pack) {
        PresetDataId id;
        id.mPack = pack;
        id.mName = "One";
        return instrument / GetPresetFilePath(id, "", true);
    };
    struct Case
    {
        std::string pack;
        fs::path victim; // a file the pack's content would replace or plant
        bool exists;
    };
    const Case cases[] = {
        {"Install", to.shared / "Install" / "firmware.info", true},
        {"controllers", to.shared / "controllers" / (GetOwnProductDisplayName() + ".xml"), true},
        {GetOwnProductDisplayName(), to.shared / GetOwnProductDisplayName() / "Local" / "User" / "Mine.qvp", true},
        {"images", to.shared / "images" / "hx8_images" / "packs" / "Other Pack.png", true},
        {"WebView", to.shared / "WebView" / "user" / "Data" / "cookies", true},
        {"x64", to.shared / "x64" / "webkitgtk" / "libwebkit2gtk-4.0.so", false},
        {"Factory", factoryPreset("Factory"), true},
        {"Other Product", to.shared / "Other Product" / "settings.xml", true},
        {"My Bank", to.shared / "images" / "hx8_images" / "packs" / "My Bank.png", true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pack);
        const fs::path download = store->GetDownloadFolder() / c.pack;
        fs::remove_all(download);
        Deliver(c.pack, false);
        if (c.victim.string().rfind(to.shared.string(), 0) == 0)
            PresetTest::WriteAll(download / "Shared" / c.victim.lexically_relative(to.shared), "hostile");
        if (c.exists)
            PresetTest::WriteAll(c.victim, "original");

        EXPECT_FALSE(store->InstallPackFiles(c.pack));
        if (c.exists)
            EXPECT_EQ(PresetTest::ReadAll(c.victim), "original");
        else
            EXPECT_FALSE(fs::exists(fs::symlink_status(c.victim)));
        EXPECT_FALSE(fs::exists(to.presets / (c.pack + ".json")));
        EXPECT_FALSE(fs::exists(to.samples / "one.wav"));
    }

    // Installed, then delivered again: its own shared files are replaced.
    const fs::path download = store->GetDownloadFolder() / kPack;
    const fs::path picture = fs::path("images") / "hx8_images" / "packs" / (kPack + ".png");
    for (const std::string version : {"first", "second"})
    {
        SCOPED_TRACE(version);
        fs::remove_all(download);
        Deliver(kPack, false);
        PresetTest::WriteAll(download / "Shared" / kPack / "cover.png", version);
        PresetTest::WriteAll(download / "Shared" / picture, version);
        ASSERT_TRUE(store->InstallPackFiles(kPack));
        EXPECT_EQ(PresetTest::ReadAll(to.shared / kPack / "cover.png"), version);
        EXPECT_EQ(PresetTest::ReadAll(to.shared / picture), version);
    }
}

TEST(StoreDownloadFolder, EachControllerHasItsOwnAndRemovesItOnDestruction)
{
    StoreTest::StorePresetManager manager;
    auto first = std::make_unique<Ctrl>("/packs.db3", &manager);
    auto second = std::make_unique<Ctrl>("/packs.db3", &manager);
    ASSERT_TRUE(first->CreateDownloadFolder());
    ASSERT_TRUE(second->CreateDownloadFolder());
    const fs::path a = first->GetDownloadFolder();
    const fs::path b = second->GetDownloadFolder();
    EXPECT_NE(a, b);
    PresetTest::WriteAll(a / "Pack" / "Presets" / "x", "x");
    first.reset();
    EXPECT_FALSE(fs::exists(a));
    EXPECT_TRUE(fs::is_directory(b));
    second.reset();
    EXPECT_FALSE(fs::exists(b));
}

TEST_F(StoreFlow, TheSelectedPacksDemoSongIsStreamedThroughThePresetManager)
{
    PurchasableContent offer = TestOffers::Offer(7);
    offer.mName = kPack;
    offer.mDemoSongs = {DemoSong{{"https://store/night.mp3", "Night", "", ""}},
                        DemoSong{{"https://store/second.mp3", "Second", "", ""}}};
    store->SetPurchasablePacks(MakePurchasablePacks({offer}, "quirvelv"));
    const std::vector<std::string>& played = manager.streamed;
    ISoundStoreView view;
    store->SetSoundStore(&view);
    store->SelectPurchasablePack(kPack);
    EXPECT_EQ(played, (std::vector<std::string>{"https://store/night.mp3"}));
    // The shown pack chosen again is announced again: its song starts over.
    store->SelectPurchasablePack(kPack);
    EXPECT_EQ(played, (std::vector<std::string>{"https://store/night.mp3", "https://store/night.mp3"}));
    // A pack without a demo song streams the empty address: the last pack's
    // song is not played for it.
    store->SelectPurchasablePack({});
    store->SetPurchasablePacks(MakePurchasablePacks({TestOffers::Offer(3)}, "quirvelv"));
    store->SelectPurchasablePack("Pack 3");
    EXPECT_EQ(played, (std::vector<std::string>{"https://store/night.mp3", "https://store/night.mp3", ""}));
    store->SetSoundStore(nullptr);
}

TEST_F(StoreFlow, InstallPressedDuringTheDeliveryInstallsWhenItEnds)
{
    manager.request = [](int32_t, const std::string&, const std::string&) { return true; };
    store->SelectPurchasablePack(kPack);
    ASSERT_EQ(store->GetStoreState(), Ctrl::kStateDownloading);
    ASSERT_EQ(store->GetPackStatus(7), Ctrl::kStatusInstall);
    store->PackInfoViewerAction();
    EXPECT_TRUE(store->IsInstallPending());
    EXPECT_EQ(store->GetPackStatus(7), Ctrl::kStatusInstalling);

    Deliver(kPack, false);
    store->PackDownloadFinished(7, true, "");
    EXPECT_EQ(store->GetStoreState(), Ctrl::kStateInstalled);
    EXPECT_EQ(store->GetPackStatus(7), Ctrl::kStatusInstalled);
    EXPECT_FALSE(store->IsInstallPending());
    EXPECT_TRUE(fs::exists(presets / (kPack + ".json")));

    // Selected again later, the installed pack ends installed at once.
    store->SelectPurchasablePack({});
    store->SelectPurchasablePack(kPack);
    EXPECT_EQ(store->GetStoreState(), Ctrl::kStateInstalled);
    EXPECT_EQ(store->GetPackStatus(7), Ctrl::kStatusInstalled);
    EXPECT_EQ(manager.requests.size(), 1u);
}

// The presets page reads what the store wrote: a pack installed from its page
// or from a tile is listed at once beside the user's own presets, and the
// copies delivered for listening, listed while the store is open, go from
// the lists when it closes.
TEST_F(StoreFlow, ThePresetsPageListsInstalledPacksBesideTheUsersOwnPresets)
{
    indexPtr->Initialize(false);
    DatabaseBrowserController& browser = indexPtr->GetBrowser();
    PresetData mine;
    fs::path minePath;
    ASSERT_NO_FATAL_FAILURE(WriteUsersOwnPreset(mine, minePath));
    const auto rows = [&] {
        std::vector<std::string> list;
        for (const PresetListEntry& e : browser.GetModel().GetEntries())
            list.push_back(e.identity.mName + " (" + e.identity.mPack + ")");
        std::sort(list.begin(), list.end());
        return list;
    };
    const auto banks = [&] {
        std::vector<std::string> list = browser.GetPacksController().GetItems();
        std::sort(list.begin(), list.end());
        return list;
    };
    const auto close = [&] {
        store->SetStoreOpened(false);
        store->TimerCallback(Ctrl::kCloseTimer);
    };
    using Names = std::vector<std::string>;
    struct Step
    {
        const char* what;
        std::function<void()> act;
        Names rows;
        Names banks;
    };
    const Step steps[] = {
        {"the user's own preset saved", [&] { store->AddOrUpdatePreset(mine.mId, minePath.string(), 0); },
         {"Mine (My Sounds)"},
         {"My Sounds"}},
        {"a pack delivered and shown for listening",
         [&] {
             Deliver(kPack, false);
             store->SelectPurchasablePack(kPack);
         },
         {"Mine (My Sounds)", "One (Night Drive)"},
         {"My Sounds"}},
        {"the store closed", close, {"Mine (My Sounds)"}, {"My Sounds"}},
        {"the store open again and the shown pack installed from its page",
         [&] {
             store->SetStoreOpened(true);
             store->SelectPurchasablePack(kPack);
             store->PackInfoViewerAction();
         },
         {"Mine (My Sounds)", "One (Night Drive)"},
         {"My Sounds", "Night Drive"}},
        {"another pack installed from its tile",
         [&] {
             Deliver("Pack 3", false);
             store->PackTileAction("Pack 3");
         },
         {"Mine (My Sounds)", "One (Night Drive)", "One (Pack 3)"},
         {"My Sounds", "Night Drive", "Pack 3"}},
        {"the store closed again", close, {"Mine (My Sounds)", "One (Night Drive)", "One (Pack 3)"},
         {"My Sounds", "Night Drive", "Pack 3"}},
    };
    for (const Step& step : steps)
    {
        step.act();
        EXPECT_EQ(rows(), step.rows) << step.what;
        EXPECT_EQ(banks(), step.banks) << step.what;
    }
    EXPECT_TRUE(store->IsPackInstalled(kPack));
    EXPECT_TRUE(store->IsPackInstalled("Pack 3"));
}

// Opened from the liked section, the store lists every preset in the
// browser (the user's section would hide what the store shows), and the
// section, the favourites-first and featured-first marks are the user's
// again when it closes.
TEST_F(StoreFlow, WhileTheStoreIsShownTheBrowserListsEveryPresetAndKeepsTheUsersSection)
{
    indexPtr->Initialize(false);
    DatabaseBrowserController& browser = indexPtr->GetBrowser();
    PresetData mine;
    fs::path minePath;
    ASSERT_NO_FATAL_FAILURE(WriteUsersOwnPreset(mine, minePath));
    store->AddOrUpdatePreset(mine.mId, minePath.string(), 0);
    const auto close = [&] {
        store->SetStoreOpened(false);
        store->TimerCallback(Ctrl::kCloseTimer);
    };
    close();
    PresetBrowserModel::PresetSearchState& state = browser.GetModel().GetQueryState();
    state.favoritesFirst = true;
    state.featuredFirst = true;
    browser.SetBrowseSection(1, false);
    const auto rows = [&] {
        browser.UpdatePresetList(true, false);
        std::vector<std::string> list;
        for (const PresetListEntry& e : browser.GetModel().GetEntries())
            list.push_back(e.identity.mName);
        return list;
    };
    ASSERT_TRUE(rows().empty()) << "nothing is liked yet";

    store->SetStoreOpened(true);
    EXPECT_EQ(rows(), std::vector<std::string>{"Mine"});
    EXPECT_EQ(state.listMode, 1);
    EXPECT_TRUE(state.favoritesFirst);
    EXPECT_TRUE(state.featuredFirst);

    close();
    EXPECT_TRUE(rows().empty()) << "the liked section again";
    EXPECT_EQ(state.listMode, 1);
}

TEST_F(StoreFlow, ADeliveryEndingForAPackNotBeingDownloadedLeavesItsTilesWithoutProgress)
{
    for (const bool success : {true, false})
    {
        store->SetPackDownloadProgress(3, 0.4f);
        store->PackDownloadFinished(3, success, "");
        EXPECT_EQ(store->GetPackDownloadProgress(3), 0.0f) << success;
        EXPECT_FALSE(store->IsPackInstalled("Pack 3")) << success;
    }
}

TEST_F(StoreFlow, ARefusedContentRequestIsTriedOnceMore)
{
    store->SelectPurchasablePack(kPack);
    ASSERT_EQ(manager.requests.size(), 1u);
    EXPECT_EQ(store->GetTimerInterval(Ctrl::kRetryTimer), 500);
    EXPECT_EQ(store->GetStoreState(), Ctrl::kStateEvaluate);
    store->TimerCallback(Ctrl::kRetryTimer);
    EXPECT_EQ(manager.requests.size(), 2u);
    EXPECT_FALSE(store->IsTimerRunning(Ctrl::kRetryTimer));
    EXPECT_FALSE(store->IsPackDownloading(7));
    EXPECT_EQ(store->GetPackStatus(7), Ctrl::kStatusInstall);
    // A name that is not a plain name is never asked for.
    store->DownloadPack(9, "../escape", 1);
    EXPECT_EQ(manager.requests.size(), 2u);
}

TEST_F(StoreFlow, MarkedPacksAreInstalledOnePerTickInProductIdOrder)
{
    for (const char* name : {"Pack 3", "Pack 5", "Night Drive"})
        Deliver(name, false);
    // All three marked for installation while their content was on its way.
    for (const auto& [id, name] : {std::pair{7, kPack}, {5, std::string("Pack 5")}, {3, std::string("Pack 3")}})
    {
        store->SetPackDownloading(id, true);
        store->InstallPack(id, name);
        EXPECT_EQ(store->GetPackStatus(id), Ctrl::kStatusInstalling) << name;
    }
    store->SetPackDownloading(3, false);
    store->SetPackDownloading(5, false);
    // The end of pack 7's delivery installs it and starts the queue.
    store->PackDownloadFinished(7, true, "");
    EXPECT_TRUE(store->IsPackInstalled(kPack));
    ASSERT_EQ(store->GetTimerInterval(Ctrl::kInstallQueueTimer), 50);

    struct Tick
    {
        bool pack3, pack5, running;
    };
    for (const Tick expected : {Tick{true, false, true}, Tick{true, true, false}})
    {
        store->TimerCallback(Ctrl::kInstallQueueTimer);
        EXPECT_EQ(store->IsPackInstalled("Pack 3"), expected.pack3);
        EXPECT_EQ(store->IsPackInstalled("Pack 5"), expected.pack5);
        EXPECT_EQ(store->IsTimerRunning(Ctrl::kInstallQueueTimer), expected.running);
    }
    EXPECT_EQ(manager.CountEvents("Install Pack"), 3u);
    EXPECT_TRUE(manager.requests.empty());
}

} // namespace
} // namespace Korvane::JuceKorvaneLib
