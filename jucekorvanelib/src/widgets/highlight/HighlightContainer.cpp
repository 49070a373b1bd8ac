/*
 * Wraps a component and shows whether it carries a highlighted region, and an overlay dims all but
 * the highlighted places. Create reads the description and signs the container up with an overlay
 * that must already exist; UpdateAfterChildrenLoading then finds the wrapped component and places
 * the edit button, and InitAfterAllGUILoaded finds the label. From then on parameter changes
 * arrive in UpdateViewFromModel, which repaints from four roles: on, edit, hover and region. Mouse
 * events only decide whether the edit button shows, and a click on it writes or clears the region.
 * The overlay reads HasRegion whenever it paints.
 */
#include "jucekorvanelib/widgets/highlight/HighlightContainer.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "basictools/CException.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/BaseLookAndFeel.h"
#include "jucekorvanelib/widgets/sliders/features/HighlightParamNames.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kSource = "jucekorvanelib/src/widgets/HighlightContainer";

// The look-and-feel's icon font at that point height (the default font
// without one).
juce::Font IconFont(juce::Component& c, float points)
{
    if (auto* lf = dynamic_cast<BaseLookAndFeel*>(&c.getLookAndFeel()))
        return lf->GetIconFont().withPointHeight(points);
    return juce::Font().withPointHeight(points);
}

juce::Colour HalfAlpha(juce::Colour c)
{
    // lround rounds halves away from zero, so a full alpha of 255 gives 127.5 and then 128, and an
    // alpha of 1 stays 1 instead of vanishing.
    const int alpha = std::min(255, static_cast<int>(std::lround(c.getAlpha() * 0.5)));
    return c.withAlpha(static_cast<juce::uint8>(alpha));
}

}  // namespace

const std::vector<std::string>& HighlightContainer::RoleNames()
{
    namespace H = HighlightParamNames;
    // Built on the first call, so the list can also be asked for during static initialisation, as
    // the constant at the end of this file does.
    static const std::vector<std::string> names{H::kOn, H::kEdit, H::kHover, H::kRegion};
    return names;
}

HighlightContainer* HighlightContainer::Create(const XmlNode* node, const std::string& title,
                                               DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    // The node's own multiple_params win. The style's parameters are taken only when the node has
    // none and a style exists; the two sets are not merged here.
    const bool ownParams = node != nullptr && node->first_node("multiple_params") != nullptr;
    const XmlNode* paramNode = ownParams || style == nullptr ? node : style;
    DeclarativeUI::ParamList list(DeclarativeUI::GetParametersAttributes(paramNode, title, shared));
    // Supplies the default names. A container titled "Cutoff bg" looks for a component "Cutoff"
    // and a label "Cutoff Text" unless comp or label says otherwise.
    const std::string base = ReplaceAll(title, " bg", "");
    const XmlAttribute* comp = FindAttribute("comp", node, style);
    const XmlAttribute* label = FindAttribute("label", node, style);
    std::string componentName =
        comp != nullptr ? shared.ResolveText(std::string(comp->value(), comp->value_size()), shared.mStringConstants)
                        : base;
    std::string labelName = label != nullptr ? shared.ResolveText(std::string(label->value(), label->value_size()),
                                                                  shared.mStringConstants)
                                             : base + " Text";
    // Held by a unique_ptr because ReadAttributes throws on a bad description; the half-made
    // container is then freed. On success the caller receives the raw pointer and owns it.
    auto container = std::make_unique<HighlightContainer>(title, shared.mControllerGenerator, list,
                                                          std::move(componentName), std::move(labelName));
    container->ReadAttributes(node, style, title, shared);
    return container.release();
}

HighlightContainer::HighlightContainer(const std::string& title,
                                       DeclarativeUI::IParameterControllerGenerator* generator,
                                       const DeclarativeUI::ParamList& params, std::string componentName,
                                       std::string labelName)
    : SmartComponent(title),
      IViewControlledWithParamList(generator, this, params.WithParamNames(RoleNames())),
      mComponentName(std::move(componentName)),
      mLabelName(std::move(labelName)),
      mEditButton(title + " Edit", true)
{
    // Only these three roles are mandatory. The region may stay unbound here, since with the knob
    // method it is taken from the wrapped component later, and HasRegion answers false until then.
    CheckRequiredParam(kOn);
    CheckRequiredParam(kEdit);
    CheckRequiredParam(kHover);
    mEditButton.SetText(kEditGlyph);
    // Uses the colour the member starts with; ReadAttributes sets both text colours again once the
    // described colour is known.
    mEditButton.SetTextColorInactive(HalfAlpha(mHighlightColour).getARGB());
    mEditButton.SetTextColorActive(mHighlightColour.getARGB());
}

