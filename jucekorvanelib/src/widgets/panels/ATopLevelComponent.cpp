/*
 * Runs the life cycle of panels that open over their parent component, with a titled window built
 * on top. Creation reads the attributes; UpdateAfterChildrenLoading then finds the parent, listens
 * to it and puts the transparent panel into it, and InitAfterAllGUILoaded resolves the named
 * reference components. Opening does nothing until that parent is known. Opening, closing and
 * parent resizes share the active placement, which closing resets to the declared one. Clicks,
 * resizes and deletions of the panel, the parent and the previous focus owner come back through
 * the listener callbacks, which compare pointers to tell the senders apart.
 */
#include "jucekorvanelib/widgets/panels/ATopLevelComponent.h"

#include <exception>
#include <stdexcept>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/IAccessibilityLayers.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/graphics/AFont.h"
#include "jucekorvanelib/graphics/AttributeValue.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib {

using DeclarativeUI::SmartComponent;

namespace {

constexpr const char* kSource = "jucekorvanelib/src/widgets/panels/ATopLevelComponent";
constexpr const char* kDefaultFontName = "Korvane.ttf";

void ReadFlag(ATopLevelComponent& c, uint8_t flag, const char* name, const XmlNode* node, const XmlNode* style,
              const DeclarativeUI::SShared& shared)
{
    // The lookup comes first so that an absent attribute leaves the flag alone, for instance the
    // kCenterOnOpening that Create passes to the constructor.
    if (FindAttribute(name, node, style) != nullptr)
        c.SetFlag(flag, GetBoolAttribute(name, node, style, c.HasFlag(flag), shared.mNumericConstants));
}

// The root of the component tree that holds c.
SmartComponent* TreeRoot(SmartComponent* c)
{
    SmartComponent* root = c;
    // Parents that are not SmartComponents are stepped over without ending the walk, so the
    // topmost SmartComponent wins. The result is c itself when there is none above, and null for a
    // null c.
    for (auto* p = c != nullptr ? c->getParentComponent() : nullptr; p != nullptr; p = p->getParentComponent())
        if (auto* smart = dynamic_cast<SmartComponent*>(p))
            root = smart;
    return root;
}

}  // namespace

// ---------------------------------------------------------------- ATopLevelComponent

ATopLevelComponent::ATopLevelComponent(const std::string& name, uint8_t flags)
    : OpenGLRenderedSmartComponent(name),
      ISmartComponentListener(name + "_Listener"),
      mTransparentPanel(name + kPanelSuffix),
      mFlags(flags)
{
    // JUCE does not give the keyboard focus to a component that has not asked for it, and Escape
    // handling in keyPressed depends on that focus.
    setWantsKeyboardFocus(true);
    mTransparentPanel.AddListener(this);
    // A click outside the panel counts when the button goes down.
    mTransparentPanel.SetClickOnMouseDown(true);
}

// This object is registered as a listener on up to three components. The two outside ones may be
// gone already, in which case onSmartComponentDeleted has set their pointers to null.
ATopLevelComponent::~ATopLevelComponent()
{
    mTransparentPanel.RemoveListener(this);
    if (mParent != nullptr)
        mParent->RemoveListener(this);
    if (mPreviousFocusOwner != nullptr)
        mPreviousFocusOwner->RemoveListener(this);
    mOpenFinished.reset();
}

ATopLevelComponent* ATopLevelComponent::Create(const XmlNode* node, const std::string& name,
                                               DeclarativeUI::SShared& shared)
{
    // The unique_ptr frees the component if reading the attributes throws; after release the
    // caller owns it.
    auto component = std::make_unique<ATopLevelComponent>(name, kCenterOnOpening);
    component->SetTopLevelAttributes(node, name, shared);
    return component.release();
}

