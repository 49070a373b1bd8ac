/*
 * Takes pack deliveries from catalogue to pack folder against a local HTTPS test server, and
 * checks the rules for names, catalogues and moves by themselves. MakeZip builds the archives and
 * CatalogueJson declares their size and SHA-256, so a test can serve something other than what it
 * declared. The Delivery fixture makes a service whose events store their outcome in members
 * behind one mutex, and its helpers wait on those members. The service needs its catalogue before
 * a pack is requested. A test that runs several rounds must reset the stored values first, or a
 * wait ends at once on the old one.
 */
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <sstream>

#include <Poco/Checksum.h>
#include <Poco/DigestEngine.h>
#include <Poco/SHA2Engine.h>

#include "platform/PackContentService.h"
#include "testsupport/Deflate.h"
#include "testsupport/HttpsTestServer.h"
#include "testsupport/WaitFor.h"
#include "updatemanager/Constants.h"

using namespace Korvane::Platform;
using Korvane::TestSupport::HttpsReply;
using Korvane::TestSupport::HttpsTestServer;
using Korvane::TestSupport::WaitFor;
namespace fs = std::filesystem;

namespace {

// The test CA is trusted through the HTTPS client's CA-file setting, set
// before the process's TLS context is made.
const bool kTestCaTrusted = [] {
    ::setenv(Korvane::UpdateManager::kTrustedCaFileSetting, Korvane::TestSupport::TestCertificates().caCert.c_str(),
             1);
    // The value is not what matters: initialising this constant is what runs setenv, during static
    // initialisation.
    return true;
}();

// A zip archive of stored entries, written byte by byte so that a test can
// give it any entry name and any file type.
struct ZipEntry
{
    // A name that ends in "/" makes a folder entry. The tests fill this struct by position, so the
    // order of its members must stay.
    std::string name;
    std::string data;
    bool link = false;    // a Unix symbolic link whose target is data
    bool deflate = false; // deflated, else stored
    std::optional<uint32_t> declaredSize = std::nullopt; // the unpacked size both headers state, else the true one
};

// Appends the low 16 bits, low byte first, as zip fields need; higher bits are dropped.
void Put16(std::string& out, uint32_t v)
{
    out += static_cast<char>(v & 0xff);
    out += static_cast<char>((v >> 8) & 0xff);
}
// Low half first, so 0x04034b50 comes out as the bytes 50 4b 03 04.
void Put32(std::string& out, uint32_t v)
{
    Put16(out, v & 0xffff);
    Put16(out, v >> 16);
}

// Builds the archive in two buffers. Each entry's header and data go to out while its directory
// record goes to central, which is appended after the last entry and followed by the end record.
// Names are written exactly as given, without any check.
std::string MakeZip(const std::vector<ZipEntry>& entries)
{
    std::string out;
    std::string central;
    for (const ZipEntry& e : entries)
    {
        // The checksum covers the unpacked data, also for a deflated entry.
        Poco::Checksum crc(Poco::Checksum::TYPE_CRC32);
        crc.update(e.data.data(), static_cast<unsigned>(e.data.size()));
        // Taken before the local header is written, because the directory record has to point at
        // that header.
        const auto offset = static_cast<uint32_t>(out.size());
        const std::string stored = e.deflate ? Korvane::TestSupport::DeflateRaw(e.data) : e.data;
        const uint32_t method = e.deflate ? 8 : 0;
        const auto packed = static_cast<uint32_t>(stored.size());
        // A declared size replaces just the stated unpacked size. The packed size and the checksum
        // stay true, so the entry can still be read to its end.
        const uint32_t size = e.declaredSize.value_or(static_cast<uint32_t>(e.data.size()));
        // The test for an empty name comes first because back() must not be called on an empty
        // string.
        const bool folder = !e.name.empty() && e.name.back() == '/';
        Put32(out, 0x04034b50);
        Put16(out, 20);
        Put16(out, 0);
        Put16(out, method);
        Put16(out, 0);
        // A packed date of day 1 plus month 1 times 32, with the year counted from 1980. A plain
        // zero would give month 0 and day 0.
        Put16(out, 0x21);
        Put32(out, crc.checksum());
        Put32(out, packed);
        Put32(out, size);
        Put16(out, static_cast<uint32_t>(e.name.size()));
        Put16(out, 0);
        out += e.name;
        out += stored;

        // Unix type and permission bits in octal: a link, a folder or a regular file. The link
        // flag is looked at first, so it wins over a trailing slash.
        const uint32_t mode = e.link ? 0120777u : folder ? 040755u : 0100644u;
        Put32(central, 0x02014b50);
        // The high byte 3 marks the entry as made on Unix, which tells a reader to look for a Unix
        // mode in the external attributes. Without it a link entry could pass for a regular file.
        Put16(central, (3u << 8) | 20u);
        Put16(central, 20);
        Put16(central, 0);
        Put16(central, method);
        Put16(central, 0);
        Put16(central, 0x21);
        Put32(central, crc.checksum());
        Put32(central, packed);
        Put32(central, size);
        Put16(central, static_cast<uint32_t>(e.name.size()));
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        Put16(central, 0);
        // The mode takes the upper 16 bits and 0x10 is the DOS folder flag. A link's 0120777 is
        // 0xA1FF, so its field is 0xA1FF0000.
        Put32(central, (mode << 16) | (folder ? 0x10u : 0u));
        Put32(central, offset);
        central += e.name;
    }
    // Read before the directory is appended, while the size of out is still the directory's start.
    const auto centralOffset = static_cast<uint32_t>(out.size());
    out += central;
    Put32(out, 0x06054b50);
    Put16(out, 0);
    Put16(out, 0);
    // The same count twice, for this disk and for the whole archive, since there is a single disk.
    // The field has 16 bits, which limits an archive to 65535 entries.
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put16(out, static_cast<uint32_t>(entries.size()));
    Put32(out, static_cast<uint32_t>(central.size()));
    Put32(out, centralOffset);
    Put16(out, 0);
    return out;
}

// Gives 64 lower-case hex digits, the form in which the catalogue states a digest.
std::string Sha256(const std::string& bytes)
{
    Poco::SHA2Engine engine(Poco::SHA2Engine::SHA_256);
    engine.update(bytes.data(), static_cast<unsigned>(bytes.size()));
    return Poco::DigestEngine::digestToHex(engine.digest());
}

// A file that is missing or cannot be opened gives an empty string, so a comparison with non-empty
// text also shows that the file exists.
std::string ReadFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// Creates missing parent folders and replaces an existing file. The stream is a temporary that
// closes at the end of its statement, so the text can be read back as soon as this returns.
void WriteFile(const fs::path& path, const std::string& text)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// A small pack: two presets, a sample big enough to be cut in the middle.
std::string PackZip()
{
    // The Bass folder has no entry of its own, so unpacking has to create it from the file's path.
    // The sample is stored, not deflated; its 40000 bytes are nearly the whole archive, so the
    // archive's middle lies inside it.
    return MakeZip({{"Presets/", ""},
                    {"Presets/Quirvel V/", ""},
                    {"Presets/Quirvel V/Warm Pad.qvp", "preset one"},
                    {"Presets/Quirvel V/Bass/Deep.qvp", "preset two"},
                    {"Presets/Night Drive.json", "{\"version\":\"1.0\",\"is_preview\":false}"},
                    {"Samples/loop.wav", std::string(40000, 'w')}});
}

std::string CatalogueJson(const std::string& base, const std::string& name, const std::string& archive)
{
    // Size and digest come from the archive passed in, whatever the server really holds. The base
    // address must not end in "/", and the name goes in unescaped, so it must not contain quotes
    // or backslashes.
    return "{\"catalogue_version\":1,\"packs\":[{\"pack_id\":7,\"name\":\"" + name +
           "\",\"product_key\":\"quirvelv\",\"price\":\"\\u20ac 22.99\",\"content_hash\":\"h1\","
           "\"genres\":{\"Ambient\":[\"Drone\",\"Space\"]},\"metadata\":{\"preset_count\":\"2\","
           "\"all_presets\":[\"Warm Pad\",\"Deep\"]},\"demo_songs\":[[\"" +
           base + "/demo.wav\",\"Demo\"]],"
                  "\"archives\":{\"pack\":{\"url\":\"" +
           base + "/packs/night.zip\",\"size\":" + std::to_string(archive.size()) + ",\"sha256\":\"" +
           Sha256(archive) + "\"}}}]}";
}

// Gives each test its own folder and keeps what the service's events report. Those events hold a
// pointer to the fixture, so a service must be gone before the fixture is.
class Delivery : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The process id and the test's name keep test runs that go on at the same time out of
        // each other's folders.
        dir = fs::temp_directory_path() / ("qv-packcontent-" + std::to_string(::getpid()) + "-" +
                                           ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Clears what an earlier process with the same id may have left there.
        fs::remove_all(dir);
        fs::create_directories(dir / "target");
    }
    void TearDown() override { fs::remove_all(dir); }

