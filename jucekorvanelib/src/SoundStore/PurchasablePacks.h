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

struct PurchasablePackInfo
{
    int32_t mPackId = 0;
    std::string mName;
    std::string mPrice;
    std::string mSecondPrice;
    uint8_t mFlag1 = 0;
    uint8_t mFlag2 = 0;
    std::string mText1;
    std::string mText2;
    int32_t mPresetCount = 0;
    std::string mProductText;
    std::vector<std::pair<int32_t, std::string>> mProducts; // {product code, product name}
    std::string mSoundDesigner;
    std::string mDescription;
    std::vector<std::string> mPreviewablePresets; // sorted, no duplicates
    std::vector<std::string> mAllPresets;         // sorted, no duplicates
    std::map<std::string, std::set<std::string>> mGenres;
    boost::gregorian::date mDate;
    std::vector<DemoSong> mDemoSongs;
    std::string mContentHash;
    std::string mIconsFolder;
    std::optional<uint64_t> mChangeHash;

    // 64-bit hash of the record (h = h * 33 + x, wrapping), stored in mChangeHash.
    void ComputeChangeHash();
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