void ATopLevelComponent::SetTopLevelAttributes(const XmlNode* node, const std::string& name,
                                               DeclarativeUI::SShared& shared)
{
    // The pointer is kept because InitAfterAllGUILoaded reads the root component through it, so
    // the shared record must live at least that long.
    mShared = &shared;
    const XmlNode* style = shared.GetStyle(node);
    ReadFlag(*this, kCloseOnClick, "close-on-click", node, style, shared);
    ReadFlag(*this, kCloseOnEscape, "close-on-escape", node, style, shared);
    ReadFlag(*this, kDarkeningParent, "darkening-parent", node, style, shared);
    ReadFlag(*this, kCenterOnOpening, "center-on-opening", node, style, shared);
    ReadFlag(*this, kCaptureAllKeys, "capture-all-keys", node, style, shared);
    // The colour is read only when the flag is on at this point, so it has to follow the flag
    // reads. The default 0x80000000 is black with alpha 128 of 255, about half opaque.
    if (HasFlag(kDarkeningParent))
        mDarkeningColour =
            AColour::GetColourAttribute("darkening-color", node, style, juce::Colour(mDarkeningColour), shared).getARGB();
    // Without a container reference the placement attributes are not read here, and the empty name
    // list later makes InitAfterAllGUILoaded skip the resolving step.
    std::vector<std::string> containers;
    DeclarativeUI::GetStringListAttribute(shared, containers, "rf-container-ref", node, style, ";");
    if (!containers.empty())
    {
        mDeclaredReferencePosition.mReferenceNames = containers;
        mDeclaredReferencePosition.InitFromXML(node, style, name, shared);
    }
    mOverlayDisabled = GetBoolAttribute("disable-transparent-overlay", node, style, mOverlayDisabled,
                                        shared.mNumericConstants);
    // Closed until something opens it, unless the description asks for it
    // shown ("hide" given as 0).
    mStartsClosed = !(node != nullptr && node->first_attribute("hide") != nullptr &&
                      !GetBoolAttribute("hide", node, style, true, shared.mNumericConstants));
}

// Must run once the component sits in its parent, since it throws when that parent is missing or
// is not a SmartComponent. If the component has moved to another parent, the listener moves along
// with it.
void ATopLevelComponent::UpdateAfterChildrenLoading()
{
    auto* parent = dynamic_cast<SmartComponent*>(getParentComponent());
    if (parent == nullptr)
        throw CException("The parent component of toplevel " + GetComponentName() + " should be a smartcomponent",
                         kSource, __LINE__);
    if (mParent != nullptr && mParent != parent)
        mParent->RemoveListener(this);
    mParent = parent;
    mParent->AddListener(this);
    // The mark is used up here, so a later call does not hide a component that has been opened
    // meanwhile. A component built in code without SetTopLevelAttributes has it false and keeps
    // its visibility.
    if (mStartsClosed)
    {
        mStartsClosed = false;
        SmartComponent::setVisible(false);
    }
    if (!mOverlayDisabled)
    {
        // The panel is hidden before it joins the parent, so it covers nothing until the first
        // opening. With the overlay disabled it gets no parent, and showing it in RunOpening then
        // has no effect on screen.
        mTransparentPanel.setVisible(false);
        mParent->addChildComponent(mTransparentPanel);
        mTransparentPanel.toFront(false);
        mTransparentPanel.AttachToParentRenderContext();
    }
}

void ATopLevelComponent::InitAfterAllGUILoaded()
{
    if (!mDeclaredReferencePosition.mReferenceNames.empty())
    {
        // Names are looked up from the root, so a reference may lie anywhere in the tree and not
        // just below this component. That is why resolving waits for the whole GUI.
        SmartComponent* root = mShared != nullptr && mShared->mRootComponent != nullptr ? mShared->mRootComponent
                                                                                          : TreeRoot(this);
        mDeclaredReferencePosition.ResolveReferences(root);
        mReferencePosition = mDeclaredReferencePosition;
        mPositionInFractions = false;
    }
    if (mReferencePosition.GetCurrentReference() != nullptr && mReferencePosition.mChangePosition)
    {
        mReferencePosition.InitRefPosition(this);
        // From here UpdatePosition takes mX and mY as fractions of the parent's size and does not
        // call ComputePosition.
        mPositionInFractions = true;
    }
}

void ATopLevelComponent::OpenComponent()
{
    // RunOpening uses mParent without checking it, so this test has to come first.
    if (mParent == nullptr)
        return;
    RunOpening();
}

