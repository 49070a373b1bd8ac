// The named signals and slots of SmartComponent, created when a connection
// first asks for them, and the attribute slots that set any attribute of the
// component's attribute table by name.
#include <cctype>
#include <cstdlib>
#include <exception>
#include <functional>

#include "jucekorvanelib/DeclarativeUI/ComponentEffects.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/graphics/Gradient.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {

namespace {

using VoidSignal = void();
using IntSignal = void(int);
using TextSignal = void(const std::string&);

// Maps each built-in signal name to a code for its signature. The map is built on the first call
// and then shared by every component, so it holds names alone and nothing about a single instance.
const std::map<std::string, int, std::less<>>& SignalTable()
{
    // 0: void(), 1: void(int), 2: void(const std::string&)
    static const std::map<std::string, int, std::less<>> table{
        {"ComponentChanged", 2}, {"MouseDown", 2},          {"MouseDownVoid", 0},     {"MouseUpVoid", 0},
        {"MouseClick", 1},       {"MouseDoubleClickVoid", 0}, {"MouseHover", 1},      {"VisibilityChanged", 1},
        {"IsVisible", 0},        {"IsNotVisible", 0},        {"SwitchToVisible", 0},  {"SwitchToNotVisible", 0},
        {"IsShown", 1},          {"EnablementChanged", 1},   {"HeightChanged", 1},    {"WidthChanged", 1},
        {"ComponentDraggedY", 1}, {"TextChanged", 2},        {"TextChangedVoid", 0},  {"NewTooltipMessage", 2},
        {"IsSelected", 1}};
    return table;
}

}  // namespace

// Creates a signal of signature Sig and makes it known under the name. Ownership and registration
// are separate: the registration gets a raw pointer, while mOwnSignals holds the shared pointer
// that keeps the signal alive.
template <class Sig>
void SmartComponent::MakeSignal(const std::string& name)
{
    auto signal = std::make_shared<boost::signals2::signal<Sig>>();
    RegisterSignal<Sig>(name, signal.get());
    // Without this entry the signal would die when the function returns, and the registration
    // would be left with a dangling pointer. A second call for the same name replaces the entry
    // and drops its hold on the earlier signal.
    mOwnSignals[name] = signal;
}

// Looks in the fixed table first and asks the registrar, when one is set, only for names the table
// lacks. A registrar therefore cannot redefine a built-in name such as "MouseClick", and without a
// registrar an unknown name gives false.
bool SmartComponent::RegisterSignalImpl(const std::string& name)
{
    const auto it = SignalTable().find(name);
    if (it != SignalTable().end())
    {
        switch (it->second)
        {
        case 0: MakeSignal<VoidSignal>(name); break;
        case 1: MakeSignal<IntSignal>(name); break;
        // Code 2 lands here, and so would any new code added to the table without a case of its
        // own.
        default: MakeSignal<TextSignal>(name); break;
        }
        return true;
    }
    return mRegistrar != nullptr && mRegistrar->RegisterSignalImpl(this, name);
}

uint32_t SmartComponent::ParseHexColour(const std::string& text)
{
    // The qualification matters: the bare name would find this member again and recurse without
    // end instead of reaching the namespace function.
    return JuceKorvaneLib::ParseHexColour(text).getARGB();
}

