#pragma once
// The preset browser's search field: the delayed search of the plain search
// bar, plus the drop-down of suggestions under it, the keys that move
// between the field, the suggestions and the active filters, and the texts
// a screen reader says about them.
#include <cstdint>
#include <string>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/widgets/text/SmartSearchBar.h"

namespace Korvane::JuceKorvaneLib {

class DatabaseBrowserController;
class SearchResultComponent;
class SearchResultDialog;
class SimpleFilledComponent;

class SmartSearchBarPresetBrowser : public SmartSearchBar
{
public:
    // Throws std::runtime_error "The preset Browser Controller hasn't been
    // created yet" without a browser controller.
    SmartSearchBarPresetBrowser(const std::string& name, const TextBoxAttributes& attributes,
                                DatabaseBrowserController* controller, DeclarativeUI::SShared* shared);
    ~SmartSearchBarPresetBrowser() override;

    // "smartsearchbarpresetbrowser".
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);

    // False for an index that names no suggestion; else applies it.
    bool ApplySearchResult(int64_t index);
    void ApplySearchResultItem(SearchResultComponent& item);
    // "Currently ..." with the active filters.
    std::string GetActiveFiltersSummary() const;
    SearchResultDialog* GetDialog() const { return mDialog; }
    // The text editor takes the keyboard focus (the caret kept, or the whole
    // text selected).
    void FocusEditor(bool selectAll);
    // The suggestions for the text, or none for an empty one.
    void RefreshResults();
    void ValidateSearch();
    // The browser tells the bar when a preset of the list was chosen.
    void SetPresetChosen(bool chosen) { mPresetChosen = chosen; }
    bool IsPresetChosen() const { return mPresetChosen; }

    // ---- SmartComponent / TextBox ----
    void InitAfterAllGUILoaded() override;
    void UpdateEditorTitle() override;
    void mouseDown(const juce::MouseEvent& e) override;
    void focusGained(FocusChangeType cause) override;
    // The bar hands the focus to its own editor when an edit starts: the
    // suggestions of the text it holds come back.
    void focusLost(FocusChangeType cause) override;
    void textEditorEscapeKeyPressed(juce::TextEditor& editor) override;
    // A click outside the bar that ends its edit closes the suggestions too.
    void SetClosedByOutsideClick(bool closed) override;
    using SmartSearchBar::keyPressed;
    bool keyPressed(const juce::KeyPress& key) override;

protected:
    void OnRefreshDelayElapsed() override { RefreshResults(); }
    void OnReturnDelayElapsed() override { ValidateSearch(); }

private:
    bool IsEditingText() const;
    // Left: the last active filter; right: the first; else the
    // announcement.
    void FocusActiveFilter(bool last);
    void Validated();
    DeclarativeUI::SmartComponent* ResultList() const;

    // Null for a browser controller over no preset database.
    DatabaseBrowserController* mController = nullptr;
    DeclarativeUI::SShared* mShared = nullptr;
    SimpleFilledComponent* mActiveFilters = nullptr;
    SearchResultDialog* mDialog = nullptr;
    bool mPresetChosen = false;
    boost::signals2::signal<void()> mFilterValidatedVoid;
    boost::signals2::signal<void(int)> mFilterValidated;
    boost::signals2::signal<void()> mDeleteKeyPressed;
};

}  // namespace Korvane::JuceKorvaneLib