void ATopLevelComponent::RunOpening()
{
    // The focus owner is recorded before this component grabs the focus, otherwise it would find
    // itself. When the steps run again with the focus already here, the earlier owner is kept.
    if (auto* focused = dynamic_cast<SmartComponent*>(juce::Component::getCurrentlyFocusedComponent());
        focused != nullptr && focused != this)
    {
        if (mPreviousFocusOwner != nullptr)
            mPreviousFocusOwner->RemoveListener(this);
        mPreviousFocusOwner = focused;
        mPreviousFocusOwner->AddListener(this);
    }
    // The size is set on each run, so the panel covers the parent again after the parent has
    // changed size.
    mTransparentPanel.setSize(mParent->getWidth(), mParent->getHeight());
    mTransparentPanel.SetBackgroundColour(
        juce::Colour(HasFlag(kDarkeningParent) ? mDarkeningColour : static_cast<uint32_t>(kNoColour)));
    mTransparentPanel.setVisible(true);
    SmartComponent::setVisible(true);
    UpdatePosition();
    // The panel goes to the front first and this component after it, which leaves the panel above
    // the other ordinary children but below this one. Swapping the two would let the panel take
    // the clicks meant for the content.
    if (mTransparentPanel.getParentComponent() != nullptr)
        mTransparentPanel.toFront(false);
    setAlwaysOnTop(true);
    toFront(false);
    // JUCE expects a component to be showing before it grabs the focus, and it is not if one of
    // its ancestors is hidden.
    if (isShowing())
        grabKeyboardFocus();
    // The signal object exists only after RegisterSignalImpl was asked for it. Because
    // UpdateChildrenBounds reruns these steps, its receivers must cope with repeated calls during
    // one opening.
    if (mOpenFinished)
        (*mOpenFinished)();
}

void ATopLevelComponent::CloseComponent()
{
    mTransparentPanel.setVisible(false);
    setAlwaysOnTop(false);
    if (mPreviousFocusOwner != nullptr)
    {
        // The member is cleared before the focus moves, so callbacks set off by the focus change
        // no longer see a previous owner.
        SmartComponent* previous = mPreviousFocusOwner;
        previous->RemoveListener(this);
        mPreviousFocusOwner = nullptr;
        if (previous->isShowing())
            previous->grabKeyboardFocus();
    }
    else if (DeclarativeUI::IAccessibilityLayer* layer = GetAccessibilityLayer())
    {
        // With no recorded owner, the focus goes to a component taken from the accessibility
        // layer's focus order, provided it is showing.
        if (SmartComponent* first = layer->GetFocusOrderEnd(true); first != nullptr && first->isShowing())
            first->grabKeyboardFocus();
    }
    // Hiding comes after the focus has been handed over, because JUCE picks a new place for the
    // focus itself when a component that holds it is hidden.
    SmartComponent::setVisible(false);
    // Drops a reference chosen through SetReferencePosition. Clearing the fraction mark makes the
    // next opening compute the position from the reference again.
    mReferencePosition = mDeclaredReferencePosition;
    mPositionInFractions = false;
}

void ATopLevelComponent::UpdatePosition()
{
    juce::Component* parent = getParentComponent();
    if (mReferencePosition.GetCurrentReference() != nullptr)
    {
        // The pixel position is computed once and turned into fractions, so later parent resizes
        // only scale it. For example, mX = 200 in a parent 800 wide becomes 0.25, and a parent
        // widened to 1200 puts the component at 300.
        if (parent != nullptr && !mPositionInFractions)
        {
            // No fit check here: the component goes where the reference
            // puts it, even partly outside the parent.
            mReferencePosition.ComputePosition(this);
            // A parent without size yet gives 0 instead of a division by zero.
            const auto fraction = [](float v, int size) { return size > 0 ? v / static_cast<float>(size) : 0.0f; };
            mReferencePosition.mX = fraction(mReferencePosition.mX, parent->getWidth());
            mReferencePosition.mY = fraction(mReferencePosition.mY, parent->getHeight());
            mPositionInFractions = true;
        }
        if (mReferencePosition.mChangePosition && parent != nullptr && mPositionInFractions)
            setTopLeftPosition(static_cast<int>(static_cast<float>(parent->getWidth()) * mReferencePosition.mX),
                               static_cast<int>(static_cast<float>(parent->getHeight()) * mReferencePosition.mY));
        // A reference rules out centring, even when mChangePosition is false and the component was
        // not moved.
        return;
    }
    if (HasFlag(kCenterOnOpening) && mParent != nullptr)
    {
        // A 300 x 200 component in an 800 x 600 parent lands at 400 - 150 = 250 and 300 - 100 =
        // 200. One larger than its parent gets negative coordinates and sticks out on both sides.
        setTopLeftPosition(mParent->getWidth() / 2 - getWidth() / 2, mParent->getHeight() / 2 - getHeight() / 2);
        mTransparentPanel.setSize(mParent->getWidth(), mParent->getHeight());
    }
}

