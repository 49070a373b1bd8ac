#include "jucekorvanelib/SoundStore/SoundStoreController.h"

#include <system_error>
#include <utility>

#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

SoundStoreController::SoundStoreController(IPresetManager& manager, std::filesystem::path packFolder)
    : PresetBrowserController(manager), mPackFolder(std::move(packFolder))
{
}

void SoundStoreController::SetPurchasablePacks(std::vector<PurchasablePackInfo> packs)
{
    mPacks = std::move(packs);
    ++mStoreViewUpdates;
}

const PurchasablePackInfo* SoundStoreController::FindPurchasablePack(int32_t packId) const
{
    for (const PurchasablePackInfo& pack : mPacks)
        if (pack.mPackId == packId)
            return &pack;
    return nullptr;
}

std::string SoundStoreController::GetPackName(int32_t packId) const
{
    const PurchasablePackInfo* pack = FindPurchasablePack(packId);
    return pack == nullptr ? std::string() : pack->mName;
}

void SoundStoreController::RefreshResults()
{
    ++mStoreViewUpdates;
}

void SoundStoreController::SetPackDownloadProgress(int32_t packId, float progress)
{
    mDownloadProgress[packId] = progress;
}

void SoundStoreController::PackDownloadFinished(int32_t packId, bool success, const std::string& component)
{
    mDownloadProgress[packId] = success ? 1.0f : 0.0f;
    mFinishedDownloads.push_back({packId, success, component});
}

float SoundStoreController::GetPackDownloadProgress(int32_t packId) const
{
    const auto it = mDownloadProgress.find(packId);
    return it == mDownloadProgress.end() ? 0.0f : it->second;
}

bool SoundStoreController::CopyEntry(const std::filesystem::path& source,
                                    const std::filesystem::path& destinationFolder, bool overwrite)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::path target = destinationFolder / source.filename();
    const fs::file_status from = fs::symlink_status(source, ec);
    if (ec)
    {
        CLog::Log("soundstore", kLogError, "Error when copying file:", ec.message());
        return false;
    }
    if (fs::is_symlink(from))
    {
        CLog::Log("soundstore", kLogError, "Error when copying file:", source.string(), " is a link: not followed");
        return false;
    }
    const fs::file_status there = fs::symlink_status(target, ec);
    ec.clear();
    const bool targetExists = fs::exists(there) || fs::is_symlink(there);
    if (targetExists && (fs::is_symlink(there) || fs::is_directory(there) != fs::is_directory(from)))
    {
        // Whatever stands there may be the user's: it is never removed to make room.
        CLog::Log("soundstore", kLogError, "Error when copying file:", target.string(),
                  " is in the way of ", source.string(), ": kept");
        return false;
    }
    if (fs::is_directory(from))
    {
        if (!targetExists)
            fs::create_directories(target, ec);
        if (ec)
        {
            CLog::Log("soundstore", kLogError, "Error when copying file:", ec.message());
            return false;
        }
        bool ok = true;
        for (auto it = fs::directory_iterator(source, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
            ok = CopyEntry(it->path(), target, overwrite) && ok;
        if (ec)
        {
            CLog::Log("soundstore", kLogError, "Error when copying file:", ec.message());
            return false;
        }
        return ok;
    }
    if (targetExists && !overwrite)
        return true;
    fs::copy_file(source, target, overwrite ? fs::copy_options::overwrite_existing : fs::copy_options::none, ec);
    if (ec)
    {
        CLog::Log("soundstore", kLogError, "Error when copying file:", ec.message());
        return false;
    }
    return true;
}

bool SoundStoreController::CopyFolderContents(const std::filesystem::path& sourceFolder,
                                             const std::filesystem::path& destinationFolder, bool overwrite)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    if (!fs::is_directory(fs::symlink_status(sourceFolder, ec)))
        return false;
    bool ok = true;
    for (auto it = fs::directory_iterator(sourceFolder, ec); !ec && it != fs::directory_iterator(); it.increment(ec))
        if (!CopyEntry(it->path(), destinationFolder, overwrite))
        {
            CLog::Log("soundstore", kLogError, "Failed to copy ", it->path().string(), " to ",
                      destinationFolder.string());
            ok = false;
        }
    if (ec)
    {
        CLog::Log("soundstore", kLogError, "Error when copying file:", ec.message());
        return false;
    }
    return ok;
}

bool SoundStoreController::RemoveFolder(const std::filesystem::path& path)
{
    namespace fs = std::filesystem;
    std::error_code ec;
    const fs::file_status status = fs::symlink_status(path, ec);
    if (!fs::exists(status) && !fs::is_symlink(status))
        return true;
    fs::remove_all(path, ec);
    if (ec)
    {
        CLog::Log("soundstore", kLogError, "Failed to remove folder ", path.string(), " : ", ec.message(),
                  " (error code ", ec.value(), ")");
        return false;
    }
    return true;
}

} // namespace Korvane::JuceKorvaneLib