    std::unique_ptr<PackContentService> MakeService(const std::string& address)
    {
        // The third argument runs a task at once on the thread that hands it over. Events may
        // therefore arrive on a thread other than the test's, which is why the members they write
        // are behind the mutex.
        auto service = std::make_unique<PackContentService>(address, dir / "staging",
                                                            [](std::function<void()> task) { task(); });
        PackContentService::Events events;
        events.finished = [this](int32_t, const std::string&, DeliveryResult r) {
            std::lock_guard lock(mutex);
            result = r;
        };
        events.progress = [this](int32_t, double p) {
            std::lock_guard lock(mutex);
            // Overwrites the earlier value, so after a delivery this is the last progress
            // reported.
            lastProgress = p;
        };
        events.catalogue = [this](const PackCatalogue& c) {
            std::lock_guard lock(mutex);
            catalogue = c;
        };
        // Set before the service is handed out, so no request can be made while the events are
        // unset.
        service->SetEvents(events);
        return service;
    }
    // Waits up to 20 seconds for the finished event and returns nothing if it does not come, so a
    // stuck delivery fails the comparison instead of hanging the test.
    std::optional<DeliveryResult> AwaitResult()
    {
        WaitFor([this] {
            std::lock_guard lock(mutex);
            return result.has_value();
        }, std::chrono::milliseconds(20000));
        // WaitFor's predicate has released the mutex by now, so it is taken again for the copy.
        std::lock_guard lock(mutex);
        return result;
    }
    // Asks for the catalogue the server holds and waits for its answer.
    bool FetchCatalogue(PackContentService& service)
    {
        // Returns false when no catalogue event comes within 20 seconds. A catalogue kept from an
        // earlier round would end the wait at once.
        service.RequestCatalogue();
        return WaitFor([this] {
            std::lock_guard lock(mutex);
            return catalogue.has_value();
        }, std::chrono::milliseconds(20000));
    }
    // Fetches the catalogue the server holds and asks for the whole pack.
    std::optional<DeliveryResult> DeliverFrom(HttpsTestServer& store, PackContentService& service)
    {
        // The catalogue has to arrive first, because the service looks up pack 7 in it. A request
        // refused on the spot returns nothing without waiting, which differs from every
        // DeliveryResult.
        EXPECT_TRUE(FetchCatalogue(service));
        if (!service.RequestPackContent(7, dir / "target" / "Night Drive", ""))
            return std::nullopt;
        (void)store;
        return AwaitResult();
    }

