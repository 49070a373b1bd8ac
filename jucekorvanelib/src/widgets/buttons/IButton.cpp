/*
 * Keeps an ON/OFF state in step with mouse, slots and bound parameters, and draws the look that
 * belongs to it. Changes from all three sources pass through SetToggleState, which writes the
 * parameters, emits the signals, tells the listeners, switches the effects and repaints. Changes
 * arriving from a parameter set a flag during that call, so that they are not written back.
 * ReadWidgetAttributes must run after the parameters are bound, since it derives the ON and OFF
 * values from the first one. Drawables, image keys and hit testing are all selected from the same
 * state.
 */
#include "jucekorvanelib/widgets/buttons/IButton.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/ComponentEffects.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/ShadowEffectNames.h"
#include "basictools/CException.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kIButtonSource = "jucekorvanelib/src/widgets/buttons/IButton";
// These strings serve twice: as the XML attribute names and as the keys under which the images are
// stored and looked up.
constexpr const char* kActiveKey = "active-bg-image";
constexpr const char* kHoverActiveKey = "hover-active-bg-image";
constexpr const char* kDisableActiveKey = "disable-active-bg-image";
constexpr int kIntMax = 2147483647;
constexpr float kFloatMax = 3.40282347e38f;

}  // namespace

// The other two constructors delegate here, so the drawables are linked however the button is
// made.
IButton::IButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                 const std::vector<int>& paramIds)
    : ButtonBase(name), IViewControlled(generator, paramIds, this)
{
    InitDrawables();
}

