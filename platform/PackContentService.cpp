/*
 * Fetches a store catalogue and its pack archives over HTTPS, checks them and moves the unpacked
 * files into their folders. Public requests only queue jobs; one worker thread runs them in order
 * and hands results to the owner through the poster. A delivery passes through download, size and
 * digest check, unpacking in the staging folder and the final move, and the first step that fails
 * ends it. mLock guards the queue, catalogue, event handlers and icons folder, while mStopping
 * lets long transfers end early on destruction.
 */
#include "platform/PackContentService.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <system_error>
#include <utility>

#include <Poco/Delegate.h>
#include <Poco/DigestEngine.h>
#include <Poco/Exception.h>
#include <Poco/Path.h>
#include <Poco/SHA2Engine.h>
#include <Poco/Zip/Decompress.h>
#include <Poco/Zip/ZipArchive.h>
#include <Poco/Zip/ZipLocalFileHeader.h>
#include <boost/date_time/gregorian/gregorian.hpp>
#include <boost/property_tree/json_parser.hpp>

#include "basictools/Log.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "platform/WebViewRuntime.h"
#include "updatemanager/Constants.h"
#include "updatemanager/HttpClient.h"
#include "updatemanager/ZipLimits.h"

namespace Korvane::Platform {

namespace fs = std::filesystem;

namespace {

constexpr const char* kCat = "soundstore";
// A catalogue larger than this is not read.
constexpr std::size_t kMaxCatalogueBytes = 16u << 20;
// Nor a pack icon larger than this.
constexpr int64_t kMaxIconBytes = 4 << 20;

bool IsHttpsUrl(const std::string& url)
{
    if (url.size() < 9)
        return false;
    std::string scheme = url.substr(0, 8);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return scheme == "https://";
}

// A SHA-256 digest has 32 bytes, hence 64 hexadecimal digits. Either case passes here; the parser
// lowers the text so that it can be compared with a computed digest.
bool IsHexDigest(const std::string& text)
{
    return text.size() == 64 &&
           std::all_of(text.begin(), text.end(), [](unsigned char c) { return std::isxdigit(c) != 0; });
}

// The detour through unsigned char matters: tolower is undefined for the negative values that a
// plain char may hold.
std::string Lower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// A JSON array becomes child nodes with empty keys in the property tree, so only the values are
// collected, in their order.
std::vector<std::string> Strings(const boost::property_tree::ptree& tree)
{
    std::vector<std::string> values;
    for (const auto& [key, item] : tree)
        values.push_back(item.get_value<std::string>());
    return values;
}

// Hashes in pieces of 64 KiB, so a large archive never has to fit in memory. The result is
// lowercase hexadecimal text.
std::string Sha256OfFile(const fs::path& file)
{
    Poco::SHA2Engine engine(Poco::SHA2Engine::SHA_256);
    std::ifstream in(file, std::ios::binary);
    std::vector<char> buffer(1 << 16);
    while (in)
    {
        // The last read usually comes up short and sets the fail state, so gcount, not the
        // stream's state, decides whether bytes are left to hash.
        in.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
        if (in.gcount() > 0)
            engine.update(buffer.data(), static_cast<unsigned>(in.gcount()));
    }
    return Poco::DigestEngine::digestToHex(engine.digest());
}

// A zip entry name that stays inside the folder it is unpacked into.
bool IsSafeEntryName(const std::string& name)
{
    // Leading separators of both styles are refused, since either may make the name absolute.
    if (name.empty() || name.front() == '/' || name.front() == '\\')
        return false;
    if (name.size() >= 2 && name[1] == ':')
        return false; // a drive letter
    std::string part;
    for (std::size_t i = 0; i <= name.size(); ++i)
    {
        // One extra round past the end supplies a closing separator, so the last part is tested
        // like the others: "a/.." is refused at index 4, while "a/..b" passes because its part is
        // "..b".
        const char c = i < name.size() ? name[i] : '/';
        if (c == '/' || c == '\\')
        {
            if (part == "..")
                return false;
            part.clear();
        }
        else if (static_cast<unsigned char>(c) < 0x20)
            return false;
        else
            part += c;
    }
    return true;
}

// Zip numbers are little-endian; joining single bytes keeps the result independent of the
// machine's byte order and alignment. The caller must make sure that both bytes exist.
uint32_t Read16(const std::string& b, std::size_t at)
{
    return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) |
           (static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 8);
}
// The low half comes first: the bytes 50 4b 05 06 give 0x06054b50.
uint32_t Read32(const std::string& b, std::size_t at)
{
    return Read16(b, at) | (Read16(b, at + 2) << 16);
}

// The central directory's entries as the archive states them: name, and
// whether a Unix host marked the entry as a symbolic link. False when the
// directory cannot be read (a zip64 archive included).
bool ReadCentralDirectory(const fs::path& zipFile, std::vector<std::pair<std::string, bool>>& entries)
{
    std::ifstream in(zipFile, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    const std::string bytes = all.str();
    constexpr std::size_t kEndSize = 22;
    if (bytes.size() < kEndSize)
        return false;
    std::size_t end = std::string::npos;
    // The end record has 22 fixed bytes and a comment of at most 65535, so it must start in this
    // tail. For a file of 100000 bytes the search goes no lower than 34443.
    const std::size_t lowest = bytes.size() > kEndSize + 65535 ? bytes.size() - kEndSize - 65535 : 0;
    // The index starts one too high because the condition decrements it before the body runs. The
    // first place tested is thus exactly 22 bytes before the end, and the last one is lowest
    // itself.
    for (std::size_t at = bytes.size() - kEndSize + 1; at-- > lowest;)
        if (Read32(bytes, at) == 0x06054b50u)
        {
            end = at;
            break;
        }
    if (end == std::string::npos)
        return false;
    const uint32_t count = Read16(bytes, end + 10);
    const uint32_t size = Read32(bytes, end + 12);
    const uint32_t offset = Read32(bytes, end + 16);
    // The all-ones values are the marks by which zip64 moves the real numbers elsewhere. The
    // directory must also finish before the end record; the sum is taken in size_t so that two
    // large 32-bit values do not wrap on a 64-bit system.
    if (count == 0xffffu || offset == 0xffffffffu || static_cast<std::size_t>(offset) + size > end)
        return false;
    std::size_t at = offset;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The 46 fixed bytes of an entry must lie before the end record before one of its fields
        // is read.
        if (at + 46 > end || Read32(bytes, at) != 0x02014b50u)
            return false;
        // The upper byte of the "made by" field names the host system, which decides how the
        // attributes are to be read.
        const uint32_t host = Read16(bytes, at + 4) >> 8;
        const uint32_t nameLength = Read16(bytes, at + 28);
        const uint32_t extraLength = Read16(bytes, at + 30);
        const uint32_t commentLength = Read16(bytes, at + 32);
        const uint32_t attributes = Read32(bytes, at + 38);
        if (at + 46 + nameLength > end)
            return false;
        constexpr uint32_t kUnixHost = 3;
        constexpr uint32_t kTypeMask = 0170000;
        constexpr uint32_t kLink = 0120000;
        // Unix hosts keep the file mode in the upper 16 attribute bits. A mode of 0120777 masks to
        // 0120000, a link, while 0100644 masks to 0100000, a regular file.
        const bool link = host == kUnixHost && ((attributes >> 16) & kTypeMask) == kLink;
        entries.emplace_back(bytes.substr(at + 46, nameLength), link);
        // The name, extra field and comment vary in length; if their sum leads past the directory,
        // the check at the top of the next round catches it.
        at += 46 + nameLength + extraLength + commentLength;
    }
    return true;
}

// Both paths are resolved first, so links and ".." in their existing parts are followed before the
// comparison. It goes by whole components: "/a/pack2" is not within "/a/pack", but a folder is
// within itself. A path that cannot be resolved counts as outside.
bool IsWithin(const fs::path& folder, const fs::path& path)
{
    std::error_code ec;
    const fs::path base = fs::weakly_canonical(folder, ec);
    if (ec)
        return false;
    const fs::path full = fs::weakly_canonical(path, ec);
    if (ec)
        return false;
    const auto [baseEnd, fullIt] = std::mismatch(base.begin(), base.end(), full.begin(), full.end());
    return baseEnd == base.end();
}

// Listens to the unzipper's error event, which reports entries that fail one by one, and counts
// them so that UnpackArchive can reject the whole result.
struct UnpackErrors
{
    int count = 0;
    void OnError(const void*, std::pair<const Poco::Zip::ZipLocalFileHeader, const std::string>& info)
    {
        ++count;
        CLog::Log(kCat, kLogError, "Pack archive entry ", info.first.getFileName(), " not unpacked: ", info.second);
    }
};

} // namespace