HighlightContainer::~HighlightContainer()
{
    // The desktop keeps a plain pointer to its global listeners, so a container destroyed while
    // registered would still be called.
    if (mGlobalListener)
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
    // Undoes the listener registration of UpdateAfterChildrenLoading, walking the same child table
    // with an explicit stack. It must run while the children still exist, hence before the button
    // is released below.
    std::vector<SmartComponent*> stack;
    for (std::size_t i = 0; i < GetChildCount(); ++i)
        stack.push_back(GetChildAt(i));
    while (!stack.empty()) {
        SmartComponent* c = stack.back();
        stack.pop_back();
        if (c == nullptr)
            continue;
        c->RemoveListener(this);
        for (std::size_t i = 0; i < c->GetChildCount(); ++i)
            stack.push_back(c->GetChildAt(i));
    }
    // The button is a member: the child table must not delete it.
    if (GetChildEntry(&mEditButton) != nullptr)
        (void)ReleaseChild(mEditButton.GetName());
}

void HighlightContainer::ReadAttributes(const XmlNode* node, const XmlNode* style, const std::string& name,
                                        DeclarativeUI::SShared& shared)
{
    // Kept for the label lookup in InitAfterAllGUILoaded, so the shared object has to live at
    // least until that call.
    mShared = &shared;
    mHighlightColour = AColour::GetColourAttribute("highlight-color", node, style,
                                                   juce::Colour(kDefaultHighlightColour), shared);
    mEditButton.SetTextColorInactive(HalfAlpha(mHighlightColour).getARGB());
    mEditButton.SetTextColorActive(mHighlightColour.getARGB());
    mHighlightedBgColour =
        AColour::GetColourAttribute("highlighted-bg-color", node, style, juce::Colour(kDefaultBackground), shared);
    auto text = [&](const char* attribute) {
        const XmlAttribute* a = FindAttribute(attribute, node, style);
        return a == nullptr ? std::string()
                            : shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
    };
    // A missing attribute means knob. Any other unknown word throws, so a misspelt method stops
    // the loading instead of silently falling back.
    const std::string method = text("highlight-method");
    if (method.empty() || method == "knob")
        mHighlightMethod = Method::Knob;
    else if (method == "border")
        mHighlightMethod = Method::Border;
    else if (method == "none")
        mHighlightMethod = Method::None;
    else
        throw CException(name + ": highlight-method unknown: " + method, kSource, __LINE__);
    // Chosen independently of highlight-method: the label can change its colour, its toggle state
    // or its visibility while the component shows a border or nothing.
    const std::string labelMethod = text("label-highlight-method");
    if (labelMethod.empty() || labelMethod == "text-colour")
        mLabelHighlightMethod = LabelMethod::TextColour;
    else if (labelMethod == "toggle")
        mLabelHighlightMethod = LabelMethod::Toggle;
    else if (labelMethod == "open-close")
        mLabelHighlightMethod = LabelMethod::OpenClose;
    else
        throw CException(name + ": highlight-method unknown: " + labelMethod, kSource, __LINE__);
    if (FindAttribute("hover-only", node, style) != nullptr)
        mHoverOnly = GetBoolAttribute("hover-only", node, style, false, shared.mNumericConstants);
    // A value of -1 marks a bound that was not given; UpdateAfterChildrenLoading replaces each
    // negative one separately, so a description may set just enable-x.
    const char* bounds[4] = {"enable-x", "enable-y", "enable-w", "enable-h"};
    for (int i = 0; i < 4; ++i)
        mEditButtonBounds[i] = GetIntAttributeWithMax(bounds[i], node, style, -1, kMaxSize);

    // The overlay is a named component of the same description, made before.
    auto find = [&](const char* overlayName) -> SmartComponent* {
        const auto it = shared.mComponents.find(overlayName);
        return it == shared.mComponents.end() ? nullptr : it->second;
    };
    SmartComponent* overlay = find(kOverlayName);
    // Descriptions that still use the former overlay name keep working; the current name is tried
    // first.
    if (overlay == nullptr)
        overlay = find(kFormerOverlayName);
    if (overlay == nullptr)
        throw CException(std::string("highlightcontainer") + ": can't find component \"" + kOverlayName + "\"",
                         kSource, __LINE__);
    auto* typed = dynamic_cast<HighlightOverlay*>(overlay);
    if (typed == nullptr)
        throw CException(std::string("highlightcontainer") + ": component \"" + kOverlayName +
                             "\" doesn't have the right type.",
                         kSource, __LINE__);
    // From here on the overlay can ask this container for its region when painting.
    typed->AddContainer(this);
}