// Compares the name with the slots that have a handler written by hand and registers the one that
// matches. False means that nothing was registered, which lets RegisterSlotImpl try its other
// sources. The handlers hold a plain `this` and read the component's state when the signal
// arrives, not at registration.
bool SmartComponent::RegisterFixedSlot(const std::string& name)
{
    // These three helpers differ only in the signature they register, and return true so that a
    // branch can register and leave in one statement. They may capture the name by reference
    // because they run only during this call; the handlers passed to them run later and must copy
    // the locals they need.
    auto text = [&](std::function<void(const std::string&)> f) { RegisterSlot<TextSignal>(name, f); return true; };
    auto integer = [&](std::function<void(int)> f) { RegisterSlot<IntSignal>(name, f); return true; };
    auto none = [&](std::function<void()> f) { RegisterSlot<VoidSignal>(name, f); return true; };

    if (name == "SetImage")
        return text([this](const std::string& p) { ReloadImage("image", p); });
    if (name == "SetBackgroundImage" || name == "SetBackgroundImageHover")
    {
        // Two slots share one handler, and the image key is what tells them apart. It is captured
        // by copy since the handler outlives this call.
        const std::string key = name == "SetBackgroundImage" ? "bg-image" : "bg-image-hover";
        return text([this, key](const std::string& p) {
            // An empty path means "no image": it removes the stored one instead of trying to load
            // it.
            if (!p.empty())
                SetImage(key, p, true);
            else
                RemoveImage(key);
            repaint();
        });
    }
    if (name == "SetBackgroundAndHoverImages")
        return text([this](const std::string& p) {
            if (!p.empty())
                SetStateImages(p);
            else
            {
                // An empty path clears the normal and the hover image together, so no hover image
                // stays behind without its normal one.
                RemoveImage("bg-image");
                RemoveImage("bg-image-hover");
            }
        });
    if (name == "UpdateOnColorChanged")
        return none([this] { UpdateOnColorChanged(); });
    if (name == "SetText")
        return text([this](const std::string& t) { SetText(t); });
    if (name == "SetTextUpperCase")
        return text([this](const std::string& t) {
            std::string upper = t;
            // The conversion goes byte by byte. The cast to unsigned char is needed because
            // toupper is undefined for negative values other than EOF, which a signed char holds
            // for bytes above 127.
            for (char& c : upper)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            SetText(upper);
        });
    if (name == "SetTextColor")
        return text([this](const std::string& c) { SetTextColour(juce::Colour(ParseHexColour(c))); repaint(); });
    if (name == "SetTextDisableColor")
        return text([this](const std::string& c) { mDisabled.SetTextColour(juce::Colour(ParseHexColour(c))); repaint(); });
    if (name == "SetBackgroundColor")
        return text([this](const std::string& c) { SetBackgroundColour(juce::Colour(ParseHexColour(c))); repaint(); });
    if (name == "SetBorderColor")
        return text([this](const std::string& c) { SetBorderColour(juce::Colour(ParseHexColour(c))); repaint(); });
    if (name == "SetForegroundColor")
        return text([this](const std::string& c) { GetForeground().SetColour(juce::Colour(ParseHexColour(c))); repaint(); });
    // As in the other on/off slots that test `> 0`, zero and negative numbers both mean off.
    if (name == "DisplayBorder")
        return integer([this](int on) { SetBorderEnabled(on > 0); repaint(); });
    if (name == "SetUnderlined")
        return integer([this](int on) { GetTextDrawable().SetUnderline(on > 0); repaint(); });
    // The text that comes with the signal is ignored; this form exists beside the Void one because
    // a slot's signature has to suit the signal it is connected to.
    if (name == "OpenComponent")
        return text([this](const std::string&) { Show(); });
    if (name == "OpenComponentVoid")
        return none([this] { Show(); });
    if (name == "CloseComponent")
        return text([this](const std::string&) { Hide(); });
    if (name == "CloseComponentVoid")
        return none([this] { Hide(); });
    if (name == "OpenOrClose")
        return integer([this](int n) { ShowIfPositive(n); });
    if (name == "CloseOrOpen")
        return integer([this](int n) { HideIfPositive(n); });
    // The argument is worked out when the signal arrives: 1 while the component is visible, 0
    // while it is hidden.
    if (name == "OpenOrCloseVoid")
        return none([this] { HideIfPositive(isVisible() ? 1 : 0); });
    if (name == "SetHeight")
        return integer([this](int h) { SetComponentHeight(h); });
    if (name == "SetWidth")
        return integer([this](int w) { SetComponentWidth(w); });
    // The two flags choose the halves of a click, press and release: both here, and one each in
    // the two slots that follow.
    if (name == "SimulateMouseClick")
        return none([this] { SimulateClick(true, true); });
    if (name == "SimulateMouseDown")
        return none([this] { SimulateClick(true, false); });
    if (name == "SimulateMouseUp")
        return none([this] { SimulateClick(false, true); });
    if (name == "SimulateMouseHover")
        return integer([this](int on) {
            const juce::MouseEvent e = MakeSimulatedMouseEvent();
            if (on > 0)
                mouseEnter(e);
            else
                mouseExit(e);
            mPressedByKey = on > 0;
            if (IsRepaintingOnMouseActivity())
                repaint();
        });
    if (name == "SetEnabled")
        return integer([this](int on) { setEnabled(on > 0); });
    // The mirror of SetEnabled: 1 and above disable, while 0 and negative numbers enable.
    if (name == "SetDisabled")
        return integer([this](int n) { setEnabled(n < 1); });
    if (name == "SetEnabledVoid")
        return none([this] { setEnabled(true); });
    if (name == "SetDisabledVoid")
        return none([this] { setEnabled(false); });
    // The factor is 1/255, so the integer range 0 to 255 becomes 0.0 to 1.0: 128 gives about 0.502
    // and 255 gives 1.0.
    if (name == "SetAlpha")
        return integer([this](int a) { SetComponentAlpha(static_cast<float>(a) * 0.003921569f, false); });
    // The first argument of setInterceptsMouseClicks is for the component itself, the second for
    // its children. This slot switches both together; the next two leave the children clickable
    // whatever the value.
    if (name == "SetInterceptMouseClick")
        return integer([this](int on) { setInterceptsMouseClicks(on > 0, on > 0); });
    if (name == "SetInterceptMouseClickAllowClickOnChildren")
        return integer([this](int on) { setInterceptsMouseClicks(on > 0, true); });
    // Tests for exactly zero, so 1 and -1 both stop the component from taking clicks.
    if (name == "SetNotInterceptMouseClickAllowClickOnChildren")
        return integer([this](int n) { setInterceptsMouseClicks(n == 0, true); });
    return false;
}

