#pragma once
// The maker's products by id (0 to 110): names, display names, kinds, and the
// start-up tables that hang off product ids (name overrides, successors,
// variation parameters). Built when the module loads, never changed after.
#include <cstdint>
#include <map>
#include <string>
#include <utility>
#include <vector>

namespace Korvane::JuceKorvaneLib {

struct ProductInfo
{
    std::string name;      // without version, e.g. "Quirvel"
    int32_t version = 0;   // generation number; shown after the suffix when above 1
    std::string key;       // run together in small letters, e.g. "quirvelv"
    int32_t kind = 0;      // product category 0..10; 9 = effect
    std::string suffix;    // after the name in the display name: " V" or empty
    std::string slug;      // hyphenated lower-case identifier, e.g. "quirvel-v"
};

constexpr uint32_t kProductCount = 111;
constexpr uint32_t kOwnProductId = 66;
constexpr int32_t kEffectKind = 9;

// The whole table, indexed by id, for readers that walk every row. A reader
// of one id goes through GetProductRow, which checks the id.
const std::vector<ProductInfo>& ProductTable();
// True for the ids of the table, 0 to 110.
constexpr bool IsProductId(int64_t id) { return id >= 0 && id < static_cast<int64_t>(kProductCount); }
// The row of an id; the empty row (row 0) for any id outside 0 to 110, so an
// id read from a file or a database never reaches outside the table.
const ProductInfo& GetProductRow(int64_t id);
// Short names replacing the table name in GetProductName.
const std::map<uint32_t, std::string>& ProductNameOverrides();
// Category number to its name ("No Category" ... "Companion").
const std::map<int32_t, std::string>& ProductCategoryNames();
// Superseded product id to its successor.
const std::map<uint32_t, uint32_t>& ProductSuccessorMap();

// Variation parameter of a product and its variation names.
struct ProductVariations
{
    std::string parameterName;
    std::vector<std::string> variationNames; // by variation index
};
const std::map<int32_t, ProductVariations>& ProductVariationTable();
// Name of variation `index` of a product; empty for a product without
// variations or an index outside its list.
std::string VariationNameOf(int32_t product, int32_t index);

// Former product names that still stand as folders below the presets folder
// ("<presets>/<former name>/Factory/..."), each to the product's current
// display name.
const std::map<std::string, std::string>& FormerProductNames();
// The same entries as (former folder name, display name) pairs, in the order
// of the map, as the repair of the preset database reads them.
const std::vector<std::pair<std::string, std::string>>& GetFormerProductFolders();

// The table id of a preset's instrument id; kProductCount (no product) when
// the id is negative.
inline uint32_t ProductTableId(int32_t instrumentId)
{
    return instrumentId < 0 ? kProductCount : static_cast<uint32_t>(instrumentId);
}

bool IsEffectProduct(uint32_t id);
std::string GetProductTableName(uint32_t id);
std::string GetProductName(uint32_t id);
std::string GetCanonicalProductName(const std::string& name);
std::string GetProductDisplayName(uint32_t id, bool withVersion);
uint32_t GetProductIdFromName(const std::string& name);
uint32_t GetProductIdFromDisplayName(const std::string& displayName);
std::vector<std::string> GetEffectProductIds();
// Position of id in the ascending set {0} + ids, and the id's table name;
// (0, "") when the set lacks it. Throws std::invalid_argument /
// std::out_of_range for a text that is not a 32-bit decimal number.
std::pair<size_t, std::string> FindProductInIdList(const std::vector<std::string>& ids, uint32_t id);
std::string GetOwnProductDisplayName();

// Kind of the running product (this product is an instrument).
int32_t GetOwnProductKind();

} // namespace Korvane::JuceKorvaneLib