float HighlightContainer::Value(Role role)
{
    const int id = GetOrderedId(role);
    // An unbound role reads as 0, so callers can compare values without first testing whether the
    // parameter exists.
    return id == -1 ? 0.0f : GetParameterController(id)->GetValue();
}

bool HighlightContainer::IsShown()
{
    // Hover outranks the other roles. With hover-only set, on = 1, edit = 0 and hover = 0 give
    // false, while on = 1 and edit = 1 give true; without hover-only, on = 1 is enough in both
    // cases.
    if (Value(kHover) > 0.5f)
        return true;
    if (mHoverOnly && Value(kEdit) <= 0.5f)
        return false;
    return Value(kOn) > 0.5f;
}

bool HighlightContainer::HasRegion()
{
    const int id = GetOrderedId(kRegion);
    if (id == -1)
        return false;
    // The bytes are decoded anew on each call, so there is no cached region to keep in step with
    // the parameter.
    const DeclarativeUI::DataView data = GetParameterController(id)->GetData();
    return DecodeHighlightRegion(data.data, data.size).Exists();
}

void HighlightContainer::UpdateAfterChildrenLoading()
{
    // The base goes first, and the rest follows in a fixed order: find the component, bind the
    // region, place the button, register listeners, then refresh the view.
    SmartComponent::UpdateAfterChildrenLoading();
    mComponent = GetChild(mComponentName, true);
    if (mComponent == nullptr)
        throw CException("HighlightContainer: can't find component '" + mComponentName + "'", kSource, __LINE__);
    switch (mHighlightMethod) {
    case Method::Knob: {
        mHighlightable = dynamic_cast<Highlightable*>(mComponent);
        if (mHighlightable == nullptr)
            throw CException("HighlightContainer: comp '" + mComponentName + "' is not highlightable.", kSource,
                             __LINE__);
        const int id = mHighlightable->GetRegionParamId();
        // The knob owns the region parameter and the container adopts its id for the region role,
        // so both work on the same data. An id of -1 leaves the role unbound.
        SetParamIdAt(kRegion, id);
        SetParamId(kRegion, id);
        // Shows a region that is already stored. The label has not been looked up yet, so
        // UpdateComponentHighlight stops before its label part; InitAfterAllGUILoaded makes up for
        // that.
        if (id != -1)
            UpdateViewFromModel(id);
        break;
    }
    case Method::Border:
        if (mComponent->GetBorderEnabled()) {
            // Remembered so that UpdateComponentHighlight can give the component its own border
            // colour back when the highlight ends.
            mSavedComponentBorderColour = mComponent->GetBorder().GetColour();
        } else {
            // A component without a border gets one in kNoColour, which is also saved as the
            // colour to return to. The thickness is set only if it was zero: at a scale factor of
            // 1.5 it becomes 3.
            mComponent->SetBorderEnabled(true);
            if (mComponent->GetBorder().GetScaledThickness() == 0.0f)
                mComponent->GetBorder().SetScaledThickness(2.0f * mComponent->GetScaleFactor());
            mComponent->SetBorderColour(juce::Colour(kNoColour));
            mSavedComponentBorderColour = juce::Colour(kNoColour);
        }
        break;
    case Method::None:
        break;
    }
    if (getWidth() >= 1 && getHeight() >= 1) {
        // Without given bounds the button sits at 6, 6 and is 24 wide and 34 high.
        const int x = mEditButtonBounds[0] >= 0 ? mEditButtonBounds[0] : 6;
        const int y = mEditButtonBounds[1] >= 0 ? mEditButtonBounds[1] : 6;
        const int w = mEditButtonBounds[2] >= 0 ? mEditButtonBounds[2] : 24;
        const int h = mEditButtonBounds[3] >= 0 ? mEditButtonBounds[3] : 34;
        mEditButton.setBounds(x, y, w, h);
        // The font follows the height: 34 gives 40.8 points, taller than the button itself.
        mEditButton.SetFont(IconFont(*this, 1.2f * static_cast<float>(h)), false);
        // The text area is twice the button's size and shares its centre, which leaves room for
        // the oversized glyph. For 24 by 34 it starts at -12, -17 and measures 48 by 68.
        mEditButton.GetTextDrawable().SetLocalBounds(juce::Rectangle<float>(
            -static_cast<float>(w) / 2, -static_cast<float>(h) / 2, 2.0f * static_cast<float>(w),
            2.0f * static_cast<float>(h)));
    }
    mEditButton.SetRenderContext(GetRenderContext());
    mEditButton.UpdateAfterChildrenLoading();
    mEditButton.SetTextColorInactive(HalfAlpha(mHighlightColour).getARGB());
    // addChildComponent leaves the button's visibility alone; UpdateEditButton at the end of this
    // method decides it.
    addChildComponent(mEditButton);
    // The button is entered in the child table only once, and before the walk below, because the
    // walk is what makes its clicks reach onSmartComponentClicked.
    if (GetChildEntry(&mEditButton) == nullptr)
        AddSmartChild(&mEditButton);
    PlaceChild(&mEditButton, mEditButton.getX(), mEditButton.getY(), mEditButton.getWidth(),
               mEditButton.getHeight());
    // Every component of the table tells this container of its mouse.
    std::vector<SmartComponent*> stack;
    for (std::size_t i = 0; i < GetChildCount(); ++i)
        stack.push_back(GetChildAt(i));
    while (!stack.empty()) {
        SmartComponent* c = stack.back();
        stack.pop_back();
        if (c == nullptr)
            continue;
        c->AddListener(this);
        for (std::size_t i = 0; i < c->GetChildCount(); ++i)
            stack.push_back(c->GetChildAt(i));
    }
    UpdateHighlightBackground();
    UpdateEditButton();
}