// Tries the sources of slots in a fixed order and stops at the first that knows the name:
// handwritten slots, effects, the tooltip switch, the registrar, then the attribute table. The
// order decides who wins: "SetText" gets its handwritten handler even if the table has a "text"
// attribute. The attribute step comes last because it logs a warning for a "Set" name it cannot
// resolve.
bool SmartComponent::RegisterSlotImpl(const std::string& name)
{
    if (RegisterFixedSlot(name))
        return true;
    // "ActivateComponentFX_<n>" switches effect n of the stack (counting from 1).
    if (mEffects)
        for (std::size_t i = 0; i < mEffects->GetSize(); ++i)
            if (name == "ActivateComponentFX_" + std::to_string(i + 1))
            {
                // Keeps the index and not the effect's pointer, and looks the effect up again at
                // each signal, so a stack that was replaced or shortened since then leads to no
                // stale access. "ActivateComponentFX_1" is index 0.
                RegisterSlot<IntSignal>(name, std::function<IntSignal>([this, i](int value) {
                    if (IComponentFX* effect = mEffects ? mEffects->Get(i) : nullptr)
                        effect->SetOn(value > 0);
                    RepaintPaintBounds();
                }));
                return true;
            }
    if (name == "TooltipDisplayOnlyParamName")
    {
        RegisterSlot<IntSignal>(name, std::function<IntSignal>([this](int on) { mTooltipOnlyParamName = on > 0; }));
        return true;
    }
    // Asked before the attribute table, so a registrar can give a "Set" name its own behaviour in
    // place of the plain attribute setter.
    if (mRegistrar != nullptr && mRegistrar->RegisterSlotImpl(this, name))
        return true;
    return RegisterAttributeSlot(name);
}

