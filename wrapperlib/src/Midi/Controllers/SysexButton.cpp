/*
 * Turns screen-button events into an on/off state and signals. HandleEvent takes events whose
 * index matches the button's: a press starts the long-press timer, a release toggles through SetOn
 * and stops that timer. If the timer fires first, timerCallback has mLongPressSeen set, and the
 * release reads it to decide whether to toggle. The early return in SetOn keeps an unchanged state
 * from sending signals or redrawing.
 */
#include "wrapperlib/Midi/Controllers/SysexButton.h"

#include <limits>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "wrapperlib/Midi/Controllers/SysexShared.h"

namespace Korvane::WrapperLib {

namespace {
constexpr const char* kSysexButtonChannel = "controllers";
constexpr const char* kSysexButtonSource = "wrapperlib/src/Midi/Controllers/SysexButton";
}  // namespace

SysexButton::SysexButton(std::string name, std::optional<uint64_t> buttonIndex)
    : SysexComponent(std::move(name)), mButtonIndex(buttonIndex)
{
    // Display(true) stops at a button: its children are not asked to display along with it.
    mDisplaysChildren = false;
    RegisterSignal<void()>("ToggleOn", &mToggleOn);
    RegisterSignal<void()>("ToggleOff", &mToggleOff);
    RegisterSignal<void(int)>("ToggleStatus", &mToggleStatus);
    RegisterSignal<void(int)>("ButtonPressed", &mButtonPressed);
    RegisterSignal<void()>("ButtonLongPressed", &mButtonLongPressed);

    RegisterSlot<void(int, int)>("Press", [this](int on, int notify) { SetOn(on > 0, notify > 0); });
    RegisterSlot<void(const std::string&)>("SetTextActive", [this](const std::string& text) {
        mActiveText = text;
        Display(true);
    });
    RegisterSlot<void(const std::string&)>("SetColorActive", [this](const std::string& text) {
        if (text.empty()) {
            mActiveColour.reset();
            return;
        }
        const auto colour = JuceKorvaneLib::AColour::StringToColour(text);
        if (!colour)
            throw CException("Attribute color malformed " + text, kSysexButtonSource, __LINE__);
        mActiveColour = colour->getARGB();
    });
}

void SysexButton::SetAttributes(const XmlNode* element, SysexShared& shared)
{
    // The base must read "text" and "color" first, because GetText and GetColour supply the active
    // values when the element has none. The fallback is a copy, so a later SetText leaves
    // mActiveText as it was.
    SysexComponent::SetAttributes(element, shared);
    if (JuceKorvaneLib::FindAttribute("index", element, nullptr) != nullptr) {
        mButtonIndex = JuceKorvaneLib::GetRequiredAttributeValue<unsigned long long>(
            "index", element, nullptr, shared.mNumericConstants, GetName(),
            std::numeric_limits<unsigned long long>::max());
    }
    if (const XmlAttribute* text = JuceKorvaneLib::FindAttribute("text-active", element, nullptr))
        mActiveText = shared.ResolveText(std::string_view(text->value(), text->value_size()), shared.mStringConstants);
    else
        mActiveText = GetText();
    if (const XmlAttribute* colour = JuceKorvaneLib::FindAttribute("color-active", element, nullptr))
        mActiveColour = JuceKorvaneLib::AColour::GetColourFromAttribute(colour, shared).getARGB();
    else if (HasColour())
        mActiveColour = GetColour();
    else
        mActiveColour.reset();
    // Read only when present, so a value set earlier, for instance through SetMonostable, survives
    // a missing attribute.
    if (JuceKorvaneLib::FindAttribute("monostable", element, nullptr) != nullptr)
        mMonostable = JuceKorvaneLib::GetLiteralBoolAttribute("monostable", element, nullptr, false);
    if (JuceKorvaneLib::FindAttribute("action-on-long-press", element, nullptr) != nullptr)
        mActionOnLongPress = JuceKorvaneLib::GetLiteralBoolAttribute("action-on-long-press", element, nullptr, false);
}

bool SysexButton::HandleEvent(const SysexEvent& event)
{
    // The sign test comes before the cast, since -1 would turn into 18446744073709551615 and could
    // match an index. A button without an index takes nothing.
    if (event.kind != SysexEvent::kScreenButton || !mButtonIndex || event.index < 0 ||
        static_cast<uint64_t>(event.index) != *mButtonIndex)
        return false;
    // Only with action-on-long-press does a long press replace the toggle: held for 600 ms, such a
    // button sends ButtonLongPressed at 500 ms and its release leaves mOn alone.
    const bool longPressAction = mLongPressSeen && mActionOnLongPress;
    if (!event.pressed && !longPressAction) {
        if (mMonostable) {
            SetOn(true, true);
            SetOn(false, true);
        } else {
            SetOn(!mOn, true);
        }
    }
    mButtonPressed(event.pressed ? 1 : 0);
    mLongPressSeen = false;
    if (event.pressed)
        StartTimer(kLongPressTimer, kLongPressMs);
    else if (IsTimerRunning(kLongPressTimer))
        StopTimer(kLongPressTimer);
    return true;
}

void SysexButton::timerCallback(int id)
{
    if (id == kLongPressTimer) {
        // Timers repeat until stopped, so this makes the long press fire once per hold.
        StopTimer(kLongPressTimer);
        MarkLongPress();
        mButtonLongPressed();
    }
    SysexComponent::timerCallback(id);
}

void SysexButton::MarkLongPress()
{
    mLongPressSeen = true;
}

void SysexButton::SetOn(bool on, bool notify)
{
    if (on == mOn)
        return;
    // Stored before the signals go out, so a receiver that calls IsOn sees the new state and a
    // nested SetOn with the same value ends at the test above.
    mOn = on;
    if (notify) {
        mToggleStatus(on ? 1 : 0);
        if (on)
            mToggleOn();
        else
            mToggleOff();
    }
    KLOG(kSysexButtonChannel, kLogInfo, "SysexButton ", GetName(), on ? " on" : " off");
    Display(true);
}

} // namespace Korvane::WrapperLib
