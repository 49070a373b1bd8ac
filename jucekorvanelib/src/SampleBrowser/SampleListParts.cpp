/*
 * Stateless helpers that build, place and tear down the parts of list rows, and handle focus,
 * scrolling and deletion prompts. What must persist, such as the glyph pointer and the saved focus
 * wish, stays with the caller and is passed by reference. A row's glyph starts with provisional
 * bounds and gets its real box from PlaceGlyph.
 */
#include "jucekorvanelib/SampleBrowser/SampleListParts.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/SampleBrowser/SampleBrowserList.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"

namespace Korvane::JuceKorvaneLib::SampleListParts {

using DeclarativeUI::SmartComponent;

Button* AddRemoveGlyph(SmartComponent& row, DeclarativeUI::ISmartComponentListener& listener)
{
    auto* glyph = new Button(row.GetName() + "_Remove", false);
    glyph->setBounds(0, 0, 10, 10);
    glyph->SetText(kRowRemoveGlyph);
    glyph->SetFont(RowGlyphFont(), false);
    row.AddSmartChild(glyph);
    // Added without being made visible, so the glyph stays hidden until the row shows it.
    row.addChildComponent(glyph);
    glyph->setVisible(false);
    glyph->AddListener(&listener);
    return glyph;
}

void ForgetDeletedGlyph(SmartComponent& row, DeclarativeUI::ISmartComponentListener& listener,
                        const SmartComponent* deleted, Button*& glyph)
{
    // The null test matters: a row without a glyph holds null too, so a null argument would
    // compare equal and be dereferenced below.
    if (deleted == nullptr || deleted != glyph)
        return;
    glyph->RemoveListener(&listener);
    row.RemoveChild(glyph);
    // The reference is the row's own pointer, so clearing it keeps the row from using the dying
    // button later.
    glyph = nullptr;
}

void ColourRemoveButton(Button* button, juce::Colour off, juce::Colour on)
{
    // A factory row can lack the button, so null is a normal input.
    if (button == nullptr)
        return;
    button->SetTextColorInactive(off.getARGB());
    button->SetTextColorActive(on.getARGB());
    button->SetTextColorHover(on.getARGB());
}

void PlaceGlyph(SmartComponent* glyph, juce::Rectangle<int> box, float glyphHeight)
{
    if (glyph == nullptr)
        return;
    glyph->setBounds(box);
    glyph->GetTextDrawable().SetScaledFontSize(glyphHeight);
    glyph->repaint();
}

void PlaceRowText(SmartComponent& row, int left, int rightReserve)
{
    // A row 194 wide with left 16 and reserve 30 leaves 148; one 40 wide would give -6 and is
    // clamped to 0.
    const int width = std::max(0, row.getWidth() - left - rightReserve);
    row.GetTextDrawable().SetLocalBounds(
        juce::Rectangle<float>(static_cast<float>(left), 0.0f, static_cast<float>(width),
                               static_cast<float>(row.getHeight())));
}

void TakeFocus(juce::Component& component, bool& saved)
{
    // Leaving before the save keeps the first answer: a second call would otherwise store the true
    // set below.
    if (component.hasKeyboardFocus(false))
        return;
    saved = component.getWantsKeyboardFocus();
    component.setWantsKeyboardFocus(true);
    if (component.isShowing())
        component.grabKeyboardFocus();
}

void RestoreWantsFocus(juce::Component& component, bool saved) { component.setWantsKeyboardFocus(saved); }

void AttachRow(SmartComponent& list, SmartComponent& row, DeclarativeUI::ISmartComponentListener& listener)
{
    // Provisional size, at least 1 wide even when the list has no width yet.
    row.setBounds(0, 0, std::max(1, list.getWidth()), 10);
    list.AddSmartChild(&row);
    list.addAndMakeVisible(row);
    row.AddListener(&listener);
}

void ConfirmDeletion(MessagePopup& popup, const std::string& message, std::function<void()> remove)
{
    popup.Reset(IMessagePopup::Delete);
    popup.SetPopupMessage(message);
    popup.ResizeToFitMessage(message);
    // The callback owns the moved function, because the button is pressed after this call has
    // returned; whatever it captures must live until then.
    popup.SetPopupButton(1, "Ok", [remove = std::move(remove)] {
        remove();
        return true;
    });
    popup.SetPopupButton(2, "Cancel", [] { return true; });
    popup.Show();
}

std::string SampleDeletionText(const std::string& type, const std::string& name, const char* gap)
{
    return "Are you sure you want to delete " + type + " " + name + gap + "? This will affect all presets using this " +
           type + ".\nIf this " + type + " was used in the current preset, it will be removed as well.";
}

std::string BankDeletionText(const std::string& type, const std::string& name, const char* gap)
{
    // The plural is made by appending "s", so "sample" reads "samples".
    return "Are you sure you want to delete bank " + name + gap + "? All presets using " + type +
           "s coming from this bank will be affected.\nIf any " + type +
           "s of this bank were used in the current preset, they will be removed from their slots.";
}

ZoomableComponent& RequireZoomParent(juce::Component& list, const std::string& name)
{
    // The nearest smart ancestor itself must scroll the list.
    auto* parent = dynamic_cast<ZoomableComponent*>(list.findParentComponentOfClass<DeclarativeUI::SmartComponent>());
    // One test covers both cases, since casting a null ancestor also gives null. A zoomable
    // component further up does not count.
    if (parent == nullptr)
        throw std::runtime_error("Parent of SampleBrowserList \"" + name + "\" should be a zoomablecomponent");
    return *parent;
}

void ScrollIntoView(ZoomableComponent* parent, juce::Component& list, juce::Point<int> at, int rowHeight,
                    bool& savedWantsFocus)
{
    if (parent != nullptr)
    {
        // The point is in the list's coordinates and must be converted to the parent's before
        // scrolling.
        const auto middle = parent->getLocalPoint(&list, at);
        parent->AutoScrollAt(middle.x, middle.y, rowHeight / 2, list.getHeight());
    }
    // Runs without a parent too, so the list still gets the focus when nothing can scroll.
    TakeFocus(list, savedWantsFocus);
}

}  // namespace Korvane::JuceKorvaneLib::SampleListParts
