/*
 * Enlarges or shrinks the root view by configured amounts when a toggle button changes state.
 * IWindowResizer does the resizing, and two button classes, one plain and one bound to a
 * parameter, inherit it and pass it their toggle changes. Create reads the amounts, then
 * InitAfterAllGUILoaded makes the button its own listener and applies the starting state. If the
 * root view is not known by then, a timer repeats the attempt until it is found.
 */
#include "jucekorvanelib/widgets/buttons/WindowResizerButton.h"

#include <cmath>

#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

// ------------------------------------------------------------ resizer

IWindowResizer::~IWindowResizer()
{
    // A pending resize may have left the timer running, and its callback must not reach an object
    // that is being destroyed.
    stopTimer();
}

void IWindowResizer::ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    mWidthChange = GetAttributeValue<int>("width-resize", node, style, 0, shared.mNumericConstants, 2147483647);
    mHeightChange = GetAttributeValue<int>("height-resize", node, style, 0, shared.mNumericConstants, 2147483647);
    // Null when there is no root component yet or it is not a ViewComp; Resize then searches for
    // it later.
    mRootView = dynamic_cast<DeclarativeUI::ViewComp*>(shared.mRootComponent);
}

void IWindowResizer::Resize(bool grow)
{
    // A button built before its root view was known finds it among its
    // ancestors once it is placed.
    if (mRootView == nullptr)
        mRootView = mButton.findParentComponentOfClass<DeclarativeUI::ViewComp>();
    // The direction is not stored with the pending request; timerCallback uses the toggle state at
    // the time it fires, every 50 ms until a root view turns up.
    if (mRootView == nullptr) {
        mPending = true;
        startTimer(50);
        return;
    }
    const float s = mRootView->GetScaleFactor();
    // The amounts are scaled and rounded down before the sign is applied, so growing and shrinking
    // move by the same number of pixels. With 101 at a scale of 1.5, dw is 151: a width of 800
    // becomes 951 and then 800 again.
    const int dw = static_cast<int>(std::floor(static_cast<float>(mWidthChange) * s));
    const int dh = static_cast<int>(std::floor(static_cast<float>(mHeightChange) * s));
    const int sign = grow ? 1 : -1;
    // A requested height above zero takes precedence over the current one as the base; the width
    // is always based on the current size.
    const int height = mRootView->GetRequestedHeight() > 0 ? mRootView->GetRequestedHeight() : mRootView->getHeight();
    mRootView->SetComponentSize(mRootView->getWidth() + sign * dw, height + sign * dh);
    mPending = false;
    stopTimer();
}

void IWindowResizer::timerCallback()
{
    if (mPending)
        Resize(mButton.GetToggleState());
}

void IWindowResizer::ApplyInitialState()
{
    // Set even when the button is off, so that later resolution changes are handled from here on.
    // An off button needs no resize, as the unenlarged size is its state.
    mStarted = true;
    if (mButton.GetToggleState())
        Resize(true);
}

void IWindowResizer::OnResolutionChanged()
{
    // Changes before ApplyInitialState are ignored, since that call adds the enlargement itself.
    // Resize works relative to the current size, so the root view must not still contain the
    // enlargement when this runs.
    if (mStarted && mButton.GetToggleState())
        Resize(true);
}

// ------------------------------------------------------------ buttons

WindowResizerButton::WindowResizerButton(const std::string& name, bool toggleMode)
    : Button(name, toggleMode), ISmartComponentListener(name), JuceKorvaneLib::IWindowResizer(static_cast<Button&>(*this))
{
}

WindowResizerButton* WindowResizerButton::Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared)
{
    const ToggleAttributes toggle = GetToggleAttribute(node, shared);
    // The unique_ptr frees the button if reading an attribute throws; the caller owns it after
    // release().
    auto button = std::make_unique<WindowResizerButton>(name, toggle.toggleMode);
    button->ReadAttributes(node, shared);
    button->SetToggleAttributes(toggle);
    if (GetBoolAttribute("is-icon", node, shared.GetStyle(node), false, shared.mNumericConstants))
        button->SetIcon(GetIconAttribute(node, shared));
    return button.release();
}

void WindowResizerButton::InitAfterAllGUILoaded()
{
    Button::InitAfterAllGUILoaded();
    // Until this point toggle changes do not reach onToggleStateChanged, so setting up the button
    // causes no resize. ApplyInitialState then accounts for the state it ended up in.
    AddListener(this);
    ApplyInitialState();
}

void WindowResizerButton::onToggleStateChanged(DeclarativeUI::SmartComponent* component)
{
    // Only the button's own changes count; those of another component it might listen to are
    // ignored.
    if (component == this)
        Resize(GetToggleState());
}

WindowResizerButtonControlled::WindowResizerButtonControlled(const std::string& name, bool toggleMode,
                                                             DeclarativeUI::IParameterControllerGenerator* generator,
                                                             int paramId)
    : ButtonControlled(name, toggleMode, generator, paramId), ISmartComponentListener(name),
      JuceKorvaneLib::IWindowResizer(static_cast<Button&>(*this))
{
}

WindowResizerButtonControlled* WindowResizerButtonControlled::Create(const XmlNode* node, const std::string& name,
                                                                     DeclarativeUI::IMidiAssignmentManager* midiParent,
                                                                     DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    const ToggleAttributes toggle = GetToggleAttribute(node, shared);
    // Only the main parameter is bound to the button; the complete set is still passed to
    // ConfigureFromXML below.
    auto button = std::make_unique<WindowResizerButtonControlled>(name, toggle.toggleMode, shared.mControllerGenerator,
                                                                  params.mainId);
    button->ReadAttributes(node, shared);
    button->ConfigureFromXML(node, "windowresizerbuttoncontrolled", name, midiParent, shared, toggle, params);
    return button.release();
}

void WindowResizerButtonControlled::InitAfterAllGUILoaded()
{
    // The base class initializes first, so the toggle state read by ApplyInitialState is the one
    // it leaves behind.
    ButtonControlled::InitAfterAllGUILoaded();
    AddListener(this);
    ApplyInitialState();
}

void WindowResizerButtonControlled::onToggleStateChanged(DeclarativeUI::SmartComponent* component)
{
    if (component == this)
        Resize(GetToggleState());
}

}  // namespace Korvane::JuceKorvaneLib
