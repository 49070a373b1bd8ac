#pragma once
// The preset library both browser benchmarks fill: `count` rows of this
// product in 40 banks (every third one factory), 25 designers and eight
// types, written in one transaction.
#include <filesystem>
#include <string>
#include <vector>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/Database.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"

namespace PresetBrowserBench {

inline void WritePresetRows(Korvane::JuceKorvaneLib::PresetBrowserModel& model,
                            const std::filesystem::path& productFolder, int count)
{
    using namespace Korvane::JuceKorvaneLib;
    model.AddInstruments({66});
    const std::vector<std::string> types{"Bass", "Keys", "Lead", "Pad", "Organ", "Strings", "Drums", "Vocal"};
    ScopedTransaction transaction(*model.GetDatabase());
    for (int i = 0; i < count; ++i) {
        PresetDataId id;
        id.mName = "Preset " + std::to_string(i);
        id.mPack = "Pack " + std::to_string(i % 40);
        id.mIsFactory = i % 3 == 0;
        id.mInstrumentId = 66;
        id.mInstrumentVersion = "1.0.0";
        id.mSoundDesigner = "Designer " + std::to_string(i % 25);
        id.mType = types[static_cast<size_t>(i) % types.size()];
        id.mProductIds = {66};
        model.WritePreset(id, GetPresetFilePath(id, productFolder, id.mIsFactory).generic_string(), 1700000000);
    }
    transaction.Commit();
}

}  // namespace PresetBrowserBench
