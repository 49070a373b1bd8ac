#pragma once
// The filter values that the browser proposes while the user types in its
// search field: types, subtypes, styles and banks of the local presets, and
// packs and pack presets of the sound store that are not installed. Each
// category has its row of the suggestions drop-down (its result slot) and
// its own limit; every statement takes the typed text as a bound value.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/PresetBrowser/PresetListQuery.h"

namespace Korvane::JuceKorvaneLib {

class DatabaseBrowserController;

namespace SearchSuggestions {

// Rows of the drop-down; a category without a row maps to kNoSlot.
constexpr int kResultSlotCount = 8;
constexpr int kNoSlot = 8;
constexpr int kStoreSlot = 5;
// The categories that are queried, in the order they are filled.
constexpr std::array<int64_t, 6> kQueriedCategories = {1, 2, 3, 4, 5, 6};

int GetResultSlot(int64_t category);
// The LIMIT of a slot's statements (0 out of range).
int GetSlotLimit(int slot);
// The word the screen reader says for a category ("unknown category" for
// one without a row; the store categories have their own sentence).
std::string GetCategoryWord(int64_t category);

// The statement of a queried category (empty for another one). The pattern
// is "%" + the text in lower case + "%", always bound.
SqlPiece GetQueryFromType(const DatabaseBrowserController& controller, int64_t category, const std::string& text);
// The names that the category's statement returns, in its order.
std::vector<std::string> FindSuggestions(const DatabaseBrowserController& controller, int64_t category,
                                         const std::string& text);

}  // namespace SearchSuggestions
}  // namespace Korvane::JuceKorvaneLib
