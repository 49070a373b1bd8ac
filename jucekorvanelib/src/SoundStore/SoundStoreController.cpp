#include "jucekorvanelib/SoundStore/SoundStoreController.h"

#include <utility>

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

} // namespace Korvane::JuceKorvaneLib
