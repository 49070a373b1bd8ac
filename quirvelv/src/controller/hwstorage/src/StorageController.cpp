/*
 * Keeps listeners informed about the unit's storage use and uploads local content to it. A link
 * state change starts a recompute per content kind; the work runs as a command on the queue, and
 * its result goes back through Post to the host, where listeners are called. One flag per kind
 * keeps a second recompute from being queued while the first is pending. Uploads pass through
 * SendBody, whether queued by Send or run directly by the factory folder transfer. The shared
 * mAlive flag turns posted calls into no-ops once the controller is gone.
 */
#include "hwstorage/StorageController.h"

#include <nlohmann/json.hpp>

#include <fstream>

#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "platform/PathConversion.h"
#include "hwstorage/CommandQueue.h"
#include "hwstorage/HardwareFilesystem.h"

namespace Korvane::Quirvel::Hardware {

namespace fs = std::filesystem;

namespace {

const char* VariantName(Variant variant) { return variant == Variant::Quirvel ? "Quirvel" : "Quirvel 49"; }

// A missing key counts as an empty list, and repeated names collapse in the set.
std::set<std::string> ReadNames(const nlohmann::json& root, const char* key)
{
    std::set<std::string> names;
    const auto it = root.find(key);
    if (it == root.end())
        return names;
    // get<> raises the reader's type error for anything but an array of texts.
    for (const auto& name : it->get<std::vector<std::string>>())
        names.insert(name);
    return names;
}

} // namespace

StorageController::StorageController(IStorageHost& host, CommandQueue& queue, IFilesystemProvider& filesystem)
    : mHost(host), mCommandQueue(queue), mFilesystem(filesystem)
{
    Resources& resources = Resources::GetInstance();
    resources.EnsureInitialized();
    std::string folder;
    // The folder is joined to the file name without adding a separator. When the file is not
    // found, both whitelists stay empty.
    if (resources.FindFile(kWhitelistFileName, folder))
    {
        SamplesWhitelist whitelist = ReadSamplesWhitelist(fs::path(Platform::ToNativePath(folder + kWhitelistFileName)));
        mSampleWhitelist = std::move(whitelist.samples);
        mWavetableWhitelist = std::move(whitelist.wavetables);
    }
    // Registered last: the whitelists are filled before a state change can arrive, and an
    // exception from reading them leaves no listener behind for a half-built object.
    mHost.GetStorageLink().AddStateListener(this);
}

StorageController::~StorageController()
{
    // Cleared first, so that posted calls still waiting at the host find the flag false and do not
    // touch this object.
    mAlive->store(false);
    mHost.GetStorageLink().RemoveStateListener(this);
}

SamplesWhitelist StorageController::ReadSamplesWhitelist(const fs::path& file)
{
    std::ifstream stream(file, std::ios::binary);
    if (!stream)
        return {};
    // A file that cannot be opened gives empty lists, but one that opens and holds invalid JSON
    // raises the parser's exception to the caller.
    const nlohmann::json root = nlohmann::json::parse(stream);
    // The reader's type error for a root that is not an object.
    static_cast<void>(root.get_ref<const nlohmann::json::object_t&>());
    SamplesWhitelist whitelist;
    whitelist.samples = ReadNames(root, "samples");
    whitelist.wavetables = ReadNames(root, "wavetables");
    return whitelist;
}

std::optional<Variant> StorageController::VariantOfProduct(uint16_t productId)
{
    if (productId == 0x0602)
        return Variant::Quirvel;
    if (productId == 0x0605)
        return Variant::Quirvel49;
    return std::nullopt;
}

void StorageController::AddListener(IListener* listener) { mListeners.insert(listener); }

void StorageController::RemoveListener(IListener* listener) { mListeners.erase(listener); }

void StorageController::Post(std::function<void()> function)
{
    // The closure holds its own share of the flag, which therefore outlives the controller. It is
    // tested when the call runs, not when it is posted.
    mHost.PostStorageCall([alive = mAlive, function = std::move(function)] {
        if (alive->load())
            function();
    });
}

void StorageController::OnStateChanged(int32_t instanceState)
{
    // States 0 and 2 release both flags, so a recompute still marked as pending does not block the
    // one started by the next state 1. Other values change nothing.
    if (instanceState == 0 || instanceState == 2)
    {
        Recomputing(ContentKind::Sample) = false;
        Recomputing(ContentKind::Wavetable) = false;
    }
    else if (instanceState == 1)
    {
        RecomputeStorage(ContentKind::Sample);
        RecomputeStorage(ContentKind::Wavetable);
    }
}

void StorageController::RecomputeStorage(ContentKind kind)
{
    bool ready = false;
    if (!mHost.TryReadStorageReady(ready) || !ready)
        return;
    // exchange tests and sets in one step: of two simultaneous requests for a kind, one sees false
    // and goes on, the other returns.
    if (Recomputing(kind).exchange(true))
        return;
    // Listeners hear of the start before the command is queued, so the end cannot overtake it.
    for (IListener* listener : mListeners)
        listener->OnBeginRecompute(kind);
    mCommandQueue.Add("Compute storage stats", [this, kind](CommandQueue&) { RunRecompute(kind); }, 0);
}

void StorageController::RunRecompute(ContentKind kind)
{
    // Outside the guarded part: a failure here reaches the queue's handler.
    if (!mTotalSize)
        mTotalSize = mFilesystem.MaxSize();
    const uint64_t total = *mTotalSize;
    KLOG("hwvst.comm", kLogDebug, "Refreshing HW storage statistics (", RemoteFolder(kind, false), ")");
    try
    {
        // An empty name addresses the content folder itself.
        const RemotePath folder(kind, "");
        const uint64_t count = mFilesystem.ListDirectory(folder).count;
        const uint64_t used = mFilesystem.DirSize(folder);
        // The flag is released after the listeners have been told and in the same posted call, so
        // a new recompute of this kind stays blocked until the result is delivered.
        Post([this, kind, total, used, count] {
            NotifyEndRecompute(kind, total, used, count);
            Recomputing(kind) = false;
        });
    }
    catch (const std::exception& e)
    {
        KLOG("hwvst.comm", kLogError, "Error trying to recompute storage statistics: ", e.what());
        // The total is already known here, so listeners still receive it with the failure.
        Post([this, kind, total] {
            for (IListener* listener : mListeners)
                listener->OnRecomputeFailed(kind, total);
            Recomputing(kind) = false;
        });
    }
}

void StorageController::NotifyEndRecompute(ContentKind kind, uint64_t totalSize, uint64_t usedSize, uint64_t count)
{
    // The factor 0.001 makes 1 kB equal 1000 bytes: 256000 is logged as 256. Listeners get the
    // unscaled values.
    KLOG("comm", kLogInfo, "Storage: total size: ", static_cast<float>(static_cast<double>(totalSize) * 0.001),
         " kB, sample count: ", count, ", used size: ", static_cast<float>(static_cast<double>(usedSize) * 0.001),
         " kB");
    for (IListener* listener : mListeners)
        listener->OnEndRecompute(kind, totalSize, usedSize, count);
}

// Lists the factory folder, filtered by the whitelist for Quirvel and unfiltered for Quirvel 49. A
// missing folder raises filesystem_error from the iterator.
std::vector<LocalPath> StorageController::GetWhitelistedSamples(ContentKind kind)
{
    const fs::path folder = GetLocalCachePath(LocalPath(kind, true, ""));
    const std::set<std::string>& whitelist = GetWhitelist(kind);
    std::vector<LocalPath> result;
    for (const auto& entry : fs::directory_iterator(folder))
    {
        auto variant = VariantOfProduct(mHost.GetStorageProductId());
        if (!variant)
        {
            KLOG("comm", kLogError, "Check for whitelisted sample but not linked???");
            // With an unknown product the stricter choice applies: the whitelist filter stays on.
            variant = Variant::Quirvel;
        }
        const fs::path name = entry.path().filename();
        KLOG("comm", kLogDebug, "Check for whitelisted sample: ", name.string(), ", variant: ", VariantName(*variant));
        if (*variant == Variant::Quirvel49 || whitelist.count(name.stem().string()) != 0)
        {
            try
            {
                // The constructor sets the kind's extension, so an entry "Kick.txt" is listed as
                // "Kick.raw12b", a file that may not exist. The transfer below checks for that.
                result.emplace_back(kind, true, name.string());
            }
            catch (const std::invalid_argument&)
            {
                // logged as malformed; not a content item
            }
        }
    }
    return result;
}

// Uploads the listed files one after another on the calling thread and returns how many uploads
// failed. Skipped entries and those left after a cancel are not counted as failures.
uint64_t StorageController::SendLocalFactorySampleFolder(ContentKind kind, const ProgressContext& context)
{
    const std::vector<LocalPath> list = GetWhitelistedSamples(kind);
    const uint64_t total = list.size();
    uint64_t processed = 0;
    uint64_t failures = 0;
    for (const LocalPath& local : list)
    {
        // Counted before the checks, so skipped entries advance the number without a progress
        // call: with the second of three skipped, the reports carry 1 and 3.
        ++processed;
        std::error_code ec;
        // The error_code overload makes an unreadable file count as not regular instead of ending
        // the whole transfer with an exception.
        if (!fs::is_regular_file(GetLocalCachePath(local), ec) ||
            local.GetPath().extension().string() != ContentExtension(kind))
            continue;
        const RemotePath remote(kind, local.GetName());
        KLOG("comm", kLogInfo, "Sending ", local.ToString(), " -> ", remote.ToString());
        if (!SendBody(remote, local))
            ++failures;
        if (context.onProgress)
            Post([onProgress = context.onProgress, total, processed, remote, local] {
                onProgress(total, processed, remote, local);
            });
        // Looked at after a file has been handled, so a cancel never interrupts an upload and the
        // file just sent is still reported.
        if (context.cancel != nullptr && context.cancel->load())
            break;
    }
    return failures;
}

void StorageController::Send(const RemotePath& remote, const LocalPath& local)
{
    // On the worker the upload runs at once, inside the current command; queued, it would have to
    // wait until that command ends. Either way the outcome is dropped here, and failures show in
    // the log.
    if (mCommandQueue.IsOnWorkerThread())
    {
        SendBody(remote, local);
        return;
    }
    mCommandQueue.Add("Sending " + QuotedText(remote.GetName()),
                      [this, remote, local](CommandQueue&) { SendBody(remote, local); }, 0);
}

bool StorageController::SendBody(const RemotePath& remote, const LocalPath& local)
{
    try
    {
        // A file already on the unit counts as success and is not overwritten.
        if (!ExistsOnRemote(remote))
            mFilesystem.Upload(remote, local);
        return true;
    }
    catch (const std::exception& e)
    {
        KLOG("comm", kLogError, "Cannot upload to ", remote.ToString(), ": ", e.what());
        return false;
    }
}

bool StorageController::ExistsOnRemote(const RemotePath& remote)
{
    try
    {
        return mFilesystem.Stat(remote).has_value();
    }
    catch (const std::exception& e)
    {
        KLOG("comm", kLogError, "Cannot check for remote file ", remote.ToString(), ": ", e.what());
        // A failed check reads as absent, so SendBody goes on to try the upload, and its error
        // decides the outcome.
        return false;
    }
}

} // namespace Korvane::Quirvel::Hardware