    fs::path dir;
    std::mutex mutex;
    std::optional<DeliveryResult> result;
    std::optional<PackCatalogue> catalogue;
    double lastProgress = 0.0;
};

TEST(PackNames, OnlyPlainNamesAreFolderNames)
{
    // Spaces and dots inside a name are accepted, but not a space at either end or a dot at the
    // end. Windows drops trailing dots and spaces, so "Install." would name the same folder there
    // as "Install".
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Night Drive", true}, {"Synth-Wave 80s (Vol. 2)", true}, {"", false},      {".", false},
        {"..", false},         {"../Presets", false},            {"a/b", false},   {"a\\b", false},
        {"C:evil", false},     {" Lead", false},                 {"Lead ", false}, {std::string("a\nb"), false},
        {"Install.", false},   {"...", false},
    };
    for (const auto& [name, plain] : cases)
        EXPECT_EQ(IsPlainPackName(name), plain) << '"' << name << '"';
}

TEST(PackCatalogueFormat, ReadsOffersAndLeavesOutWhatCannotBeDeliveredSafely)
{
    // Has the length of a real digest; its value does not matter because nothing is downloaded
    // here.
    const std::string sha(64, 'a');
    const auto pack = [&sha](int id, const std::string& name, const std::string& url) {
        return "{\"pack_id\":" + std::to_string(id) + ",\"name\":\"" + name +
               "\",\"archives\":{\"pack\":{\"url\":\"" + url + "\",\"size\":10,\"sha256\":\"" + sha + "\"}}}";
    };
    // Six packs of which two remain. Packs 2 and 3 fall out for their names, 4 for its http
    // address and 5 for its missing digest. Pack 6 offers no archive at all and stays as a
    // listing.
    const std::string text = "{\"catalogue_version\":1,\"packs\":[" + pack(1, "Good", "https://s/a.zip") + "," +
                             pack(2, "../Escape", "https://s/b.zip") + "," + pack(3, "Sub/Folder", "https://s/c.zip") +
                             "," + pack(4, "Plain HTTP", "http://s/d.zip") + "," +
                             "{\"pack_id\":5,\"name\":\"No Sum\",\"archives\":{\"pack\":{\"url\":\"https://s/e.zip\","
                             "\"size\":10}}}," +
                             "{\"pack_id\":6,\"name\":\"Listing Only\",\"price\":\"----\","
                             "\"genres\":{\"Techno\":[\"Acid\"]},\"date\":\"2026-03-01\"}]}";
    const PackCatalogue catalogue = ParseCatalogue(text);
    ASSERT_TRUE(catalogue.valid);
    // Stops the test on a wrong count, since the lines below index the entries.
    ASSERT_EQ(catalogue.entries.size(), 2u);
    EXPECT_EQ(catalogue.entries[0].offer.mName, "Good");
    // The archive that the catalogue calls "pack" is filed under the empty key, the same key a
    // request for the whole pack uses.
    ASSERT_EQ(catalogue.entries[0].archives.count(""), 1u);
    EXPECT_EQ(catalogue.entries[0].archives.at("").size, 10);
    const auto& listing = catalogue.entries[1].offer;
    EXPECT_EQ(listing.mPackId, 6);
    EXPECT_EQ(listing.mPrice, "----");
    EXPECT_EQ(listing.mGenres.at("Techno"), std::vector<std::string>{"Acid"});
    EXPECT_EQ(listing.mDate, boost::gregorian::date(2026, 3, 1));
    // A listing without archives can be shown but has nothing to deliver.
    EXPECT_TRUE(catalogue.entries[1].archives.empty());

    // Another catalogue version and text that is no JSON both come back as not valid, without an
    // exception reaching the caller.
    EXPECT_FALSE(ParseCatalogue("{\"catalogue_version\":2,\"packs\":[]}").valid);
    EXPECT_FALSE(ParseCatalogue("not json").valid);
}

