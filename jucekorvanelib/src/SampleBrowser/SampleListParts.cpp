#include "jucekorvanelib/SampleBrowser/SampleListParts.h"

#include <algorithm>
#include <stdexcept>
#include <utility>

#include "jucekorvanelib/SampleBrowser/SampleBrowserList.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/widgets/layout/ZoomableComponent.h"

namespace Korvane::JuceKorvaneLib::SampleListParts {

using DeclarativeUI::SmartComponent;

SmartComponent* AddRemoveGlyph(SmartComponent& row, DeclarativeUI::ISmartComponentListener& listener)
{
    auto* glyph = new SmartComponent(row.GetName() + "_Remove");
    glyph->setBounds(0, 0, 10, 10);
    glyph->SetText(kRowRemoveGlyph);
    glyph->SetFont(RowGlyphFont(), false);
    row.AddSmartChild(glyph);
    row.addChildComponent(glyph);
    glyph->setVisible(false);
    glyph->AddListener(&listener);
    return glyph;
}

void AttachRow(SmartComponent& list, SmartComponent& row, DeclarativeUI::ISmartComponentListener& listener)
{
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
    return "Are you sure you want to delete bank " + name + gap + "? All presets using " + type +
           "s coming from this bank will be affected.\nIf any " + type +
           "s of this bank were used in the current preset, they will be removed from their slots.";
}

ZoomableComponent& RequireZoomParent(juce::Component& list, const std::string& name)
{
    auto* parent = list.findParentComponentOfClass<ZoomableComponent>();
    if (parent == nullptr)
        throw std::runtime_error("Parent of SampleBrowserList \"" + name + "\" should be a zoomablecomponent");
    return *parent;
}

void ScrollIntoView(ZoomableComponent* parent, juce::Component& list, juce::Point<int> at, int rowHeight)
{
    if (parent != nullptr)
    {
        const auto middle = parent->getLocalPoint(&list, at);
        parent->AutoScrollAt(middle.x, middle.y, rowHeight / 2, list.getHeight());
    }
    if (!list.hasKeyboardFocus(false) && list.isShowing())
        list.grabKeyboardFocus();
}

}  // namespace Korvane::JuceKorvaneLib::SampleListParts
