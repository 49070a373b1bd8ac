#pragma once
// The preset browser controller of the in-plug-in sound store, reduced to
// what the plug-in's controller uses until the store is built: the table of
// purchasable packs, the pack that the store shows, the folder where packs
// are installed, and a count of the store view's refreshes.
#include <cstdint>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "jucekorvanelib/SoundStore/PurchasablePacks.h"

namespace Korvane::JuceKorvaneLib {

class SoundStoreController : public PresetBrowserController
{
public:
    SoundStoreController(IPresetManager& manager, std::filesystem::path packFolder);

    // Replaces the table of purchasable packs and updates the store view.
    void SetPurchasablePacks(std::vector<PurchasablePackInfo> packs);
    const std::vector<PurchasablePackInfo>& GetPurchasablePacks() const { return mPacks; }
    // The stored record of a pack, or null.
    const PurchasablePackInfo* FindPurchasablePack(int32_t packId) const;
    // The name of a pack from the table; empty when the pack is unknown.
    std::string GetPackName(int32_t packId) const;

    int32_t GetCurrentPackId() const { return mCurrentPackId; }
    void SetCurrentPackId(int32_t packId) { mCurrentPackId = packId; }
    const std::filesystem::path& GetPackFolder() const { return mPackFolder; }

    void RefreshResults() override;
    int32_t GetStoreViewUpdateCount() const { return mStoreViewUpdates; }

    // Download events of the content service, on the message thread.
    struct FinishedDownload
    {
        int32_t packId = 0;
        bool success = false;
        std::string component; // "" the whole pack, "samples" its samples
    };
    virtual void SetPackDownloadProgress(int32_t packId, float progress);
    virtual void PackDownloadFinished(int32_t packId, bool success, const std::string& component);
    // The last progress of a pack's download (0 when none runs).
    float GetPackDownloadProgress(int32_t packId) const;
    const std::vector<FinishedDownload>& GetFinishedDownloads() const { return mFinishedDownloads; }

    // File operations of a pack's installation (no controller state).
    // CopyEntry copies source into destinationFolder, merging folders; with
    // overwrite an existing file is replaced by a file. It never removes
    // anything else to make room: a file meeting a folder (or the reverse),
    // a link at the target and a link in the pack fail with their log line.
    static bool CopyEntry(const std::filesystem::path& source, const std::filesystem::path& destinationFolder,
                          bool overwrite);
    // Every entry of sourceFolder into destinationFolder (which must exist);
    // all entries are tried. False when the source is not a folder.
    static bool CopyFolderContents(const std::filesystem::path& sourceFolder,
                                   const std::filesystem::path& destinationFolder, bool overwrite);
    // Removes path with its content; true when it does not exist.
    static bool RemoveFolder(const std::filesystem::path& path);

private:
    std::filesystem::path mPackFolder;
    std::vector<PurchasablePackInfo> mPacks;
    int32_t mCurrentPackId = -1;
    int32_t mStoreViewUpdates = 0;
    std::map<int32_t, float> mDownloadProgress;
    std::vector<FinishedDownload> mFinishedDownloads;
};

} // namespace Korvane::JuceKorvaneLib
