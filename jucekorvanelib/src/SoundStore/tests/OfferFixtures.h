#pragma once
// Small offers of the content service for the sound store's tests.
#include <initializer_list>
#include <string>

#include "jucekorvanelib/SoundStore/PurchasablePacks.h"

namespace Korvane::JuceKorvaneLib::TestOffers {

// A metadata array ("previewable", "all_presets") of the given texts.
inline boost::property_tree::ptree Array(std::initializer_list<std::string> values)
{
    boost::property_tree::ptree array;
    for (const std::string& v : values)
    {
        boost::property_tree::ptree item;
        item.put_value(v);
        array.push_back({"", item});
    }
    return array;
}

// An offer for this product ("quirvelv") unless another key is given.
inline PurchasableContent Offer(int32_t id, const std::string& key = "quirvelv")
{
    PurchasableContent offer;
    offer.mPackId = id;
    offer.mName = "Pack " + std::to_string(id);
    offer.mProductKey = key;
    offer.mDescription = "Forty warm pads.";
    offer.mPrice = "US$19";
    offer.mProductCodes = {66, 5000};
    offer.mDate = boost::gregorian::date(2024, 1, 5);
    return offer;
}

} // namespace Korvane::JuceKorvaneLib::TestOffers
