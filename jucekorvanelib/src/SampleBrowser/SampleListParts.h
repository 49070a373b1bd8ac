#pragma once
// The pieces both families of sample browser lists are made of: the remove
// glyph of a row, the attaching of a row to its list, the confirmation popup
// of a deletion, the zoomable parent a list scrolls in and the scrolling of
// a row into view.
#include <functional>
#include <string>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class Button;
class MessagePopup;
class ZoomableComponent;

namespace SampleListParts {

// A hidden button "<row name>_Remove" showing the remove glyph, heard by the listener.
Button* AddRemoveGlyph(DeclarativeUI::SmartComponent& row, DeclarativeUI::ISmartComponentListener& listener);
// When the deleted component is the row's remove glyph: the row stops
// listening to it, removes it from its children and forgets it.
void ForgetDeletedGlyph(DeclarativeUI::SmartComponent& row, DeclarativeUI::ISmartComponentListener& listener,
                        const DeclarativeUI::SmartComponent* deleted, Button*& glyph);
// The remove button's text colours: `off` while the pointer is elsewhere,
// `on` while it is over the button or presses it.
void ColourRemoveButton(Button* button, juce::Colour off, juce::Colour on);
// A glyph child placed in its box with its glyph at that height.
void PlaceGlyph(DeclarativeUI::SmartComponent* glyph, juce::Rectangle<int> box, float glyphHeight);
// The row's text between its icon space on the left and its remove button
// on the right (never negative).
void PlaceRowText(DeclarativeUI::SmartComponent& row, int left, int rightReserve);
// The component takes the keyboard focus unless it has it, remembering in
// `saved` whether it wanted the focus before; `RestoreWantsFocus` puts that
// back when the focus goes.
void TakeFocus(juce::Component& component, bool& saved);
void RestoreWantsFocus(juce::Component& component, bool saved);
// A row made a visible child of its list, as wide as the list, heard by the listener.
void AttachRow(DeclarativeUI::SmartComponent& list, DeclarativeUI::SmartComponent& row,
               DeclarativeUI::ISmartComponentListener& listener);
// The popup asks to confirm a deletion with the message: "Ok" runs remove, "Cancel" nothing.
void ConfirmDeletion(MessagePopup& popup, const std::string& message, std::function<void()> remove);
// The questions of the confirmation popup for a sample and for a bank
// ("sample" or the list's sample type), with the gap put before their "?".
std::string SampleDeletionText(const std::string& type, const std::string& name, const char* gap);
std::string BankDeletionText(const std::string& type, const std::string& name, const char* gap);
// The zoomable component a list lies in; throws when there is none.
ZoomableComponent& RequireZoomParent(juce::Component& list, const std::string& name);
// Scrolls the zoomable parent towards a point of the list (the middle of a
// row of that height), then gives the list the focus (see TakeFocus).
void ScrollIntoView(ZoomableComponent* parent, juce::Component& list, juce::Point<int> at, int rowHeight,
                    bool& savedWantsFocus);

}  // namespace SampleListParts
}  // namespace Korvane::JuceKorvaneLib
