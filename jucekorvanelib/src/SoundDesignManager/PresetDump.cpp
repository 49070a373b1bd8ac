// The spreadsheet dump of the presets selected in the result list: one
// column per preset, one row per property, in sheets (the multi presets as
// a whole, their first part, their second part) and sections; in comparison
// mode only the rows that differ.
#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>
#include <map>
#include <optional>
#include <sstream>

#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "jucekorvanelib/Preset/IPresetManager.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"

namespace fs = std::filesystem;

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

namespace {

using Cell = std::optional<std::string>;
using Cells = std::vector<Cell>;
using ParamKey = std::pair<std::string, std::string>;  // display name, raw name

// Rows sorted by key, with one cell per preset column. A row can be shorter than the number of
// presets; the columns beyond its end count as having no value.
template <typename Key>
using RowMap = std::map<Key, Cells>;

// Creates the row on first use and widens it as needed. Skipped columns stay unset, which differs
// from an empty text: setting column 2 of a new row gives two unset cells and then the value.
template <typename Key>
void SetCell(RowMap<Key>& map, const Key& key, size_t column, std::string value)
{
    Cells& cells = map[key];
    if (cells.size() < column + 1)
        cells.resize(column + 1);
    cells[column] = std::move(value);
}

// One block of the output, with the preset names for its heading and a map of rows per section.
// The two maps of added rows are filled just in a comparison of two presets, with rows taken out
// of the other parameter maps.
struct Sheet
{
    std::vector<std::string> names;
    RowMap<std::string> info;
    RowMap<std::string> metadata;
    RowMap<ParamKey> parameters;
    RowMap<ParamKey> dataParameters;
    RowMap<ParamKey> addedParameters;
    RowMap<ParamKey> addedDataParameters;
};

constexpr const char* kPart1Prefix = "_Slot1_";
constexpr const char* kPart2Prefix = "_Slot2_";
// Both prefixes have seven characters; SelectName relies on this one length to cut off either.
constexpr size_t kPartPrefixLength = 7;

bool StartsWith(const std::string& text, const char* prefix)
{
    // Starting the backward search at position 0 tests the beginning alone, without scanning the
    // rest of the text.
    return text.rfind(prefix, 0) == 0;
}

// Presets of these two products consist of parts, so the export spreads their parameters over
// three sheets.
bool IsMultiProduct(int32_t id)
{
    return id == 60 || id == 1;
}

// A name in the override table wins over the product table, and an id in neither gives an empty
// text. Negative ids skip the first lookup, since the cast to unsigned would turn them into large
// keys.
std::string ProductNameOf(int32_t id)
{
    if (id >= 0)
        if (const auto found = ProductNameOverrides().find(static_cast<uint32_t>(id));
            found != ProductNameOverrides().end())
            return found->second;
    return IsProductId(id) ? GetProductRow(id).name : std::string();
}

// Selects the parameter names of a part; answers the name as the dump shows it.
std::optional<std::string> SelectName(const std::string& raw, bool multi, int part)
{
    // Part 0 stands for the preset as a whole. A multi preset leaves out the names that belong to
    // its parts; a single one keeps all names, prefixed or not.
    if (part == 0)
    {
        if (multi && (StartsWith(raw, kPart1Prefix) || StartsWith(raw, kPart2Prefix)))
            return std::nullopt;
        return raw;
    }
    // For part 1, "_Slot1_Cutoff" is shown as "Cutoff", while "_Slot2_Cutoff" and names without a
    // prefix are left out.
    if (!StartsWith(raw, part == 1 ? kPart1Prefix : kPart2Prefix))
        return std::nullopt;
    return raw.substr(kPartPrefixLength);
}

// Drops rows that show no difference. With a count of 3, {a, a, a} goes and {a, a, b} stays; {a,
// a} stays too, because the third preset has no value there. Rows without a single set cell go
// whatever their length.
template <typename Key>
void RemoveIdenticalRows(RowMap<Key>& map, size_t count)
{
    for (auto it = map.begin(); it != map.end();)
    {
        const Cells& cells = it->second;
        bool same = !cells.empty();
        for (const Cell& cell : cells)
            if (cell.has_value() != cells.front().has_value() || (cell && *cell != *cells.front()))
                same = false;
        const bool remove = cells.empty() || (same && (!cells.front().has_value() || cells.size() == count));
        // Erasing answers the iterator of the next row, as the one to the erased row is no longer
        // valid.
        it = remove ? map.erase(it) : std::next(it);
    }
}

// Moves the rows in which at least one preset has no value. With a count of 2, {a} and {unset, b}
// move and {a, b} stays. The short row has to be tested by its size, since its missing cells do
// not exist.
template <typename Key>
void MoveIncompleteRows(RowMap<Key>& from, RowMap<Key>& to, size_t count)
{
    for (auto it = from.begin(); it != from.end();)
    {
        const Cells& cells = it->second;
        bool incomplete = cells.size() < count;
        for (const Cell& cell : cells)
            incomplete = incomplete || !cell.has_value();
        if (!incomplete)
        {
            ++it;
            continue;
        }
        // Key and cells are copied here, so erasing the source row does not touch the moved one.
        to.emplace(it->first, it->second);
        it = from.erase(it);
    }
}

// An unset cell gives no text at all and an empty value gives a pair of quotes, so the file tells
// the two apart. Quotes inside a value are doubled, as is usual in CSV: 5" tape becomes "5""
// tape".
std::string CellText(const Cell& cell)
{
    if (!cell)
        return {};
    std::string out = "\"";
    for (const char c : *cell)
    {
        if (c == '"')
            out += '"';
        out += c;
    }
    return out + "\"";
}

// A short row is not padded, so it ends with its last cell and can have fewer commas than the
// heading.
std::string JoinCells(const Cells& cells)
{
    std::string out;
    for (size_t i = 0; i < cells.size(); ++i)
        out += (i == 0 ? "" : ",") + CellText(cells[i]);
    return out;
}

const std::string& RowName(const std::string& key)
{
    return key;
}

// Just the display name is printed. The raw name in the key keeps two parameters apart that share
// a display name; they come out as two rows with the same label.
const std::string& RowName(const ParamKey& key)
{
    return key.first;
}

template <typename Key>
void WriteSection(std::ostream& out, const char* title, const RowMap<Key>& map)
{
    // The title is written for an empty map as well, so the sections of a sheet stay the same from
    // one export to the next in the same mode.
    out << "\n" << title << "\n";
    for (const auto& [key, cells] : map)
        out << RowName(key) << "," << JoinCells(cells) << "\n";
}

// In a comparison the parameter sections hold what is left after equal rows were removed, hence
// the other titles. With more than two presets the added sections consist of their titles alone.
void WriteSheet(std::ostream& out, const char* title, const Sheet& sheet, bool compare)
{
    Cells names(sheet.names.begin(), sheet.names.end());
    out << title << "," << JoinCells(names) << "\n";
    WriteSection(out, "Info", sheet.info);
    WriteSection(out, "Metadata", sheet.metadata);
    WriteSection(out, compare ? "Modified Parameters" : "Parameters", sheet.parameters);
    if (compare)
        WriteSection(out, "Added Parameters", sheet.addedParameters);
    WriteSection(out, compare ? "Modified Data Parameters" : "Data Parameters", sheet.dataParameters);
    if (compare)
        WriteSection(out, "Added Data Parameters", sheet.addedDataParameters);
}

}  // namespace