// Changes the active placement and leaves the declared one alone, so the choice lasts until
// CloseComponent.
void ATopLevelComponent::SetReferencePosition(const std::string& referenceName)
{
    try
    {
        mReferencePosition.mCurrentReference = referenceName;
        if (mReferencePosition.GetCurrentReference() == nullptr)
            throw std::runtime_error("no reference component named " + referenceName);
        mReferencePosition.InitRefPosition(this);
    }
    catch (const std::exception& e)
    {
        // The error ends in the log, so whoever calls the slot gets no exception and the component
        // is not moved.
        CLog::Log("[ATopLevelComponent]", kLogError, "Can not set the reference position: ", e.what());
        return;
    }
    mPositionInFractions = true;
    UpdatePosition();
}

void ATopLevelComponent::UpdateChildrenBounds()
{
    OpenGLRenderedSmartComponent::UpdateChildrenBounds();
    // Bounds can change while the component is still being built, before
    // UpdateAfterChildrenLoading has set the parent.
    if (mParent == nullptr)
        return;
    if (isVisible() && isShowing())
        RunOpening();
    else
        UpdatePosition();
}

bool ATopLevelComponent::keyPressed(const juce::KeyPress& key)
{
    const auto modifiers = key.getModifiers();
    // Escape together with Shift, Ctrl or Alt does not close and goes on to the normal key
    // handling.
    if (key.getKeyCode() == juce::KeyPress::escapeKey && !modifiers.isShiftDown() && !modifiers.isCtrlDown() &&
        !modifiers.isAltDown() && HasFlag(kCloseOnEscape))
    {
        CloseComponent();
        return true;
    }
    // The base class sees the key even when kCaptureAllKeys is set. The flag changes just the
    // result, and returning true keeps JUCE from offering the key to the parent components.
    const bool handled = SmartComponent::keyPressed(key);
    return HasFlag(kCaptureAllKeys) || handled;
}

bool ATopLevelComponent::RegisterSignalImpl(const std::string& name)
{
    if (name == kOpenFinishedSignal)
    {
        // A repeated request reuses the existing signal, so slots already connected to it stay
        // connected. The registry gets a raw pointer, while the member keeps ownership.
        if (!mOpenFinished)
            mOpenFinished = std::make_unique<boost::signals2::signal<void()>>();
        RegisterSignal<void()>(kOpenFinishedSignal, mOpenFinished.get());
        return true;
    }
    return OpenGLRenderedSmartComponent::RegisterSignalImpl(name);
}

bool ATopLevelComponent::RegisterSlotImpl(const std::string& name)
{
    if (name == kSetReferencePositionSlot)
    {
        RegisterSlot<void(const std::string&)>(
            kSetReferencePositionSlot,
            std::function<void(const std::string&)>([this](const std::string& n) { SetReferencePosition(n); }));
        return true;
    }
    return OpenGLRenderedSmartComponent::RegisterSlotImpl(name);
}

void ATopLevelComponent::onSmartComponentClicked(SmartComponent* component)
{
    // The listener also sits on the parent and the previous focus owner, and clicks on those must
    // not close the component.
    if (component != &mTransparentPanel)
        return;
    CLog::Log("gui", kLogInfo, "Click on transparent panel ", mTransparentPanel.GetComponentName());
    if (HasFlag(kCloseOnClick))
        CloseComponent();
}

void ATopLevelComponent::onSmartComponentResized(SmartComponent* component)
{
    // Resizes of the panel or of the previous focus owner are ignored, as they do not affect the
    // placement.
    if (component == mParent && mParent != nullptr)
        UpdatePosition();
}

void ATopLevelComponent::onSmartComponentDeleted(SmartComponent* component)
{
    // Two separate tests, since one component can be both the parent and the previous focus owner.
    // Once the parent is gone, OpenComponent does nothing.
    if (component == mParent)
        mParent = nullptr;
    if (component == mPreviousFocusOwner)
        mPreviousFocusOwner = nullptr;
}

// ---------------------------------------------------------------- AWindow

AWindow::WindowAttributes AWindow::WindowAttributes::Fresh()
{
    WindowAttributes a;
    const AColour& colours = AColour::GetInstance();
    a.titleBackgroundColour = colours.GetColour("window-title-bg").getARGB();
    a.titleTextColour = colours.GetColour("window-title-text").getARGB();
    a.titleSeparatorColour = colours.GetColour("window-title-text-inactive").getARGB();
    return a;
}

