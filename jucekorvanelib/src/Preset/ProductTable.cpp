/*
 * Turns a fixed list of rows into the product table and answers lookups on it by id, by name and
 * by display name. BuildTable copies the rows in order, so a row's position is its id, and
 * GetProductRow is the bounds-checked way to one row. The override, category, successor, variation
 * and former-name tables stand beside it, each a function-local static that is filled once and
 * then handed out by const reference. An id outside the table leads to the empty row or an empty
 * text, and a search for an id by name that finds nothing gives 0.
 */
#include "jucekorvanelib/Preset/ProductTable.h"

#include <array>
#include <set>
#include <stdexcept>

namespace Korvane::JuceKorvaneLib {

namespace {

// Products whose display name never carries a version number.
bool NeverShowsVersion(uint32_t id)
{
    // Of these ids, 60, 66 and 78 have a version above 1 in kRows, so today the list changes the
    // display name of those three; the others would need it once their version rises. It also
    // makes 77 and 78 share the display name "Exalto".
    static const std::set<uint32_t> ids{15, 22, 48, 60, 66, 71, 77, 78, 82, 84, 86, 96, 101, 110};
    return ids.count(id) != 0;
}

// Plain literal fields let kRows be a constexpr array; BuildTable turns each row into a
// ProductInfo with its own strings.
struct Row
{
    const char* name;
    int32_t version;
    // Key into the names of BuildCategoryNames, 0 to 10.
    int32_t kind;
    // Carries its own leading blank, so name + suffix needs no separator: "Quirvel" and " V" give
    // "Quirvel V".
    const char* suffix;
};

// One row per id. Row 0 stands for no product, row 66 is this instrument; the
// others are the maker's other products that presets can belong to. Category 9
// marks the effects.
constexpr std::array<Row, kProductCount> kRows{{
    {"", 0, 0, ""},                 // 0
    {"Vintrix", 4, 8, ""},          // 1  preset-library host, first edition
    {"Orvel", 1, 1, " V"},          // 2
    {"Talmo", 1, 1, " V"},          // 3
    {"Brisca", 1, 1, " V"},         // 4
    {"Cendra", 1, 1, " V"},         // 5
    {"Darnel", 1, 1, " V"},         // 6
    {"Esvan", 1, 1, " V"},          // 7
    {"Folva", 1, 1, " V"},          // 8
    {"Gemrow", 1, 3, " V"},         // 9
    {"Harlin", 1, 1, " V"},         // 10
    {"Istra", 1, 4, " V"},          // 11
    {"Jolvar", 1, 3, " V"},         // 12
    {"Kestrin", 1, 1, " V"},        // 13
    {"Lumbro", 1, 4, " V"},         // 14
    {"Marrow", 1, 2, " V"},         // 15
    {"Norvik", 1, 3, " V"},         // 16
    {"Olmet", 1, 3, " V"},          // 17
    {"Pravo", 1, 4, " V"},          // 18
    {"Quennel", 1, 0, " V"},        // 19
    {"Rast Delay", 1, 9, ""},       // 20
    {"Sorvin", 1, 0, " V"},         // 21
    {"Chromel", 1, 1, ""},          // 22
    {"Tavern", 1, 3, " V"},         // 23
    {"Ulmo Filter", 1, 9, ""},      // 24
    {"Vespra", 1, 2, " V"},         // 25
    {"Wendal", 1, 7, " V"},         // 26
    {"Xarn Chorus", 1, 9, ""},      // 27
    {"Norvik", 2, 3, " V"},         // 28
    {"Ardel EQ", 1, 9, ""},         // 29
    {"Bromm EQ", 1, 9, ""},         // 30
    {"Cavel Filter", 1, 9, ""},     // 31
    {"Drisk Filter", 1, 9, ""},     // 32
    {"Elmar EQ", 1, 9, ""},         // 33
    {"Yarr Verb", 1, 9, ""},        // 34
    {"Zenn Limiter", 1, 9, ""},     // 35
    {"Arkon", 1, 2, " V"},          // 36
    {"Belvan", 1, 0, " V"},         // 37
    {"Pravo", 2, 4, " V"},          // 38
    {"Corlin", 1, 7, " V"},         // 39
    {"Fendt Comp", 1, 9, ""},       // 40
    {"Garro Comp", 1, 9, ""},       // 41
    {"Holm Comp", 1, 9, ""},        // 42
    {"Ivel Room", 1, 9, ""},        // 43
    {"Jast Tape", 1, 9, ""},        // 44
    {"Kiro Delay", 1, 9, ""},       // 45
    {"Lomb Delay", 1, 9, ""},       // 46
    {"Marn Spring", 1, 9, ""},      // 47
    {"Dravox", 1, 7, ""},           // 48
    {"Nesk Plate", 1, 9, ""},       // 49
    {"Solvane", 1, 10, ""},         // 50 multi-part host
    {"Dolv Saturator", 1, 9, ""},   // 51
    {"Ferrin", 1, 1, " V"},         // 52
    {"Gaskel", 1, 7, " V"},         // 53
    {"Orsk Chorus", 1, 9, ""},      // 54
    {"Pell Flanger", 1, 9, ""},     // 55
    {"Quist Phaser", 1, 9, ""},     // 56
    {"Hembrel", 1, 7, " V"},        // 57
    {"Esvan", 2, 1, " V"},          // 58
    {"Ilvar", 1, 3, " V"},          // 59
    {"Vintrix", 5, 8, ""},          // 60 preset-library host, current edition
    {"Rusk Chorus", 1, 9, ""},      // 61
    {"Jand Flanger", 1, 9, ""},     // 62
    {"Sarn Drive", 1, 9, ""},       // 63
    {"Tolk Crush", 1, 9, ""},       // 64
    {"Kelm Widener", 1, 9, ""},     // 65
    {"Quirvel", 5, 2, " V"},        // 66 this instrument
    {"Lonvar", 1, 1, " V"},         // 67
    {"Darnel", 2, 1, " V"},         // 68
    {"Merrit", 1, 7, ""},           // 69
    {"Nalv Filter", 1, 9, ""},      // 70
    {"Osker", 1, 1, ""},            // 71
    {"Brisca", 2, 1, " V"},         // 72
    {"Norvik", 3, 3, " V"},         // 73
    {"Pendra", 1, 6, " V"},         // 74
    {"Quarro", 1, 2, " V"},         // 75
    {"Rembel", 1, 5, " V"},         // 76
    {"Exalto", 1, 2, ""},           // 77
    {"Exalto", 2, 2, ""},           // 78
    {"Ulk Stereo", 1, 9, ""},       // 79
    {"Selvo", 1, 0, " V"},          // 80
    {"Tirr Tremolo", 1, 9, ""},     // 81
    {"Umbar", 1, 7, ""},            // 82
    {"Varn Gate", 1, 9, ""},        // 83
    {"Wistro", 1, 10, ""},          // 84
    {"Yelm Phaser", 1, 9, ""},      // 85
    {"Zorvel", 1, 7, ""},           // 86
    {"Astrin", 1, 7, " V"},         // 87
    {"Gemrow", 2, 3, " V"},         // 88
    {"Bolvan", 1, 1, " V"},         // 89
    {"Vask Reverb", 1, 9, ""},      // 90
    {"Crennit", 1, 2, " V"},        // 91
    {"Dolmar", 1, 1, " V"},         // 92
    {"Esk Transient", 1, 9, ""},    // 93
    {"Talmo", 2, 1, " V"},          // 94
    {"Wend Gate", 1, 9, ""},        // 95
    {"Farrow", 1, 7, ""},           // 96
    {"Goll Crusher", 1, 9, ""},     // 97
    {"Hasken", 1, 7, " V"},         // 98
    {"Yorr Pitch", 1, 9, ""},       // 99
    {"Zeld Shift", 1, 9, ""},       // 100
    {"Irnel", 1, 7, ""},            // 101
    {"Jeskar", 1, 2, " V"},         // 102
    {"Folva", 2, 1, " V"},          // 103
    {"Kavrin", 1, 2, " V"},         // 104
    {"Lorrent", 1, 2, " V"},        // 105
    {"Mavel", 1, 1, " V"},          // 106
    {"Nerrow", 1, 2, " V"},         // 107
    {"Amb Texture", 1, 9, ""},      // 108
    {"Olvar", 1, 2, " V"},          // 109
    {"Pessan", 1, 7, ""},           // 110
}};

// Name and separator in small letters, each blank replaced by blank (dropped when 0).
std::string LowerJoined(const std::string& text, char blank)
{
    std::string out;
    for (char c : text)
    {
        if (c == ' ')
        {
            if (blank)
                out.push_back(blank);
            continue;
        }
        // Maps the ASCII capitals by hand, so the result does not depend on the locale; other
        // bytes pass unchanged.
        out.push_back(static_cast<char>((c >= 'A' && c <= 'Z') ? c - 'A' + 'a' : c));
    }
    return out;
}

// Derives the two identifiers from name + suffix: row 66 gets the key "quirvelv" and the slug
// "quirvel-v". The version takes no part, so generations with the same name and suffix share both;
// rows 16, 28 and 73 all have the key "norvikv".
std::vector<ProductInfo> BuildTable()
{
    std::vector<ProductInfo> table;
    table.reserve(kProductCount);
    // The order of kRows must stay the order of the ids, since rows are appended without an id of
    // their own. When kProductCount grows, a row must be added too: a shorter initialiser list
    // still compiles and leaves a null name, from which no std::string can be built.
    for (const Row& r : kRows)
    {
        ProductInfo p;
        p.name = r.name;
        p.version = r.version;
        p.kind = r.kind;
        p.suffix = r.suffix;
        // Row 0 has no name, so its key and slug stay empty.
        if (!p.name.empty())
        {
            p.key = LowerJoined(p.name + p.suffix, 0);
            p.slug = LowerJoined(p.name + p.suffix, '-');
        }
        table.push_back(std::move(p));
    }
    return table;
}

// These names win over the table name in GetProductName and lead back to it in
// GetCanonicalProductName. "Exalto 2" tells 78 from 77, whose table names are equal.
std::map<uint32_t, std::string> BuildNameOverrides()
{
    return {
        {11, "Istra"},  {60, "Multi"},  {69, "Sampler"}, {77, "Exalto"}, {78, "Exalto 2"}, {82, "Umbar"},
        {84, "Wistro"}, {86, "Zorvel"}, {96, "Farrow"}, {101, "Irnel"}, {110, "Pessan"},
    };
}

std::map<int32_t, std::string> BuildCategoryNames()
{
    return {
        {0, "No Category"}, {1, "Analog Synthesizers"}, {2, "Digital Synthesizers"}, {3, "Pianos"},
        {4, "Organs"},      {5, "Vocals"},              {6, "Strings"},              {7, "Samplers"},
        {8, "Other"},       {9, "Effects"},             {10, "Companion"},
    };
}

// Each entry is a single step, not the newest edition: 16 leads to 28, and 28 to 73. To reach the
// last edition, repeat the lookup until an id has no entry. Every successor has a higher id than
// its predecessor, so such a walk ends.
std::map<uint32_t, uint32_t> BuildSuccessors()
{
    return {
        {1, 60}, {3, 94}, {4, 72}, {6, 68}, {7, 58}, {8, 103}, {9, 88}, {16, 28}, {17, 59}, {18, 38}, {28, 73},
    };
}

std::map<int32_t, ProductVariations> BuildVariations()
{
    // The position in a list is the variation index, so the order matters: index 1 is "Mono" in
    // the first list but "MonoToStereo" in the other two.
    const std::vector<std::string> stereoMono{"Stereo", "Mono"};
    const std::vector<std::string> threeWays{"Stereo", "MonoToStereo", "Mono"};
    const std::vector<std::string> stereoWidened{"Stereo", "MonoToStereo"};
    std::map<int32_t, ProductVariations> table;
    // Product 0 has an entry as well, so VariationNameOf(0, 0) gives "Undefined" and not an empty
    // text.
    table[0] = {"", {"Undefined"}};
    // the sampler's voice edit modes all carry its short name
    table[26] = {"Voice Edit Mode", {"Wendal", "Wendal", "Wendal"}};
    for (int32_t id : {30, 29, 33, 40, 41, 42, 44, 45, 46, 54, 55, 56, 20, 61, 63, 64})
        table[id] = {"Variations", stereoMono};
    for (int32_t id : {79, 90, 99, 108})
        table[id] = {"Variations", threeWays};
    for (int32_t id : {95, 100})
        table[id] = {"Variations", stereoWidened};
    return table;
}

} // namespace

// The tables are function-local statics (safe whatever the order in which
// units start) and are built once when the module loads, below.
const std::vector<ProductInfo>& ProductTable()
{
    static const std::vector<ProductInfo> table = BuildTable();
    return table;
}
const std::map<uint32_t, std::string>& ProductNameOverrides()
{
    static const std::map<uint32_t, std::string> table = BuildNameOverrides();
    return table;
}
const std::map<int32_t, std::string>& ProductCategoryNames()
{
    static const std::map<int32_t, std::string> table = BuildCategoryNames();
    return table;
}
const std::map<uint32_t, uint32_t>& ProductSuccessorMap()
{
    static const std::map<uint32_t, uint32_t> table = BuildSuccessors();
    return table;
}
const std::map<int32_t, ProductVariations>& ProductVariationTable()
{
    static const std::map<int32_t, ProductVariations> table = BuildVariations();
    return table;
}
// For example, product 20 with index 1 gives "Mono", product 90 with index 1 gives "MonoToStereo",
// and product 95 with index 2 gives an empty text because its list has two names.
std::string VariationNameOf(int32_t product, int32_t index)
{
    // Must come before the cast to size_t below, which would turn a negative index into a huge
    // one.
    if (index < 0)
        return {};
    const auto found = ProductVariationTable().find(product);
    if (found == ProductVariationTable().end() || static_cast<size_t>(index) >= found->second.variationNames.size())
        return {};
    return found->second.variationNames[static_cast<size_t>(index)];
}
const std::map<std::string, std::string>& FormerProductNames()
{
    // The values are written out by hand and must stay equal to what GetProductDisplayName gives
    // for ids 22, 48 and 66. All three are in the NeverShowsVersion list, so no number follows the
    // name.
    static const std::map<std::string, std::string> table{
        {"Chromel 7", "Chromel"}, {"Dravox 12", "Dravox"}, {"Quirvel 5", "Quirvel V"}};
    return table;
}
const std::vector<std::pair<std::string, std::string>>& GetFormerProductFolders()
{
    // Copies the map's entries, because the map's own pairs have a const key and are of another
    // type.
    static const std::vector<std::pair<std::string, std::string>> table(FormerProductNames().begin(),
                                                                         FormerProductNames().end());
    return table;
}

// The 64-bit parameter holds both a negative int32_t and any uint32_t without wrapping, so the
// range check sees the true value. The reference points into the static table and stays valid
// while the program runs.
const ProductInfo& GetProductRow(int64_t id)
{
    const std::vector<ProductInfo>& table = ProductTable();
    return IsProductId(id) ? table[static_cast<size_t>(id)] : table[0];
}

namespace {
// The constant exists for the calls in its comma expression, which fill the tables during static
// initialisation; later calls just return the finished tables. A table added to this file needs
// its call here to be built at the same time.
[[maybe_unused]] const bool kTablesBuilt = (ProductTable(), ProductNameOverrides(), ProductCategoryNames(),
                                            ProductSuccessorMap(), ProductVariationTable(), FormerProductNames(),
                                            GetFormerProductFolders(), true);
} // namespace

bool IsEffectProduct(uint32_t id)
{
    return IsProductId(id) && GetProductRow(id).kind == kEffectKind;
}

std::string GetProductTableName(uint32_t id)
{
    return GetProductRow(id).name;
}

// Id 60 gives "Multi" through the override, 66 gives "Quirvel" from the table, and an id outside
// the table gives an empty text.
std::string GetProductName(uint32_t id)
{
    auto it = ProductNameOverrides().find(id);
    return it != ProductNameOverrides().end() ? it->second : GetProductTableName(id);
}

// The reverse of the overrides: "Sampler" becomes "Merrit" and "Exalto 2" becomes "Exalto". A name
// that is no override comes back unchanged, so a table name can be passed in as well.
std::string GetCanonicalProductName(const std::string& name)
{
    for (const auto& [id, shortName] : ProductNameOverrides())
        if (shortName == name)
            return GetProductTableName(id);
    return name;
}

std::string GetProductDisplayName(uint32_t id, bool withVersion)
{
    if (id == 0 || !IsProductId(id))
        return {};
    const ProductInfo& p = GetProductRow(id);
    std::string text = p.name + p.suffix;
    // The number follows the suffix directly, and version 1 is left out: id 16 gives "Norvik V",
    // 28 gives "Norvik V2", and 1 gives "Vintrix4". Id 60 gives plain "Vintrix" whatever
    // withVersion says.
    if (!NeverShowsVersion(id) && withVersion && p.version > 1)
        text += std::to_string(p.version);
    return text;
}

// The lowest id wins where generations share a name: "Norvik" gives 16, not 28 or 73. An empty
// name matches row 0, the same answer as for an unknown name.
uint32_t GetProductIdFromName(const std::string& name)
{
    for (uint32_t id = 0; id < kProductCount; ++id)
        if (GetProductRow(id).name == name)
            return id;
    return 0;
}

// Compares with the versioned form, so generations can be told apart: "Norvik V2" gives 28 and
// "Norvik V3" gives 73. "Exalto" gives 77, because 78 has the same display name and comes later.
uint32_t GetProductIdFromDisplayName(const std::string& displayName)
{
    for (uint32_t id = 0; id < kProductCount; ++id)
        if (GetProductDisplayName(id, true) == displayName)
            return id;
    return 0;
}

// The ids come out in ascending order as decimal text, the form that FindProductInIdList reads.
std::vector<std::string> GetEffectProductIds()
{
    std::vector<std::string> ids;
    ids.reserve(50);
    for (uint32_t id = 0; id < kProductCount; ++id)
        if (GetProductRow(id).kind == kEffectKind)
            ids.push_back(std::to_string(id));
    return ids;
}

// With the ids "24", "20", "24" the set is {0, 20, 24}, so id 24 gives (2, "Ulmo Filter").
// Searching for id 0 gives position 0 and an empty name, which looks the same as not found.
std::pair<size_t, std::string> FindProductInIdList(const std::vector<std::string>& ids, uint32_t id)
{
    // The set sorts the ids and drops duplicates, so a position does not depend on the order of
    // the input. Its 64-bit elements keep a negative entry from matching a large unsigned id.
    std::set<int64_t> set{0};
    for (const std::string& text : ids)
        set.insert(std::stoi(text));
    size_t position = 0;
    for (int64_t v : set)
    {
        if (v == static_cast<int64_t>(id))
            return {position, GetProductTableName(id)};
        ++position;
    }
    return {0, std::string()};
}

std::string GetOwnProductDisplayName() { return GetProductDisplayName(kOwnProductId, true); }

int32_t GetOwnProductKind() { return GetProductRow(kOwnProductId).kind; }

} // namespace Korvane::JuceKorvaneLib