void HighlightContainer::InitAfterAllGUILoaded()
{
    SmartComponent::InitAfterAllGUILoaded();
    if (mLabelName.empty() || mShared == nullptr)
        return;
    // The label is searched among all named components, since it need not be a child of the
    // container. A missing label is no error: mLabel stays null and the label steps are skipped.
    const auto it = mShared->mComponents.find(mLabelName);
    if (it == mShared->mComponents.end() || it->second == nullptr)
        return;
    mLabel = it->second;
    const bool highlighted = IsShown() && HasRegion();
    if (auto* button = dynamic_cast<Button*>(mLabel)) {
        // The colour has to be saved before the highlight colour is applied, or switching the
        // highlight off would restore the highlight colour.
        mSavedLabelColour = button->GetTextDrawable().GetTextColour();
        if (highlighted)
            button->SetTextColorInactive(mHighlightColour.getARGB());
    } else {
        mSavedLabelColour = mLabel->GetTextDrawable().GetTextColour();
        mLabel->SetTextColour(highlighted ? mHighlightColour : mSavedLabelColour);
    }
}

void HighlightContainer::UpdateViewFromModel(int paramId)
{
    if (paramId == -1)
        return;
    if (paramId == GetOrderedId(kOn) || paramId == GetOrderedId(kHover)) {
        // Clears only the flag. A global mouse listener may stay registered, which is why
        // mGlobalListener is tracked apart from mHovered: the next SetHovered(true) then does not
        // add it twice.
        mHovered = false;
        UpdateHighlightBackground();
        UpdateEditButton();
        UpdateComponentHighlight();
        UpdateHasHighlight();
    } else if (paramId == GetOrderedId(kEdit)) {
        mHovered = false;
        UpdateHighlightBackground();
        UpdateEditButton();
        // The edit value influences IsShown only under hover-only, so otherwise border and label
        // need no refresh.
        if (mHoverOnly)
            UpdateComponentHighlight();
        UpdateHasHighlight();
    } else if (paramId == GetOrderedId(kRegion)) {
        UpdateHighlightBackground();
        UpdateEditButton();
        // Keeps the button in step with the data, because a click is interpreted by the toggle
        // state: on creates a region, off removes it.
        mEditButton.SetToggleState(HasRegion());
        UpdateComponentHighlight();
        UpdateHasHighlight();
    }
}

