/*
 * Turns presses and keys on the filter row into calls on the active filter list and the browser
 * view, and implements the search bar's suggestions. A click is traced back to a button's place in
 * the row, and that place is the index removed from the list, so row and list must keep the same
 * order. The clear-all element is known by its last place and is sorted out before any filter is
 * looked up. The list pointer may be null, so the row checks it before use. For a suggestion,
 * mouse, Return and accessibility all end in Press.
 */
#include "jucekorvanelib/widgets/presetbrowser/ActiveFiltersComponent.h"

#include "jucekorvanelib/PresetBrowser/DatabaseBrowserController.h"
#include "jucekorvanelib/widgets/presetbrowser/EditableButton.h"

namespace Korvane::JuceKorvaneLib {

ActiveFiltersComponent::ActiveFiltersComponent(const std::string& name, const Options& options)
    : SimpleFilledComponent(name, options)
{
    SetItemAccessibilitySuffix(kItemSuffix);
}

DeclarativeUI::SmartComponent* ActiveFiltersComponent::Create(const XmlNode* node, const std::string& name,
                                                             DeclarativeUI::SShared& shared)
{
    auto* list = new ActiveFiltersComponent(name, ReadOptions(node, name, shared));
    list->SetBuildContext(&shared);
    return list;
}

bool ActiveFiltersComponent::IsClearAllItem(const juce::Component* c) const
{
    return mOptions.lastElement && c != nullptr && IndexOfButton(c) == LastVisibleIndex();
}

IPresetBrowserView* ActiveFiltersComponent::Browser() const
{
    // The view is reached through the list and its controller, and either may be missing. Callers
    // must be ready for null.
    if (mActiveFilterList == nullptr || mActiveFilterList->GetController() == nullptr)
        return nullptr;
    return mActiveFilterList->GetController()->GetBrowserView();
}

// Dresses one button for its role. The clear-all element returns early, so it gets neither the
// title colour nor a cross.
void ActiveFiltersComponent::UpdateItemExtras(EditableButton& button, const std::string& name, bool, bool)
{
    button.SetToggleState(false);
    const int index = IndexOfButton(&button);
    // The sign is tested before the cast: -1 turned into size_t and raised by 1 wraps to 0, which
    // would match an empty list. With three items, index 2 qualifies, and just when its text is
    // also that of the clear-all element.
    const bool clearAll = mOptions.lastElement && index >= 0 && static_cast<size_t>(index) + 1 == GetItemCount() &&
                          name == mOptions.lastElementName;
    const uint32_t own = GetTextDrawable().GetTextColour().getARGB();
    // The delete cross of a filter draws in the row's selected text colour.
    if (mOptions.textColourActive != kNoColour)
        button.SetIconColour(mOptions.textColourActive);
    if (clearAll) {
        button.SetToggleMode(false);
        // Both states get the same colour, so the element looks alike whether or not it counts as
        // active.
        button.SetTextColorInactive(own);
        button.SetTextColorActive(own);
        if (GetItemCount() == 1)
            button.setVisible(false);
        return;
    }
    button.SetToggleMode(true);
    if (mOptions.titleTextColour != kNoColour) {
        button.SetTextColorInactive(mOptions.titleTextColour);
        button.SetTextColorActive(mOptions.titleTextColour);
    }
    if (mOptions.cross)
        button.AddDeleteButton(kCrossGlyph);
}

void ActiveFiltersComponent::UpdateLayout()
{
    SimpleFilledComponent::UpdateLayout();
    // With a single item left there is no filter to clear. The hiding follows the base layout so
    // that nothing done there can show the button again.
    if (mOptions.lastElement && GetItemCount() == 1)
        if (EditableButton* b = GetItemButton(0))
            b->setVisible(false);
}

void ActiveFiltersComponent::onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent&)
{
    Guard("clicked", [&] {
        // This test has to come first. The clear-all element is a button too, and the search below
        // would pass its place to Remove although no filter stands there.
        if (IsClearAllItem(component)) {
            mLastAdditionalElementClicked();
            return;
        }
        auto* pressed = dynamic_cast<EditableButton*>(component);
        if (pressed == nullptr || mActiveFilterList == nullptr)
            return;
        // Two filters of two categories may share a name: their places tell
        // them apart.
        for (size_t i = 0; i < GetButtonCount(); ++i) {
            EditableButton* b = GetItemButton(i);
            if (b->GetText() == pressed->GetText() && b->getPosition() == pressed->getPosition()) {
                // The search ends right here, because the removal changes the list that the button
                // indices refer to.
                mActiveFilterList->Remove(i, true);
                return;
            }
        }
    });
}