// Turns a capitalised name into the lower-case, dashed form used by the attribute table. A run of
// capitals stays one word, except that its last capital starts a new word when something other
// than a capital follows: "BackgroundColor" becomes "background-color", "BGImage" becomes
// "bg-image" and "ShowFX" becomes "show-fx". Digits count as non-capitals, so "FX2" becomes
// "f-x2".
std::string SmartComponent::SlotNameToAttributeName(std::string_view text)
{
    auto isUpper = [](char c) { return c >= 'A' && c <= 'Z'; };
    std::string out;
    bool previousUpper = false;
    for (std::size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (!isUpper(c))
        {
            previousUpper = false;
            out += c;
            continue;
        }
        const bool nextIsNotUpper = i + 1 < text.size() && !isUpper(text[i + 1]);
        if (i > 0 && (!previousUpper || nextIsNotUpper))
            out += '-';
        out += static_cast<char>(c - 'A' + 'a');
        previousUpper = true;
    }
    return out;
}

namespace {

// Returns a pointer into the table itself, or null when the name is absent; it is good only as
// long as that entry exists.
const AttributeDescription* FindDescription(const AttributeDescriptionMap& table, const std::string& name)
{
    const auto it = table.descriptions.find(name);
    return it == table.descriptions.end() ? nullptr : &it->second;
}

// Sets an attribute from a slot; a value that cannot be converted is logged
// and leaves the attribute as it was: the exception must not reach whatever
// emitted the signal.
void SetAttributeSafely(SmartComponent& c, const std::string& slot, const std::string& attribute,
                        const AttributeDescription& description, const AttributeValue& value)
{
    try
    {
        description.setter(c, value);
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", kLogError, "Slot ", slot, ": attribute '", attribute, "' of component ", c.GetName(),
                  " not set: ", e.what());
    }
}

}  // namespace