void HighlightContainer::UpdateHighlightBackground()
{
    // Any hover value above 0 tints the background, while IsShown asks for more than 0.5. At 0.3
    // with a region the background is coloured, yet hover alone does not make the highlight shown.
    const bool h = Value(kHover) > 0.0f && HasRegion();
    SetBackgroundColour(h ? mHighlightedBgColour : juce::Colour(0x00000000u));
    SetRoundedCorners(h ? 0 : static_cast<int>(ADrawable::AllSides));
    repaint();
}

void HighlightContainer::UpdateEditButton()
{
    // With editing on, an existing region keeps the button in view; without one it appears only
    // under the mouse, as the offer to create a region.
    mEditButton.setVisible(IsShown() && Value(kEdit) > 0.5f && (HasRegion() || mHovered));
    repaint();
}

void HighlightContainer::UpdateComponentHighlight()
{
    // Border and label follow one condition, so they switch together. The border part can run
    // before the label is known.
    const bool f = IsShown() && HasRegion();
    if (mHighlightMethod == Method::Border && mComponent != nullptr) {
        mComponent->SetBorderColour(f ? mHighlightColour : mSavedComponentBorderColour);
        mComponent->repaint();
    }
    if (mLabel == nullptr)
        return;
    if (auto* button = dynamic_cast<Button*>(mLabel)) {
        switch (mLabelHighlightMethod) {
        case LabelMethod::TextColour:
            button->SetTextColorInactive((f ? mHighlightColour : mSavedLabelColour).getARGB());
            break;
        case LabelMethod::Toggle:
            button->SetToggleState(f);
            break;
        case LabelMethod::OpenClose:
            f ? button->Show() : button->Hide();
            break;
        }
    } else {
        switch (mLabelHighlightMethod) {
        case LabelMethod::TextColour:
            mLabel->SetTextColour(f ? mHighlightColour : mSavedLabelColour);
            break;
        case LabelMethod::OpenClose:
            f ? mLabel->Show() : mLabel->Hide();
            break;
        // A label that is not a button has no toggle state, so this method leaves it unchanged.
        case LabelMethod::Toggle:
            break;
        }
    }
    mLabel->repaint();
}

void HighlightContainer::UpdateHasHighlight()
{
    // A region counts as highlight if hover is nonzero, or if the container is shown in edit mode.
    // With a region, on = 1 and edit = 1 this is true; setting edit to 0 makes it false unless
    // hover is set.
    const bool v = HasRegion() &&
                   ((IsBound(kHover) && Value(kHover) != 0.0f) || (IsShown() && Value(kEdit) > 0.5f));
    // Several parameters lead here, so listeners are told only of real changes.
    if (v == mHasHighlight)
        return;
    mHasHighlight = v;
    // The signal exists only after somebody asked for it. The state is recorded either way, so a
    // late subscriber hears of the next change, not of the current value.
    if (mHasHighlightSignal)
        (*mHasHighlightSignal)(v ? 1 : 0);
}

void HighlightContainer::WriteRegion(const HighlightRegion& region)
{
    const int id = GetOrderedId(kRegion);
    if (id == -1)
        return;
    const std::array<uint8_t, 8> bytes = EncodeHighlightRegion(region);
    SetParamData(id, {bytes.data(), static_cast<int32_t>(bytes.size())}, true);
    repaint();
}

void HighlightContainer::RemoveHighlight()
{
    // Removal writes a default region; the parameter stays bound and can take a new region
    // afterwards.
    WriteRegion({});
}