// A pack's files go to folders named after the pack (Shared/<name>/,
// Factory/<name>/): a name that is a folder of the product's own, in any
// case, would put them there, so the catalogue leaves such a pack out and no
// delivery is made for it. Names that merely start like one stay.
TEST(PackCatalogueFormat, NamesOfTheProductsOwnFoldersAreLeftOut)
{
    const std::vector<std::pair<std::string, bool>> cases = {
        {"Install", false},      {"install", false},  {"controllers", false}, {"Quirvel V", false},
        {"QUIRVEL V", false},    {"images", false},   {"hx8_images", false},  {"WebView", false},
        {"x64", false},          {"Factory", false},  {"User", false},        {"FactoryEdit", false},
        {"Shared", false},       {"features.xml", false}, {"Install.", false}, {"..", false},
        {"Night Drive", true},   {"Installations", true}, {"x64 Leads", true}, {"Quirvel V Pads", true},
    };
    const std::string sha(64, 'a');
    std::string packs;
    // Ids count up from 1 in the order of the cases, so the second loop can find each pack again
    // by counting the same way.
    int id = 0;
    for (const auto& [name, kept] : cases)
        packs += std::string(packs.empty() ? "" : ",") + "{\"pack_id\":" + std::to_string(++id) + ",\"name\":\"" +
                 name + "\",\"archives\":{\"pack\":{\"url\":\"https://s/p.zip\",\"size\":10,\"sha256\":\"" + sha +
                 "\"}}}";
    const PackCatalogue catalogue = ParseCatalogue("{\"catalogue_version\":1,\"packs\":[" + packs + "]}");
    ASSERT_TRUE(catalogue.valid);
    // No address and no task runner are needed, because the only requests made here are refused
    // before any work starts.
    PackContentService service("", fs::temp_directory_path() / "qv-packcontent-unused", nullptr);
    service.SetCatalogue(catalogue);
    id = 0;
    for (const auto& [name, kept] : cases)
    {
        SCOPED_TRACE(name);
        ++id;
        // The parsed catalogue and IsPackName have to agree on every name, as both stand between a
        // pack and the product's folders.
        EXPECT_EQ(catalogue.Find(id) != nullptr, kept);
        EXPECT_EQ(IsPackName(name), kept);
        if (kept)
            continue;
        // A catalogue that lists the pack all the same has it refused at the
        // request.
        PackCatalogue forced;
        // Builds the entry by hand, around ParseCatalogue, with a complete https archive, so that
        // the name is the one thing left to refuse.
        CatalogueEntry entry;
        entry.offer.mPackId = 99;
        entry.offer.mName = name;
        entry.archives[""] = PackArchive{"https://127.0.0.1:1/p.zip", 10, sha};
        forced.entries.push_back(entry);
        // Replaces the service's catalogue, so pack 99 is the only one it knows during the
        // request.
        service.SetCatalogue(forced);
        EXPECT_FALSE(service.RequestPackContent(99, fs::temp_directory_path() / "qv-packcontent-unused", ""));
    }
}

TEST_F(Delivery, CatalogueFromTheStoreFeedsTheOffers)
{
    HttpsTestServer store;
    const std::string zip = PackZip();
    store.Set("/catalogue.json", HttpsReply::File(CatalogueJson(store.BaseUrl(), "Night Drive", zip)));
    // The extra "/" checks that an address with a trailing slash still leads to /catalogue.json.
    auto service = MakeService(store.BaseUrl() + "/");
    ASSERT_TRUE(FetchCatalogue(*service));
    const auto offers = service->Catalogue().Offers();
    ASSERT_EQ(offers.size(), 1u);
    EXPECT_EQ(offers[0].mName, "Night Drive");
    EXPECT_EQ(offers[0].mPrice, "\xe2\x82\xac 22.99");
    EXPECT_EQ(offers[0].mGenres.at("Ambient").size(), 2u);
    EXPECT_EQ(offers[0].mDemoSongs.at(0).mTexts[1], "Demo");
    // The catalogue gives the count as the string "2", and reading it as an int converts it.
    EXPECT_EQ(offers[0].mMetadata.get<int>("preset_count"), 2);
}

