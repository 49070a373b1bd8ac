// Writes the factory bank from its readable table (FactoryBank.txt) with the
// preset writer the plug-in itself uses:
//   <out>/Quirvel V/Factory/Factory/<preset name>   one preset file each
//   <out>/Quirvel V/presets.featured.xml            the featured presets, init first
//   <out>/Quirvel V/Factory/.factory-files          the bank's file list (install uses it)
// Every parameter name is looked up in the instrument description with the
// plug-in's own description reader: an unknown name, a value a preset does not
// keep, or a list position against the wrong number of items stops the build,
// as does a type, subtype or characteristic outside the preset vocabulary,
// and a name the preset file checks reject (longer than the unit's 13
// characters, or one no file can hold).
// Usage: qv_make_factory_bank <table> <description "Quirvel V.xml"> <out folder>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/PresetIssueList.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "wrapperlib/KorvaneProcessor/Description/DescriptionLoading.h"
#include "wrapperlib/Params/ParameterDescriptors.h"

namespace fs = std::filesystem;
using Korvane::JuceKorvaneLib::PresetData;
using Korvane::WrapperLib::InstrumentParamDesc;
using Korvane::WrapperLib::ParamDescriptor;

namespace {

constexpr const char* kProduct = "Quirvel V";
constexpr const char* kBank = "Factory";
// The description is loaded and looked up under this id, and the presets carry it too, so all
// three uses must agree.
constexpr int32_t kInstrumentId = 66;

// Cuts blanks, tabs and carriage returns from both ends, so a table saved with CRLF line ends
// reads the same; text of nothing else gives an empty string.
std::string Trim(const std::string& text)
{
    const size_t first = text.find_first_not_of(" \t\r");
    if (first == std::string::npos)
        return {};
    const size_t last = text.find_last_not_of(" \t\r");
    return text.substr(first, last - first + 1);
}

std::string gTableName = "table";

// Ends the program with code 1 without unwinding the caller's locals. Callers rely on it not
// coming back: PresetParameter dereferences its optional right after the test. It is reached from
// ReadTable and its helpers, before main touches the output folder, so a bad table leaves an
// earlier bank in place.
[[noreturn]] void Fail(int line, const std::string& what)
{
    std::cerr << gTableName << ":" << line << ": " << what << "\n";
    std::exit(1);
}

// The description's parameter of that name, when a preset keeps its value.
const ParamDescriptor& PresetParameter(const InstrumentParamDesc& description, const std::string& name, int line)
{
    const auto id = description.GetParamIdFromName(name);
    if (!id)
        Fail(line, "no parameter of that name in the instrument description: " + name);
    const ParamDescriptor& d = description.GetDescriptor(*id);
    // The table can express a float and nothing else, so a data parameter has no place in it; one
    // without the saved flag or with an engine listener is refused too.
    if (!d.HasFlag(Korvane::WrapperLib::SavedInPreset) || d.IsDataParameter() || d.mEngineListener)
        Fail(line, "a preset does not keep the value of " + name);
    return d;
}

// A continuous value as its normalized "0.25"; a list value as
// "<index>/<last index>", where the last index is the list's own.
float ParseValue(const ParamDescriptor& d, const std::string& text, int line)
{
    try
    {
        const size_t slash = text.find('/');
        if (slash == std::string::npos)
        {
            if (d.mIsDiscrete)
                Fail(line, d.mName + " is a list: write <index>/" +
                               std::to_string(d.GetItemList().mNames.size() - 1));
            // stof stops at the first character it cannot use; comparing the length used with the
            // text's refuses "0.5x", which would otherwise read as 0.5.
            size_t used = 0;
            const float value = std::stof(text, &used);
            if (used != text.size())
                Fail(line, "not a number: " + text);
            if (value < 0.0f || value > 1.0f)
                Fail(line, "a normalized value lies in [0, 1]: " + text);
            return value;
        }
        if (!d.mIsDiscrete)
            Fail(line, d.mName + " is continuous: write a normalized value");
        // The table repeats the last index so that a list that has grown or shrunk is noticed:
        // "3/7" passes for 8 items, while with 9 items 7 differs from 8 and the build stops.
        const size_t count = d.GetItemList().mNames.size();
        size_t used = 0;
        const int index = std::stoi(text.substr(0, slash), &used);
        const int last = std::stoi(text.substr(slash + 1));
        if (count < 2 || last != static_cast<int>(count) - 1)
            Fail(line, d.mName + " has " + std::to_string(count) + " items, not " + std::to_string(last + 1));
        // The index has to fill the text up to the slash: in "3x/7" stoi uses 1 character but the
        // slash is at 2, so the line is refused.
        if (index < 0 || index > last || used != slash)
            Fail(line, "not a list position: " + text);
        return Korvane::WrapperLib::ItemIndexToNormalized(static_cast<uint64_t>(index), count);
    }
    catch (const std::logic_error&)
    {
        // stof and stoi throw invalid_argument for text without a number and out_of_range for one
        // too large; both derive from logic_error. Fail exits rather than throws, so its own
        // messages do not end up here.
        Fail(line, "not a value: " + text);
    }
}

bool InTable(const Korvane::JuceKorvaneLib::TaxonomyMap& table, const std::string& key, const std::string& value)
{
    const auto it = table.find(key);
    return it != table.end() && std::find(it->second.begin(), it->second.end(), value) != it->second.end();
}

// Runs once the preset's lines are all read, since type, subtype, characteristics and designer may
// come in any order.
void CheckTaxonomy(const Korvane::JuceKorvaneLib::PresetDataId& id, int line)
{
    using namespace Korvane::JuceKorvaneLib;
    if (!InTable(GetInstrumentTypeTable(), id.mType, id.mSubtype))
        Fail(line, "\"" + id.mType + "\" / \"" + id.mSubtype + "\" is no type and subtype of the vocabulary");
    if (id.mCharacteristics.empty())
        Fail(line, "a preset has characteristics");
    for (const auto& [group, values] : id.mCharacteristics)
        for (const std::string& value : values)
            if (!InTable(GetInstrumentCharacteristicsTable(), group, value))
                Fail(line, "\"" + group + "\": \"" + value + "\" is no characteristic of the vocabulary");
    if (id.mSoundDesigner.empty())
        Fail(line, "a preset names its designer");
}

struct Entry
{
    PresetData data;
    bool featured = false;
};

// Sets what is common to the bank; type, subtype, designer and characteristics stay unset until
// the table's lines fill them, and CheckTaxonomy refuses what was left out.
PresetData NewPreset(const std::string& name, const std::string& version)
{
    PresetData preset;
    preset.mId.mName = name;
    preset.mId.mPack = kBank;
    preset.mId.mInstrumentId = kInstrumentId;
    preset.mId.mIsFactory = true;
    preset.mId.mDefaultType = "Custom";
    preset.mId.mInstrumentVersion = version;
    return preset;
}

// Reads the table line by line: a "preset " line opens an entry and the lines after it fill the
// last entry, until the next such line or the end of the file closes it.
std::vector<Entry> ReadTable(const fs::path& table, const InstrumentParamDesc& description)
{
    gTableName = table.string();
    std::ifstream in(table);
    if (!in)
    {
        std::cerr << "cannot read " << table << "\n";
        std::exit(1);
    }
    std::vector<Entry> entries;
    std::set<std::string> names;
    std::string raw;
    int line = 0;
    int started = 0;
    // Checks the entry that is complete; at the first preset line there is none yet, so it does
    // nothing.
    auto finish = [&]() {
        if (!entries.empty())
            CheckTaxonomy(entries.back().data.mId, started);
    };
    while (std::getline(in, raw))
    {
        ++line;
        const std::string text = Trim(raw);
        if (text.empty() || text.front() == '#')
            continue;
        if (text.rfind("preset ", 0) == 0)
        {
            const std::string name = Trim(text.substr(7));
            // The name becomes a file name, so a slash would lead into another folder and a
            // repeated name would overwrite the earlier preset's file.
            if (name.empty() || name.find('/') != std::string::npos || !names.insert(name).second)
                Fail(line, "a preset needs a new name without '/': " + name);
            // The previous preset is checked before started moves on, so its errors point to its
            // own preset line.
            finish();
            started = line;
            entries.push_back({NewPreset(name, description.GetInstrumentVersion()), false});
            // The name checks of every preset file: the unit shows and keeps
            // no more than its limit, and a longer name reads cut.
            Korvane::JuceKorvaneLib::PresetIssueList issues;
            entries.back().data.CheckPresetFileName(issues, name);
            for (const auto& [code, list] : issues.mIssues)
                for (const auto& issue : list)
                    Fail(line, "not a preset name: " + issue.mText);
            continue;
        }
        if (entries.empty())
            Fail(line, "a line outside any preset");
        PresetData& preset = entries.back().data;
        if (text == "featured")
        {
            entries.back().featured = true;
            continue;
        }
        const size_t equal = text.find('=');
        if (equal == std::string::npos)
            Fail(line, "expected <name> = <value>");
        const std::string key = Trim(text.substr(0, equal));
        const std::string value = Trim(text.substr(equal + 1));
        // These four names are taken before the parameter lookup; a repeated one replaces the
        // earlier value, while a repeated parameter stops the build.
        if (key == "type")
            preset.mId.mType = value;
        else if (key == "subtype")
            preset.mId.mSubtype = value;
        else if (key == "designer")
            preset.mId.mSoundDesigner = value;
        else if (key == "characteristics")
            preset.mId.mCharacteristics = Korvane::JuceKorvaneLib::ParseCharacteristics(value);
        else if (!preset.mParameters.emplace(key, ParseValue(PresetParameter(description, key, line), value, line))
                      .second)
            Fail(line, "parameter given twice: " + key);
    }
    // The last preset has no following preset line to close it.
    finish();
    if (entries.empty() || !entries.front().featured)
    {
        std::cerr << "the table's first preset is the featured init preset\n";
        std::exit(1);
    }
    return entries;
}

// Looks at each input character once, so the ampersands it writes itself are not escaped again.
std::string XmlEscaped(const std::string& text)
{
    std::string out;
    for (const char c : text)
    {
        switch (c)
        {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        default: out += c;
        }
    }
    return out;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 4)
    {
        std::cerr << "usage: qv_make_factory_bank <table> <description> <out folder>\n";
        return 2;
    }
    Korvane::WrapperLib::ContentLoader loader(kInstrumentId, true);
    if (!Korvane::WrapperLib::LoadInstrumentDescription(loader, argv[2]).Ok())
    {
        std::cerr << "cannot read the instrument description " << argv[2] << "\n";
        return 1;
    }
    const InstrumentParamDesc& description =
        Korvane::WrapperLib::InstrumentParamDescArray::Get().GetInstrumentParamDesc(kInstrumentId);
    // The whole table is checked before the old output is removed below.
    const std::vector<Entry> entries = ReadTable(argv[1], description);
    const fs::path product = fs::path(argv[3]) / kProduct;
    const fs::path bank = product / "Factory" / kBank;
    std::error_code ec;
    // Removes the whole product folder, so a preset dropped from the table does not linger. A
    // missing folder is no error; create_directories then throws if the folders cannot be made.
    fs::remove_all(product, ec);
    fs::create_directories(bank);

    std::ostringstream featured;
    featured << "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<featured>\n";
    std::ofstream list(product / "Factory" / ".factory-files");
    for (size_t i = 0; i < entries.size(); ++i)
    {
        PresetData preset = entries[i].data;
        if (i == 0)
            preset.mId.mIsInitPreset = 1;
        if (!PresetData::WritePresetFile(bank / preset.mId.mName, preset))
        {
            std::cerr << "could not write " << (bank / preset.mId.mName) << "\n";
            return 1;
        }
        // The two lists count from different folders: a preset named Pad is "Quirvel
        // V/Factory/Factory/Pad" in the featured list and "Factory/Factory/Pad" in the file list.
        const std::string relative = std::string(kProduct) + "/Factory/" + kBank + "/" + preset.mId.mName;
        list << "Factory/" << kBank << "/" << preset.mId.mName << "\n";
        if (entries[i].featured)
            featured << "  <item path=\"" << XmlEscaped(relative) << "\"/>\n";
    }
    featured << "</featured>\n";
    std::ofstream(product / "presets.featured.xml") << featured.str();
    list << "presets.featured.xml\n";
    std::cout << "Wrote " << entries.size() << " factory presets into " << bank.string() << "\n";
    return 0;
}