IButton::IButton(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : IButton(name, generator, std::vector<int>{paramId})
{
}

IButton::IButton(const std::string& name) : IButton(name, nullptr, std::vector<int>{}) {}

IButton::~IButton() = default;

// The hover and disabled ON drawables hang from the ON drawable, which hangs from the button
// itself. ReadWidgetAttributes leaves a drawable uninitialised from XML when its prefix is not
// used, so these links must exist beforehand.
void IButton::InitDrawables()
{
    mActiveDrawable.SetParent(this);
    mHoverActiveDrawable.SetParent(&mActiveDrawable);
    mDisableActiveDrawable.SetParent(&mActiveDrawable);
}

// Inversion swaps the two values: with the defaults, ON writes 1 and OFF writes 0, and with invert
// ON writes 0 and OFF writes 1.
float IButton::GetValueForState(bool state)
{
    return state == mInvert ? mInactiveValue : mActiveValue;
}

// The reverse of GetValueForState, by exact comparison with the active value. With an active value
// of 1, a parameter at 0.5 shows OFF, or ON when inverted. The id must belong to a bound
// parameter, as the controller is used without a null check.
bool IButton::IsActiveForValue(int paramId)
{
    return (GetParameterController(paramId)->GetValue() == mActiveValue) != mInvert;
}

void IButton::SetToggleState(bool state)
{
    // An unchanged state has no effect at all: no write, no signal, no repaint.
    if (state == mActive)
        return;
    // Stored before the parameters are written, so that a notification coming back during the
    // write finds the state already matching and stops at the test above.
    mActive = state;
    if (IsBound() && !mUpdatingFromModel) {
        // The gesture is opened on the first parameter alone, while the value goes to all of them.
        DeclarativeUI::IParameterController* first = GetParameterController(GetParamIdFromIdx(0));
        first->BeginGesture();
        SetParamValueOnAll(GetValueForState(mActive), true);
        first->EndGesture();
    }
    // Signals and listeners run after the write, so their receivers find the parameters already at
    // the new value.
    EmitState();
    ForEachListener([this](DeclarativeUI::ISmartComponentListener* l) { l->onToggleStateChanged(this); });
    PaintBeforeContent();
    repaint();
}

// The signals exist only once RegisterSignalImpl has created them, hence the null tests.
// ToggleStateChanged goes out first, followed by the one signal that matches the state.
void IButton::EmitState()
{
    if (mToggleStateChanged)
        (*mToggleStateChanged)(mActive ? 1 : 0);
    if (mActive && mToggledOn)
        (*mToggledOn)();
    if (!mActive && mToggledOff)
        (*mToggledOff)();
}

void IButton::UpdateViewFromModel(int paramId)
{
    if (!IsBound())
        return;
    // Tells SetToggleState to skip the parameter write; signals, listeners and repaint still
    // happen. With several parameters bound, the one that changed last decides the state.
    mUpdatingFromModel = true;
    SetToggleState(IsActiveForValue(paramId));
    mUpdatingFromModel = false;
}

// Announces the initial state without a change having taken place; SetToggleState would stay
// silent here because the state is the same.
void IButton::InitAfterAllGUILoaded()
{
    EmitState();
}

void IButton::mouseEnter(const juce::MouseEvent& e)
{
    if (!IgnoresMouse())
        SmartComponent::mouseEnter(e);
}

void IButton::mouseExit(const juce::MouseEvent& e)
{
    if (!IgnoresMouse())
        SmartComponent::mouseExit(e);
}

void IButton::mouseDown(const juce::MouseEvent& e)
{
    if (IgnoresMouse())
        return;
    // The controller sees the press before the button does. If it takes it, the state stays as it
    // is and mouseUp skips the release as well. An unbound button keeps the flag false.
    if (IsBound())
        mHandledByParam =
            GetParameterController(GetParamIdFromIdx(0))->NotifyMouseDown(e.mods.isRightButtonDown(), false);
    if (mHandledByParam)
        return;
    // Monostable comes before trigger on press: such a button is ON while held, whatever the other
    // flag says. An ordinary button flips either here or in mouseUp, never in both.
    if (mMonostable)
        SetToggleState(true);
    else if (mTrigOnMouseDown)
        SetToggleState(!mActive);
    SmartComponent::mouseDown(e);
}

void IButton::mouseUp(const juce::MouseEvent& e)
{
    if (IgnoresMouse() || mHandledByParam)
        return;
    // The release toggles wherever the pointer is.
    if (mMonostable)
        SetToggleState(false);
    else if (!mTrigOnMouseDown)
        SetToggleState(!mActive);
    SmartComponent::mouseUp(e);
}

bool IButton::hitTest(int x, int y)
{
    const bool r = juce::Component::hitTest(x, y);
    if (mNoAlphaHitTest || !r)
        return r;
    // The image key and the drawable are chosen from the same two conditions and must stay paired.
    // Hovering is left out, so the clickable area does not change with the pointer. For OFF and
    // enabled, the drawable is the button itself.
    const bool disabled = IsButtonDisabled();
    const char* key = mActive ? (disabled ? kDisableActiveKey : kActiveKey) : (disabled ? "disable-bg-image" : "bg-image");
    const ADrawable& drawable = mActive ? (disabled ? mDisableActiveDrawable : mActiveDrawable)
                                        : (disabled ? static_cast<const ADrawable&>(
                                                          const_cast<IButton*>(this)->GetDisabledDrawable())
                                                    : static_cast<const ADrawable&>(*this));
    if (HasImage(key)) {
        const juce::Image image = GetImage(key);
        if (image.isValid()) {
            const int iw = image.getWidth(), ih = image.getHeight();
            // Scales the point from component to image pixels: in a component 100 wide with an
            // image 200 wide, x = 50 reads column 100. A point that falls outside the image counts
            // as fully transparent.
            const int px = static_cast<int>(static_cast<float>(x * iw) / static_cast<float>(getWidth()));
            const int py = static_cast<int>(static_cast<float>(y * ih) / static_cast<float>(getHeight()));
            const int alpha = (px >= 0 && px < iw && py >= 0 && py < ih) ? image.getPixelAt(px, py).getAlpha() : 0;
            // The threshold is a fraction of full opacity: at 0.5, an alpha of 128 (0.502) is hit
            // and 127 (0.498) is not.
            return static_cast<float>(alpha) * (1.0f / 255.0f) >= mAlphaHitTestThreshold;
        }
    }
    // Reached when the state has no valid image: the button is then hit wherever its background
    // colour is not fully transparent.
    return drawable.GetBackground().GetColour().getAlpha() != 0;
}

void IButton::PaintContent(juce::Graphics& g)
{
    SmartComponent::PaintContent(g);
    if (IgnoresMouse() || !IsBound())
        return;
    // The MIDI marking goes over the finished content, and the area is filled only when the
    // assignable reports true.
    if (!GetMidiAssignable(GetParamIdFromIdx(0)).PaintMidiAssignment(g))
        return;
    const juce::Image image = GetImage(GetCurrentImageKey());
    if (image.isValid() && image.getWidth() > 0 && image.getHeight() > 0) {
        // The last argument makes JUCE fill the image's alpha channel with the current brush
        // instead of drawing its colours, so the marking takes the shape of the image.
        g.drawImage(image, 0, 0, getWidth(), getHeight(), 0, 0, image.getWidth(), image.getHeight(), true);
        return;
    }
    // The button's own outline, so that a round or shaped button keeps its corners.
    const ShapeDescription outline = GetCurrentDrawable().GetOutline(getLocalBounds().toFloat());
    if (outline.kind == ShapeDescription::Rectangle)
        g.fillRect(outline.rect);
    else
        g.fillPath(outline.ToPath());
}

const ADrawable& IButton::GetCurrentDrawable() const
{
    if (!mActive)
        return SmartComponent::GetCurrentDrawable();
    // Disabled is tested before hover, so a disabled button under the pointer keeps its disabled
    // look.
    if (IsButtonDisabled())
        return mDisableActiveDrawable;
    return IsHovered() ? mHoverActiveDrawable : mActiveDrawable;
}

ADrawable& IButton::GetCurrentDrawable()
{
    // The const version holds the selection. Casting const away is valid because this overload is
    // called on a non-const button.
    return const_cast<ADrawable&>(static_cast<const IButton*>(this)->GetCurrentDrawable());
}

std::string IButton::GetCurrentImageKey() const
{
    // Each ON key is used only if its image is present. A disabled ON button without its own image
    // falls back to the hover image if hovered, then to the plain ON image, and finally to the key
    // the base class picks.
    if (mActive) {
        if (IsButtonDisabled() && HasImage(kDisableActiveKey))
            return kDisableActiveKey;
        if (IsHovered() && HasImage(kHoverActiveKey))
            return kHoverActiveKey;
        if (HasImage(kActiveKey))
            return kActiveKey;
    }
    return SmartComponent::GetCurrentImageKey();
}

void IButton::ReadWidgetAttributes(const XmlNode* node, const XmlNode* style, DeclarativeUI::SShared& shared)
{
    // The base class comes first: the effects stack examined at the end has to be filled by then.
    SmartComponent::ReadWidgetAttributes(node, style, shared);
    const auto& k = shared.mNumericConstants;
    const std::string name = GetComponentName();
    mMonostable = GetBoolAttribute("monostable", node, style, mMonostable, k);
    mTrigOnMouseDown = GetBoolAttribute("trig-on-mouse-down", node, style, false, k);
    SetClickOnPress(mTrigOnMouseDown);
    if (IsBound()) {
        mInvert = GetBoolAttribute("invert", node, style, mInvert, k);
        const int first = GetParamIdFromIdx(0);
        // Discrete values are given as indices and stored normalized: with 5 values, index 2
        // becomes 2 / 4 = 0.5, and the defaults 4 and 0 become 1 and 0. A parameter with one value
        // gets 0 for both, which the check below refuses.
        if (IsParamDiscrete(first)) {
            const int n = GetParamNbValues(first);
            const int a = GetAttributeValue<int>("active-discrete-value", node, style, n - 1, k, kIntMax);
            const int i = GetAttributeValue<int>("inactive-discrete-value", node, style, 0, k, kIntMax);
            mActiveValue = n - 1 != 0 ? static_cast<float>(a) / static_cast<float>(n - 1) : 0.0f;
            mInactiveValue = n - 1 != 0 ? static_cast<float>(i) / static_cast<float>(n - 1) : 0.0f;
        } else {
            mActiveValue = GetAttributeValue<float>("active-value", node, style, mActiveValue, k, kFloatMax);
            mInactiveValue = GetAttributeValue<float>("inactive-value", node, style, mInactiveValue, k, kFloatMax);
        }
        // Equal, or not comparable (a NaN), is refused.
        if (!(mActiveValue < mInactiveValue) && !(mActiveValue > mInactiveValue))
            throw CException("[IButton] " + name + ": active-value and inactive-value cannot be the same.", kIButtonSource,
                             __LINE__);
    }
    if (HasAttributeWithPrefix("active-", node, style))
        mActiveDrawable.InitFromXML(node, style, shared, "active-", false);
    if (HasAttributeWithPrefix("hover-active-", node, style))
        mHoverActiveDrawable.InitFromXML(node, style, shared, "hover-active-", false);
    if (HasAttributeWithPrefix("disable-active-", node, style))
        mDisableActiveDrawable.InitFromXML(node, style, shared, "disable-active-", false);
    // A name that resolves to empty text leaves the key without an image; any other name must load
    // or the build of the button fails. The hit test setting below depends on the outcome, so it
    // has to follow this loop.
    for (const char* key : {kActiveKey, kDisableActiveKey, kHoverActiveKey}) {
        const XmlAttribute* a = FindAttribute(key, node, style);
        if (a == nullptr)
            continue;
        const std::string image =
            shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
        if (!image.empty() && !SetImage(key, image))
            throw CException("Can't find image " + image + " for component " + name, kIButtonSource, __LINE__);
    }
    // Without an ON image the alpha of the OFF image says nothing about the ON look.
    if (!mNoAlphaHitTest && !HasImage(kActiveKey))
        mNoAlphaHitTest = true;
    // The effects read from the element are the OFF look; "active-fx<i>-on"
    // switches effect i for the ON look.
    if (const ComponentFXStack* effects = GetEffectsStack()) {
        const std::size_t n = effects->GetSize();
        mNormalFxStates.assign(n, false);
        mActiveFxStates.assign(n, false);
        // The vectors count from 0 and the attributes from 1, so effect 0 is read from the
        // attribute numbered 1. Without an attribute an effect keeps its OFF setting in the ON
        // look.
        for (std::size_t i = 0; i < n; ++i) {
            mNormalFxStates[i] = effects->Get(i)->IsOn();
            mActiveFxStates[i] =
                GetBoolAttribute("active-fx" + std::to_string(i + 1) + "-" + ShadowEffectNames::kOn, node, style,
                                 mNormalFxStates[i], k);
        }
    }
}

void IButton::PaintBeforeContent()
{
    const ComponentFXStack* effects = GetEffectsStack();
    if (effects == nullptr)
        return;
    const std::vector<bool>& wanted = mActive ? mActiveFxStates : mNormalFxStates;
    // Before the attributes are read both vectors are empty, so the smaller size makes this do
    // nothing. It also keeps the index inside the stack should its size differ from the recorded
    // flags.
    const std::size_t n = std::min(wanted.size(), effects->GetSize());
    for (std::size_t i = 0; i < n; ++i) {
        IComponentFX* effect = effects->Get(i);
        // Switching an effect on drops its cached rendering, so it is drawn afresh.
        if (effect->IsOn() != wanted[i])
            effect->SetOn(wanted[i]);
    }
}

// Creates a signal when its name is first asked for. The registry gets the raw pointer and the
// member keeps ownership; moving the unique_ptr does not change the address that was registered.
bool IButton::RegisterSignalImpl(const std::string& name)
{
    if (name == "ToggledOn" || name == "ToggledOff") {
        auto& member = name == "ToggledOn" ? mToggledOn : mToggledOff;
        auto signal = std::make_unique<boost::signals2::signal<void()>>();
        RegisterSignal<void()>(name, signal.get());
        member = std::move(signal);
        return true;
    }
    if (name == "ToggleStateChanged") {
        auto signal = std::make_unique<boost::signals2::signal<void(int)>>();
        RegisterSignal<void(int)>(name, signal.get());
        mToggleStateChanged = std::move(signal);
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

bool IButton::RegisterSlotImpl(const std::string& name)
{
    if (name == "SwitchOn") {
        RegisterSlot<void()>(name, std::function<void()>([this] { SetToggleState(true); }));
        return true;
    }
    if (name == "SwitchOff") {
        RegisterSlot<void()>(name, std::function<void()>([this] { SetToggleState(false); }));
        return true;
    }
    if (name == "SetToggleState") {
        // Any positive number means ON, zero and negatives mean OFF. This accepts the 1 and 0 sent
        // by ToggleStateChanged, so one button can drive another directly.
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int v) { SetToggleState(v > 0); }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

const AttributeDescriptionMap& IButton::GetAttributeDescriptions() const
{
    // Built once, by the first button that asks, and shared by all later ones. The getters and
    // setters therefore work on the holder passed to them and not on the captured button; the
    // dynamic_cast to a reference throws std::bad_cast for a holder of another class.
    static const AttributeDescriptionMap map = [this] {
        AttributeDescriptionMap m = SmartComponent::GetAttributeDescriptions();
        m.name = "ibutton";
        // One drawable's description serves all three prefixes; the member pointer tells which
        // drawable an entry refers to.
        const AttributeDescriptionMap& drawable = mActiveDrawable.GetAttributeDescriptions();
        m.AddPrefixed("active-", &IButton::mActiveDrawable, drawable);
        m.AddPrefixed("hover-active-", &IButton::mHoverActiveDrawable, drawable);
        m.AddPrefixed("disable-active-", &IButton::mDisableActiveDrawable, drawable);
        AttributeDescription mono;
        mono.type = AttributeType::Bool;
        mono.defaultValue = AttributeValue(false);
        mono.getter = [](const AttributesHolder& h) { return AttributeValue(dynamic_cast<const IButton&>(h).mMonostable); };
        mono.setter = [](AttributesHolder& h, const AttributeValue& v) {
            IButton& b = dynamic_cast<IButton&>(h);
            if (b.mMonostable != v.ToBool()) {
                b.mMonostable = v.ToBool();
                b.repaint();
            }
        };
        m.AddAttribute("monostable", std::move(mono));
        for (const char* key : {kActiveKey, kHoverActiveKey, kDisableActiveKey})
            m.AddImageAttribute<IButton>(key);
        AttributeDescription trig;
        trig.type = AttributeType::Bool;
        trig.defaultValue = AttributeValue(false);
        trig.getter = [](const AttributesHolder& h) {
            return AttributeValue(dynamic_cast<const IButton&>(h).mTrigOnMouseDown);
        };
        trig.setter = [](AttributesHolder& h, const AttributeValue& v) {
            IButton& b = dynamic_cast<IButton&>(h);
            b.mTrigOnMouseDown = v.ToBool();
            // SetClickOnPress has to follow the flag, just as when the attribute is read from XML.
            // No repaint is requested, since the flag affects timing and not the look.
            b.SetClickOnPress(b.mTrigOnMouseDown);
        };
        m.AddAttribute("trig-on-mouse-down", std::move(trig));
        return m;
    }();
    return map;
}

}  // namespace Korvane::JuceKorvaneLib