AWindow::AWindow(const std::string& name, const WindowAttributes& a)
    : ATopLevelComponent(name, kCenterOnOpening),
      mTitle(a.windowTitle),
      mTitleHeight(a.titleHeight),
      mShowCloseButton(a.showCloseButton),
      mTitleTextX(a.titleTextX),
      mTitleBackgroundColour(a.titleBackgroundColour),
      mTitleTextColour(a.titleTextColour),
      mSeparatorColour(a.titleSeparatorColour)
{
    mOwnedCloseButton = std::make_unique<Button>(name + kCloseSuffix, false);
    mCloseButton = mOwnedCloseButton.get();
    // A size of 0 means automatic: a title height of 60 gives 60 - 10 = 50, while heights up to 50
    // give the minimum of 40.
    const int size = a.closeButtonSize != 0 ? a.closeButtonSize : std::max(a.titleHeight - 10, 40);
    mCloseButton->setSize(size, size);
    Button::ToggleAttributes toggle;
    toggle.toggleMode = false;
    toggle.textColourOn = a.titleTextColour;
    // With a fully transparent title text colour the hover colour is left at the toggle's default.
    if (juce::Colour(a.titleTextColour).getAlpha() != 0)
        toggle.textColourHover = a.closeButtonHoverColour;
    mCloseButton->SetToggleAttributes(toggle);
    mCloseButton->SetTextColour(juce::Colour(a.titleTextColour));
    try
    {
        // A font that cannot be loaded is logged and does not stop the window from being built.
        mCloseButton->SetFont(AFont::GetInstance().GetFont(kDefaultFontName), false);
    }
    catch (const std::exception& e)
    {
        CLog::Log("gui", kLogError, "Window ", name, ": ", e.what());
    }
    // The glyph lies in Unicode's private use area, so what it looks like depends on the font set
    // above.
    mCloseButton->SetText(kCloseButtonGlyph);
    mCloseButton->SetBackgroundColour(juce::Colour(a.titleBackgroundColour));
    addChildComponent(mCloseButton);
    mCloseButton->setVisible(mShowCloseButton);
    mCloseButton->AddListener(this);
    SetBackgroundColour(AColour::GetInstance().GetColour("window-bg"));
}

AWindow::~AWindow()
{
    // This body runs before members and base classes are destroyed, so a button still held by
    // mOwnedCloseButton is alive here.
    if (mCloseButton != nullptr)
        mCloseButton->RemoveListener(this);
}

AWindow::WindowAttributes AWindow::GetWindowAttributes(const XmlNode* node, const std::string& name,
                                                       DeclarativeUI::SShared& shared)
{
    // Starting from the look-and-feel's colours lets them serve as defaults for the colour
    // attributes below.
    WindowAttributes a = WindowAttributes::Fresh();
    const XmlNode* style = shared.GetStyle(node);
    a.windowTitle = shared.ResolveText(GetRequiredStringAttribute("window-title", node, style, name),
                                       shared.mStringConstants);
    a.titleHeight = GetAttributeValue<int32_t>("title-height", node, style, 26, shared.mNumericConstants,
                                               std::numeric_limits<int32_t>::max());
    a.showCloseButton = GetBoolAttribute("show-close-button", node, style, true, shared.mNumericConstants);
    auto colour = [&](const char* attribute, uint32_t current) {
        return AColour::GetColourAttribute(attribute, node, style, juce::Colour(current), shared).getARGB();
    };
    a.titleBackgroundColour = colour("title-bg-color", a.titleBackgroundColour);
    a.titleTextColour = colour("title-text-color", a.titleTextColour);
    a.titleSeparatorColour = colour("title-separator-color", a.titleSeparatorColour);
    a.titleTextX = GetAttributeValue<float>("title-text-x", node, style, -1.0f, shared.mNumericConstants,
                                            std::numeric_limits<float>::max());
    a.closeButtonHoverColour = colour("close-button-hover-color", a.closeButtonHoverColour);
    a.closeButtonSize = GetAttributeValue<int32_t>("close-button-size", node, style, 0, shared.mNumericConstants,
                                                   std::numeric_limits<int32_t>::max());
    return a;
}

AWindow* AWindow::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    auto window = std::make_unique<AWindow>(name, GetWindowAttributes(node, name, shared));
    // Runs after the constructor has set kCenterOnOpening, so "center-on-opening" can still switch
    // it off.
    window->SetTopLevelAttributes(node, name, shared);
    return window.release();
}

void AWindow::SetCloseButtonShown(bool shown)
{
    // The wish is stored as well as applied, because UpdateAfterChildrenLoading sets the
    // visibility again from it.
    mShowCloseButton = shown;
    if (mCloseButton != nullptr)
        mCloseButton->setVisible(shown);
}

