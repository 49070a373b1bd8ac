#pragma once
// The sound store's pack records: the offers of the maker's content service
// for this product turned into the records that the store lists, their change
// hash, and the samples folder of a pack being auditioned.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include <boost/date_time/gregorian/gregorian_types.hpp>
#include <boost/property_tree/ptree.hpp>

namespace Korvane::JuceKorvaneLib {

struct DemoSong
{
    std::string mTexts[4];
};

// One offer as the content service hands it over.
struct PurchasableContent
{
    int32_t mPackId = 0;
    std::string mName;
    std::vector<int32_t> mProductCodes;
    std::string mProductText;
    std::string mDescription;
    std::string mPrice;
    std::string mSecondPrice;
    uint8_t mFlag1 = 0;
    uint8_t mFlag2 = 0;
    std::string mProductKey;
    // "intro_phrase", "sound_designer", "preset_count", "previewable", "all_presets"
    boost::property_tree::ptree mMetadata;
    std::string mText1;
    std::string mText2;
    std::map<std::string, std::vector<std::string>> mGenres;
    boost::gregorian::date mDate;
    std::vector<DemoSong> mDemoSongs;
    // The catalogue's content hash: it changes whenever the pack changes.
    std::string mContentHash;
    // The local folder of the store's pack icons ("<pack id>.png", else
    // "default.png"); empty when there is none.
    std::string mIconsFolder;
};

// One row of the store's pack table as the lists and tiles need it.
struct PurchasablePackShortInfo
{
    int32_t productId = 0;
    std::string name;
    std::string price;     // display text with its currency
    std::string basePrice; // price before any promotion
    bool isFree = false;
    bool isCurrentlyFree = false;
    bool isNew = false;
    bool inCart = false;
    std::string discount; // display text, empty when none
    int32_t presetCount = 0;
    // Factory presets of this pack that the preset database holds.
    int32_t installedPresetCount = 0;
    std::string iconsFolder;
    std::string baseline; // one-line description
    int32_t state = 0;    // pack status
};

// The whole record of a pack: the catalogue's pack records and the record of
// the pack shown in the pack page. The preset names, genres, demo songs and
// hash come from the catalogue only; the record read back from the store
// tables leaves them empty.
struct PurchasablePackInfo : PurchasablePackShortInfo
{
    std::vector<std::pair<int32_t, std::string>> parents; // {product id, name}, sorted
    std::string soundDesigner;
    std::string description;
    std::vector<std::string> previewPresetNames; // sorted, no duplicates
    std::vector<std::string> presetNames;        // sorted, no duplicates
    std::map<std::string, std::set<std::string>> genres;
    boost::gregorian::date issuedOn;
    std::vector<DemoSong> demoSongs;
    bool owned = false;
    int64_t hash = 0;
    bool hashComputed = false;

    // 64-bit hash of the record and of the catalogue's own texts that the
    // record does not keep (h = h * 33 + x, wrapping), stored in hash.
    void ComputeHash(const std::vector<std::string>& catalogueTexts = {});
};

// Every "US$" becomes "$", left to right.
std::string ReplaceUsDollar(std::string text);
// Name of a product code; empty when the code is unknown.
std::string GetPurchasableProductName(int32_t code);

// The pack records of the offers whose product key is storeKey. A record
// without "all_presets" keeps the list of the store's existing record for
// the same pack (existing may be empty or answer null).
std::vector<PurchasablePackInfo> MakePurchasablePacks(
    const std::vector<PurchasableContent>& offers, const std::string& storeKey,
    const std::function<const PurchasablePackInfo*(int32_t packId)>& existing = {});

// <store pack folder>/<pack>/Samples/<product display name>; nothing when the
// pack or product name is not a plain folder name (empty, ".", "..", or
// holding a separator), so a name from the offers cannot point elsewhere.
std::optional<std::filesystem::path> MakePackSamplesFolder(const std::filesystem::path& storePackFolder,
                                                           const std::string& packName,
                                                           const std::string& productDisplayName);

} // namespace Korvane::JuceKorvaneLib
