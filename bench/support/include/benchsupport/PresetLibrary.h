#pragma once
// The preset library the browser benchmarks fill: `count` rows of this
// product written by the model's writer in one transaction: 40 banks (every
// third one factory), 8 types and 25 designers; with `Rows::Detailed` also
// 5 subtypes, a comment on every eleventh and two of six styles each.
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/PresetBrowser/Database.h"
#include "jucekorvanelib/PresetBrowser/PresetBrowserModel.h"

namespace PresetBrowserBench {

enum class Rows { Basic, Detailed };

inline void WritePresetRows(Korvane::JuceKorvaneLib::PresetBrowserModel& model,
                            const std::filesystem::path& productFolder, int count, Rows rows = Rows::Basic)
{
    using namespace Korvane::JuceKorvaneLib;
    model.AddInstruments({66});
    const std::vector<std::string> types{"Bass", "Keys", "Lead", "Pad", "Organ", "Strings", "Drums", "Vocal"};
    const std::vector<std::string> styles{"Dark", "Warm", "Wide", "Soft", "Bright", "Dirty"};
    std::map<std::string, std::set<std::string>> groups{{"Styles", {styles.begin(), styles.end()}}};
    if (rows == Rows::Detailed)
        model.InsertCharacteristics(groups);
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
        if (rows == Rows::Detailed) {
            id.mVariationIndex = 0;
            id.mSubtype = "Subtype " + std::to_string(i % 5);
            id.mComment = i % 11 == 0 ? "a comment with 7 in it" : "";
            id.mCharacteristics = {{"Styles", {styles[static_cast<size_t>(i) % styles.size()],
                                               styles[static_cast<size_t>(i + 1) % styles.size()]}}};
        }
        model.WritePreset(id, GetPresetFilePath(id, productFolder, id.mIsFactory).generic_string(), 1700000000);
    }
    transaction.Commit();
}

}  // namespace PresetBrowserBench
