#pragma once
// The preset loader of a preset manager: turns a load request into a preset
// read from its file and applied through the manager. This base loads on the
// caller's thread; the controller's loader derives from it and loads on a
// worker thread of its own.
#include <atomic>
#include <cstdint>
#include <set>
#include <shared_mutex>
#include <string>

#include "jucekorvanelib/Preset/IPresetManager.h"

namespace Korvane::JuceKorvaneLib {

class PresetLoader
{
public:
    // Result codes of InitPresetToLoad and of a load.
    enum LoadResult : int32_t
    {
        kLoadReady = 0,
        kLoadFileMissing = 1,
        kLoadUnreadable = 2,
    };

    explicit PresetLoader(IPresetManager* manager) : mManager(manager) {}
    virtual ~PresetLoader();
    PresetLoader(const PresetLoader&) = delete;
    PresetLoader& operator=(const PresetLoader&) = delete;

    // Loads at once on the caller's thread.
    virtual void RequestLoad(const PresetLoadRequest& request);
    // Applies the read preset (the manager's LoadPreset); 0 on success, 1 otherwise.
    virtual int32_t RunLoadStep1(PresetData& preset, const PresetLoadRequest& request, IPresetParamWrapper* wrapper);
    virtual void StopWorker() {}
    virtual bool IsLoading() const { return false; }

    // Stores the request as the current one, reads and checks its file.
    int32_t InitPresetToLoad(const PresetLoadRequest& request, PresetData& out, bool notify);
    // Applies a read preset through the manager.
    bool LoadFromRequest(const PresetLoadRequest& request, PresetData& preset);
    // Applies the preset's parameters of the slot through the wrapper.
    static bool LoadPreset(PresetData& preset, int32_t slot, IPresetParamWrapper& wrapper, bool flag,
                           int32_t setIndex);

    // The current request (copied under the lock).
    PresetLoadRequest GetCurrentRequest() const;
    // Forgets the current request (host state restore).
    void ResetCurrentRequest();
    bool IsRequestStored() const { return mRequestStored.load(); }
    void SetRequestStored(bool stored) { mRequestStored.exchange(stored); }
    std::wstring GetLastWholePresetPath() const;
    IPresetManager* GetManager() const { return mManager; }

    // Presets that use one of these instruments (in any part) are refused.
    bool ContainsForbiddenInstrument(const PresetData& preset) const;
    void SetForbiddenInstruments(std::set<int32_t> ids) { mForbiddenInstruments = std::move(ids); }
    // The product names of the preset's instruments, joined with ", ".
    static std::string GetInstrumentNames(const PresetData& preset);

protected:
    mutable std::shared_mutex mRequestLock;
    PresetLoadRequest mCurrentRequest;
    IPresetManager* mManager;
    std::atomic<bool> mRequestStored{false};
    std::wstring mLastWholePresetPath;
    std::set<int32_t> mProductIds;
    std::set<int32_t> mForbiddenInstruments;
};

} // namespace Korvane::JuceKorvaneLib
