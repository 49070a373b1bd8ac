#pragma once
// The column header above a result list: a title band with an optional
// title and secondary text, one title per column, per-column sort buttons
// that show the sort direction, per-column selector buttons that offer a
// choice of what the column shows, and a bar line along the bottom. It
// shares the look and the column layout with the list. Derived headers
// define the columns and the texts; the list's owner sorts and refills the
// list when the header tells it (the header itself never sorts).
//
// The children of column n (counted from 1) are found by name when the
// children are loaded: "<header> Sort Button <n>" and "<header> Sel Button
// <n>" (declarative buttons) and "<header> Header Component <n>" (any
// component); a missing one is drawn by the header itself.
#include <cstdint>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/lists/ResultList.h"

namespace Korvane::JuceKorvaneLib {

class Button;

class ResultListHeader : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    // The sort glyphs of the icon font "fontawesome-webfont.ttf".
    static constexpr const char* kAscendingGlyph = "\xEF\x83\x97";   // U+F0D7
    static constexpr const char* kDescendingGlyph = "\xEF\x83\x98";  // U+F0D8

    struct Column
    {
        Button* sortButton = nullptr;
        Button* selectorButton = nullptr;
        DeclarativeUI::SmartComponent* headerComponent = nullptr;
        bool descending = false;
        int64_t choice = 0;
        std::string title;
        std::vector<std::string> choices;
        float widthRatio = 1.0f;
        float textInsetRatio = 0.0f;
        int justification = juce::Justification::centredLeft;
        int width = 0;
        int x = 0;
        int textX = 0;
        int textWidth = 0;
    };

    // Observers of the header; every callback does nothing unless overridden.
    class IListener
    {
    public:
        virtual ~IListener() = default;
        // The flag is always true from the header.
        virtual void OnColumnChoiceSelected(int column, int64_t choice, bool flag)
        {
            (void)column, (void)choice, (void)flag;
        }
        virtual void OnSortChanged(int column, int64_t choice, bool descending)
        {
            (void)column, (void)choice, (void)descending;
        }
    };

    ResultListHeader(const std::string& name, const ResultList::Attributes& attributes);
    ~ResultListHeader() override;

    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }
    using DeclarativeUI::SmartComponent::AddListener;
    using DeclarativeUI::SmartComponent::RemoveListener;
    void NotifyColumnChoiceSelected(int column, int64_t choice, bool flag);
    void NotifySortChanged(int column, int64_t choice, bool descending);

    // Ignored for a column out of range.
    void SetSortColumn(int column);
    int GetSortColumn() const { return mSortColumn; }

    // ---- SmartComponent ----
    // Font sizes become fractions of the width; the column children are bound.
    void UpdateAfterChildrenLoading() override;
    // Keeps the design width.
    void InitAfterAllGUILoaded() override;
    void UpdateChildrenBounds() override;
    void PaintContent(juce::Graphics& g) override;
    bool RegisterSlotImpl(const std::string& name) override;

    // ---- ISmartComponentListener (the column children) ----
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;

    std::vector<Column>& GetColumns() { return mColumns; }
    const std::vector<Column>& GetColumns() const { return mColumns; }
    void SetTitleText(const std::string& text) { mTitle = text; repaint(); }
    void SetSecondaryText(const std::string& text) { mSecondaryText = text; repaint(); }
    const std::string& GetTitleText() const { return mTitle; }
    const std::string& GetSecondaryText() const { return mSecondaryText; }
    bool IsReady() const { return mReady; }
    int GetDesignWidth() const { return mDesignWidth; }
    float GetScrollBarWidth() const { return mScrollBarWidth; }
    // The bottom of the title band (0 without a title).
    int GetTitleBandBottom() const;

private:
    // The column whose child that is, and which child: 0 sort button, 1
    // selector button, 2 header component; -1 when none.
    std::pair<int, int> ColumnOf(const DeclarativeUI::SmartComponent* component) const;
    void ShowSortGlyph(int column);
    void OpenSelector(int column);
    juce::Colour ActiveColour() const;

    std::set<IListener*> mListeners;
    bool mReady = false;
    std::string mTitle;
    std::string mSecondaryText;
    bool mDisplayTitle = true;
    juce::Colour mTitleColour;
    juce::Colour mHeaderColour;
    juce::Colour mBarColour;
    juce::Colour mTextActiveColour;
    juce::Colour mTextGreyColour;
    std::string mTitleFont;
    std::string mFont;
    float mTitleFontSize = 0.0f;
    float mFontSize = 0.0f;
    float mScrollBarWidth = 0.0f;
    float mPaddingX = 0.0f;
    int mDesignWidth = 0;
    int mSortColumn = 0;
    std::vector<Column> mColumns;
};

}  // namespace Korvane::JuceKorvaneLib