// An unset variable gives an empty address, which FetchCatalogue takes as "no store" and answers
// with an empty, valid catalogue without any request.
std::string StoreAddressFromSettings()
{
    const char* value = std::getenv(kStoreAddressSetting);
    return value == nullptr ? std::string() : std::string(value);
}

// The name is used as a single folder name and inside staging file names, so separators, colons
// and control characters are refused. Refusing a final dot also rules out "." and "..": "Vol. 2"
// passes, "Vol." does not.
bool IsPlainPackName(const std::string& name)
{
    if (name.empty() || name.front() == ' ' || name.back() == ' ' || name.back() == '.')
        return false;
    return std::none_of(name.begin(), name.end(), [](unsigned char c) {
        return c < 0x20 || c == 0x7f || c == '/' || c == '\\' || c == ':';
    });
}

// The list is built once, on first use, and shared afterwards. It is lowercase, sorted and free of
// duplicates, as the binary search in IsPackName requires.
const std::vector<std::string>& ReservedPackFolderNames()
{
    static const std::vector<std::string> names = [] {
        namespace J = JuceKorvaneLib;
        std::vector<std::string> list = {
            // The maker's shared folder.
            UpdateManager::kComponentInfoFolder, // the installed hashes the update manager reads
            "controllers",                       // the shared controller files
            "images",                            // the bank pictures ("images/hx8_images/packs")
            "hx8_images",                        // the pictures of the hardware browser
            kWebViewDataFolder,                  // the web view's cache and site data
            kSharedLibraryFolder,                // the shared libraries and the web view's runtime
            "features.xml",                      // the feature set of the products
            // The presets folder and the instrument folders.
            J::SharedFolderName, J::TagsFolderName, J::FactoryFolderName, J::UserFolderName,
            J::FactoryEditFolderName, "tmp"};
        // Each of the maker's products, by every name its folders take (its
        // display name with and without its version, its bare name, and the
        // former names of its preset folders).
        for (uint32_t id = 1; id < J::kProductCount; ++id)
            for (const std::string& name :
                 {J::GetProductDisplayName(id, true), J::GetProductDisplayName(id, false), J::GetProductTableName(id)})
                list.push_back(name);
        for (const auto& [former, current] : J::FormerProductNames())
        {
            list.push_back(former);
            list.push_back(current);
        }
        // Lowering has to come before sorting, since the order of mixed-case names differs from
        // that of lowered ones.
        for (std::string& name : list)
            name = Lower(name);
        std::sort(list.begin(), list.end());
        list.erase(std::unique(list.begin(), list.end()), list.end());
        // Empty names are dropped; std::remove keeps the order of the others, so the list stays
        // sorted.
        list.erase(std::remove(list.begin(), list.end(), std::string()), list.end());
        return list;
    }();
    return names;
}

