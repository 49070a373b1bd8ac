#include "jucekorvanelib/SoundStore/PurchasablePacks.h"

#include <algorithm>

#include <boost/date_time/gregorian/gregorian.hpp>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/ProductTable.h"

namespace Korvane::JuceKorvaneLib {

namespace {

struct Hasher
{
    uint64_t h = 0;
    void Number(int64_t x) { h = h * 33u + static_cast<uint64_t>(x); }
    void Text(const std::string& text)
    {
        for (char c : text)
            Number(static_cast<signed char>(c));
    }
};

std::vector<std::string> SortedUnique(std::vector<std::string> values)
{
    std::sort(values.begin(), values.end());
    values.erase(std::unique(values.begin(), values.end()), values.end());
    return values;
}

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
        for (uint32_t id = 1; id < kProductCount; ++id)
            m[static_cast<int32_t>(id)] = GetProductTableName(id);
        return m;
    }();
    return names;
}

} // namespace

void PurchasablePackInfo::ComputeChangeHash()
{
    Hasher hash;
    hash.h = static_cast<uint64_t>(static_cast<int64_t>(mPackId)) * 1089u + static_cast<uint64_t>(mFlag1) * 33u +
             static_cast<uint64_t>(mFlag2);
    hash.Number(mPresetCount);
    for (const std::string* text : {&mName, &mPrice, &mSecondPrice, &mText1, &mText2, &mProductText, &mSoundDesigner,
                                    &mDescription, &mIconsFolder})
        hash.Text(*text);
    hash.Text(boost::gregorian::to_simple_string(mDate));
    hash.Text(std::to_string(mProducts.size()));
    for (const auto& [code, name] : mProducts)
        hash.Text(std::to_string(code) + "," + name);
    for (const std::vector<std::string>* list : {&mPreviewablePresets, &mAllPresets})
    {
        hash.Text(std::to_string(list->size()));
        for (const std::string& name : *list)
            hash.Text(name);
    }
    hash.Text(std::to_string(mGenres.size()));
    for (const auto& [genre, subGenres] : mGenres)
    {
        hash.Text(genre);
        hash.Number(static_cast<int64_t>(subGenres.size()));
        for (const std::string& sub : subGenres)
            hash.Text(sub);
    }
    hash.Text(std::to_string(mDemoSongs.size()));
    for (const DemoSong& song : mDemoSongs)
        for (const std::string& text : song.mTexts)
            hash.Text(text);
    hash.Text(mContentHash);
    mChangeHash = hash.h;
}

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
        pack.mPackId = offer.mPackId;
        pack.mName = offer.mName;
        pack.mPrice = ReplaceUsDollar(offer.mPrice);
        pack.mSecondPrice = ReplaceUsDollar(offer.mSecondPrice);
        pack.mFlag1 = offer.mFlag1;
        pack.mFlag2 = offer.mFlag2;
        pack.mText1 = offer.mText1;
        pack.mText2 = offer.mText2;
        pack.mProductText = offer.mProductText;
        const std::string intro = offer.mMetadata.get<std::string>("intro_phrase", "");
        pack.mDescription = intro.empty() ? offer.mDescription : intro + "\n" + offer.mDescription;
        pack.mSoundDesigner = offer.mMetadata.get<std::string>("sound_designer", "");
        pack.mPresetCount = offer.mMetadata.get<int32_t>("preset_count", 0);
        for (int32_t code : offer.mProductCodes)
            pack.mProducts.emplace_back(code, GetPurchasableProductName(code));
        pack.mPreviewablePresets = SortedUnique(StringArray(offer.mMetadata, "previewable"));
        if (offer.mMetadata.get_child_optional("all_presets"))
            pack.mAllPresets = StringArray(offer.mMetadata, "all_presets");
        else if (existing)
            if (const PurchasablePackInfo* known = existing(offer.mPackId))
                pack.mAllPresets = known->mAllPresets;
        pack.mAllPresets = SortedUnique(std::move(pack.mAllPresets));
        for (const auto& [genre, subGenres] : offer.mGenres)
            pack.mGenres[genre].insert(subGenres.begin(), subGenres.end());
        pack.mDate = offer.mDate;
        pack.mDemoSongs = offer.mDemoSongs;
        pack.mContentHash = offer.mContentHash;
        pack.mIconsFolder = offer.mIconsFolder;
        pack.ComputeChangeHash();
        packs.push_back(std::move(pack));
    }
    return packs;
}

std::optional<std::filesystem::path> MakePackSamplesFolder(const std::filesystem::path& storePackFolder,
                                                           const std::string& packName,
                                                           const std::string& productDisplayName)
{
    if (storePackFolder.empty() || !IsSafePathComponent(packName) || !IsSafePathComponent(productDisplayName))
        return std::nullopt;
    return storePackFolder / packName / "Samples" / productDisplayName;
}

} // namespace Korvane::JuceKorvaneLib