// Turns the bytes of a data parameter into readable text. The name decides first, for mappings and
// then for sample objects, so a name that fits both is read as a mapping. Other data is shown as
// text or as a hexdump, depending on its bytes.
std::string SoundDesignerModeController::FormatDataParameterValue(const std::string& name,
                                                                  const std::string& data) const
{
    const bool mapped = StartsWith(name, "__Mapped") || StartsWith(name, "__HW_Mapped") ||
                        (StartsWith(name, "Macro") && name.find("Mapped") != std::string::npos);
    if (mapped)
    {
        // Mapping data shorter than its 32-bit parameter id maps nothing.
        if (data.size() < 4)
            return "None";
        int32_t id = 0;
        // Copying avoids reading an integer from an address that may not be aligned for it. The
        // bytes are taken in the machine's own order, and bytes after the fourth are ignored.
        std::memcpy(&id, data.data(), 4);
        if (id == -1)
            return "None";
        const std::string paramName = mPresetManager != nullptr ? mPresetManager->GetParamName(id) : std::string();
        // An id without a name is shown as a number, so different targets still show up as
        // different in a comparison.
        return paramName.empty() ? std::to_string(id) : paramName;
    }
    if (name.find("SampleObject") != std::string::npos)
    {
        const ISamplesManager::AudioSample sample = ISamplesManager::DeserializeAudioSample(data);
        if (sample.GetPath().empty())
            return "AudioSample()";
        return "AudioSample(\"" + sample.GetPath() + "\", " + std::to_string(sample.mKind) + ", " +
               std::to_string(sample.mRootIndex) + ")";
    }
    bool binary = false;
    for (const char c : data)
    {
        // The character functions need a non-negative value, and plain char can be signed. Zero
        // bytes do not make the data binary; the text form below treats them as separators.
        const auto byte = static_cast<unsigned char>(c);
        if (byte != 0 && !std::isprint(byte) && !std::isspace(byte))
            binary = true;
    }
    if (binary)
    {
        static const char* const digits = "0123456789abcdef";
        std::string out = "(hexdump) ";
        for (const char c : data)
        {
            const auto byte = static_cast<unsigned char>(c);
            // The high half comes first, so the byte 0x1f is written as "1f".
            out += digits[byte >> 4];
            out += digits[byte & 15];
        }
        return out;
    }
    std::string out;
    bool pendingZeros = false;
    for (const char c : data)
    {
        // A run of zeros becomes one space, added when a further character follows. The bytes of
        // "ab", two zeros, "cd" and a zero thus give "ab cd", while zeros at the start leave one
        // leading space.
        if (c == '\0')
        {
            pendingZeros = true;
            continue;
        }
        if (pendingZeros)
            out += ' ';
        pendingZeros = false;
        out += c;
    }
    return out;
}

