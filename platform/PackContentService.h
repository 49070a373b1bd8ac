#pragma once
// The store's content service: the catalogue of preset packs and the delivery
// of a pack's files, spoken over HTTPS to the store address of the settings.
// The catalogue format is described in PackCatalogue.md beside this file.
//
// Every request goes through the update manager's HttpClient (HTTPS only,
// certificate chain and host name verified). A delivery runs on the
// service's worker thread: the archive is downloaded into "<name>.part" in
// the staging folder (an interrupted transfer resumes with a Range request),
// its size and SHA-256 are checked against the catalogue, its entries are
// checked (no absolute path, no "..", no link, nothing that leaves the
// staging folder, no more unpacked bytes than the bound of downloaded
// archives), it is unpacked into the staging folder and moved into the
// target folder (the pack's own folder). Nothing reaches the target folder from an
// archive that failed a check. Progress and ends are handed to the poster
// given at construction (the message thread in the plug-in).
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "jucekorvanelib/SoundStore/PurchasablePacks.h"

namespace Korvane::Platform {

// The environment setting that holds the store's base address ("https://...").
// It has no built-in value: unset or empty, the store is empty.
inline constexpr const char* kStoreAddressSetting = "KORVANE_STORE_URL";
std::string StoreAddressFromSettings();

// A name usable as one folder or file name: not empty, not "." or "..", no
// separator, no control character, no ':', no leading or trailing space and
// no trailing '.' (which some file systems drop, making "Install." the folder
// "Install").
bool IsPlainPackName(const std::string& name);

// The names of folders and files that the product's own files take where a
// pack's folders lie: at the top of the maker's shared folder (each of the
// maker's products by name, the installed hashes, the controller files, the
// bank pictures, the web view's data, the shared libraries, the feature set),
// in the presets folder and in an instrument folder. In small letters.
const std::vector<std::string>& ReservedPackFolderNames();

// A name a store pack may take: a plain name that is none of the reserved
// folder names, whatever the case of its letters. A pack's folders are named
// after the pack ("Shared/<name>/", "Factory/<name>/"), so any other name
// would let its files land in a folder that is not the pack's.
bool IsPackName(const std::string& name);

struct PackArchive
{
    std::string url;
    int64_t size = 0;
    std::string sha256; // lower-case hexadecimal
};

struct CatalogueEntry
{
    JuceKorvaneLib::PurchasableContent offer;
    std::string contentHash;
    // By content kind: "" the whole pack, "samples" the samples alone.
    std::map<std::string, PackArchive> archives;
    // The pack's icon (a PNG file); no url when the catalogue gives none.
    PackArchive icon;
};

struct PackCatalogue
{
    bool valid = false; // false: the text could not be read as a catalogue
    std::vector<CatalogueEntry> entries;

    std::vector<JuceKorvaneLib::PurchasableContent> Offers() const;
    const CatalogueEntry* Find(int32_t packId) const;
};

// Reads a catalogue. Entries whose name a pack may not take, or whose
// archives lack an https address, a size or a SHA-256, are left out (logged).
PackCatalogue ParseCatalogue(const std::string& text);

enum class DeliveryResult
{
    Delivered,
    DownloadFailed,     // connection, certificate, refused address, HTTP error
    VerificationFailed, // size or SHA-256 differs from the catalogue
    UnsafeArchive,      // an entry is absolute, holds "..", is a link or leaves the staging folder, or the
                        // archive unpacks to more than its bound
    UnpackFailed,       // the archive cannot be read, or its files cannot be placed
    Cancelled,
};
const char* ToString(DeliveryResult result);

// Checks every entry of the zip archive at path before anything is unpacked:
// its name and type, and the size of all entries together against the bound
// of downloaded archives (UpdateManager::UnzipLimitBytes).
bool ArchiveEntriesAreSafe(const std::filesystem::path& zipFile);
// Unpacks a checked archive into an empty folder made for it; on any failure
// (the unpacked files above the bound included) the folder is removed.
DeliveryResult UnpackArchive(const std::filesystem::path& zipFile, const std::filesystem::path& folder);
// Moves the unpacked tree into destination, merging folders and replacing
// files. A file meeting a folder (or the reverse), a link at the
// destination, or a destination that is itself a link or no folder fails the
// whole move before anything is moved.
bool MoveTreeInto(const std::filesystem::path& source, const std::filesystem::path& destination);

class PackContentService
{
public:
    using Poster = std::function<void(std::function<void()>)>;
    struct Events
    {
        std::function<void(int32_t packId, double progress)> progress;
        std::function<void(int32_t packId, const std::string& kind, DeliveryResult result)> finished;
        std::function<void(const PackCatalogue& catalogue)> catalogue;
    };

    // storeAddress: base address of the store (empty: the empty store).
    // stagingFolder: where downloads and unpacked archives wait; created when
    // needed. post: runs the events' callbacks on the owner's thread.
    PackContentService(std::string storeAddress, std::filesystem::path stagingFolder, Poster post);
    // Stops the worker (a transfer in progress ends as Cancelled, its ".part"
    // kept) and joins it.
    ~PackContentService();
    PackContentService(const PackContentService&) = delete;
    PackContentService& operator=(const PackContentService&) = delete;

    void SetEvents(Events events);
    // Where the packs' icons are kept (default "<staging folder>/icons"); a
    // folder shared by several services is written file by file, each icon
    // put in place whole.
    void SetIconsFolder(std::filesystem::path folder);

    // Fetches "<store address>/catalogue.json" on the worker, then the packs'
    // icons; the result reaches Events::catalogue and becomes the catalogue
    // of later requests.
    // Unset address: an empty valid catalogue.
    void RequestCatalogue();
    // The catalogue of the last fetch (or of SetCatalogue).
    PackCatalogue Catalogue() const;
    void SetCatalogue(PackCatalogue catalogue);

    // Queues the delivery of a pack's content into targetFolder (the folder
    // of that pack: its "Presets", "Samples" and "Shared" go there).
    // kind: "" the whole pack, "samples" its samples. False (nothing queued)
    // when the pack or its archive of that kind is not in the catalogue, or
    // its name is no name a pack may take (IsPackName).
    bool RequestPackContent(int32_t packId, const std::filesystem::path& targetFolder, const std::string& kind);

    // Number of attempts of one transfer that the server cuts short.
    static constexpr int kTransferAttempts = 3;

private:
    void Run();
    void Post(std::function<void()> task);
    void FetchCatalogue();
    // The icons of the catalogue's packs into "<icons folder>/<pack id>.png"
    // (each checked against its size and SHA-256); every offer names that
    // folder as its icons folder.
    void FetchIcons(PackCatalogue& catalogue);
    void Deliver(int32_t packId, const std::string& name, const PackArchive& archive, const std::string& kind,
                 const std::filesystem::path& targetFolder);
    DeliveryResult Download(int32_t packId, const PackArchive& archive, const std::filesystem::path& part);

    const std::string mStoreAddress;
    const std::filesystem::path mStagingFolder;
    const Poster mPost;

    mutable std::mutex mLock;
    std::condition_variable mWake;
    std::deque<std::function<void()>> mJobs;
    PackCatalogue mCatalogue;
    Events mEvents;
    std::filesystem::path mIconsFolder;
    std::atomic<bool> mStopping{false};
    std::thread mWorker;
};

} // namespace Korvane::Platform
