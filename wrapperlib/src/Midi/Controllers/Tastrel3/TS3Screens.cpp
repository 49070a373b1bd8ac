/*
 * Holds the state of two text lines with optional icons and sends it as one of several display
 * messages. TS3Screen2L reads the initial lines and icons from the screen description and offers
 * slots to change them; the preset browsing screen refills them from the loaded preset, and the
 * popup builds its message from the last event it accepted. The usual path is to change the lines
 * or icons first and then call Display, since the line setters themselves send nothing. A short
 * timer delays the redraw after the split prompt is switched off.
 */
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Screens.h"

#include "basictools/Log.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "wrapperlib/Midi/Controllers/MidiControllerBrowser.h"
#include "wrapperlib/Midi/Controllers/SysexShared.h"
#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Messages.h"
#include "wrapperlib/Midi/OutputHWManager.h"

namespace Korvane::WrapperLib {

namespace {

// A missing attribute gives an empty string, which the callers treat like an empty value.
// Otherwise string constants are resolved in the text.
std::string Resolved(SysexShared& shared, const XmlAttribute* a)
{
    return a ? shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants)
             : std::string();
}

// These codes are separate from those of TS3Messages::IconFromName: "delete" is 70 here and 16
// there. An unknown or empty name gives no icon.
std::optional<uint16_t> ScreenIcon(const std::string& name)
{
    if (name == "edit")
        return 77;
    if (name == "delete")
        return 70;
    if (name == "settings")
        return 66;
    return std::nullopt;
}

}  // namespace

// ------------------------------------------------------------------ TS3Screen2L

TS3Screen2L::TS3Screen2L(std::string name, OutputHWManager* manager) : SysexScreen(std::move(name), manager)
{
    RegisterSlot<void(const std::string&, int)>("SetLineText", [this](const std::string& text, int index) {
        SetLineText(index, text);
        Display(true);
    });
    RegisterSlot<void(int)>("DisplaySplitShortcut", [this](int v) {
        // A pending delayed redraw is cancelled first, so it cannot fire after the new state has
        // been handled.
        if (IsTimerRunning(kSplitTimer))
            StopTimer(kSplitTimer);
        // Switching off clears the flag at once but leaves the redraw to the timer, so the prompt
        // stays visible for a while. A call with 0 when the flag is already clear goes to the
        // other branch and redraws immediately.
        if (mSplitShortcutShown && v <= 0) {
            mSplitShortcutShown = false;
            StartTimer(kSplitTimer, kSplitMs);
        } else {
            mSplitShortcutShown = v > 0;
            UpdateContent(true);
        }
    });
}

void TS3Screen2L::timerCallback(int id)
{
    if (id == kSplitTimer) {
        // The timer would repeat, so it is stopped here to fire once for each start.
        StopTimer(kSplitTimer);
        UpdateContent(true);
    }
    SysexComponent::timerCallback(id);
}

void TS3Screen2L::SetAttributes(const XmlNode* element, SysexShared& shared)
{
    SysexScreen::SetAttributes(element, shared);
    ReadLineAttributes(element, shared);
}

void TS3Screen2L::ReadLineAttributes(const XmlNode* element, SysexShared& shared)
{
    using JuceKorvaneLib::FindAttribute;
    // Resolved returns a temporary and FirstLine a view into it, so the copy into a std::string
    // must happen in this same expression.
    mLine1.text = std::string(TS3Messages::FirstLine(Resolved(shared, FindAttribute("text-l1", element, nullptr))));
    mLine2.text = std::string(TS3Messages::FirstLine(Resolved(shared, FindAttribute("text-l2", element, nullptr))));
    TS3Line* lines[] = {&mLine1, &mLine2};
    const char* colours[] = {"color-l1", "color-l2"};
    for (int i = 0; i < 2; ++i) {
        if (const XmlAttribute* c = FindAttribute(colours[i], element, nullptr)) {
            lines[i]->colour = JuceKorvaneLib::AColour::GetColourFromAttribute(c, shared).getARGB();
            lines[i]->hasColour = true;
        } else {
            // The colour value itself is kept; hasColour decides whether it counts.
            lines[i]->hasColour = false;
        }
    }
    mLeftIcon = ScreenIcon(Resolved(shared, FindAttribute("icon-left", element, nullptr)));
    mRightIcon = ScreenIcon(Resolved(shared, FindAttribute("icon-right", element, nullptr)));
}