// The comparison ignores case: "Images" is a plain name, yet it lowers to "images", which is
// reserved, and is refused.
bool IsPackName(const std::string& name)
{
    if (!IsPlainPackName(name))
        return false;
    const std::vector<std::string>& reserved = ReservedPackFolderNames();
    return !std::binary_search(reserved.begin(), reserved.end(), Lower(name));
}

// The offers are copies, so the result stays usable after the catalogue has been replaced.
std::vector<JuceKorvaneLib::PurchasableContent> PackCatalogue::Offers() const
{
    std::vector<JuceKorvaneLib::PurchasableContent> offers;
    offers.reserve(entries.size());
    for (const CatalogueEntry& entry : entries)
        offers.push_back(entry.offer);
    return offers;
}

// The pointer leads into the entries and is valid only while they are unchanged. With a duplicate
// id the first entry wins.
const CatalogueEntry* PackCatalogue::Find(int32_t packId) const
{
    for (const CatalogueEntry& entry : entries)
        if (entry.offer.mPackId == packId)
            return &entry;
    return nullptr;
}

// Failure has two levels: unreadable JSON or an unknown version makes the whole catalogue invalid,
// while a faulty pack is logged and only that pack is left out.
PackCatalogue ParseCatalogue(const std::string& text)
{
    PackCatalogue catalogue;
    boost::property_tree::ptree root;
    try
    {
        std::istringstream in(text);
        boost::property_tree::read_json(in, root);
    }
    catch (const std::exception& e)
    {
        CLog::Log(kCat, kLogError, "Unreadable store catalogue: ", e.what());
        return catalogue;
    }
    // A missing version reads as 0 and is therefore refused like an unknown one.
    if (root.get<int>("catalogue_version", 0) != 1)
    {
        CLog::Log(kCat, kLogError, "Store catalogue of an unknown version");
        return catalogue;
    }
    // Set before the packs are looked up, so a catalogue without a "packs" member is valid and
    // simply empty.
    catalogue.valid = true;
    const auto packs = root.get_child_optional("packs");
    if (!packs)
        return catalogue;
    for (const auto& [unused, pack] : *packs)
    {
        try
        {
            CatalogueEntry entry;
            JuceKorvaneLib::PurchasableContent& offer = entry.offer;
            // The id and name have no default: get throws if one is missing or malformed, and the
            // catch at the end of the round skips this pack. Most of the later fields fall back to
            // a default instead.
            offer.mPackId = pack.get<int32_t>("pack_id");
            offer.mName = pack.get<std::string>("name");
            // Checked before the remaining fields, because this name later forms staging file
            // names.
            if (!IsPackName(offer.mName))
            {
                CLog::Log(kCat, kLogWarning, "Store pack ", offer.mPackId, " left out: its name \"", offer.mName,
                          "\" is no pack folder name (not a plain name, or a folder of the product's own)");
                continue;
            }
            if (const auto codes = pack.get_child_optional("product_codes"))
                for (const auto& [k, code] : *codes)
                    offer.mProductCodes.push_back(code.get_value<int32_t>());
            offer.mProductKey = pack.get<std::string>("product_key", "");
            offer.mProductText = pack.get<std::string>("product_text", "");
            offer.mDescription = pack.get<std::string>("description", "");
            offer.mPrice = pack.get<std::string>("price", "");
            offer.mSecondPrice = pack.get<std::string>("second_price", "");
            offer.mFlag1 = static_cast<uint8_t>(pack.get<int>("flag1", 0));
            offer.mFlag2 = static_cast<uint8_t>(pack.get<int>("flag2", 0));
            offer.mText1 = pack.get<std::string>("text1", "");
            offer.mText2 = pack.get<std::string>("text2", "");
            if (const auto metadata = pack.get_child_optional("metadata"))
                offer.mMetadata = *metadata;
            if (const auto genres = pack.get_child_optional("genres"))
                for (const auto& [genre, subGenres] : *genres)
                    offer.mGenres[genre] = Strings(subGenres);
            // The date may be missing, but a malformed one throws and costs the pack its place in
            // the catalogue.
            if (const auto date = pack.get_optional<std::string>("date"))
                offer.mDate = boost::gregorian::from_simple_string(*date);
            if (const auto songs = pack.get_child_optional("demo_songs"))
                for (const auto& [k, song] : *songs)
                {
                    JuceKorvaneLib::DemoSong demo;
                    const std::vector<std::string> texts = Strings(song);
                    // At most four texts are taken from a song; further ones are ignored and
                    // missing ones leave the defaults.
                    for (std::size_t i = 0; i < texts.size() && i < 4; ++i)
                        demo.mTexts[i] = texts[i];
                    offer.mDemoSongs.push_back(demo);
                }
            entry.contentHash = pack.get<std::string>("content_hash", "");
            entry.offer.mContentHash = entry.contentHash;
            bool archivesGood = true;
            if (const auto archives = pack.get_child_optional("archives"))
                for (const auto& [kind, item] : *archives)
                {
                    PackArchive archive;
                    archive.url = item.get<std::string>("url", "");
                    // The default of -1 tells a missing size from a stated size of 0; only the
                    // former is refused below.
                    archive.size = item.get<int64_t>("size", -1);
                    // Lowered because the computed digest is lowercase and the two are compared as
                    // plain text.
                    archive.sha256 = Lower(item.get<std::string>("sha256", ""));
                    // One bad archive condemns the whole pack, but the loop goes on; the entry is
                    // dropped after the icon has been read.
                    if (!IsHttpsUrl(archive.url) || archive.size < 0 || !IsHexDigest(archive.sha256))
                        archivesGood = false;
                    // The kind "pack" is the main content and is stored under the empty key, so a
                    // request for it must pass an empty kind. Other kinds keep their names.
                    entry.archives[kind == "pack" ? std::string() : kind] = archive;
                }
            if (const auto icon = pack.get_child_optional("icon"))
            {
                // Unlike an archive, a bad icon does not cost the pack its place.
                entry.icon.url = icon->get<std::string>("url", "");
                entry.icon.size = icon->get<int64_t>("size", -1);
                entry.icon.sha256 = Lower(icon->get<std::string>("sha256", ""));
                if (!IsHttpsUrl(entry.icon.url) || entry.icon.size < 0 || entry.icon.size > kMaxIconBytes ||
                    !IsHexDigest(entry.icon.sha256))
                {
                    CLog::Log(kCat, kLogWarning, "Store pack ", offer.mPackId,
                              " shows no icon: it lacks an https address, a size (at most ", kMaxIconBytes,
                              " bytes) or a SHA-256");
                    // The reset leaves an empty address, by which FetchIcons knows that there is
                    // nothing to fetch.
                    entry.icon = PackArchive();
                }
            }
            if (!archivesGood)
            {
                CLog::Log(kCat, kLogWarning, "Store pack ", offer.mPackId,
                          " left out: an archive lacks an https address, a size or a SHA-256");
                continue;
            }
            // The entry joins the list only here, after its checks, so a skipped or throwing round
            // leaves no half-filled entry behind.
            catalogue.entries.push_back(std::move(entry));
        }
        catch (const std::exception& e)
        {
            CLog::Log(kCat, kLogWarning, "Store catalogue entry left out: ", e.what());
        }
    }
    return catalogue;
}

