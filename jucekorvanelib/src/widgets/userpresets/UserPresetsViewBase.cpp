/*
 * Owns the rows of a list view, gives them a common look and tracks the line shown during a drag.
 * The style is read before rows are added, because AddItem copies the current style values into
 * each row and later changes do not reach it. ClearItems empties the list for a rebuild, but can
 * park one row in mHeldRow while a mouse button is down. Row numbers are positions in mRows, so
 * they hold only until the next clear.
 */
#include "jucekorvanelib/widgets/userpresets/UserPresetsViewBase.h"

#include <algorithm>
#include <cfloat>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"

namespace Korvane::JuceKorvaneLib {

UserPresetsViewBase::UserPresetsViewBase(const std::string& name)
    : SmartComponent(name),
      ISmartComponentListener(name + "_Listener"),
      mDraggingLine(std::make_unique<DeclarativeUI::SmartComponent>(name + "_DraggingLine"))
{
    // Added without being made visible; it appears only through ShowDraggingLine.
    addChildComponent(mDraggingLine.get());
    // The line lies over the rows, so clicks must pass through it to reach them.
    mDraggingLine->setInterceptsMouseClicks(false, false);
    RegisterSignal<void(int)>("IsEmpty", &mIsEmpty);
}

UserPresetsViewBase::~UserPresetsViewBase()
{
    // The rows hold this view as a listener, so it is taken off before they are destroyed; the
    // held row is outside mRows and needs its own step.
    for (auto& row : mRows)
        DeclarativeUI::SmartComponent::RemoveListener(row.get(), this);
    if (mHeldRow)
        DeclarativeUI::SmartComponent::RemoveListener(mHeldRow.get(), this);
    mRows.clear();
    mHeldRow.reset();
}

void UserPresetsViewBase::ReadUserPresetsListStyle(UserPresetsViewBase& view, const XmlNode* node,
                                                   DeclarativeUI::SShared& shared)
{
    // Stored before the null check, so a view without a node can still set up its popups in
    // InitAfterAllGUILoaded.
    view.mShared = &shared;
    if (node == nullptr)
        return;
    // A named style must exist.
    const XmlNode* style = DeclarativeUI::GetStyleNode(node->first_attribute("predefined-style"), shared.mStyles);
    // Writes a member only if the node or its style has the attribute; otherwise the view's
    // default survives. The present value also serves as the fallback colour.
    const auto colour = [&](const char* name, uint32_t& member) {
        if (FindAttribute(name, node, style) != nullptr)
            member = AColour::GetColourAttribute(name, node, style, juce::Colour(member), shared).getARGB();
    };
    if (FindAttribute("minimum-height-component", node, style) != nullptr)
        view.mMinimumHeightName =
            shared.ResolveText(GetStringAttribute("minimum-height-component", node, style, ""), shared.mStringConstants);
    colour("item-hover-color", view.mItemHoverColour);
    colour("item-active-color", view.mItemActiveColour);
    colour("text-color-hover", view.mTextHoverColour);
    colour("text-color-active", view.mTextActiveColour);
    colour("text-color-grey", view.mTextGreyColour);
    colour("separator-color", view.mSeparatorColour);
    // The clamp keeps the value within int32_t, since casting a double outside that range is
    // undefined. Fractions are cut toward zero: 24.9 becomes 24.
    if (FindAttribute("item-h", node, style) != nullptr)
        view.mItemHeight = static_cast<int32_t>(std::trunc(std::clamp(
            GetDoubleAttribute("item-h", node, style, view.mItemHeight, shared.mNumericConstants, 2147483647.0),
            -2147483648.0, 2147483647.0)));
    if (FindAttribute("dragging-line-color", node, style) != nullptr)
        view.mDraggingLine->SetBackgroundColour(
            AColour::GetColourAttribute("dragging-line-color", node, style, juce::Colour(), shared));
    if (FindAttribute("item-rounded-corners-size", node, style) != nullptr)
        view.mItemCornerSize = static_cast<float>(GetDoubleAttribute(
            "item-rounded-corners-size", node, style, view.mItemCornerSize, shared.mNumericConstants, FLT_MAX));
    if (FindAttribute("item-spacing", node, style) != nullptr)
        view.mItemSpacing = static_cast<float>(
            GetDoubleAttribute("item-spacing", node, style, view.mItemSpacing, shared.mNumericConstants, FLT_MAX));
}

uint32_t UserPresetsViewBase::GetViewTextColour() const
{
    return GetTextDrawable().GetTextColour().getARGB();
}

void UserPresetsViewBase::ApplyItemStyle(Button& row)
{
    // Zero means no justification was set, and the row's text is then centred.
    const int justification = GetTextDrawable().GetJustification();
    row.GetTextDrawable().SetJustification(justification != 0 ? justification : juce::Justification::centred);
    // A row made in code has no colour of its own for the off state: it
    // gets its current background (transparent when none), so that a row
    // switched off after a press or a highlight paints as before.
    if (row.GetBackgroundColorInactive() == kNone)
        row.SetBackgroundColorInactive(row.GetBackground().GetColour().getARGB());
    row.SetColour(mItemActiveColour);
    const uint32_t textColour = GetViewTextColour();
    if (mItemHoverColour != kNone)
        row.SetBackgroundColorHover(mItemHoverColour);
    row.SetToggleMode(false);
    row.SetTextColorInactive(textColour);
    row.SetTextColorActive(mTextActiveColour);
    // An unset hover colour (0) would hide the text under the mouse: the
    // row then keeps its own.
    if (mTextHoverColour != 0)
        row.SetTextColorHover(mTextHoverColour);
    // Follows the three text colour setters, so the text takes its new colour at once for the
    // state the row is already in.
    row.UpdateTextColour(row.GetToggleState());
    // The stored size is unscaled: 4 at a scale factor of 2 gives corners of 8. Zero or less
    // leaves the row's corners alone.
    if (mItemCornerSize > 0.0f) {
        row.SetRoundedCorners(ADrawable::AllSides);
        row.SetScaledCornerSize(mItemCornerSize * GetScaleFactor());
    }
    row.setVisible(true);
}

void UserPresetsViewBase::ApplyRowInset(Button& row) const
{
    // Only the left inset is the view's: the row's text keeps its own right
    // edge, top and bottom.
    const float inset = GetTextDrawable().GetLocalBounds().getX();
    const juce::Rectangle<float> text = row.GetTextDrawable().GetLocalBounds();
    // Moves the left edge and shrinks the width to match: inset 10 on text from 4 to 100 gives x
    // 10, width 90. The right edge stays at 100, so a repeated call changes nothing. Text ending
    // at or before the inset is left as it is, as its width would be zero or negative.
    if (text.getRight() > inset && text.getHeight() > 0.0f)
        row.GetTextDrawable().SetLocalBounds({inset, text.getY(), text.getRight() - inset, text.getHeight()});
}

void UserPresetsViewBase::AddItem(Button* row)
{
    if (row == nullptr)
        return;
    // Ownership is taken before any other step, so the row is freed if one of them throws. Callers
    // must not delete it.
    std::unique_ptr<Button> owned(row);
    if (RootRenderContext* context = GetRenderContext())
        row->SetRootContext(context);
    ApplyItemStyle(*row);
    addAndMakeVisible(row);
    row->AddListener(this);
    row->setWantsKeyboardFocus(true);
    mRows.push_back(std::move(owned));
    // The new row was added on top of the other children, so the line is raised above it again.
    mDraggingLine->toFront(false);
    mIsEmpty(0);
}

void UserPresetsViewBase::ShowDraggingLine(int y)
{
    // Centres the 3 pixel line on y and keeps it inside the view: at height 100, y 50 gives top
    // 49, y 0 gives 0 and y 100 gives 97. In a view lower than 3 pixels the outer max gives 0.
    const int top = std::max(0, std::min(y - 1, getHeight() - 3));
    mDraggingLine->setBounds(0, top, getWidth(), 3);
    mDraggingLine->setVisible(true);
    mDraggingLine->toFront(false);
}

void UserPresetsViewBase::HideDraggingLine() { mDraggingLine->Hide(); }

void UserPresetsViewBase::ClearItems()
{
    const bool buttonDown = juce::Desktop::getInstance().getMainMouseSource().isDragging() ||
                            juce::ModifierKeys::currentModifiers.isAnyMouseButtonDown();
    // With the button up again, a row held by an earlier clear rejoins the list, so the loop below
    // detaches and destroys it with the rest.
    if (!buttonDown && mHeldRow)
        mRows.push_back(std::move(mHeldRow));
    // One row is held at most: while it waits, further clears during the same press remove all the
    // current rows.
    if (buttonDown && !mHeldRow) {
        const juce::Component* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
        for (auto it = mRows.begin(); it != mRows.end(); ++it)
            if (it->get() == under) {
                // A drag may run from this row: it lives until the button is up.
                mHeldRow = std::move(*it);
                // Drops the emptied pointer, which the loop below would otherwise dereference. The
                // erase invalidates the iterator, hence the break.
                mRows.erase(it);
                // Hidden but still a child of this view, and no longer reporting to it.
                mHeldRow->setVisible(false);
                mHeldRow->RemoveListener(this);
                break;
            }
    }
    for (auto& row : mRows) {
        row->RemoveListener(this);
        removeChildComponent(row.get());
    }
    mRows.clear();
    // The selection and anchor refer to rows that are gone; -1 means no anchor row.
    mSelection.clear();
    mAnchorRow = -1;
    repaint();
    // Sent even if the list was already empty; AddItem sends 0 for each row that follows.
    mIsEmpty(1);
}

void UserPresetsViewBase::UpdateItemStates()
{
    // Toggle states are derived anew from IsItemHighlighted, which subclasses override, so call
    // this after whatever that answer depends on has changed.
    for (size_t i = 0; i < mRows.size(); ++i)
        mRows[i]->SetToggleState(IsItemHighlighted(static_cast<int32_t>(i)));
}

int32_t UserPresetsViewBase::IndexOfRow(const DeclarativeUI::SmartComponent* row) const
{
    for (size_t i = 0; i < mRows.size(); ++i)
        if (mRows[i].get() == row)
            return static_cast<int32_t>(i);
    // Also the answer for null and for the held row, which has left mRows. GetRow turns -1 into
    // null.
    return -1;
}

Button* UserPresetsViewBase::GetRow(int32_t index) const
{
    return index >= 0 && static_cast<size_t>(index) < mRows.size() ? mRows[static_cast<size_t>(index)].get() : nullptr;
}

void UserPresetsViewBase::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    // Cleared first, so a name that is no longer found does not leave the pointer of an earlier
    // call.
    mMinimumHeightComponent = nullptr;
    if (mShared != nullptr) {
        if (!mMinimumHeightName.empty())
            if (auto it = mShared->mComponents.find(mMinimumHeightName); it != mShared->mComponents.end())
                mMinimumHeightComponent = it->second;
        InitPopups(*mShared);
    }
}

void UserPresetsViewBase::PaintDebugBounds(juce::Graphics& g)
{
    if (!mShowSeparators)
        return;
    // The scale is cut to whole pixels but never below 1: 0.5 gives 1, 2.5 gives 2. Each separator
    // covers the lowest h pixels of its row, so a row ending at 40 with h 2 is painted from 38.
    const int h = std::max(1, static_cast<int>(GetScaleFactor()));
    g.setColour(juce::Colour(mSeparatorColour));
    for (const auto& row : mRows)
        if (row->isVisible())
            g.fillRect(0, row->getBottom() - h, getWidth(), h);
}

}  // namespace Korvane::JuceKorvaneLib