// Collects the selected paths, reads the files into sheets, thins out the rows for a comparison
// and writes the result last. Each early return sets an error message and refreshes the info bar.
// Since the output is opened after all presets were read, a failed read leaves an existing file at
// `path` as it was.
void SoundDesignerModeController::ExportPresetsToCsv(const std::string& path, bool compare)
{
    SetMessage(kStatusInProgress, "Exporting to CSV...");
    DatabaseBrowserController& browser = GetBrowser();
    std::vector<std::string> paths;
    {
        // The lock covers the access to the view and the list entries. Their paths are copied, so
        // reading the preset files happens after its scope has ended.
        UiLock lock(*this);
        IPresetBrowserView* view = browser.GetBrowserView();
        if (view == nullptr)
        {
            SetMessage(kStatusError, "Unable to get presets from the result list selection");
            RefreshBottomInfoBar();
            return;
        }
        const std::vector<PresetListEntry>& entries = browser.GetModel().GetEntries();
        // Rows outside the list are skipped, so the checks below count the usable rows and not the
        // selected ones.
        for (const int32_t row : view->GetSelectedRows())
            if (row >= 0 && static_cast<size_t>(row) < entries.size())
            {
                std::string file = entries[static_cast<size_t>(row)].path;
                // Relative paths count from the presets root, not from the working folder of the
                // process.
                if (!file.empty() && fs::path(file).is_relative())
                    file = (browser.GetPresetsRoot() / file).string();
                paths.push_back(file);
            }
    }
    if (compare && paths.size() < 2)
    {
        SetMessage(kStatusError, "Need to select at least 2 presets in the result list.");
        RefreshBottomInfoBar();
        return;
    }
    if (paths.empty())
    {
        SetMessage(kStatusError, "Need to select at least 1 preset in the result list.");
        RefreshBottomInfoBar();
        return;
    }

    // Sheet 0 takes multi presets as a whole, 1 their first part and 2 their second. Single
    // presets share sheet 1, which lines them up with first parts when both kinds are selected.
    Sheet sheets[3];
    std::vector<std::string> namesRead;
    std::vector<std::string> failed;
    bool multiSeen = false;

    // Fills column `c` of one sheet. Info and metadata come from `record`, which for a part is the
    // child's own record; parameters come from the whole preset, with `part` choosing the names
    // that belong to the sheet.
    const auto dump = [this](Sheet& sheet, const PresetData& preset, const PresetDataId& record, size_t c, int part) {
        sheet.names.push_back(record.mName);
        SetCell(sheet.info, std::string("Bank"), c, record.mPack);
        SetCell(sheet.info, std::string("Instrument"), c, ProductNameOf(record.mInstrumentId));
        SetCell(sheet.info, std::string("Version"), c, record.mInstrumentVersion);
        SetCell(sheet.info, std::string("Variation"), c, VariationNameOf(record.mInstrumentId, record.mVariationIndex));
        SetCell(sheet.info, std::string("Sound Designer"), c, record.mSoundDesigner);
        SetCell(sheet.info, std::string("Factory"), c, record.mIsFactory ? "Yes" : "No");
        SetCell(sheet.info, std::string("Favorite"), c, record.mIsFavorite ? "Yes" : "No");
        SetCell(sheet.info, std::string("Mode"), c, record.mMode != 0 ? "Multi" : "Single");
        SetCell(sheet.info, std::string("Comment"), c, record.mComment);
        SetCell(sheet.info, std::string("Timestamp"), c, std::to_string(record.mLastSaveTime));
        std::string ids;
        for (size_t i = 0; i < record.mProductIds.size(); ++i)
            ids += (i == 0 ? "" : ", ") + std::to_string(record.mProductIds[i]);
        SetCell(sheet.info, std::string("Store Product Id"), c, ids);

        for (const auto& [key, value] : record.mMetadata)
        {
            // This one key packs several items into a text. "Warm;Type,Pad" gives a row Warm with
            // an empty value and a row Type with "Pad". The empty value still sets the cell, so a
            // preset that has the item differs from one that lacks it.
            if (key != "Characteristics")
            {
                SetCell(sheet.metadata, key, c, value);
                continue;
            }
            std::stringstream items(value);
            std::string item;
            while (std::getline(items, item, ';'))
            {
                if (item.empty())
                    continue;
                const auto comma = item.find(',');
                if (comma == std::string::npos)
                    SetCell(sheet.metadata, item, c, std::string());
                else
                    SetCell(sheet.metadata, item.substr(0, comma), c, item.substr(comma + 1));
            }
        }

        // The preset's own id is asked here, because `record` may describe one of its parts.
        const bool multi = IsMultiProduct(preset.mId.mInstrumentId);
        for (const auto& [raw, value] : preset.mParameters)
        {
            const std::optional<std::string> name = SelectName(raw, multi, part);
            if (!name)
                continue;
            // Name and plain number serve as the fallback when there is no preset manager to
            // format them.
            std::pair<std::string, std::string> shown{*name, std::to_string(value)};
            if (mPresetManager != nullptr)
                shown = mPresetManager->FormatParamValue(
                    record.mInstrumentId, *name, value,
                    preset.GetSlotVersionNumbers(static_cast<unsigned>(std::max(part, 0))));
            SetCell(sheet.parameters, ParamKey{shown.first, *name}, c, shown.second);
        }
        for (const auto& [raw, data] : preset.mDataParameters)
        {
            const std::optional<std::string> name = SelectName(raw, multi, part);
            if (!name)
                continue;
            const std::string display = mPresetManager != nullptr
                                            ? mPresetManager->GetParamDisplayNameForSlot(record.mInstrumentId, *name)
                                            : *name;
            SetCell(sheet.dataParameters, ParamKey{display, *name}, c, FormatDataParameterValue(*name, data));
        }
    };

    // Column `c` is the place in the selection for all three sheets, so cells of the same column
    // belong to the same preset whichever sheet they are in.
    for (size_t c = 0; c < paths.size(); ++c)
    {
        PresetData preset;
        // An unreadable file does not end the loop, so the message afterwards can name all that
        // failed.
        if (!PresetData::ReadPresetFile(paths[c], preset, 0))
        {
            failed.push_back(fs::path(paths[c]).filename().string());
            continue;
        }
        namesRead.push_back(preset.mId.mName);
        if (IsMultiProduct(preset.mId.mInstrumentId))
        {
            // The parts' parameter names and values are shown with their
            // products' descriptions.
            if (mPresetManager != nullptr)
                for (const PresetDataId& part : preset.mChildren)
                    if (part.mInstrumentId != 0)
                        mPresetManager->PrepareProductDescription(part.mInstrumentId);
            dump(sheets[0], preset, preset.mId, c, 0);
            // A part is passed over when the preset has too few children or the child's instrument
            // id is 0; its sheet then gets nothing from this preset.
            for (int part = 1; part <= 2; ++part)
                if (preset.mChildren.size() >= static_cast<size_t>(part) &&
                    preset.mChildren[static_cast<size_t>(part - 1)].mInstrumentId != 0)
                    dump(sheets[part], preset, preset.mChildren[static_cast<size_t>(part - 1)], c, part);
            multiSeen = true;
        }
        else
            dump(sheets[1], preset, preset.mId, c, 0);
    }
    if (!failed.empty())
    {
        std::string joined;
        for (size_t i = 0; i < failed.size(); ++i)
            joined += (i == 0 ? "" : ", ") + failed[i];
        SetMessage(kStatusError, "Failed to read " + joined);
        RefreshBottomInfoBar();
        return;
    }
    if (compare)
    {
        // No read has failed at this point, so this is also the number of paths and thus of
        // columns.
        const size_t n = namesRead.size();
        // With a multi preset in the selection sheets 0 to 2 are handled, otherwise sheet 1 alone,
        // as the other two are empty.
        for (int s = multiSeen ? 0 : 1; s <= (multiSeen ? 2 : 1); ++s)
        {
            Sheet& sheet = sheets[s];
            RemoveIdenticalRows(sheet.info, n);
            RemoveIdenticalRows(sheet.metadata, n);
            RemoveIdenticalRows(sheet.parameters, n);
            RemoveIdenticalRows(sheet.dataParameters, n);
            // Between two presets, a missing value means that just one of them has the parameter,
            // and the row counts as added. With three or more, such rows stay among the modified
            // ones.
            if (n == 2)
            {
                MoveIncompleteRows(sheet.parameters, sheet.addedParameters, n);
                MoveIncompleteRows(sheet.dataParameters, sheet.addedDataParameters, n);
            }
        }
    }

    // Opening with trunc empties an existing file, which is why this waits until the rows are
    // ready.
    std::ofstream out(path, std::ios::trunc);
    if (!out)
    {
        SetMessage(kStatusError, "Error when trying to open file " + path);
        RefreshBottomInfoBar();
        return;
    }
    const std::string dashes(16, '-');
    if (multiSeen)
    {
        Cells names(namesRead.begin(), namesRead.end());
        out << "Preset," << JoinCells(names) << "\n";
        out << "\n" << dashes << "\n";
        WriteSheet(out, "Vintrix Preset", sheets[0], compare);
        const char* titles[3] = {"", "Part 1 Preset", "Part 2 Preset"};
        for (int s = 1; s <= 2; ++s)
        {
            // A part's sheet is left out when none of its presets has a name, which includes the
            // case that no preset filled it.
            bool named = false;
            for (const std::string& name : sheets[s].names)
                named = named || !name.empty();
            if (!named)
                continue;
            out << "\n" << dashes << "\n";
            WriteSheet(out, titles[s], sheets[s], compare);
        }
    }
    else
        WriteSheet(out, "Preset", sheets[1], compare);
    // Closing writes out what is still buffered and marks the stream as failed if that goes wrong,
    // so the test has to come after it to cover the last bytes.
    out.close();
    if (!out)
        SetMessage(kStatusError, "Error when trying to write file " + path);
    else
        SetMessage(kStatusSuccess, "Export done");
    RefreshBottomInfoBar();
}

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