const char* ToString(DeliveryResult result)
{
    switch (result)
    {
        case DeliveryResult::Delivered: return "delivered";
        case DeliveryResult::DownloadFailed: return "download failed";
        case DeliveryResult::VerificationFailed: return "verification failed";
        case DeliveryResult::UnsafeArchive: return "unsafe archive";
        case DeliveryResult::UnpackFailed: return "unpack failed";
        case DeliveryResult::Cancelled: return "cancelled";
    }
    // Reached only by a value that is none of the enumerators.
    return "?";
}

// Entry names are checked as the local headers, the library's file list and the raw central
// directory give them, since an archive can state different names in these places. One refused
// name, a link or an exception rejects the whole archive. Nothing is written to disk.
bool ArchiveEntriesAreSafe(const fs::path& zipFile)
{
    try
    {
        std::ifstream in(zipFile, std::ios::binary);
        if (!in)
            return false;
        // The constructor parses the headers and throws on a malformed archive, which the catches
        // below turn into a refusal.
        const Poco::Zip::ZipArchive archive(in);
        for (auto it = archive.headerBegin(); it != archive.headerEnd(); ++it)
            if (!IsSafeEntryName(it->first) || !IsSafeEntryName(it->second.getFileName()))
            {
                CLog::Log(kCat, kLogError, "Pack archive refused: entry \"", it->first, "\" leaves its folder");
                return false;
            }
        for (auto it = archive.fileInfoBegin(); it != archive.fileInfoEnd(); ++it)
            if (!IsSafeEntryName(it->first))
            {
                CLog::Log(kCat, kLogError, "Pack archive refused: entry \"", it->first, "\" leaves its folder");
                return false;
            }
        std::vector<std::pair<std::string, bool>> entries;
        // The directory is read a second time from the raw bytes, because the link mark is taken
        // from there.
        if (!ReadCentralDirectory(zipFile, entries))
        {
            CLog::Log(kCat, kLogError, "Pack archive refused: its directory cannot be read");
            return false;
        }
        for (const auto& [name, link] : entries)
            if (!IsSafeEntryName(name) || link)
            {
                CLog::Log(kCat, kLogError, "Pack archive refused: entry \"", name, "\"",
                          link ? " is a link" : " leaves its folder");
                return false;
            }
        // A small archive may hold entries that inflate to any size.
        return UpdateManager::UnpackedSizeWithinLimit(in, archive, zipFile.string(), kCat);
    }
    catch (const Poco::Exception& e)
    {
        CLog::Log(kCat, kLogError, "Pack archive unreadable: ", e.displayText());
    }
    catch (const std::exception& e)
    {
        CLog::Log(kCat, kLogError, "Pack archive unreadable: ", e.what());
    }
    return false;
}

