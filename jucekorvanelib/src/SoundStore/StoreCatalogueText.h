#pragma once
// Small texts of the store's catalogue tables: numbers for statements, the
// product-id condition of a preset query and the "id,name" parts of a pack's
// parents column ("7,Bundle A;12,Bundle B").
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace Korvane::JuceKorvaneLib::StoreCatalogueText {

// Appends the number in decimal ("-" first when negative).
void AppendNumber(std::string& text, int64_t number);
// "3,14,15"; empty for no number.
std::string JoinNumbers(const std::vector<int32_t>& numbers);
// "prod_ids.product_id=10" + separator + "prod_ids.product_id=11"...; the ids
// are numbers (anything else is left out); empty for none.
std::string JoinProductIdConditions(const std::string& separator, const std::vector<std::string>& ids);
// "7,Bundle A".
std::string FormatParent(const std::pair<int32_t, std::string>& parent);
// The parents joined with ";".
std::string FormatParents(const std::vector<std::pair<int32_t, std::string>>& parents);

// Heads of the link statements; the value tuples follow.
inline constexpr char kInsertPackSubgenres[] =
    "INSERT OR IGNORE INTO Purchasable_Packs_SubGenres(product_id, subgenre_id) VALUES";
inline constexpr char kInsertPackDemoSongs[] =
    "INSERT OR IGNORE INTO Purchasable_Packs_DemoSongs (product_id, song_id) VALUES";

} // namespace Korvane::JuceKorvaneLib::StoreCatalogueText