// Each pack's icon is fetched with the catalogue into the service's icons
// folder, which every pack names; an icon that differs from what the
// catalogue says, or that comes from a plain http address, is not kept.
TEST_F(Delivery, PackIconsComeWithTheCatalogueIntoTheIconsFolder)
{
    HttpsTestServer store;
    // The eight signature bytes of a PNG file and 3000 bytes of filler, which is no picture that
    // could be decoded. The icon is judged by size and digest.
    const std::string png = "\x89PNG\r\n\x1a\n" + std::string(3000, 'i');
    store.Set("/icons/7.png", HttpsReply::File(png));
    store.Set("/icons/8.png", HttpsReply::File(png));
    // The stated size is right in all cases, so just the address and the digest can decide.
    const auto icon = [&](const std::string& url, const std::string& digest) {
        return ",\"icon\":{\"url\":\"" + url + "\",\"size\":" + std::to_string(png.size()) + ",\"sha256\":\"" +
               digest + "\"}";
    };
    std::string plain = store.BaseUrl();
    // Replaces the five characters "https" with "http"; host and port stay those of the running
    // server.
    plain.replace(0, 5, "http");
    const struct
    {
        int32_t id;
        std::string icon; // the catalogue's "icon" member, if any
        // Pack 8 is served the picture but states the digest of another one, pack 9 has the right
        // digest behind a plain address, and pack 10 names no icon.
        bool kept;
    } cases[] = {
        {7, icon(store.BaseUrl() + "/icons/7.png", Sha256(png)), true},
        {8, icon(store.BaseUrl() + "/icons/8.png", Sha256("another picture")), false},
        {9, icon(plain + "/icons/7.png", Sha256(png)), false},
        {10, "", false},
    };
    std::string packs;
    for (const auto& c : cases)
        packs += std::string(packs.empty() ? "" : ",") + "{\"pack_id\":" + std::to_string(c.id) + ",\"name\":\"Pack " +
                 std::to_string(c.id) + "\",\"product_key\":\"quirvelv\"" + c.icon + "}";
    store.Set("/catalogue.json", HttpsReply::File("{\"catalogue_version\":1,\"packs\":[" + packs + "]}"));
    auto service = MakeService(store.BaseUrl());
    ASSERT_TRUE(FetchCatalogue(*service));
    const auto offers = service->Catalogue().Offers();
    // All four packs are still offered: an icon that is not kept does not cost the pack its place.
    ASSERT_EQ(offers.size(), std::size(cases));
    for (std::size_t i = 0; i < offers.size(); ++i)
    {
        SCOPED_TRACE(cases[i].id);
        EXPECT_EQ(fs::path(offers[i].mIconsFolder), dir / "staging" / "icons");
        const fs::path file = dir / "staging" / "icons" / (std::to_string(cases[i].id) + ".png");
        // Looked at straight after the catalogue event, so the icons must be fetched and checked
        // before that event goes out.
        EXPECT_EQ(fs::exists(file), cases[i].kept);
        if (cases[i].kept)
        {
            EXPECT_EQ(ReadFile(file), png);
        }
    }
    // Nothing but the icons kept stays in the folder.
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(dir / "staging" / "icons"))
        files.push_back(entry.path().filename().string());
    // An exact list, so a rejected download left behind under any other name would show up too.
    EXPECT_EQ(files, std::vector<std::string>{"7.png"});
}

TEST_F(Delivery, UnsetOrPlainHttpStoreAddressGivesTheEmptyStore)
{
    HttpsTestServer store;
    store.Set("/catalogue.json", HttpsReply::File(CatalogueJson(store.BaseUrl(), "Night Drive", PackZip())));
    // The second address has the port of the running server, so it is refused for its scheme and
    // not because nobody listens there.
    for (const std::string& address : {std::string(), "http://127.0.0.1:" + std::to_string(store.Port())})
    {
        // Without this the second round would end its wait on the first round's catalogue.
        catalogue.reset();
        auto service = MakeService(address);
        service->RequestCatalogue();
        // The event must come even when there is no store to ask, so that whoever waits for a
        // catalogue gets an answer.
        ASSERT_TRUE(WaitFor([this] {
            std::lock_guard lock(mutex);
            return catalogue.has_value();
        }, std::chrono::milliseconds(20000)));
        EXPECT_TRUE(service->Catalogue().entries.empty()) << address;
        // With no entries there is no pack 7, and the request is refused at once.
        EXPECT_FALSE(service->RequestPackContent(7, dir / "target" / "Night Drive", "")) << address;
    }
    EXPECT_TRUE(store.Requests().empty());
}

TEST_F(Delivery, WholeArchiveIsCheckedUnpackedAndMovedIntoThePackFolder)
{
    HttpsTestServer store;
    const std::string zip = PackZip();
    store.Set("/catalogue.json", HttpsReply::File(CatalogueJson(store.BaseUrl(), "Night Drive", zip)));
    store.Set("/packs/night.zip", HttpsReply::File(zip));
    auto service = MakeService(store.BaseUrl());
    // Delivered is reported after the files are in place, so they can be read without a further
    // wait.
    EXPECT_EQ(DeliverFrom(store, *service), DeliveryResult::Delivered);
    const fs::path pack = dir / "target" / "Night Drive";
    // Shows that the Bass folder was created, although the archive has no entry for it.
    EXPECT_EQ(ReadFile(pack / "Presets" / "Quirvel V" / "Bass" / "Deep.qvp"), "preset two");
    EXPECT_EQ(ReadFile(pack / "Samples" / "loop.wav"), std::string(40000, 'w'));
    EXPECT_TRUE(fs::exists(pack / "Presets" / "Night Drive.json"));
    // The last progress reported must be exactly the end value.
    EXPECT_DOUBLE_EQ(lastProgress, 1.0);
    // Nothing waits in the staging folder afterwards.
    EXPECT_TRUE(fs::is_empty(dir / "staging"));
}

