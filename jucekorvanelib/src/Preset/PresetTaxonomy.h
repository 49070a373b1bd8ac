#pragma once
// The preset vocabulary: types with their subtypes and tag groups, for
// instruments and for effects; the display order of instrument types; the
// factory bank names of each product; the older vocabulary's mapping tables.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace Korvane::JuceKorvaneLib {

using TaxonomyMap = std::map<std::string, std::vector<std::string>>;

const TaxonomyMap& GetInstrumentTypeTable();
const TaxonomyMap& GetEffectTypeTable();
const std::vector<std::string>& GetInstrumentTypeOrder();
const TaxonomyMap& GetInstrumentCharacteristicsTable();
const TaxonomyMap& GetEffectCharacteristicsTable();
// First subtype of a type of the running product's table; empty when none.
std::string GetDefaultSubtype(const std::string& type);
const std::vector<std::string>& GetFactoryBankNames(uint32_t productId);

// Older vocabulary.
const std::map<std::string, std::string>& LegacyTypeMap();
const std::map<std::string, std::map<std::string, std::string>>& LegacySubtypeMap();
const std::map<std::string, std::string>& LegacyTagMap();

} // namespace Korvane::JuceKorvaneLib
