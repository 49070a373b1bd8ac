/*
 * Finds a few names for each search category by running one LIKE statement per category.
 * FindSuggestions asks GetQueryFromType for the statement, runs it through the controller and
 * collects the first column. The local categories use the controller's distinct-names query, while
 * the two store categories have statements of their own that leave out the products
 * InstalledProductIds selects. The limit follows from the category by way of its slot, so category
 * 3 goes to slot 3 and ends in " LIMIT 3".
 */
#include "jucekorvanelib/PresetBrowser/SearchSuggestions.h"

#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"

namespace Korvane::JuceKorvaneLib::SearchSuggestions {

namespace {

using Value = Database::Value;

// Indexed by result slot, not by category: category 7 has slot 6 and so the limit 2.
constexpr std::array<int, kResultSlotCount> kSlotLimits = {3, 3, 2, 3, 2, 2, 2, 0};

std::string LimitText(int64_t category)
{
    return " LIMIT " + std::to_string(GetSlotLimit(GetResultSlot(category)));
}

// The product ids of the packs whose presets are already in the local
// database, for the browser's instrument selection.
std::string InstalledProductIds(const DatabaseBrowserController& controller)
{
    std::string sql =
        "SELECT DISTINCT ppi.product_id FROM Preset_ProductIds ppi INNER JOIN Preset_Id ipi ON ipi.key_id = "
        "ppi.preset_key INNER JOIN Packs ip ON ip.key_id = ipi.pack WHERE ipi.instrument_key = " +
        std::to_string(DatabaseBrowserController::kOwnInstrument);
    // With an active variation filter only packs with presets of that variation count as
    // installed, so the store statements can propose a pack whose presets all belong to another
    // variation.
    if (controller.IsVariationFilterActive())
        sql += " AND ipi.instrument_variation_key_id = " + std::to_string(controller.GetVariationKeyId());
    return sql;
}

}  // namespace

int GetResultSlot(int64_t category)
{
    switch (category) {
    case 0: return 0;
    case 1: return 1;
    case 2: return 2;
    case 3: return 3;
    case 4: return 4;
    // Both store categories share one slot, which is why the slots after it are one lower than
    // their category.
    case 5:
    case 6: return kStoreSlot;
    case 7: return 6;
    case 8: return 7;
    default: return kNoSlot;
    }
}

int GetSlotLimit(int slot)
{
    // kNoSlot equals the slot count, so a category without a row gets 0 here instead of reading
    // past the table.
    return slot >= 0 && slot < kResultSlotCount ? kSlotLimits[static_cast<size_t>(slot)] : 0;
}

std::string GetCategoryWord(int64_t category)
{
    switch (category) {
    case 0: return "instrument";
    case 1: return "type";
    case 2: return "sub-type";
    case 3: return "style";
    case 4: return "bank";
    case 5:
    case 6: return "sound store";
    case 7: return "designer";
    case 8: return "artist";
    default: return "unknown category";
    }
}

SqlPiece GetQueryFromType(const DatabaseBrowserController& controller, int64_t category, const std::string& text)
{
    // A typed "%" or "_" keeps its LIKE meaning (the text is a bound value
    // all the same).
    const std::string pattern = PresetListQuery::MakeContainsPattern(text);
    switch (category) {
    case 1: return controller.BuildDistinctNamesQuery(pattern, "Types_V2", "type_v2") + LimitText(category);
    case 2: return controller.BuildDistinctNamesQuery(pattern, "Subtypes_V2", "subtype_v2") + LimitText(category);
    case 3:
        return controller.BuildDistinctNamesQuery(pattern, "Characteristics", "characteristic_key") +
               LimitText(category);
    case 4: return controller.BuildDistinctNamesQuery(pattern, "Packs", "pack") + LimitText(category);
    // CASE has no ELSE, so a row without a match gives NULL and HAVING drops its name. MIN keeps
    // the best rank among rows of one name: matches in the baseline (2) and the description (4)
    // rank the pack as 2. The five placeholders all take the same pattern, so a further CASE
    // branch needs a further value.
    case 5:
        // A pack is ranked by the first of its texts that matches: name,
        // baseline, sound designer, description, parents.
        return SqlPiece(
            "SELECT pp.name, MIN(CASE WHEN LOWER(pp.name) LIKE ? THEN 1 WHEN LOWER(pp.baseline) LIKE ? THEN 2 "
            "WHEN LOWER(pp.sound_designer) LIKE ? THEN 3 WHEN LOWER(pp.description) LIKE ? THEN 4 "
            "WHEN LOWER(pp.parents) LIKE ? THEN 5 END) AS search_found FROM Purchasable_Packs pp "
            "WHERE pp.product_id NOT IN (" +
                InstalledProductIds(controller) +
                ") GROUP BY pp.name HAVING search_found IS NOT NULL ORDER BY search_found ASC, pp.name ASC" +
                LimitText(category),
            {Value{pattern}, Value{pattern}, Value{pattern}, Value{pattern}, Value{pattern}});
    case 6:
        return SqlPiece("SELECT DISTINCT ppp.name FROM Purchasable_Packs_Presets ppp INNER JOIN Purchasable_Packs "
                        "pp ON pp.product_id = ppp.product_id WHERE LOWER(ppp.name) LIKE ? AND ppp.product_id "
                        "NOT IN (" +
                            InstalledProductIds(controller) + ")" + LimitText(category),
                        {Value{pattern}});
    default: return {};
    }
}

std::vector<std::string> FindSuggestions(const DatabaseBrowserController& controller, int64_t category,
                                         const std::string& text)
{
    std::vector<std::string> names;
    const SqlPiece query = GetQueryFromType(controller, category, text);
    // A category without a statement ends here, before the database is asked.
    if (query.empty())
        return names;
    // The result code is not looked at: a statement that fails gives the names read until then, so
    // the caller cannot tell a failure from a search without matches.
    controller.RunQuery(query, [&names](const Database::Row& row) {
        if (row.ColumnCount() > 0 && !row.IsNull(0))
            names.push_back(row.GetText(0));
        return true;
    });
    return names;
}

}  // namespace Korvane::JuceKorvaneLib::SearchSuggestions