void AWindow::UpdateAfterChildrenLoading()
{
    // The base class goes first: it throws when there is no usable parent, before the button is
    // touched.
    ATopLevelComponent::UpdateAfterChildrenLoading();
    if (mCloseButton == nullptr)
        return;
    mCloseButton->AttachToParentRenderContext();
    mCloseButton->setVisible(mShowCloseButton);
    mCloseButton->GetTextDrawable().SetScaledFontSize(GetTextDrawable().GetScaledFontSize());
    mCloseButton->SetAttribute("alpha-hit-test", AttributeValue(false));
    // The same gap is used above and to the right of the button. With a title height of 60, a
    // button of 50 and a window 400 wide, d is 5 and the button goes to x = 345, y = 5.
    const int d = (mTitleHeight - mCloseButton->getHeight()) / 2;
    mCloseButton->setTopLeftPosition(getWidth() - mCloseButton->getWidth() - d, d);
    // Ownership passes over once; a second call finds the unique_ptr empty and does not add the
    // button twice. mCloseButton keeps pointing to the same object.
    if (mOwnedCloseButton != nullptr)
    {
        // From here the child table owns it and keeps it in place.
        AddSmartChild(mOwnedCloseButton.release());
    }
    // The bar height is kept as a share of the window height, so it scales with the window: 26 of
    // 520 is 0.05, which paints 39 at a height of 780. Until this has run the ratio is 0 and the
    // bar has no height.
    if (getHeight() > 0)
        mTitleRatio = static_cast<float>(mTitleHeight) / static_cast<float>(getHeight());
}

void AWindow::PaintContent(juce::Graphics& g)
{
    ATopLevelComponent::PaintContent(g);
    float t = BorderThickness();
    // A border thinner than 0.1 counts as 0.1, while a window without a border keeps 0 and its bar
    // reaches the edges.
    if (t > 0.0f && t < 0.1f)
        t = 0.1f;
    const float w = static_cast<float>(getWidth());
    const float h = static_cast<float>(getHeight()) * mTitleRatio;
    g.setColour(juce::Colour(mTitleBackgroundColour));
    g.fillRoundedRectangle(t, t, w - 2.0f * t, static_cast<float>(static_cast<int>(h - t)), GetScaledCornerSize());
    // A fully transparent separator colour turns the line off. Otherwise it leaves 16 free at
    // either end, so it runs from 16 to 384 in a window 400 wide.
    if (juce::Colour(mSeparatorColour).getAlpha() != 0)
    {
        g.setColour(juce::Colour(mSeparatorColour));
        g.fillRect(16.0f, h, w - 32.0f, 1.0f);
    }
    g.setColour(juce::Colour(mTitleTextColour));
    g.setFont(GetTextDrawable().GetFont());
    // The title is UTF-8, and building a juce::String straight from a char pointer is meant for
    // plain ASCII.
    const juce::String title = juce::String::fromUTF8(mTitle.c_str());
    const int titleHeight = static_cast<int>(h);
    if (mTitleTextX < 0.0f)
    {
        g.drawText(title, juce::Rectangle<int>(0, 0, getWidth(), titleHeight), juce::Justification::centred, false);
    }
    else
    {
        // The offset is given unscaled: 10 at a scale factor of 1.5 starts the text at 15, and the
        // width shrinks by the same amount so the text area ends at the window's right edge.
        const int x0 = static_cast<int>(mTitleTextX * GetScaleFactor());
        g.drawText(title, juce::Rectangle<int>(x0, 0, getWidth() - x0, titleHeight),
                   juce::Justification::centredLeft, false);
    }
}

bool AWindow::RegisterSlotImpl(const std::string& name)
{
    if (name == "CloseOrOpenCloseButton")
    {
        // An argument of 0 shows the button and any other value hides it.
        RegisterSlot<void(int)>("CloseOrOpenCloseButton",
                                std::function<void(int)>([this](int v) { SetCloseButtonShown(v == 0); }));
        return true;
    }
    return ATopLevelComponent::RegisterSlotImpl(name);
}

void AWindow::onSmartComponentClicked(SmartComponent* component)
{
    // The close button works whether or not kCloseOnClick is set. The null test keeps a null
    // sender from matching an unset button pointer.
    if (component != nullptr && component == mCloseButton)
    {
        CloseComponent();
        return;
    }
    ATopLevelComponent::onSmartComponentClicked(component);
}

}  // namespace Korvane::JuceKorvaneLib
