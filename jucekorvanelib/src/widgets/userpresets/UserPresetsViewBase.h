#pragma once
// The base of the lists of the user's own preset collections (the playlists
// menu, the playlist editor, the tags list): a vertical list of row buttons
// that the view owns, the selection and the anchor row, the drag state the
// derived views share, a thin line that marks a drop position, the row look
// read from the GUI description and the "IsEmpty" signal. Derived views fill
// the list and say what a click, a context click and a drop do.
#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class SShared;
}

class UserPresetsViewBase : public DeclarativeUI::SmartComponent,
                            public PopupsHelper,
                            public DeclarativeUI::ISmartComponentListener,
                            public juce::DragAndDropTarget
{
public:
    static constexpr uint32_t kNone = DeclarativeUI::SmartComponent::kNoColour;

    explicit UserPresetsViewBase(const std::string& name);
    ~UserPresetsViewBase() override;

    // The row look of the node (else of its predefined style, which must
    // exist); the factory calls it right after it made the view.
    static void ReadUserPresetsListStyle(UserPresetsViewBase& view, const XmlNode* node,
                                         DeclarativeUI::SShared& shared);

    // Takes the row over: styled, added as a child, listened to, appended.
    void AddItem(Button* row);
    // The drop marker across the view, 3 pixels high, its top at y - 1 kept
    // inside the view.
    void ShowDraggingLine(int y);
    void HideDraggingLine();

    virtual void ClearItems();
    virtual void UpdateItemStates();
    virtual bool IsItemHighlighted(int32_t row) const { return mSelection.count(row) != 0; }
    virtual void ActivateItem(int32_t row) { (void)row; }
    virtual void ShowItemMenu(DeclarativeUI::SmartComponent* row) { (void)row; }

    // The index of a row component; -1 when it is none of the rows.
    int32_t IndexOfRow(const DeclarativeUI::SmartComponent* row) const;
    Button* GetRow(int32_t index) const;
    int32_t GetRowCount() const { return static_cast<int32_t>(mRows.size()); }
    const std::set<int32_t>& GetSelection() const { return mSelection; }
    int32_t GetAnchorRow() const { return mAnchorRow; }
    DeclarativeUI::SmartComponent& GetDraggingLine() { return *mDraggingLine; }
    int32_t GetItemHeight() const { return mItemHeight; }
    float GetItemSpacing() const { return mItemSpacing; }
    float GetItemCornerSize() const { return mItemCornerSize; }
    uint32_t GetItemHoverColour() const { return mItemHoverColour; }
    uint32_t GetItemActiveColour() const { return mItemActiveColour; }
    uint32_t GetTextHoverColour() const { return mTextHoverColour; }
    uint32_t GetTextActiveColour() const { return mTextActiveColour; }
    uint32_t GetTextGreyColour() const { return mTextGreyColour; }
    uint32_t GetSeparatorColour() const { return mSeparatorColour; }
    void SetShowSeparators(bool show) { mShowSeparators = show; }
    juce::Component* GetMinimumHeightComponent() const { return mMinimumHeightComponent; }
    // The build context the view was read in (null before).
    DeclarativeUI::SShared* GetBuildContext() const { return mShared; }

    // ---- SmartComponent ----
    void InitAfterAllGUILoaded() override;
    void PaintDebugBounds(juce::Graphics& g) override;

    // ---- juce::DragAndDropTarget: interested in nothing by default ----
    bool isInterestedInDragSource(const SourceDetails& details) override { return (void)details, false; }
    void itemDropped(const SourceDetails& details) override { (void)details; }

protected:
    // The view's own text colour, inherited along its parents (0 when none).
    uint32_t GetViewTextColour() const;
    void ApplyItemStyle(Button& row);
    // The row's text starts at the view's left text margin (after a layout);
    // its right edge, top and bottom stay the row's own.
    void ApplyRowInset(Button& row) const;
    void EmitIsEmpty(int value) { mIsEmpty(value); }

    std::vector<std::unique_ptr<Button>> mRows;
    bool mShowSeparators = true;
    int32_t mDropHighlightRow = -1;
    bool mDragOver = false;
    bool mDropInProgress = false;
    std::set<int32_t> mSelection;
    int32_t mAnchorRow = -1;
    std::unique_ptr<DeclarativeUI::SmartComponent> mDraggingLine;
    uint32_t mItemHoverColour = 0;
    uint32_t mItemActiveColour = 0;
    uint32_t mTextHoverColour = 0;
    uint32_t mTextActiveColour = 0;
    uint32_t mTextGreyColour = 0;
    uint32_t mSeparatorColour = 0;
    int32_t mItemHeight = 85;
    float mItemCornerSize = 0.0f;
    float mItemSpacing = 0.0f;
    std::string mMinimumHeightName;
    juce::Component* mMinimumHeightComponent = nullptr;
    std::unique_ptr<Button> mHeldRow;
    DeclarativeUI::SShared* mShared = nullptr;
    boost::signals2::signal<void(int)> mIsEmpty;
};

}  // namespace Korvane::JuceKorvaneLib