TEST_F(Delivery, TransferCutAtHalfResumesWithARangeRequest)
{
    HttpsTestServer store;
    const std::string zip = PackZip();
    // Rounded down for an odd size: 41 bytes would be cut after 20, then 20 more come, then the
    // last one.
    const int64_t half = static_cast<int64_t>(zip.size() / 2);
    store.Set("/catalogue.json", HttpsReply::File(CatalogueJson(store.BaseUrl(), "Night Drive", zip)));
    // Every answer is cut after half the archive: the second one, from the
    // middle on, carries the rest (and one byte more is fetched a third time
    // when the size is odd).
    HttpsReply cut = HttpsReply::File(zip);
    cut.cutAfter = half;
    store.Set("/packs/night.zip", cut);
    auto service = MakeService(store.BaseUrl());
    EXPECT_EQ(DeliverFrom(store, *service), DeliveryResult::Delivered);

    std::vector<std::string> ranges;
    // The server keeps header names in lower case. A request without a range is noted as an empty
    // string, so that the requests stay in step with their order.
    for (const auto& r : store.Requests())
        if (r.target == "/packs/night.zip")
            ranges.push_back(r.headers.count("range") != 0 ? r.headers.at("range") : "");
    // A lower bound, because an odd archive size takes a third request.
    ASSERT_GE(ranges.size(), 2u);
    EXPECT_EQ(ranges[0], "");
    // Bytes 0 to half - 1 are already held, so the open-ended range starts at half, the first byte
    // missing.
    EXPECT_EQ(ranges[1], "bytes=" + std::to_string(half) + "-");
    // The cut fell inside this file, so a byte lost or doubled where the two parts join would
    // change it.
    EXPECT_EQ(ReadFile(dir / "target" / "Night Drive" / "Samples" / "loop.wav"), std::string(40000, 'w'));
    EXPECT_EQ(ReadFile(dir / "target" / "Night Drive" / "Presets" / "Quirvel V" / "Warm Pad.qvp"), "preset one");
}

TEST_F(Delivery, ArchiveThatFailsItsChecksInstallsNothing)
{
    const std::string zip = PackZip();
    std::string flipped = zip;
    // Changes a single bit in the middle of the archive. The size stays right, so the size check
    // alone would not notice.
    flipped[flipped.size() / 2] = static_cast<char>(flipped[flipped.size() / 2] ^ 0x01);
    struct Case
    {
        const char* what;
        std::string served;
        std::string declared; // what the catalogue says the archive is
    };
    // In all three cases the catalogue describes the unchanged archive and only the served bytes
    // differ.
    const std::vector<Case> cases = {
        {"one flipped byte", flipped, zip},
        {"one byte short", zip.substr(0, zip.size() - 1), zip},
        {"one byte more", zip + "x", zip},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Clears the last round's outcome, which AwaitResult would otherwise return before this
        // delivery has finished.
        result.reset();
        catalogue.reset();
        fs::remove_all(dir / "target");
        fs::create_directories(dir / "target");
        HttpsTestServer store;
        store.Set("/catalogue.json", HttpsReply::File(CatalogueJson(store.BaseUrl(), "Night Drive", c.declared)));
        store.Set("/packs/night.zip", HttpsReply::File(c.served));
        auto service = MakeService(store.BaseUrl());
        const auto r = DeliverFrom(store, *service);
        // The failure text reads the result only if there is one, since a timeout leaves it empty.
        EXPECT_EQ(r, DeliveryResult::VerificationFailed) << (r ? ToString(*r) : "none");
        EXPECT_TRUE(fs::is_empty(dir / "target"));
        // The rejected bytes must not stay in the partial file.
        EXPECT_FALSE(fs::exists(dir / "staging" / "Night Drive.zip.part"));
    }
}

