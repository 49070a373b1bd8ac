// The store controller's two heavy steps: the synchronisation of the store
// tables with a catalogue of 300 packs (every pack new or changed, and every
// pack unchanged), and the installation of a delivered pack of 200 presets
// and 50 MB of samples (copy into the user's folders, scan of the presets
// into the preset database, clean-up of the download folder).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetLoader.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/PresetDatabaseIndex.h"
#include "jucekorvanelib/SoundStore/SoundStoreController.h"

using namespace Korvane::JuceKorvaneLib;
namespace fs = std::filesystem;

namespace {

// Gives the store controller a preset manager with nothing but the base class's behaviour. Store
// owns one beside the controller, which gets its address.
class Manager : public IPresetManager
{
public:
    Manager() : IPresetManager(nullptr) {}
};

// A controller with its database, preset index and folders, all below one temporary folder, so a
// benchmark works on its own files and one remove_all clears up after it.
struct Store
{
    // The process id in the folder name keeps runs of different processes apart. Whatever an
    // earlier process with the same id left there is deleted first, so the databases start out
    // new.
    explicit Store(const std::string& tag)
        : folder(fs::temp_directory_path() / ("qv-bench-store-" + tag + "-" + std::to_string(::getpid())))
    {
        fs::remove_all(folder);
        fs::create_directories(folder / "presets");
        controller = std::make_unique<SoundStoreController>((folder / "packs.db3").string(), &manager);
        // The presets folder has to exist by now, since the index's database file is derived from
        // it.
        auto index = std::make_unique<PresetDatabaseIndex>(PresetDatabaseIndex::DatabaseFileOf(folder / "presets"),
                                                           std::vector<std::string>{GetOwnProductDisplayName()});
        controller->SetPresetIndex(std::move(index));
        controller->SetDownloadFolder(folder / "download");
        controller->SetSamplesFolder(folder / "samples");
    }
    // The controller goes before its folder, so that its databases are released before their files
    // are deleted.
    ~Store()
    {
        controller.reset();
        fs::remove_all(folder);
    }
    fs::path folder;
    // Declared before the controller, which holds its address: members are destroyed in reverse
    // order, so the manager outlives it.
    Manager manager;
    std::unique_ptr<SoundStoreController> controller;
};

// Builds packs with the ids 1 to `packs`. Two calls with different hashes differ in mContentHash
// alone, which is how the benchmark makes every pack look changed.
std::vector<PurchasablePackInfo> Catalogue(int packs, const std::string& hash)
{
    std::vector<PurchasableContent> offers;
    for (int i = 1; i <= packs; ++i)
    {
        PurchasableContent offer;
        offer.mPackId = i;
        offer.mName = "Pack " + std::to_string(i);
        offer.mProductKey = "quirvelv";
        offer.mDescription = "Forty warm pads for pack " + std::to_string(i);
        offer.mPrice = "€ 19,99";
        // The day stays within 1 to 28, which January always has: pack 27 gets the 28th, pack 28
        // the 1st again.
        offer.mDate = boost::gregorian::date(2024, 1, 1 + i % 28);
        offer.mGenres = {{"Genre " + std::to_string(i % 12), {"Sub " + std::to_string(i % 30), "Sub A"}}};
        offer.mDemoSongs = {DemoSong{{"https://store/demo" + std::to_string(i) + ".mp3", "Demo", "", ""}}};
        // Children with empty keys are how a property tree represents an array. The same ten names
        // serve both lists.
        boost::property_tree::ptree all;
        for (int p = 0; p < 10; ++p)
        {
            boost::property_tree::ptree item;
            item.put_value("Preset " + std::to_string(p));
            all.push_back({"", item});
        }
        offer.mMetadata.add_child("all_presets", all);
        offer.mMetadata.add_child("previewable", all);
        offer.mContentHash = hash;
        offers.push_back(offer);
    }
    return MakePurchasablePacks(offers, "quirvelv");
}

void BM_SyncCatalogueOf300Packs(benchmark::State& state)
{
    Store store("sync");
    const bool changed = state.range(0) != 0;
    const std::vector<PurchasablePackInfo> first = Catalogue(300, "a");
    const std::vector<PurchasablePackInfo> second = Catalogue(300, "b");
    // Stores hash "a" before the timing starts. The unchanged run then finds equal packs from its
    // first pass, and the changed run, which begins with "b", finds different ones.
    store.controller->SyncPurchasablePacks(first);
    bool flip = false;
    for (auto _ : state)
    {
        // Changed: every pack's hash differs from the stored one each time.
        const auto& packs = changed && (flip = !flip) ? second : first;
        if (!store.controller->SyncPurchasablePacks(packs))
            state.SkipWithError("the synchronisation failed");
    }
    state.SetLabel(changed ? "every pack rewritten" : "every pack unchanged");
}
BENCHMARK(BM_SyncCatalogueOf300Packs)->Arg(1)->Arg(0)->Unit(benchmark::kMillisecond);

// The temporary stream is closed at the end of its statement, so the file is complete on return.
void WriteFile(const fs::path& path, const std::string& bytes)
{
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << bytes;
}

void BM_InstallPackOf200PresetsAnd50MB(benchmark::State& state)
{
    Store store("install");
    const std::string pack = "Big Pack";
    PurchasableContent offer;
    offer.mPackId = 9;
    offer.mName = pack;
    offer.mProductKey = "quirvelv";
    // The id and name offered here are the ones InstallPack gets below.
    store.controller->SetPurchasablePacks(MakePurchasablePacks({offer}, "quirvelv"));
    // The delivered pack, kept aside and copied into the download folder
    // before each installation.
    const fs::path source = store.folder / "delivered" / pack;
    std::string presetBytes;
    for (int i = 0; i < 200; ++i)
    {
        PresetData data;
        data.mId.mName = "Preset " + std::to_string(i);
        data.mId.mPack = pack;
        data.mId.mIsFactory = true;
        data.mId.mInstrumentId = 66;
        data.mId.mInstrumentVersion = "1.0.0";
        data.mId.mSoundDesigner = "Designer";
        data.mId.mType = "Pad";
        data.mId.mProductIds = {66};
        data.mParameters["Cutoff"] = 0.25f;
        // The path comes from the same id that is stored in the preset, and the flag repeats its
        // mIsFactory.
        PresetData::WritePresetFile(GetPresetFilePath(data.mId, source / "Presets" / GetOwnProductDisplayName(), true),
                                    data);
    }
    WriteFile(source / "Presets" / (pack + ".json"), "{\"version\":\"1\",\"is_preview\":false}");
    // 50 files of 1,048,576 bytes each, 52,428,800 in all.
    const std::string sample(1 << 20, 's');
    for (int i = 0; i < 50; ++i)
        WriteFile(source / "Samples" / pack / ("sample" + std::to_string(i) + ".wav"), sample);
    int presets = 0;
    for (auto _ : state)
    {
        // Untimed preparation: it deletes what the previous pass installed, then delivers the pack
        // anew. The old delivery must go first, because a recursive copy without an overwrite
        // option fails on files that exist. On the first pass there is nothing to delete, which is
        // no error.
        state.PauseTiming();
        fs::remove_all(store.folder / "samples");
        fs::remove_all(store.folder / "presets" / GetOwnProductDisplayName());
        fs::remove(store.folder / "presets" / (pack + ".json"));
        fs::remove_all(store.controller->GetDownloadFolder() / pack);
        fs::create_directories(store.controller->GetDownloadFolder());
        fs::copy(source, store.controller->GetDownloadFolder() / pack, fs::copy_options::recursive);
        state.ResumeTiming();
        store.controller->InstallPack(9, pack);
        state.PauseTiming();
        // Read while the clock is stopped, so the check is not part of the installation's time.
        // The counter reports the last pass.
        presets = store.controller->GetPresetPackShortInfo(pack).installedPresetCount;
        if (!store.controller->IsPackInstalled(pack))
            state.SkipWithError("the pack was not installed");
        state.ResumeTiming();
    }
    state.counters["presets in the database"] = presets;
}
// The number of passes is fixed, as each one also copies the whole pack outside the measured time.
BENCHMARK(BM_InstallPackOf200PresetsAnd50MB)->Iterations(3)->Unit(benchmark::kMillisecond);

} // namespace
