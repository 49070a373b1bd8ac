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

} // namespace Korvane::JuceKorvaneLib