void TS3Screen2L::SetLineText(int32_t index, const std::string& text)
{
    // Line indices count from 0. A wrong one is logged and changes neither line.
    if (index != 0 && index != 1) {
        KLOG("controllers", kLogError, "Cannot change line text at index=", index, " on TS3Screen2L ", GetName());
        return;
    }
    (index == 0 ? mLine1 : mLine2).text = std::string(TS3Messages::FirstLine(text));
}

void TS3Screen2L::SetLineColour(int32_t index, uint32_t colour, bool hasColour)
{
    if (index != 0 && index != 1) {
        KLOG("controllers", kLogError, "Cannot change line color at index=", index, " on TS3Screen2L ", GetName());
        return;
    }
    TS3Line& line = index == 0 ? mLine1 : mLine2;
    line.colour = colour;
    line.hasColour = hasColour;
}

TS3Line TS3Screen2L::GetLine(int32_t index) const
{
    if (index == 0)
        return mLine1;
    if (index == 1)
        return mLine2;
    // A wrong index yields a default line, so the caller needs no check of its own.
    KLOG("controllers", kLogError, "GetLine with wrong index ", index, " on TS3Screen2L ", GetName());
    return {};
}

void TS3Screen2L::ShowPresetName()
{
    if (mBrowser == nullptr || mManager == nullptr)
        return;
    std::string text = mManager->GetPresetDisplayName(mManager->GetLastPreset());
    // The star marks a modified preset and is left out while IsBrowsedDiffers is true. The text
    // goes to the first line, and the caller has to call Display.
    if (!mManager->IsBrowsedDiffers() && mManager->IsPresetDirty())
        text += "*";
    SetLineText(0, text);
}

void TS3Screen2L::DisplayImpl()
{
    // Two icons select command 17, a left icon alone 16, and no left icon 14 or 12 depending on
    // mValueMode. A right icon without a left one is not drawn, and mSelectedIcon is sent with two
    // icons only. The lines fill fields 0 to 5 in each layout, so the icons start at 6.
    if (mLeftIcon && mRightIcon) {
        SendMessage(TS3Message(17)
                        .SetLineFields(0, mLine1)
                        .SetLineFields(3, mLine2)
                        .SetField(6, TS3Message::Byte{static_cast<uint8_t>(*mLeftIcon)})
                        .SetField(7, TS3Message::Byte{static_cast<uint8_t>(*mRightIcon)})
                        .SetField(8, TS3Message::Byte{static_cast<uint8_t>(mSelectedIcon)})
                        .Serialise());
    } else if (mLeftIcon) {
        SendMessage(TS3Message(16)
                        .SetLineFields(0, mLine1)
                        .SetLineFields(3, mLine2)
                        .SetField(6, TS3Message::Byte{static_cast<uint8_t>(*mLeftIcon)})
                        .Serialise());
    } else {
        SendMessage(TS3Message(mValueMode ? 14 : 12).SetLineFields(0, mLine1).SetLineFields(3, mLine2).Serialise());
    }
}

// ------------------------------------------------------------------ TS3BrowsePresetsScreen