bool ActiveFiltersComponent::keyPressed(const juce::KeyPress& key)
{
    const juce::ModifierKeys mods = key.getModifiers();
    const bool plain = !mods.isShiftDown() && !mods.isCtrlDown() && !mods.isAltDown();
    const int code = key.getKeyCode();
    // Negative when the focus is on none of the row's buttons. The edge tests below require 0 or
    // more, so that this does not match a `first` of -1 when no item is visible.
    const int focused = IndexOfButton(juce::Component::getCurrentlyFocusedComponent());
    int first = -1;
    for (size_t i = 0; i < GetItemCount() && first < 0; ++i)
        if (GetItemButton(i)->isVisible())
            first = static_cast<int>(i);
    // Arrows leave the row at its visible ends. With items 0 to 3 visible, Right on 3 goes to the
    // search bar, while Right on 2 falls through to the base class.
    const bool leaveRight = code == juce::KeyPress::rightKey && plain && focused >= 0 && focused == LastVisibleIndex();
    const bool leaveLeft = code == juce::KeyPress::leftKey && plain && focused >= 0 && focused == first;
    // Tab is taken from any position and with any modifiers, so Shift+Tab leaves the row as well.
    if (leaveRight || leaveLeft || code == juce::KeyPress::tabKey) {
        if (IPresetBrowserView* browser = Browser()) {
            browser->ClosePanels();
            browser->FocusSearchBar(code != juce::KeyPress::tabKey);
        }
        // The key counts as handled even when there is no browser view to move the focus to.
        return true;
    }
    return SimpleFilledComponent::keyPressed(key);
}

void ActiveFiltersComponent::onSmartComponentFocusGained(DeclarativeUI::SmartComponent* component)
{
    SimpleFilledComponent::onSmartComponentFocusGained(component);
    if (mActiveFilterList != nullptr && component != nullptr) {
        component->SetHoverState(true);
        component->repaint();
    }
}

void ActiveFiltersComponent::onSmartComponentFocusLost(DeclarativeUI::SmartComponent* component)
{
    SimpleFilledComponent::onSmartComponentFocusLost(component);
    // Unlike gaining the focus, losing it does not ask for the filter list, so a highlight is
    // removed even if the list has gone in the meantime.
    if (component != nullptr) {
        component->SetHoverState(false);
        component->repaint();
    }
}

// ------------------------------------------------------------ suggestions

SearchResultComponent::SearchResultComponent(FilterCategory category, const std::string& value, int index,
                                             DatabaseBrowserController* controller, SoundStoreController* store,
                                             Apply apply)
    : SmartComponent(GetFilterCategoryName(static_cast<int64_t>(category)) + " " + value + " Filter Result"),
      mFilter(category, value, controller, store),
      mIndex(index),
      mApply(std::move(apply))
{
    SetText(value);
    GetTextDrawable().SetJustification(36);
}

void SearchResultComponent::Press()
{
    // The index is read at the time of the press, so a suggestion renumbered through SetIndex
    // reports its new place.
    if (mApply)
        mApply(mIndex);
    else
        mFilter.Run();
}

void SearchResultComponent::mouseDown(const juce::MouseEvent& e)
{
    SmartComponent::mouseDown(e);
    Guard("mouseDown", [&] { Press(); });
}

bool SearchResultComponent::keyPressed(const juce::KeyPress& key)
{
    if (key.getKeyCode() == juce::KeyPress::returnKey && !key.getModifiers().isAnyModifierKeyDown()) {
        Guard("keyPressed", [&] { Press(); });
        return true;
    }
    // Once a key handler is set, its answer is final: the base class is not asked even when the
    // handler returns false. Return with a modifier held also comes this way.
    return mKeys ? mKeys(key) : SmartComponent::keyPressed(key);
}

void SearchResultComponent::SetItemColours(const Colours& colours)
{
    mColours = colours;
    // Just the text colour takes effect here. The own background waits until it is passed to
    // SetItemBackground.
    SetItemTextColour(colours.text);
}

juce::Colour SearchResultComponent::GetOwnBackground() const
{
    // The alpha is masked out, so 0xFFFFFFFF and 0x00FFFFFF both count as no background. A near
    // white such as 0xFFFFFFFE is kept.
    return (mColours.own.getARGB() & 0x00FFFFFFu) == 0x00FFFFFFu ? juce::Colours::transparentBlack : mColours.own;
}

void SearchResultComponent::SetItemBackground(juce::Colour colour)
{
    if (mBackground != colour) {
        mBackground = colour;
        repaint();
    }
}

void SearchResultComponent::SetItemTextColour(juce::Colour colour)
{
    if (GetTextDrawable().GetTextColour() != colour) {
        GetTextDrawable().SetTextColour(colour);
        repaint();
    }
}

juce::Colour SearchResultComponent::GetItemTextColour() const
{
    return GetTextDrawable().GetTextColour();
}

void SearchResultComponent::PaintContent(juce::Graphics& g)
{
    if (!mBackground.isTransparent()) {
        g.setColour(mBackground);
        g.fillRoundedRectangle(getLocalBounds().toFloat(), mItemCornerSize);
    }
    // The base paints after the background, so its content lies on top of it.
    SmartComponent::PaintContent(g);
}

// Being nested, the handler may call the private Press. Its action keeps a reference to the
// suggestion, which holds because JUCE stores the handler in the component it describes.
class SearchResultComponent::SearchResultComponentAH : public juce::AccessibilityHandler
{
public:
    explicit SearchResultComponentAH(SearchResultComponent& result)
        : juce::AccessibilityHandler(
              result, juce::AccessibilityRole::button,
              juce::AccessibilityActions().addAction(juce::AccessibilityActionType::press, [&result] { result.Press(); }))
    {
    }
};

std::unique_ptr<juce::AccessibilityHandler> SearchResultComponent::createAccessibilityHandler()
{
    return std::make_unique<SearchResultComponentAH>(*this);
}

}  // namespace Korvane::JuceKorvaneLib
