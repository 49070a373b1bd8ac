#pragma once
// The information of one or several presets selected in the browser, read
// from the database. Where the presets disagree a field stays empty and its
// bit in `varyingFields` is set; the information panel shows and edits it.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "jucekorvanelib/PresetBrowser/Database.h"

namespace Korvane::JuceKorvaneLib {

class DatabaseBrowserController;

struct PresetEntry
{
    // Field codes (bit n of varyingFields is code n).
    enum Field : int32_t
    {
        kName = 0,
        kTypeKey = 1,
        kTypeName = 2,
        kSubtypeKey = 3,
        kSubtypeName = 4,
        kBankKey = 5,
        kBankName = 6,
        kSoundDesigner = 7,
        kArtist = 8,
        kInstrumentKey = 9,
        kFavorite = 10,
        kFilePath = 11,
        kComment = 12,
    };

    std::string name;
    std::vector<std::string> keyIds;
    std::map<std::string, std::vector<std::pair<std::string, bool>>> characteristics;
    std::string comment;
    std::string bankName;
    std::string bankKey;
    std::string instrumentKey;
    std::string soundDesigner;
    std::string artist;
    std::string typeKey;
    std::string typeName;
    std::string subtypeKey;
    std::string subtypeName;
    std::string favorite;
    std::string filePath;
    bool hasFactoryPreset = false;
    bool hidden = false;
    // The user cleared the artist on purpose (an empty artist otherwise
    // keeps the presets' own in multiple editing).
    bool artistCleared = false;
    uint32_t varyingFields = 0;

    PresetEntry() = default;
    // The entry of one preset.
    PresetEntry(const std::string& keyId, const DatabaseBrowserController& controller);

    // Clears, then merges the rows of the given presets (none: no query).
    void Load(const std::vector<int32_t>& keyIds, const DatabaseBrowserController& controller);
    void Clear();
    // Codes above kComment are ignored.
    void MergeField(int32_t code, const std::string& value);
    // One row of the information query (columns in its order).
    void MergeRow(const Database::Row& row);
    bool IsVarying(int32_t code) const { return code >= 0 && code < 32 && (varyingFields & (1u << code)) != 0; }

private:
    std::string* FieldOf(int32_t code);
};

// The editor part of the information panel: the presets being edited, their
// characteristics by type, and the write-back of what the user ticked.
class PresetInfoEditor
{
public:
    using Characteristics = std::map<std::string, std::vector<std::string>>;
    using ShownCharacteristics = std::map<std::string, std::vector<std::pair<std::string, bool>>>;

    explicit PresetInfoEditor(DatabaseBrowserController& controller) : mController(controller) {}

    // Copies the entry as the edited values and adds the key of the preset
    // it describes (by its file, else by bank, instrument, name and kind).
    bool FindKeyId(const PresetEntry& entry);
    // The characteristics of the preset at `index`, or of all of them with
    // an index outside the list.
    void LoadCharacteristics(Characteristics& out, int32_t index) const;
    // One preset takes exactly the ticked names; each of several keeps its
    // own names except those the user unticked, and gains the ticked ones.
    bool ApplyCharacteristics(const Characteristics& ticked, const ShownCharacteristics& shown);

    PresetEntry& GetEdited() { return mEdited; }
    std::vector<std::string>& GetKeyIds() { return mKeyIds; }

private:
    void Link(const Characteristics& characteristics, const std::string& key);

    DatabaseBrowserController& mController;
    PresetEntry mEdited;
    std::vector<std::string> mKeyIds;
};

}  // namespace Korvane::JuceKorvaneLib