TS3BrowsePresetsScreen::TS3BrowsePresetsScreen(std::string name, OutputHWManager* manager)
    : TS3Screen2L(std::move(name), manager)
{
    mShownConnection = mBrowser->presetShown.connect([this] { UpdateContent(true); });
    // A modification affects the name line, where the star may appear, so the icons and the second
    // line are not worked out again.
    mModifiedConnection = mBrowser->presetModified.connect([this] {
        ShowPresetName();
        Display(false);
    });
    RegisterSlot<void(int)>("SetSelectedIcon", [this](int v) {
        if (v == mSelectedIcon)
            return;
        // A value outside 0 to 2 selects 0.
        mSelectedIcon = v >= 0 && v <= 2 ? static_cast<uint16_t>(v) : 0;
        UpdateContent(true);
    });
}

void TS3BrowsePresetsScreen::SetAttributes(const XmlNode* element, SysexShared& shared)
{
    TS3Screen2L::SetAttributes(element, shared);
    mIsHotswapSlot = JuceKorvaneLib::GetBoolAttribute("is-hotswap-slot", element, nullptr, false,
                                                      shared.mNumericConstants);
}

void TS3BrowsePresetsScreen::UpdateContent(bool display)
{
    if (mBrowser == nullptr || mManager == nullptr)
        return;
    ShowPresetName();
    const auto [inst1, inst2] = mBrowser->GetSlotInstruments();
    const std::optional<uint16_t> icon1 = TS3Messages::InstrumentIconFromId(inst1);
    const std::optional<uint16_t> icon2 = TS3Messages::InstrumentIconFromId(inst2);
    // This condition and the one below for a missing second icon are exact opposites, so the icons
    // are set once per update. For instruments 9 and 0 an ordinary screen gets icon 58 on the left
    // and none on the right, while a hotswap slot gets 58 on both sides and keeps the two-icon
    // layout.
    if (!mIsHotswapSlot || icon2) {
        mLeftIcon = icon1;
        mRightIcon = icon2;
    }
    // A hotswap slot keeps the second line it got from its attributes or the "SetLineText" slot.
    // Other screens show the split prompt while it is active, else the subtype, or the type when
    // the subtype is empty.
    if (!mIsHotswapSlot) {
        const ShownPreset& shown = mManager->GetLastPreset();
        SetLineText(1, mSplitShortcutShown ? std::string(kSplitPrompt)
                                           : (shown.subtype.empty() ? shown.type : shown.subtype));
    }
    if (mIsHotswapSlot && !icon2) {
        mLeftIcon = icon1;
        mRightIcon = icon1;
    }
    if (display)
        Display(true);
}

bool TS3BrowsePresetsScreen::HandleEvent(const SysexEvent& event)
{
    if (mBrowser == nullptr || mManager == nullptr)
        return false;
    if (event.kind == SysexEvent::kEncoderTurn) {
        // For a turn, the event's index carries the number of steps and is passed on as the delta.
        mManager->SelectPresetByDelta(event.index, false);
        return true;
    }
    if (event.kind == SysexEvent::kEncoderPush) {
        // The choice is made on release. The press is still reported as handled, though it does
        // nothing here.
        if (!event.pressed) {
            if (mIsHotswapSlot)
                mManager->ValidatePreset(false);
            else
                mManager->SelectPresetByDelta(0, true);
        }
        return true;
    }
    return false;
}

// ------------------------------------------------------------------ TS3Popup

TS3Popup::TS3Popup(std::string name, OutputHWManager* manager) : TS3Screen2L(std::move(name), manager)
{
    // Goes with mUpdateRequested, which both the "DisplayPopup" slot and HandleEvent set before
    // they call Display.
    SetRefreshOnRequestOnly(true);
    // The colour of slot 0 is read once as the starting value; later changes come through the slot
    // below, which ignores text that is not a colour.
    mParamColour = mBrowser->GetSlotColour(0);
    RegisterSlot<void(const std::string&)>("SetParamValueColor", [this](const std::string& text) {
        if (const auto colour = JuceKorvaneLib::AColour::StringToColour(text))
            mParamColour = colour->getARGB();
    });
    RegisterSlot<void()>("DisplayPopup", [this] {
        mUpdateRequested = true;
        Display(true);
    });
}

