/*
 * Turns store offers into pack records for one product key and gives each record a hash by which a
 * change can be noticed. MakePurchasablePacks drives the work: it filters the offers, reads
 * optional metadata with defaults, puts the lists into a fixed order and calls ComputeHash last,
 * because the hash covers the fields filled before it. Preset names that an offer leaves out are
 * taken from an already known pack through a callback. Product names come from a shared table that
 * is read-only once built.
 */
#include "jucekorvanelib/SoundStore/PurchasablePacks.h"

#include <algorithm>

#include <boost/date_time/gregorian/gregorian.hpp>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/ProductTable.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// A running hash: each number multiplies the state by 33 and is added, wrapping at 64 bits. Order
// matters: from 0, "ab" gives 97 * 33 + 98 = 3299, while "ba" gives 3331.
struct Hasher
{
    uint64_t h = 0;
    void Number(int64_t x) { h = h * 33u + static_cast<uint64_t>(x); }
    void Text(const std::string& text)
    {
        // The cast fixes the sign where plain char is unsigned, so byte 0xE9 adds -23 on every
        // platform.
        for (char c : text)
            Number(static_cast<signed char>(c));
    }
};

// Sorting comes first because std::unique drops only neighbouring duplicates.
std::vector<std::string> SortedUnique(std::vector<std::string> values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

// Array items are children whose own keys don't matter here, so only their values are read. An
// absent key gives an empty list.
std::vector<std::string> StringArray(const boost::property_tree::ptree& tree, const std::string& key)
{
    std::vector<std::string> values;
    if (const auto child = tree.get_child_optional(key))
        for (const auto& [name, item] : *child)
            values.push_back(item.get_value<std::string>());
    return values;
}

const std::map<int32_t, std::string>& ProductNamesByCode()
{
    // Built once, thread-safely, on first use.
    static const std::map<int32_t, std::string> names = [] {
        std::map<int32_t, std::string> m;
        // Id 0 is left out, so looking up code 0 gives an empty name.
        for (uint32_t id = 1; id < kProductCount; ++id)
            m[static_cast<int32_t>(id)] = GetProductTableName(id);
        return m;
    }();
    return names;
}

} // namespace

void PurchasablePackInfo::ComputeHash(const std::vector<std::string>& catalogueTexts)
{
    Hasher h;
    const uint64_t flags = (isFree ? 1u : 0u) | (isCurrentlyFree ? 2u : 0u);
    // This equals feeding productId, flags and owned to Number in turn, as 1089 is 33 * 33.
    // Product 5, free and owned, gives 5 * 1089 + 33 + 1 = 5479.
    h.h = static_cast<uint64_t>(static_cast<int64_t>(productId)) * 1089u + flags * 33u + (owned ? 1u : 0u);
    h.Number(presetCount);
    for (const std::string* text : {&name, &price, &basePrice, &baseline, &discount, &soundDesigner, &description,
                                    &iconsFolder})
        h.Text(*text);
    h.Text(boost::gregorian::to_simple_string(issuedOn));
    h.Text(std::to_string(parents.size()));
    for (const auto& [code, parentName] : parents)
        h.Text(std::to_string(code) + "," + parentName);
    for (const std::vector<std::string>* list : {&previewPresetNames, &presetNames})
    {
        h.Text(std::to_string(list->size()));
        for (const std::string& presetName : *list)
            h.Text(presetName);
    }
    h.Text(std::to_string(genres.size()));
    for (const auto& [genre, subGenres] : genres)
    {
        h.Text(genre);
        h.Number(static_cast<int64_t>(subGenres.size()));
        for (const std::string& sub : subGenres)
            h.Text(sub);
    }
    h.Text(std::to_string(demoSongs.size()));
    for (const DemoSong& song : demoSongs)
        for (const std::string& text : song.mTexts)
            h.Text(text);
    for (const std::string& text : catalogueTexts)
        h.Text(text);
    hash = static_cast<int64_t>(h.h);
    hashComputed = true;
}

// The search resumes just after the "$" it has put in, so "US$5 US$7" becomes "$5 $7".
std::string ReplaceUsDollar(std::string text)
{
    for (size_t at = text.find("US$"); at != std::string::npos; at = text.find("US$", at + 1))
        text.replace(at, 3, "$");
    return text;
}

std::string GetPurchasableProductName(int32_t code)
{
    const auto& names = ProductNamesByCode();
    const auto it = names.find(code);
    return it == names.end() ? std::string() : it->second;
}

std::vector<PurchasablePackInfo> MakePurchasablePacks(
    const std::vector<PurchasableContent>& offers, const std::string& storeKey,
    const std::function<const PurchasablePackInfo*(int32_t packId)>& existing)
{
    std::vector<PurchasablePackInfo> packs;
    for (const PurchasableContent& offer : offers)
    {
        if (offer.mProductKey != storeKey)
            continue;
        PurchasablePackInfo pack;
        pack.productId = offer.mPackId;
        pack.name = offer.mName;
        pack.price = ReplaceUsDollar(offer.mPrice);
        pack.basePrice = ReplaceUsDollar(offer.mSecondPrice);
        pack.isFree = (offer.mFlag1 & 1) != 0;
        pack.isCurrentlyFree = (offer.mFlag1 & 2) != 0;
        pack.owned = offer.mFlag2 != 0;
        pack.baseline = offer.mText1;
        pack.discount = offer.mText2;
        const std::string intro = offer.mMetadata.get<std::string>("intro_phrase", "");
        pack.description = intro.empty() ? offer.mDescription : intro + "\n" + offer.mDescription;
        pack.soundDesigner = offer.mMetadata.get<std::string>("sound_designer", "");
        pack.presetCount = offer.mMetadata.get<int32_t>("preset_count", 0);
        for (int32_t code : offer.mProductCodes)
            pack.parents.emplace_back(code, GetPurchasableProductName(code));
        // Pairs sort by code, then name, so the order of codes in the offer does not affect the
        // hash.
        std::sort(pack.parents.begin(), pack.parents.end());
        pack.previewPresetNames = SortedUnique(StringArray(offer.mMetadata, "previewable"));
        // A list that is present wins even when empty. Only an absent one falls back to the known
        // pack, and both the callback and its result may be null.
        if (offer.mMetadata.get_child_optional("all_presets"))
            pack.presetNames = StringArray(offer.mMetadata, "all_presets");
        else if (existing)
            if (const PurchasablePackInfo* known = existing(offer.mPackId))
                pack.presetNames = known->presetNames;
        pack.presetNames = SortedUnique(std::move(pack.presetNames));
        for (const auto& [genre, subGenres] : offer.mGenres)
            pack.genres[genre].insert(subGenres.begin(), subGenres.end());
        pack.issuedOn = offer.mDate;
        pack.demoSongs = offer.mDemoSongs;
        pack.iconsFolder = offer.mIconsFolder;
        // The product text and the content hash are kept by the hash alone:
        // a new content hash marks the pack as changed.
        pack.ComputeHash({offer.mProductText, offer.mContentHash});
        packs.push_back(std::move(pack));
    }
    return packs;
}

// Builds the path without creating it. Both names are checked before joining, since an absolute
// component would replace the folder in front of it.
std::optional<std::filesystem::path> MakePackSamplesFolder(const std::filesystem::path& storePackFolder,
                                                           const std::string& packName,
                                                           const std::string& productDisplayName)
{
    if (storePackFolder.empty() || !IsSafePathComponent(packName) || !IsSafePathComponent(productDisplayName))
        return std::nullopt;
    return storePackFolder / packName / "Samples" / productDisplayName;
}

} // namespace Korvane::JuceKorvaneLib