// Replaces whatever the folder held with the archive's contents, so it must be a scratch folder.
// The archive is checked before unpacking and the resulting tree afterwards; on a failure after
// the folder was made, the tree is removed again.
DeliveryResult UnpackArchive(const fs::path& zipFile, const fs::path& folder)
{
    // Comes before the folder is touched, so a refused archive leaves its old contents in place.
    if (!ArchiveEntriesAreSafe(zipFile))
        return DeliveryResult::UnsafeArchive;
    std::error_code ec;
    // Remains of an earlier run would be counted below and later moved along with the new files.
    fs::remove_all(folder, ec);
    fs::create_directories(folder, ec);
    if (ec)
    {
        CLog::Log(kCat, kLogError, "Cannot make the unpacking folder ", folder.string(), ": ", ec.message());
        return DeliveryResult::UnpackFailed;
    }
    int errors = 0;
    try
    {
        std::ifstream in(zipFile, std::ios::binary);
        Poco::Zip::Decompress decompress(in, Poco::Path::forDirectory(folder.string()));
        UnpackErrors counter;
        // An entry that fails is reported through this event while the others go on unpacking;
        // without the listener a partly unpacked pack would pass as complete.
        decompress.EError += Poco::delegate(&counter, &UnpackErrors::OnError);
        decompress.decompressAllFiles();
        decompress.EError -= Poco::delegate(&counter, &UnpackErrors::OnError);
        errors += counter.count;
    }
    catch (const Poco::Exception& e)
    {
        CLog::Log(kCat, kLogError, "Pack archive not unpacked: ", e.displayText());
        ++errors;
    }
    catch (const std::exception& e)
    {
        CLog::Log(kCat, kLogError, "Pack archive not unpacked: ", e.what());
        ++errors;
    }
    // What the unpacking made is checked again: no link, nothing outside, no
    // more bytes than the archive may unpack to.
    std::error_code sizeError;
    // The allowance is derived from the size of the archive on disk. If that size cannot be read,
    // the error alone already fails the unpacking.
    const uint64_t limit = UpdateManager::UnzipLimitBytes(fs::file_size(zipFile, sizeError));
    if (sizeError)
        ++errors;
    uint64_t unpacked = 0;
    // The walk uses error codes instead of exceptions; an error ends the loop and stays in ec,
    // which is tested after it.
    for (auto it = fs::recursive_directory_iterator(folder, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
    {
        std::error_code entryError;
        // Links are sorted out first, since is_regular_file follows a link and would count the
        // size of its target.
        if (it->is_symlink(entryError) || !IsWithin(folder, it->path()))
            ++errors;
        else if (it->is_regular_file(entryError))
            unpacked += it->file_size(entryError);
        if (entryError)
            ++errors;
    }
    if (unpacked > limit)
    {
        CLog::Log(kCat, kLogError, "Pack archive ", zipFile.string(), " unpacked to ", unpacked, " bytes where ", limit,
                  " are allowed: removed");
        ++errors;
    }
    // Deliver moves files only after a Delivered result, so a tree with even one error is removed
    // and never reaches the target.
    if (ec || errors > 0)
    {
        fs::remove_all(folder, ec);
        return DeliveryResult::UnpackFailed;
    }
    return DeliveryResult::Delivered;
}

// Merges the source tree into the destination in two passes: the first only compares and collects,
// the second makes folders and moves files. Files of the destination that the pack does not
// contain stay, and those with the same relative path are replaced.
bool MoveTreeInto(const fs::path& source, const fs::path& destination)
{
    std::error_code ec;
    // The pack's folder itself: a link there would take every file of the
    // pack wherever it points.
    const fs::file_status folder = fs::symlink_status(destination, ec);
    // A destination that does not exist yet is normal but may set the error code, which would stop
    // the loop below before its first round.
    ec.clear();
    if (fs::is_symlink(folder) || (fs::exists(folder) && !fs::is_directory(folder)))
    {
        CLog::Log(kCat, kLogError, "The pack folder ", destination.string(),
                  " is a link or no folder: nothing is moved");
        return false;
    }
    // First pass: every clash is found before anything moves.
    std::vector<fs::path> files;
    std::vector<fs::path> folders;
    for (auto it = fs::recursive_directory_iterator(source, ec); !ec && it != fs::recursive_directory_iterator();
         it.increment(ec))
    {
        const fs::path relative = fs::relative(it->path(), source, ec);
        if (ec)
            break;
        const fs::path target = destination / relative;
        // symlink_status looks at the entry itself; a status that followed links would hide a link
        // behind the kind of its target.
        const fs::file_status there = fs::symlink_status(target, ec);
        // A target that does not exist yet is the usual case, so its error must not end the walk.
        ec.clear();
        const bool isFolder = it->is_directory() && !it->is_symlink();
        // A folder may meet a folder and a file may meet a file. A link on either side, or a file
        // meeting a folder, stops everything before a single file has moved.
        if (fs::is_symlink(there) || (fs::exists(there) && fs::is_directory(there) != isFolder) || it->is_symlink())
        {
            CLog::Log(kCat, kLogError, "Pack file ", relative.string(), " meets another kind of entry at ",
                      target.string(), ": nothing is moved");
            return false;
        }
        (isFolder ? folders : files).push_back(relative);
    }
    // Set by a failed step of the walk or by a relative path that could not be formed; the lists
    // may then be incomplete, so nothing is moved.
    if (ec)
    {
        CLog::Log(kCat, kLogError, "Cannot read the unpacked pack: ", ec.message());
        return false;
    }
    fs::create_directories(destination, ec);
    // Folders are made before files because rename does not create missing parents. Listing them
    // separately also carries over empty ones.
    for (const fs::path& folder : folders)
        if (!ec)
            fs::create_directories(destination / folder, ec);
    // Rename replaces an existing file but does not work across file systems, so the staging and
    // target folders must share one. After the first error the remaining files are passed over.
    for (const fs::path& file : files)
        if (!ec)
            fs::rename(source / file, destination / file, ec);
    if (ec)
    {
        CLog::Log(kCat, kLogError, "Cannot move the pack into ", destination.string(), ": ", ec.message());
        return false;
    }
    return true;
}

PackContentService::PackContentService(std::string storeAddress, fs::path stagingFolder, Poster post)
    : mStoreAddress(std::move(storeAddress)), mStagingFolder(std::move(stagingFolder)), mPost(std::move(post))
{
    // Until the first fetch the service offers an empty catalogue that counts as valid.
    mCatalogue.valid = true;
    // The worker starts in the body, when the members taken from the arguments are already in
    // place for its first job.
    mWorker = std::thread([this] { Run(); });
}

// Drops the queued jobs and waits for the running one, which ends early where it tests mStopping.
// The call may therefore block until the current network read or unpacking is over.
PackContentService::~PackContentService()
{
    {
        std::lock_guard lock(mLock);
        // Set under the lock so that the worker cannot test its condition, miss this change and
        // then sleep through the notification.
        mStopping.store(true);
        mJobs.clear();
    }
    mWake.notify_all();
    if (mWorker.joinable())
        mWorker.join();
}

// The worker copies the handlers under the lock before each use, so a task that was posted earlier
// still calls the handlers it was made with.
void PackContentService::SetEvents(Events events)
{
    std::lock_guard lock(mLock);
    mEvents = std::move(events);
}

// Returns a copy, since the worker may replace the catalogue at any moment after the lock is
// released.
PackCatalogue PackContentService::Catalogue() const
{
    std::lock_guard lock(mLock);
    return mCatalogue;
}

// The catalogue is taken as it is, without the checks of ParseCatalogue; this is why
// RequestPackContent tests the pack name again.
void PackContentService::SetCatalogue(PackCatalogue catalogue)
{
    std::lock_guard lock(mLock);
    mCatalogue = std::move(catalogue);
}

void PackContentService::Run()
{
    for (;;)
    {
        std::function<void()> job;
        {
            std::unique_lock lock(mLock);
            // The predicate covers spurious wakes and jobs queued before the wait began. Stopping
            // takes precedence over waiting jobs.
            mWake.wait(lock, [this] { return mStopping.load() || !mJobs.empty(); });
            if (mStopping.load())
                return;
            job = std::move(mJobs.front());
            mJobs.pop_front();
        }
        // Runs without the lock: the jobs take mLock themselves, and callers would otherwise be
        // blocked for the length of a download.
        job();
    }
}

// Tasks run wherever the poster puts them, and without a poster they are dropped. The posted tasks
// capture copies and not the service, so they may run after it is gone.
void PackContentService::Post(std::function<void()> task)
{
    if (mPost)
        mPost(std::move(task));
}

// Returns at once; the outcome arrives through the catalogue event. Two requests in a row lead to
// two fetches.
void PackContentService::RequestCatalogue()
{
    {
        std::lock_guard lock(mLock);
        mJobs.emplace_back([this] { FetchCatalogue(); });
    }
    mWake.notify_all();
}

// Runs on the worker. Only a valid result replaces the stored catalogue, so a failed fetch keeps
// the previous offers, yet the handler is called either way and can tell failure by the valid
// flag.
void PackContentService::FetchCatalogue()
{
    PackCatalogue catalogue;
    catalogue.valid = true;
    if (!mStoreAddress.empty())
    {
        catalogue.valid = false;
        std::string address = mStoreAddress;
        // Trailing slashes are cut so that exactly one separates the address from the file name.
        while (!address.empty() && address.back() == '/')
            address.pop_back();
        if (!IsHttpsUrl(address))
            CLog::Log(kCat, kLogError, "Store address refused: only https addresses are used");
        else
        {
            UpdateManager::HttpClient client;
            try
            {
                client.Get(address + "/catalogue.json", {});
                std::ostringstream body;
                // The size is tested before each read, so the body can pass the limit by no more
                // than one read.
                while (client.mResponseOk && client.HasBytesToRead() && !mStopping.load() &&
                       body.tellp() < static_cast<std::streamoff>(kMaxCatalogueBytes))
                    client.ReadBytes(body);
                // Text is parsed only after a complete transfer; a truncated body is never taken
                // for a catalogue.
                if (client.mResult.load() == UpdateManager::kHttpComplete)
                {
                    catalogue = ParseCatalogue(body.str());
                    // Icons come before publication, so a handler that receives the catalogue
                    // finds the pictures already on disk.
                    if (catalogue.valid)
                        FetchIcons(catalogue);
                }
                else
                    CLog::Log(kCat, kLogError, "Store catalogue not fetched from ", address);
            }
            catch (const std::exception& e)
            {
                CLog::Log(kCat, kLogError, "Store catalogue not fetched: ", e.what());
            }
        }
    }
    Events events;
    {
        // The catalogue is stored and the handlers are copied under one lock, while the handler
        // itself is called later without it.
        std::lock_guard lock(mLock);
        if (catalogue.valid)
            mCatalogue = catalogue;
        events = mEvents;
    }
    if (events.catalogue)
        Post([events, catalogue] { events.catalogue(catalogue); });
}

// Read once at the start of each icon fetch, so a change during a running fetch applies to the
// next one.
void PackContentService::SetIconsFolder(fs::path folder)
{
    std::lock_guard lock(mLock);
    mIconsFolder = std::move(folder);
}

// Brings the icon files in line with the catalogue's digests. A failure costs only the icon
// concerned: it is logged, and the catalogue stays usable.
void PackContentService::FetchIcons(PackCatalogue& catalogue)
{
    fs::path folder;
    {
        std::lock_guard lock(mLock);
        folder = mIconsFolder.empty() ? mStagingFolder / "icons" : mIconsFolder;
    }
    std::error_code ec;
    for (CatalogueEntry& entry : catalogue.entries)
    {
        // Set before the skip below, so packs without an icon also carry the folder.
        entry.offer.mIconsFolder = folder.string();
        if (entry.icon.url.empty() || mStopping.load())
            continue;
        // create_directories returns false for a folder that already exists as well, so only false
        // together with an error counts as failure.
        if (!fs::create_directories(folder, ec) && ec)
        {
            CLog::Log(kCat, kLogError, "No folder for the store's icons: ", folder.string(), ": ", ec.message());
            continue;
        }
        const fs::path icon = folder / (std::to_string(entry.offer.mPackId) + ".png");
        // A file that already has the stated digest is kept, which makes repeated catalogue
        // fetches cheap.
        if (fs::exists(icon, ec) && Sha256OfFile(icon) == entry.icon.sha256)
            continue;
        // Another instance may fetch the same icon at the same time.
        const fs::path part = folder / (std::to_string(entry.offer.mPackId) + ".png.part-" +
                                        std::to_string(reinterpret_cast<std::uintptr_t>(this)));
        fs::remove(part, ec);
        bool good = false;
        try
        {
            UpdateManager::HttpClient client;
            client.Get(entry.icon.url, {});
            std::ofstream out(part, std::ios::binary | std::ios::trunc);
            // Reading stops once the position passes the stated size, so a server cannot fill the
            // disk; the size test below then rejects the file.
            while (out && client.mResponseOk && client.HasBytesToRead() && !mStopping.load() &&
                   client.mPosition.load() <= entry.icon.size)
                client.ReadBytes(out);
            // Closing flushes the stream; the size and digest below are read from the file and
            // would otherwise miss buffered bytes.
            out.close();
            good = client.mResult.load() == UpdateManager::kHttpComplete && fs::exists(part, ec) &&
                   static_cast<int64_t>(fs::file_size(part, ec)) == entry.icon.size && !ec &&
                   Sha256OfFile(part) == entry.icon.sha256;
        }
        catch (const std::exception& e)
        {
            CLog::Log(kCat, kLogError, "Icon of store pack ", entry.offer.mPackId, " not fetched: ", e.what());
        }
        // The rename swaps the finished picture in as a whole, so a reader does not meet a
        // half-written file under the final name.
        if (good)
            fs::rename(part, icon, ec);
        else
        {
            CLog::Log(kCat, kLogWarning, "Icon of store pack ", entry.offer.mPackId,
                      " refused: not fetched, or it differs from the catalogue");
            fs::remove(part, ec);
            // The old picture goes too: it failed the digest comparison above and so does not
            // belong to this catalogue.
            fs::remove(icon, ec);
        }
    }
}

// True means only that the delivery was queued; its outcome comes through the finished event.
// False means that the pack, its name or the requested kind was refused, and no event follows.
bool PackContentService::RequestPackContent(int32_t packId, const fs::path& targetFolder, const std::string& kind)
{
    {
        // Held during the whole lookup, because the entry pointer leads into the shared catalogue.
        std::lock_guard lock(mLock);
        const CatalogueEntry* entry = mCatalogue.Find(packId);
        if (entry == nullptr)
        {
            CLog::Log(kCat, kLogError, "No pack ", packId, " in the store catalogue");
            return false;
        }
        if (!IsPackName(entry->offer.mName))
        {
            CLog::Log(kCat, kLogError, "Pack ", packId, " not delivered: its name is no pack folder name");
            return false;
        }
        const auto archive = entry->archives.find(kind);
        if (archive == entry->archives.end())
        {
            CLog::Log(kCat, kLogError, "Pack ", packId, " has no content \"", kind, "\" in the store catalogue");
            return false;
        }
        // The job gets its own copies of the name and archive, so replacing the catalogue later
        // does not affect a queued delivery.
        mJobs.emplace_back([this, packId, name = entry->offer.mName, a = archive->second, kind, targetFolder] {
            Deliver(packId, name, a, kind, targetFolder);
        });
    }
    mWake.notify_all();
    return true;
}

// Fills the part file, resuming from what an earlier attempt left. Delivered means only that the
// transfer ended; Deliver still compares size and digest.
DeliveryResult PackContentService::Download(int32_t packId, const PackArchive& archive, const fs::path& part)
{
    if (!IsHttpsUrl(archive.url))
    {
        CLog::Log(kCat, kLogError, "Pack address refused: only https addresses are used");
        return DeliveryResult::DownloadFailed;
    }
    UpdateManager::HttpClient client;
    // Kept outside the loop, so a resumed attempt does not report the same progress again. The
    // negative start lets the first read be reported at once.
    double lastProgress = -1.0;
    for (int attempt = 0; attempt < kTransferAttempts; ++attempt)
    {
        std::error_code ec;
        int64_t have = fs::exists(part, ec) ? static_cast<int64_t>(fs::file_size(part, ec)) : 0;
        // A part file longer than the archive cannot be its beginning, so the transfer starts from
        // zero.
        if (ec || have > archive.size)
        {
            fs::remove(part, ec);
            have = 0;
        }
        if (have == archive.size)
            return DeliveryResult::Delivered; // whole already: the checks decide
        // Tells the client where to resume. With 400 of 1000 bytes on disk it asks for the rest;
        // the value is read again after Get to choose between appending and truncating.
        client.mStartPosition = have;
        client.Get(archive.url, {});
        if (!client.mResponseOk)
            return DeliveryResult::DownloadFailed; // certificate, host name, HTTP error: never retried here
        // Status 416 says that the requested range lies beyond the file, so nothing more can be
        // fetched from this position.
        if (client.mContentLength.load() == 0 && client.mStatus == 416)
            return DeliveryResult::Delivered;
        // A 200 answer to a Range request carries the whole file.
        std::ofstream out(part, client.mStartPosition == 0 ? std::ios::binary | std::ios::trunc
                                                           : std::ios::binary | std::ios::app);
        if (!out)
        {
            CLog::Log(kCat, kLogError, "Cannot write ", part.string());
            return DeliveryResult::DownloadFailed;
        }
        while (client.HasBytesToRead())
        {
            // The part file is left in place, and Deliver does not remove it after a cancelled
            // transfer either.
            if (mStopping.load())
                return DeliveryResult::Cancelled;
            client.ReadBytes(out);
            if (client.mPosition.load() > archive.size)
                return DeliveryResult::VerificationFailed; // longer than the catalogue says
            const double progress =
                archive.size > 0 ? static_cast<double>(client.mPosition.load()) / static_cast<double>(archive.size)
                                 : 1.0;
            // Limits the events to steps of at least one percent: after a report at 0.25 the next
            // comes at about 0.26, not after every read.
            if (progress - lastProgress >= 0.01)
            {
                lastProgress = progress;
                Events events;
                {
                    std::lock_guard lock(mLock);
                    events = mEvents;
                }
                if (events.progress)
                    Post([events, packId, progress] { events.progress(packId, progress); });
            }
        }
        // Closed before the next attempt, which takes its resume position from the size of the
        // file on disk.
        out.close();
        const int32_t result = client.mResult.load();
        if (result == UpdateManager::kHttpComplete)
            return DeliveryResult::Delivered;
        // Only an interruption is worth another attempt; other results would end the same way or
        // need the caller.
        if (result != UpdateManager::kHttpInterrupted)
            return DeliveryResult::DownloadFailed;
        CLog::Log(kCat, kLogWarning, "Pack download interrupted at ", client.mPosition.load(), " bytes: resumed");
    }
    return DeliveryResult::DownloadFailed;
}

// Runs on the worker and carries one result through all steps; each step runs only while it is
// still Delivered. The target folder is not touched before the last of them.
void PackContentService::Deliver(int32_t packId, const std::string& name, const PackArchive& archive,
                                 const std::string& kind, const fs::path& targetFolder)
{
    std::error_code ec;
    fs::create_directories(mStagingFolder, ec);
    // The kind is part of the staging names so that the contents of one pack do not share files:
    // "Alpha" with kind "demo" uses "Alpha.demo.zip.part".
    const std::string stem = kind.empty() ? name : name + "." + kind;
    const fs::path part = mStagingFolder / (stem + ".zip.part");
    const fs::path unpacked = mStagingFolder / (stem + ".unpacked");

    DeliveryResult result = ec ? DeliveryResult::DownloadFailed : Download(packId, archive, part);
    if (result == DeliveryResult::Delivered)
    {
        const int64_t size = fs::exists(part, ec) ? static_cast<int64_t>(fs::file_size(part, ec)) : -1;
        // The cheap size test comes first, so the digest is computed only for a file of the right
        // length.
        if (ec || size != archive.size || Sha256OfFile(part) != archive.sha256)
        {
            CLog::Log(kCat, kLogError, "Pack ", name, " refused: its archive differs from the catalogue (", size,
                      " bytes, ", archive.size, " expected)");
            result = DeliveryResult::VerificationFailed;
        }
    }
    if (result == DeliveryResult::Delivered)
        result = UnpackArchive(part, unpacked);
    if (result == DeliveryResult::Delivered && !MoveTreeInto(unpacked, targetFolder))
        result = DeliveryResult::UnpackFailed;
    // A cancelled transfer keeps its ".part" to resume; anything else starts afresh.
    if (result != DeliveryResult::Cancelled)
        fs::remove(part, ec);
    // Removed after each outcome; after a successful move it holds nothing but the emptied
    // folders.
    fs::remove_all(unpacked, ec);
    CLog::Log(kCat, result == DeliveryResult::Delivered ? kLogNotice : kLogError, "Pack ", name, " content \"", kind,
              "\": ", ToString(result));

    // Download reports Cancelled only while the service is stopping, so no handler is told.
    if (result == DeliveryResult::Cancelled)
        return;
    Events events;
    {
        std::lock_guard lock(mLock);
        events = mEvents;
    }
    // The handlers are copied under the lock and called from the posted task, so a handler may
    // call back into the service without deadlock.
    if (events.finished)
        Post([events, packId, kind, result] { events.finished(packId, kind, result); });
}

} // namespace Korvane::Platform