void TS3Popup::SetAttributes(const XmlNode* element, SysexShared& shared)
{
    TS3Screen2L::SetAttributes(element, shared);
    const std::string type = Resolved(shared, JuceKorvaneLib::FindAttribute("event-type", element, nullptr));
    // A missing or unknown type becomes kNone. Such a popup accepts no events and shows its two
    // lines as they are.
    mEventType = type == "param-value"       ? kParam
                 : type == "split-point"     ? kSplitPoint
                 : type == "transpose-event" ? kTranspose
                                             : kNone;
}

bool TS3Popup::HandleEvent(const SysexEvent& event)
{
    // An event must match the popup's own type. It is copied into a member because DisplayImpl
    // builds the message from it, also when "DisplayPopup" asks for the popup again later.
    if (mEventType == kParam && event.kind == SysexEvent::kParamChange) {
        mParamEvent = event;
    } else if (mEventType == kSplitPoint && event.kind == SysexEvent::kSplitPoint) {
        mSplitEvent = event;
        // The state replaces the text of the second line and stays there until the next change.
        SetLineText(1, event.pressed ? "ON" : "OFF");
    } else if (mEventType == kTranspose && event.kind == SysexEvent::kPartOctave) {
        mTransposeEvent = event;
    } else {
        // Other events leave the popup as it is and cause no redraw.
        return false;
    }
    mUpdateRequested = true;
    Display(true);
    return true;
}

void TS3Popup::DisplayImpl()
{
    switch (mEventType) {
    case kNone:
        SendMessage(TS3Messages::MakeTwoLineMessage(mLine1, mLine2));
        break;
    case kParam: {
        TS3Messages::Popup popup;
        // The popup holds views, so the texts must live until the message is built; the stored
        // event, being a member, ensures that.
        popup.first = mParamEvent.valueText;
        popup.second = mParamEvent.name;
        // The cast drops the fraction, so 64.9 is sent as 64.
        popup.value = static_cast<uint8_t>(mParamEvent.value);
        popup.colour = mParamColour;
        popup.hasColour = true;
        popup.command = mParamEvent.pressed ? 29 : 28;
        SendMessage(TS3Messages::MakePopupMessage(popup));
        break;
    }
    case kSplitPoint: {
        // Works on a copy, because adding the note name to mLine1 itself would make the text grow
        // with each redraw.
        TS3Line line1 = mLine1;
        line1.text = std::string(TS3Messages::FirstLine(mLine1.text + " " + OutputHWManager::NoteName(mSplitEvent.index)));
        SendMessage(TS3Messages::MakeTwoLineMessage(line1, mLine2));
        break;
    }
    case kTranspose: {
        // The copy keeps the configured colour while its text is replaced. Index 1 gives "Part 1 -
        // Transp" for a pressed event and "Part 1 - Oct" otherwise.
        TS3Line line1 = mLine1;
        line1.text = std::string(TS3Messages::FirstLine(
            "Part " + std::to_string(mTransposeEvent.index) + (mTransposeEvent.pressed ? " - Transp" : " - Oct")));
        TS3Line line2 = mLine2;
        line2.text = std::string(TS3Messages::FirstLine(mTransposeEvent.valueText));
        // The second line takes the colour of the slot whose index is the part number, in place of
        // the configured one.
        line2.colour = mBrowser->GetSlotColour(mTransposeEvent.index);
        line2.hasColour = true;
        const float v = mTransposeEvent.value;
        // The code follows the sign of the shift: -1 gives 81, 0 gives 82 and 2 gives 83. The
        // amount itself is in the text of the second line.
        const uint8_t sign = v < 0 ? 81 : v == 0 ? 82 : 83;
        SendMessage(TS3Message(27)
                        .SetLineFields(0, line1)
                        .SetLineFields(3, line2)
                        .SetField(6, TS3Message::Byte{sign})
                        .Serialise());
        break;
    }
    }
}

} // namespace Korvane::WrapperLib