TEST_F(Delivery, UntrustedCertificateAndPlainHttpArchiveAreRefused)
{
    const std::string zip = PackZip();
    for (const auto identity : {HttpsTestServer::Identity::SelfSigned, HttpsTestServer::Identity::WrongHost})
    {
        SCOPED_TRACE(identity == HttpsTestServer::Identity::SelfSigned ? "certificate of no trusted CA"
                                                                        : "certificate of another host");
        result.reset();
        HttpsTestServer::Options options;
        options.identity = identity;
        HttpsTestServer other(options);
        other.Set("/packs/night.zip", HttpsReply::File(zip));
        // The catalogue is put in by hand, so that the archive's own download is what meets the
        // certificate.
        auto service = MakeService("");
        service->SetCatalogue(ParseCatalogue(CatalogueJson(other.BaseUrl(), "Night Drive", zip)));
        // The request itself is accepted, because the entry is well formed. The refusal comes
        // later, as the result of the download.
        ASSERT_TRUE(service->RequestPackContent(7, dir / "target" / "Night Drive", ""));
        EXPECT_EQ(AwaitResult(), DeliveryResult::DownloadFailed);
        // Refused once, never asked again.
        EXPECT_TRUE(other.Requests().empty());
        EXPECT_TRUE(fs::is_empty(dir / "target"));
        EXPECT_FALSE(fs::exists(dir / "staging" / "Night Drive.zip.part"));
    }
    {
        HttpsTestServer store;
        result.reset();
        PackCatalogue plain = ParseCatalogue(CatalogueJson(store.BaseUrl(), "Night Drive", zip));
        ASSERT_EQ(plain.entries.size(), 1u);
        // Changed after parsing, because ParseCatalogue would have left out a pack with an http
        // address. This way the download step has to refuse it by itself.
        plain.entries[0].archives[""].url = "http://127.0.0.1:" + std::to_string(store.Port()) + "/packs/night.zip";
        auto service = MakeService("");
        service->SetCatalogue(plain);
        ASSERT_TRUE(service->RequestPackContent(7, dir / "target" / "Night Drive", ""));
        EXPECT_EQ(AwaitResult(), DeliveryResult::DownloadFailed);
        EXPECT_TRUE(store.Requests().empty());
    }
}