void HighlightContainer::onSmartComponentClicked(SmartComponent* component)
{
    if (component != &mEditButton)
        return;
    // The toggle state is read as the wish of the user: off means the region goes, on means a new
    // one is made.
    if (!mEditButton.GetToggleState()) {
        RemoveHighlight();
        return;
    }
    // A knob chooses its own default region. The other methods have no such helper and start with
    // the whole range, 0 to 1.
    if (mHighlightMethod == Method::Knob && mHighlightable != nullptr) {
        mHighlightable->CreateDefaultRegion();
        repaint();
    } else {
        WriteRegion({0.0f, 1.0f});
    }
}

bool HighlightContainer::RegisterSignalImpl(const std::string& name)
{
    if (name == "HasHighlight") {
        // Created on first request; later requests find it and return true without registering it
        // again. The member keeps ownership, as only the plain pointer is handed to
        // RegisterSignal.
        if (!mHasHighlightSignal) {
            mHasHighlightSignal = std::make_unique<boost::signals2::signal<void(int)>>();
            RegisterSignal("HasHighlight", mHasHighlightSignal.get());
        }
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

bool HighlightContainer::RegisterSlotImpl(const std::string& name)
{
    if (name == "RemoveHighlight") {
        RegisterSlot<void()>("RemoveHighlight", [this] { RemoveHighlight(); });
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void HighlightContainer::SetHovered(bool hovered)
{
    // Repeated reports of the same state end here, so the many enter and exit events cause no
    // needless listener changes.
    if (hovered == mHovered)
        return;
    mHovered = hovered;
    // While hovered, the container listens to the whole desktop, so it also learns when the mouse
    // enters a component that is not in its own child table.
    if (hovered && !mGlobalListener) {
        juce::Desktop::getInstance().addGlobalMouseListener(this);
        mGlobalListener = true;
    } else if (!hovered && mGlobalListener) {
        juce::Desktop::getInstance().removeGlobalMouseListener(this);
        mGlobalListener = false;
    }
    UpdateEditButton();
}

bool HighlightContainer::Inside(const juce::MouseEvent& e, bool shrink) const
{
    // The event may belong to a child or to a foreign component, so its position is first
    // converted to this container's coordinates. JUCE wants a non-const pointer for that.
    const juce::Point<int> p = e.getEventRelativeTo(const_cast<HighlightContainer*>(this)).getPosition();
    if (!shrink)
        return getLocalBounds().contains(p);
    // The shrunk test leaves out a one-pixel rim: for a width of 100, x runs from 1 to 98. A side
    // below 3 has no inner pixel and is treated as 0, which nothing can satisfy.
    const int w = getWidth() < 3 ? 0 : getWidth(), h = getHeight() < 3 ? 0 : getHeight();
    return p.x >= 1 && p.x < w - 1 && p.y >= 1 && p.y < h - 1;
}

void HighlightContainer::onSmartComponentMouseEnter(SmartComponent*, const juce::MouseEvent&)
{
    SetHovered(true);
}

void HighlightContainer::onSmartComponentMouseExit(SmartComponent*, const juce::MouseEvent& e)
{
    auto* under = juce::Desktop::getInstance().getMainMouseSource().getComponentUnderMouse();
    // If the mouse now lies directly on another container, hovering ends even where the two
    // overlap, so this edit button does not linger beside the other's.
    if (under != nullptr && under != this && dynamic_cast<HighlightContainer*>(under) != nullptr) {
        SetHovered(false);
        return;
    }
    // Leaving one child for another inside the container is no real exit; the position decides. On
    // the rim it counts as outside.
    SetHovered(Inside(e, true));
}

void HighlightContainer::mouseEnter(const juce::MouseEvent& e)
{
    // Through the global listener this also runs when the mouse enters some other component; if
    // that happens outside the bounds, hovering ends.
    if (mHovered && !Inside(e, false))
        SetHovered(false);
    else
        SetHovered(true);
    if (e.eventComponent == this)
        SmartComponent::mouseEnter(e);
}

void HighlightContainer::mouseExit(const juce::MouseEvent& e)
{
    // While hovered the full bounds count; otherwise the rim is excluded, so an exit event there
    // does not start hovering.
    SetHovered(Inside(e, !mHovered));
    if (e.eventComponent == this)
        SmartComponent::mouseExit(e);
}

// The desktop-wide listener also brings other components' events: only this
// container's own reach the base.
void HighlightContainer::mouseMove(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseMove(e);
}

void HighlightContainer::mouseDown(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseDown(e);
}

void HighlightContainer::mouseDrag(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseDrag(e);
}

void HighlightContainer::mouseUp(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseUp(e);
}

void HighlightContainer::mouseDoubleClick(const juce::MouseEvent& e)
{
    if (e.eventComponent == this)
        SmartComponent::mouseDoubleClick(e);
}

void HighlightContainer::mouseWheelMove(const juce::MouseEvent& e, const juce::MouseWheelDetails& wheel)
{
    if (e.eventComponent == this)
        SmartComponent::mouseWheelMove(e, wheel);
}

// ---------------------------------------------------------------- overlay

HighlightOverlay* HighlightOverlay::Create(const XmlNode* node, const std::string& title,
                                           DeclarativeUI::SShared& shared)
{
    // Containers look the overlay up by this fixed name, so one with a different name could not be
    // found by them.
    if (title != HighlightContainer::kOverlayName)
        throw CException(std::string("highlight_overlay") + ": must be named " + HighlightContainer::kOverlayName,
                         kSource, __LINE__);
    const XmlNode* style = shared.GetStyle(node);
    const XmlAttribute* leds = FindAttribute("leds", node, style);
    std::vector<std::string> names;
    // leds is a comma-separated list of component names, and text constants are resolved before
    // splitting. Without the attribute there are no indicators.
    if (leds != nullptr)
        SplitString(shared.ResolveText(std::string(leds->value(), leds->value_size()), shared.mStringConstants),
                    names, ",");
    return new HighlightOverlay(title, std::move(names), shared);
}

HighlightOverlay::HighlightOverlay(const std::string& title, std::vector<std::string> indicatorNames,
                                   DeclarativeUI::SShared& shared)
    : OpenGLRenderedSmartComponent(title), mIndicatorNames(std::move(indicatorNames)), mShared(shared)
{
    // Only reserves memory; the number of containers is not limited by it.
    mContainers.reserve(300);
}

void HighlightOverlay::InitAfterAllGUILoaded()
{
    OpenGLRenderedSmartComponent::InitAfterAllGUILoaded();
    // Names become pointers only now, because an indicator may be created after the overlay.
    for (const std::string& name : mIndicatorNames)
        mIndicators.push_back(mShared.GetRequiredComponent(name, "highlight_overlay", ""));
}

void HighlightOverlay::CollectUncoveredAreas(juce::RectangleList<int>& list)
{
    auto cut = [&](SmartComponent* c) {
        // A hidden component, or one with a hidden ancestor, must not leave a hole in the overlay.
        if (c == nullptr || !c->isVisible() || !c->isShowing())
            return;
        // Bounds are relative to the component's own parent, so they are converted to overlay
        // coordinates before being subtracted.
        list.subtract(getLocalArea(c->getParentComponent(), c->getBoundsInParent()));
    };
    // A container is left uncovered only while it has a region, whereas an indicator is left
    // uncovered whenever it is showing.
    for (HighlightContainer* container : mContainers)
        if (container != nullptr && container->HasRegion())
            cut(container);
    for (SmartComponent* indicator : mIndicators)
        cut(indicator);
}

void HighlightOverlay::PaintContent(juce::Graphics& g)
{
    if (getWidth() <= 0 || getHeight() <= 0)
        return;
    // Starts with the whole overlay and fills just what remains after the cuts, so the components
    // below stay visible there. A 100 by 100 overlay with one 20 by 20 hole fills 9600 of 10000
    // pixels.
    juce::RectangleList<int> list(getLocalBounds());
    CollectUncoveredAreas(list);
    g.setColour(GetBackground().GetColour());
    for (const auto& r : list)
        g.fillRect(r);
}

void HighlightOverlay::Show()
{
    // The overlay has to lie above the components it covers; Hide takes this back together with
    // the visibility.
    setAlwaysOnTop(true);
    setVisible(true);
}

void HighlightOverlay::Hide()
{
    setAlwaysOnTop(false);
    setVisible(false);
}

namespace {
// The container's role list is built when the module loads.
[[maybe_unused]] const bool kHighlightContainerNamesBuilt = (HighlightContainer::RoleNames(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
