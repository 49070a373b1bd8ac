/*
 * Feeds the store's two linked filter lists and works out which names filter the packs. A replaced
 * genre selection empties the sub-genre selection, a genre refresh passes on to the sub-genre
 * list, and that list rebuilds its items from both selections. The controllers hold plain pointers
 * to each other and to the store, tested before use, so an unconnected partner is skipped.
 */
#include "jucekorvanelib/SoundStore/StoreGenreFilters.h"

#include <algorithm>

#include "jucekorvanelib/SoundStore/SoundStoreController.h"

namespace Korvane::JuceKorvaneLib {

namespace {

bool Contains(const std::vector<std::string>& list, const std::string& name)
{
    return std::find(list.begin(), list.end(), name) != list.end();
}

} // namespace

void FilterStoreController::NotifySelectionChanged()
{
    if (mStoreController != nullptr)
        mStoreController->FilterSelectionChanged(*this);
}

void FilterStoreController::SetItems(std::vector<std::string> items, bool prune)
{
    mItems = std::move(items);
    if (prune)
        for (auto it = mSelectedItems.begin(); it != mSelectedItems.end();)
            it = Contains(mItems, *it) ? std::next(it) : mSelectedItems.erase(it);
    SetMatchingItems({mItems.begin(), mItems.end()});
}

void FilterGenresController::ClearSelection(bool notify)
{
    SetSelectedItems({}, false);
    if (mSubgenres != nullptr)
        mSubgenres->SetSelectedItems({}, false);
    // One notification covers both lists, sent when both selections are already empty.
    if (notify)
        NotifySelectionChanged();
}

void FilterGenresController::RefreshComponents()
{
    FilterStoreController::RefreshComponents();
    if (mSubgenres != nullptr)
        mSubgenres->RefreshComponents();
}

void FilterGenresController::OnSelectionReplaced()
{
    if (mSubgenres != nullptr)
        mSubgenres->SetSelectedItems({}, false);
}

void FilterGenresController::GetEffectiveSelection(std::vector<std::string>& genres,
                                                   std::vector<std::string>& subgenres) const
{
    genres = GetSelectedItems();
    subgenres = mSubgenres != nullptr ? mSubgenres->GetSelectedItems() : std::vector<std::string>();
    if (mStoreController == nullptr || genres.empty())
        return;
    // With genres {A, B} and selected sub-genre a1 of A, A is erased and the result is genres {B},
    // sub-genres {a1}. Without a store controller the genres come back unreduced.
    std::erase_if(genres, [&](const std::string& genre) {
        for (const std::string& subgenre : mStoreController->GetSubgenresOfGenre(genre))
            if (Contains(subgenres, subgenre))
                return true;
        return false;
    });
}

void FilterSubgenresController::RefreshComponents()
{
    if (mStoreController != nullptr)
    {
        std::vector<std::string> genres = mGenres != nullptr ? mGenres->GetSelectedItems() : std::vector<std::string>();
        // A selected sub-genre keeps its genre's items in the list even when that genre is not
        // selected itself. The Contains test stops a genre from being listed twice.
        for (const std::string& subgenre : GetSelectedItems())
            if (const auto genre = mStoreController->GetGenreOfSubgenre(subgenre); genre && !Contains(genres, *genre))
                genres.push_back(*genre);
        std::vector<std::string> items;
        for (const std::string& genre : genres)
            for (std::string& subgenre : mStoreController->GetSubgenresOfGenre(genre))
                items.push_back(std::move(subgenre));
        mItems = std::move(items);
        mMatchingItems = {mItems.begin(), mItems.end()};
    }
    FilterStoreController::RefreshComponents();
}

} // namespace Korvane::JuceKorvaneLib