// Handles two families. The four general slots receive the attribute's name with each signal, so
// any lookup error shows up only then. A "Set<Name>" slot is bound to one attribute here, and a
// missing or read-only attribute makes the registration fail.
bool SmartComponent::RegisterAttributeSlot(std::string_view slotName)
{
    const std::string name(slotName);
    if (name == "SetAttributeInt" || name == "SetAttributeDouble" || name == "SetAttributeStr" ||
        name == "SetAttributeColor")
    {
        // Runs at each signal. A missing and a read-only attribute are logged differently but both
        // give null, so the handlers need a single test before they set anything.
        auto lookup = [this, name](const std::string& attribute) -> const AttributeDescription* {
            const AttributeDescription* d = FindDescription(GetAttributeDescriptions(), attribute);
            if (d == nullptr)
                CLog::Log("gui", kLogError, "Slot ", name, ": attribute '", attribute, "' not found in component ",
                          GetName());
            else if ((d->flags & AttributeDescription::ReadOnly) != 0)
            {
                CLog::Log("gui", kLogError, "Slot ", name, ": attribute '", attribute, "' is read only in component ",
                          GetName());
                d = nullptr;
            }
            return d;
        };
        if (name == "SetAttributeInt")
            RegisterSlot<void(const std::string&, int)>(
                name, std::function<void(const std::string&, int)>([this, name, lookup](const std::string& a, int v) {
                    if (const auto* d = lookup(a))
                        SetAttributeSafely(*this, name, a, *d, AttributeValue(static_cast<int64_t>(v)));
                }));
        else if (name == "SetAttributeDouble")
            RegisterSlot<void(const std::string&, double)>(
                name,
                std::function<void(const std::string&, double)>([this, name, lookup](const std::string& a, double v) {
                    if (const auto* d = lookup(a))
                        SetAttributeSafely(*this, name, a, *d, AttributeValue(v));
                }));
        else
        {
            // The string and colour slots have the same signature; this flag, fixed at
            // registration, decides whether the text is parsed as a colour or passed on as it is.
            const bool colour = name == "SetAttributeColor";
            RegisterSlot<void(const std::string&, const std::string&)>(
                name, std::function<void(const std::string&, const std::string&)>(
                          [this, name, lookup, colour](const std::string& a, const std::string& v) {
                              if (const auto* d = lookup(a))
                                  SetAttributeSafely(*this, name, a, *d,
                                                     colour ? AttributeValue(juce::Colour(ParseHexColour(v)))
                                                            : AttributeValue(std::cref(v)));
                          }));
        }
        return true;
    }
    // A name without the prefix is no attribute slot, so it is turned down without a log entry.
    if (name.size() < 3 || name.compare(0, 3, "Set") != 0)
        return false;
    std::string rest = name.substr(3);
    bool rgb = false;
    // The suffix must go before the name is converted, or "SetTextColorRGB" would look for
    // "text-color-rgb" instead of "text-color". The flag it leaves has an effect on colour
    // attributes only.
    if (rest.size() >= 3 && rest.compare(rest.size() - 3, 3, "RGB") == 0)
    {
        rgb = true;
        rest.resize(rest.size() - 3);
    }
    const std::string attribute = SlotNameToAttributeName(rest);
    const AttributeDescription* found = FindDescription(GetAttributeDescriptions(), attribute);
    if (found == nullptr)
    {
        CLog::Log("gui", kLogWarning, "Slot ", name, ": attribute '", attribute, "' not found in component '",
                  GetName(), "'");
        return false;
    }
    if ((found->flags & AttributeDescription::ReadOnly) != 0)
    {
        CLog::Log("gui", kLogError, "Slot ", name, ": attribute '", attribute, "' is read only in component '",
                  GetName(), "'");
        return false;
    }
    // The handlers capture this copy, so they don't depend on the table entry staying where it is.
    const AttributeDescription d = *found;
    // The attribute's type fixes the slot's signature, and with it the kind of signal that can be
    // connected.
    switch (d.type)
    {
    case AttributeType::Bool:
    case AttributeType::Int:
    // The three whole-number types share one int slot, whose value is widened to 64 bits; a Bool
    // attribute thus gets a number, not a bool.
    case AttributeType::UInt:
        RegisterSlot<IntSignal>(name, std::function<IntSignal>([this, name, attribute, d](int v) {
                              SetAttributeSafely(*this, name, attribute, d, AttributeValue(static_cast<int64_t>(v)));
                          }));
        break;
    case AttributeType::Double:
        RegisterSlot<void(double)>(name, std::function<void(double)>([this, name, attribute, d](double v) {
                                       SetAttributeSafely(*this, name, attribute, d, AttributeValue(v));
                                   }));
        break;
    case AttributeType::String:
        RegisterSlot<TextSignal>(name, std::function<TextSignal>([this, name, attribute, d](const std::string& v) {
                               SetAttributeSafely(*this, name, attribute, d, AttributeValue(std::cref(v)));
                           }));
        break;
    case AttributeType::Colour:
        RegisterSlot<TextSignal>(name, std::function<TextSignal>([this, name, attribute, d, rgb](const std::string& v) {
                               juce::Colour c(ParseHexColour(v));
                               if (rgb)
                               {
                                   try
                                   {
                                       // Keeps the transparency the attribute has at the moment of
                                       // the signal and takes only red, green and blue from the
                                       // text: a current 0x80FFFFFF and a parsed 0xFF0000FF give
                                       // 0x800000FF.
                                       c = c.withAlpha(d.getter(*this).ToColour().getAlpha());
                                   }
                                   catch (const std::exception& e)
                                   {
                                       CLog::Log("gui", kLogError, "Slot ", name, ": ", e.what());
                                       // Without the current alpha the new colour can't be
                                       // completed, so the attribute keeps its value. The read
                                       // needs this catch of its own because it happens before
                                       // SetAttributeSafely is entered.
                                       return;
                                   }
                               }
                               SetAttributeSafely(*this, name, attribute, d, AttributeValue(c));
                           }));
        break;
    }
    return true;
}

}  // namespace Korvane::JuceKorvaneLib::DeclarativeUI
