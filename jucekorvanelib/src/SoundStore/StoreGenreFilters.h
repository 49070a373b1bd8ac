#pragma once
// The store's genre and sub-genre filters: filter categories of the preset
// browser's kind whose items come from the store tables (every instrument's
// packs) and whose selection narrows the store's pack lists. A genre of which
// some sub-genres are selected is represented by those sub-genres only;
// genres and sub-genres combine with OR. The sub-genre list offers the
// sub-genres of the selected genres (and of the genres of selected
// sub-genres); it is empty while nothing is selected.
#include <string>
#include <vector>

#include "jucekorvanelib/PresetBrowser/SmartFilledController.h"

namespace Korvane::JuceKorvaneLib {

class SoundStoreController;

class FilterStoreController : public SmartFilledController
{
public:
    void SetStoreController(SoundStoreController* store) { mStoreController = store; }
    // A changed selection refreshes the store's lists.
    void NotifySelectionChanged() override;
    // Replaces the items; with prune, selected names no longer offered are
    // dropped. The attached lists are filled again.
    void SetItems(std::vector<std::string> items, bool prune);

protected:
    SoundStoreController* mStoreController = nullptr;
};

class FilterSubgenresController;

class FilterGenresController : public FilterStoreController
{
public:
    void SetSubgenres(FilterSubgenresController* subgenres) { mSubgenres = subgenres; }
    // Clears the sub-genres with the genres.
    void ClearSelection(bool notify) override;
    // The sub-genre list follows the genre list.
    void RefreshComponents() override;
    // A new genre picked alone leaves no sub-genre of another selected.
    void OnSelectionReplaced() override;
    // The genres and sub-genres that filter the packs: the selected genres
    // less those with a selected sub-genre, and the selected sub-genres.
    void GetEffectiveSelection(std::vector<std::string>& genres, std::vector<std::string>& subgenres) const;

private:
    FilterSubgenresController* mSubgenres = nullptr;
};

class FilterSubgenresController : public FilterStoreController
{
public:
    void SetGenres(const FilterGenresController* genres) { mGenres = genres; }
    // Items: the sub-genres of the selected genres and of the genres of the
    // selected sub-genres, genre by genre.
    void RefreshComponents() override;

private:
    const FilterGenresController* mGenres = nullptr;
};

} // namespace Korvane::JuceKorvaneLib