TEST_F(Delivery, HostileArchiveEntriesRefuseTheWholePack)
{
    // Lies outside both the staging and the target folder, so any change to it means that an entry
    // was written out of its place.
    const fs::path canary = dir / "canary.txt";
    const struct
    {
        const char* what;
        ZipEntry entry;
    } cases[] = {
        {"parent step", {"Presets/../../canary.txt", "overwritten"}},
        {"absolute path", {canary.string(), "overwritten"}},
        {"backslash parent step", {"Presets\\..\\..\\canary.txt", "overwritten"}},
        {"link", {"Presets/escape", canary.string(), true}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Written anew for each case, so a change made in one round cannot spoil the next.
        WriteFile(canary, "original");
        result.reset();
        catalogue.reset();
        // An ordinary preset comes before the refused entry. It must not be delivered either,
        // since one bad entry refuses the whole pack.
        const std::string zip = MakeZip({{"Presets/Quirvel V/Warm Pad.qvp", "preset"}, c.entry});
        HttpsTestServer store;
        store.Set("/catalogue.json", HttpsReply::File(CatalogueJson(store.BaseUrl(), "Night Drive", zip)));
        store.Set("/packs/night.zip", HttpsReply::File(zip));
        auto service = MakeService(store.BaseUrl());
        EXPECT_EQ(DeliverFrom(store, *service), DeliveryResult::UnsafeArchive);
        EXPECT_EQ(ReadFile(canary), "original");
        EXPECT_TRUE(fs::is_empty(dir / "target"));
        // The folder used for unpacking must be gone too, not only the result missing.
        EXPECT_FALSE(fs::exists(dir / "staging" / "Night Drive.unpacked"));
    }
}

// A small archive with the catalogue's size and SHA-256 whose entry
// inflates far beyond the bound of downloaded archives (a hundred times the
// archive, at least 16 MiB) is refused before anything is unpacked, whether
// its headers state that size or a smaller one; nothing of it stays on disk.
TEST_F(Delivery, ArchiveThatUnpacksBeyondItsBoundIsRefusedAndLeavesNothing)
{
    // Twice the lower limit, hence over the bound, while a run of zeros deflates to very little.
    const std::string zeros(Korvane::UpdateManager::kMinUnzipLimitBytes * 2, '\0');
    const struct
    {
        const char* what;
        // Without a value the headers state the true size. With 100 they understate it, so a check
        // that just added up the stated sizes would let the archive pass.
        std::optional<uint32_t> declared;
    } cases[] = {
        {"its size stated", std::nullopt},
        {"stated as 100 bytes", 100u},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        result.reset();
        catalogue.reset();
        const std::string zip = MakeZip({{"Presets/Quirvel V/Warm Pad.qvp", "preset"},
                                         {"Samples/zeros.wav", zeros, false, true, c.declared}});
        // A hundred times the archive is still below the lower limit, which makes that limit the
        // bound in force for this test.
        ASSERT_LT(zip.size() * Korvane::UpdateManager::kMaxUnzipRatio, Korvane::UpdateManager::kMinUnzipLimitBytes)
            << "the archive is small";
        HttpsTestServer store;
        store.Set("/catalogue.json", HttpsReply::File(CatalogueJson(store.BaseUrl(), "Night Drive", zip)));
        store.Set("/packs/night.zip", HttpsReply::File(zip));
        auto service = MakeService(store.BaseUrl());
        const auto r = DeliverFrom(store, *service);
        EXPECT_EQ(r, DeliveryResult::UnsafeArchive) << (r ? ToString(*r) : "none");
        EXPECT_TRUE(fs::is_empty(dir / "target"));
        // The staging folder itself remains, because is_empty would throw if it did not exist.
        EXPECT_TRUE(fs::is_empty(dir / "staging")) << "no archive and no unpacked file is left";
    }

    // Within the bound, the same kind of archive is delivered.
    result.reset();
    catalogue.reset();
    // A quarter of twice the lower limit is half that limit, so this archive is within the bound
    // even though its sample is compressed just as strongly.
    const std::string within = MakeZip({{"Presets/Quirvel V/Warm Pad.qvp", "preset"},
                                        {"Samples/zeros.wav", zeros.substr(0, zeros.size() / 4), false, true}});
    HttpsTestServer store;
    store.Set("/catalogue.json", HttpsReply::File(CatalogueJson(store.BaseUrl(), "Night Drive", within)));
    store.Set("/packs/night.zip", HttpsReply::File(within));
    auto service = MakeService(store.BaseUrl());
    EXPECT_EQ(DeliverFrom(store, *service), DeliveryResult::Delivered);
    EXPECT_EQ(fs::file_size(dir / "target" / "Night Drive" / "Samples" / "zeros.wav"), zeros.size() / 4);
}

TEST_F(Delivery, MovingIntoPlaceNeverRemovesAFolderToPlaceAFile)
{
    const fs::path source = dir / "unpacked";
    const fs::path destination = dir / "target" / "Night Drive";
    WriteFile(source / "Presets" / "New.qvp", "new");
    // The source has a file at the path where the destination has a folder with user data in it.
    WriteFile(source / "Samples", "a file where a folder is");
    WriteFile(destination / "Samples" / "mine.wav", "user data");
    // Presets/New.qvp clashes with nothing and still must not move, so every clash has to be found
    // before the first file is moved.
    EXPECT_FALSE(MoveTreeInto(source, destination));
    EXPECT_EQ(ReadFile(destination / "Samples" / "mine.wav"), "user data");
    EXPECT_FALSE(fs::exists(destination / "Presets" / "New.qvp")); // nothing moved at all

    // A link at the destination is not followed.
    fs::remove_all(dir);
    // The whole folder was just removed, so each part starts from an empty tree; WriteFile makes
    // the parent folders again.
    WriteFile(source / "Presets" / "A.qvp", "new");
    WriteFile(dir / "elsewhere" / "keep.txt", "keep");
    fs::create_directories(destination);
    // The link points to a real folder, so a move that followed it would put A.qvp into elsewhere
    // without any error.
    fs::create_directory_symlink(dir / "elsewhere", destination / "Presets");
    EXPECT_FALSE(MoveTreeInto(source, destination));
    EXPECT_FALSE(fs::exists(dir / "elsewhere" / "A.qvp"));

    // Folders merge, files are replaced.
    fs::remove_all(dir);
    WriteFile(source / "Presets" / "A.qvp", "new");
    WriteFile(destination / "Presets" / "A.qvp", "old");
    WriteFile(destination / "Presets" / "B.qvp", "other");
    // A file on both sides takes the source's content, and B.qvp, which only the destination has,
    // stays.
    EXPECT_TRUE(MoveTreeInto(source, destination));
    EXPECT_EQ(ReadFile(destination / "Presets" / "A.qvp"), "new");
    EXPECT_EQ(ReadFile(destination / "Presets" / "B.qvp"), "other");
}

TEST_F(Delivery, APackFolderThatIsALinkTakesNothing)
{
    // Here the link is the destination folder itself and not something inside it, so a check of
    // its contents alone would miss it.
    const fs::path source = dir / "unpacked";
    const fs::path destination = dir / "target" / "Night Drive";
    const fs::path shared = dir / "Shared";
    WriteFile(shared / "Install" / "quirvelv.info", "installed hashes");
    WriteFile(source / "Install" / "quirvelv.info", "forged");
    WriteFile(source / "Presets" / "A.qvp", "new");
    fs::create_directories(destination.parent_path());
    // The parent folder has to exist first, since creating a link does not create it.
    fs::create_directory_symlink(shared, destination);
    EXPECT_FALSE(MoveTreeInto(source, destination));
    // The source has a file at the same path below the link, so following it would have replaced
    // this text.
    EXPECT_EQ(ReadFile(shared / "Install" / "quirvelv.info"), "installed hashes");
    EXPECT_FALSE(fs::exists(shared / "Presets"));
    EXPECT_TRUE(fs::exists(source / "Install" / "quirvelv.info")) << "nothing is moved";

    // A file where the pack's folder goes is no folder to move into either.
    fs::remove(destination);
    // The remove before this dropped the link and not the folder behind it, so the text lands in a
    // new regular file.
    WriteFile(destination, "a file");
    EXPECT_FALSE(MoveTreeInto(source, destination));
    // The file is neither replaced by a folder nor changed.
    EXPECT_EQ(ReadFile(destination), "a file");
}

} // namespace
