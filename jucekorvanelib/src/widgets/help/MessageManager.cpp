/*
 * Shows help texts in a description label and a popup, and merges them with a description fetched
 * from the engine. The base class does the showing; the controlled class decides which texts reach
 * it. A hover starts a short timer, the timer writes the hovered id to the first bound parameter,
 * and the answer arrives through UpdateViewFromModel for the second. The engine text then steers
 * the overrides of ShowText and ShowPopup: a trailing '@' means that the answer waits to be joined
 * with the caller's text, while other non-empty text mostly keeps the caller's text out.
 */
#include "jucekorvanelib/widgets/help/MessageManager.h"

#include <algorithm>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/help/AutoScrollLabel.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kMessageManagerSource = "jucekorvanelib/src/widgets/help/MessageManager";
// A new hover restarts this delay, so sweeping the mouse over several widgets asks the engine only
// about one it stays on for 20 ms.
constexpr int kRequestDelayMs = 20;

// The empty test must come first, because back() on an empty string is undefined.
bool EndsWithAt(const std::string& text)
{
    return !text.empty() && text.back() == '@';
}
}  // namespace

// ------------------------------------------------------------------ MessageManager

MessageManager::MessageManager(const std::string& name)
    : SmartComponent(name), ISmartComponentListener(name), mPopup(name + "_Popup")
{
    // The manager lets clicks through to what lies beneath but leaves its children clickable; the
    // popup takes none at all, so it cannot steal the mouse from the widget it describes.
    setInterceptsMouseClicks(false, true);
    mPopup.setInterceptsMouseClicks(false, false);
}

MessageManager::~MessageManager()
{
    stopTimer(kRequestTimer);
    stopTimer(kHoldTimer);
    if (mPopup.isOnDesktop())
        mPopup.removeFromDesktop();
    // The popup is a member of the manager but may hang under the tooltip root, so it is taken out
    // of that parent before it is destroyed.
    if (juce::Component* parent = mPopup.getParentComponent())
        parent->removeChildComponent(&mPopup);
}

MessageManager* MessageManager::Create(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    std::unique_ptr<MessageManager> manager;
    if (node->first_node("multiple_params") != nullptr)
    {
        const DeclarativeUI::ParametersAttributes params =
            DeclarativeUI::GetParametersAttributes(node, kName, shared, "param");
        manager = std::make_unique<MessageManagerControlled>(kName, shared.mControllerGenerator, params.List());
    }
    else
    {
        manager = std::make_unique<MessageManager>(kName);
    }
    // Placed by the builder, the manager reads its look from the node (the
    // popup's font and colours follow it), then its own attributes.
    manager->ReadDrawableAttributes(node, shared.GetStyle(node), shared);
    manager->ReadAttributes(node, shared);
    return manager.release();
}

void MessageManager::ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& numbers = shared.mNumericConstants;
    // The modes are read from the node alone, with no style passed; the colours and the tooltip
    // root further down may also come from the style.
    mShowDescription = GetAttributeValue<int>("show-description", node, nullptr, 0, numbers, INT32_MAX);
    mPopupActive = GetBoolAttribute("popup-active", node, nullptr, true, numbers);
    mTextPopupActive = GetBoolAttribute("text-popup-active", node, nullptr, false, numbers);
    if (const XmlAttribute* a = FindAttribute("popup-bg-color", node, style))
        mPopupBackgroundColour = AColour::GetColourFromAttribute(a, shared).getARGB();
    // The manager's own text colour is the fallback, so ReadDrawableAttributes has to run before
    // this method, as it does in Create.
    mPopupTextColour = GetCurrentDrawable().GetTextDrawable().GetTextColour().getARGB();
    if (const XmlAttribute* a = FindAttribute("popup-text-color", node, style))
        mPopupTextColour = AColour::GetColourFromAttribute(a, shared).getARGB();
    if (const XmlAttribute* a = FindAttribute("tooltip-root", node, style))
        mTooltipRootName = shared.ResolveText(std::string_view(a->value(), a->value_size()), shared.mStringConstants);
    // Kept because the components named here can be looked up only after the whole GUI exists;
    // InitAfterAllGUILoaded uses the pointer and clears it.
    mShared = &shared;
}

void MessageManager::UpdateAfterChildrenLoading()
{
    mParent = dynamic_cast<DeclarativeUI::SmartComponent*>(getParentComponent());
    if (mParent == nullptr)
        throw CException("The parent component of toplevel " + getName().toStdString() +
                             " should be a smartcomponent",
                         kMessageManagerSource, __LINE__);
    // The popup draws in the manager's rendering context, wherever it is
    // shown later.
    addChildComponent(mPopup);
    mPopup.AttachToParentRenderContext();
    // The popup is a child only for the attachment; ShowPopup later puts it under the tooltip
    // root.
    removeChildComponent(&mPopup);
    mPopup.mDefaultBackgroundColour = juce::Colour(mPopupBackgroundColour);
    mPopup.mDefaultTextColour = juce::Colour(mPopupTextColour);
    TextDrawable& text = mPopup.GetCurrentDrawable().GetTextDrawable();
    const TextDrawable& own = GetCurrentDrawable().GetTextDrawable();
    text.SetFont(own.GetFont());
    text.SetScaledFontSize(own.HasFontSize() ? own.GetScaledFontSize() : 36.0f);
}

void MessageManager::InitAfterAllGUILoaded()
{
    if (mShared == nullptr)
        return;
    if (!mTooltipRootName.empty())
        mTooltipRoot = mShared->GetRequiredComponent(mTooltipRootName, getName().toStdString(), "tooltip-root");
    else
        mTooltipRoot = mShared->mRootComponent;
    auto it = mShared->mComponents.find("Toolbar_bottom_Description");
    // A missing label, or a component of another type under that name, gives null, and the
    // description line is then skipped while the popup still works.
    mDescriptionLabel = it != mShared->mComponents.end() ? dynamic_cast<AutoScrollLabel*>(it->second) : nullptr;
    // With the pointer cleared, a second call returns at once and keeps the components already
    // found.
    mShared = nullptr;
}

void MessageManager::OpenGLContextCreated()
{
    SmartComponent::OpenGLContextCreated();
    if (mPopup.getParentComponent() == nullptr)
    {
        mPopup.OpenGLContextCreated();
        mPopupOpenGLInitialised = true;
    }
}

void MessageManager::OpenGLContextClosing()
{
    // A popup that has a parent is left to that parent. The popup closes before the base class
    // here, the reverse of the order in OpenGLContextCreated.
    if (mPopup.getParentComponent() == nullptr)
    {
        mPopup.OpenGLContextClosing();
        mPopupOpenGLInitialised = false;
    }
    SmartComponent::OpenGLContextClosing();
}

void MessageManager::RenderOpenGL(juce::Point<int> offset)
{
    if (!mPopupOpenGLInitialised && mPopup.getParentComponent() == nullptr)
    {
        mPopup.OpenGLContextCreated();
        mPopupOpenGLInitialised = true;
    }
    SmartComponent::RenderOpenGL(offset);
}

void MessageManager::SetDescriptionText(const std::string& text)
{
    // An unchanged text returns early, since a restart would throw a running scroll back to its
    // beginning.
    if (mDescriptionLabel == nullptr || mDescriptionLabel->GetCurrentDrawable().GetText() == text)
        return;
    mDescriptionLabel->GetCurrentDrawable().SetText(text);
    // Has to follow the new text, because the restart measures it to decide whether to scroll.
    mDescriptionLabel->RestartScrolling();
    mDescriptionLabel->repaint();
}

void MessageManager::EmitShowing(int value)
{
    // The signal exists only once RegisterSignalImpl has been asked for it by name.
    if (mIsShowingSignal)
        (*mIsShowingSignal)(value);
}

void MessageManager::ShowText(const std::string& text)
{
    // While the hold timer runs, the message on display is protected: new text is dropped here and
    // HideMessages does nothing.
    if (mParent == nullptr || isTimerRunning(kHoldTimer))
        return;
    SetDescriptionText(text);
    EmitShowing(1);
}

void MessageManager::ShowPopup(const std::vector<TooltipContent>& entries, DeclarativeUI::SmartComponent* container)
{
    if (mParent == nullptr || (!mPopupActive && !mTextPopupActive) || !mPopupRequest || entries.empty())
        return;
    // The popup is attached and raised only when it is hidden and no delay is pending. In the
    // other cases just its content is replaced, so a visible popup is updated in place.
    if (!mPopup.isTimerRunning() && !mPopup.isVisible())
    {
        // The root is held by a SafePointer, so a root deleted in the meantime reads as null and
        // the popup stays where it is.
        if (juce::Component* root = mTooltipRoot.getComponent())
            root->addChildComponent(mPopup);
        mPopup.setVisible(true);
        mPopup.ShowTemplate(container);
        mPopup.setAlwaysOnTop(true);
        mPopup.toFront(false);
    }
    mPopup.SetContent(entries);
}

void MessageManager::HideMessages()
{
    if (isTimerRunning(kHoldTimer))
        return;
    EmitShowing(0);
    if (mDescriptionLabel != nullptr)
    {
        mDescriptionLabel->GetCurrentDrawable().SetText("");
        // Ticks stop before the position is reset, so that no later step moves the emptied label
        // away from its start.
        mDescriptionLabel->StopScrolling();
        mDescriptionLabel->ResetScrollPosition();
    }
    if (mPopup.isTimerRunning())
        mPopup.stopTimer();
    mPopup.setVisible(false);
    if (mPopup.isOnDesktop())
        mPopup.removeFromDesktop();
}

void MessageManager::SetTooltipSource(DeclarativeUI::SmartComponent* source)
{
    const float s = GetScaleFactor();
    if (source == nullptr)
    {
        mPopup.SetSource(nullptr, 0.0f, 0.0f, 0.0f, {INT_MAX, INT_MAX}, false);
        return;
    }
    // Offsets are stored unscaled: an offset of 10 at a scale factor of 1.5 is passed on as 15.
    mPopup.SetSource(source, static_cast<float>(source->mTooltipOffsetXLeft) * s,
                     static_cast<float>(source->mTooltipOffsetX) * s, static_cast<float>(source->mTooltipOffsetY) * s,
                     source->GetPopupPosition(), source->mTooltipOnLeft);
}

void MessageManager::RestartPopupDelay(int ms)
{
    mPopup.startTimer(ms);
}

void MessageManager::StopPopupDelay()
{
    if (mPopup.isTimerRunning())
        mPopup.stopTimer();
}

void MessageManager::timerCallback(int timerId)
{
    if (timerId == kHoldTimer)
    {
        // The timer must be stopped first, because HideMessages returns without effect while it is
        // running.
        stopTimer(kHoldTimer);
        HideMessages();
    }
}

bool MessageManager::RegisterSignalImpl(const std::string& name)
{
    if (name == "is-showing-tooltip")
    {
        mIsShowingSignal = std::make_unique<boost::signals2::signal<void(int)>>();
        RegisterSignal<void(int)>(name, mIsShowingSignal.get());
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

bool MessageManager::RegisterSlotImpl(const std::string& name)
{
    if (name == "show-msg-notif")
    {
        // ShowText is virtual, so in the controlled form a text sent to this slot passes through
        // the engine text rules too.
        RegisterSlot<void(const std::string&)>(name, std::function<void(const std::string&)>(
                                                         [this](const std::string& text) { ShowText(text); }));
        return true;
    }
    if (name == "show-msg-window")
    {
        RegisterSlot<void(const std::string&)>(name, std::function<void(const std::string&)>([](const std::string&) {}));
        return true;
    }
    if (name == "ShowDescription")
    {
        RegisterSlot<void(int)>(name, std::function<void(int)>([this](int mode) { mShowDescription = mode; }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

// ------------------------------------------------------------------ MessageManagerControlled

MessageManagerControlled::MessageManagerControlled(const std::string& name,
                                                   DeclarativeUI::IParameterControllerGenerator* generator,
                                                   const std::vector<int>& paramIds)
    : MessageManager(name), IViewControlled(generator, paramIds, this)
{
}

void MessageManagerControlled::SetHoveredParameter(DeclarativeUI::IViewControlled* view)
{
    if (view != nullptr)
    {
        // The widget's tooltip record of the parameter it displays.
        std::vector<TooltipContent> records;
        if (view->HasController())
            view->GetControlledParamList(records);
        // A view without a controller or without records gets the id -1; the request is still
        // sent, with that id.
        const int id = records.empty() ? -1 : records.front().paramId;
        // Repeated reports of the same hover end here; otherwise each one would discard the
        // engine's answer and restart the request.
        if (id == mHoveredParamId && view == mHoveredView)
            return;
        mHoveredView = view;
        mHoveredParamId = id;
        // The placeholder is not empty, so until the answer comes ShowText drops texts in mode 0
        // and ShowPopup drops entries.
        mEngineText = kWaiting;
        mDisplayName = records.empty() ? std::string() : records.front().displayName;
        mParamName = records.empty() ? std::string() : records.front().paramName;
        mValueText = records.empty() ? std::string() : records.front().valueText;
        startTimer(kRequestTimer, kRequestDelayMs);
        return;
    }
    mHoveredView = nullptr;
    mHoveredParamId = -1;
    mDisplayName.clear();
    mEngineText.clear();
    mValueText.clear();
    mParamName.clear();
    // The qualified call goes straight to the base class, past the rules of the override, and
    // blanks the description line.
    if (!mPopupActive && !mTextPopupActive)
        MessageManager::ShowText("");
    if ((mDescriptionLabel != nullptr && mDescriptionLabel->isVisible()) || mPopup.isVisible())
        HideMessages();
    // Cancels a request still waiting for its delay, so that leaving quickly sends nothing to the
    // engine.
    stopTimer(kRequestTimer);
}

void MessageManagerControlled::timerCallback(int timerId)
{
    if (timerId != kRequestTimer)
    {
        MessageManager::timerCallback(timerId);
        return;
    }
    // These timers repeat by themselves; stopping this one makes it a single request for each
    // hover.
    stopTimer(kRequestTimer);
    // The value text is read again here, since it may have changed since the hover began, and is
    // emptied when the view has no controller for the parameter.
    mValueText = mHoveredView != nullptr && mHoveredView->GetParameterController(mHoveredParamId) != nullptr
                     ? mHoveredView->GetParamValueText(mHoveredParamId)
                     : std::string();
    if (GetParameterControllerAt(0) != nullptr)
        SetParamValue(GetParamIdFromIdx(0), static_cast<float>(mHoveredParamId), false);
}

TooltipContent MessageManagerControlled::HoveredEntry(const std::string& engineText) const
{
    TooltipContent record;
    record.paramId = mHoveredParamId;
    record.displayName = mDisplayName;
    // The engine's answer is the entry's text, what the popup shows; the
    // parameter's value goes where a record keeps the value as text.
    record.valueText = engineText;
    record.normalizedText = mValueText;
    record.paramName = mParamName;
    return record;
}

void MessageManagerControlled::UpdateViewFromModel(int paramId)
{
    // Only the second bound parameter carries answers, and one that arrives after the mouse has
    // left is ignored.
    if (paramId != GetParamIdFromIdx(1) || mHoveredView == nullptr)
        return;
    DeclarativeUI::IParameterController* description = GetParameterController(paramId);
    if (description == nullptr)
        return;
    const DeclarativeUI::DataView data = description->GetData();
    // A negative size is taken as zero. The buffer may be longer than its text, so the next step
    // cuts it at the first zero byte: "Gain", a zero and leftovers become "Gain".
    mEngineText.assign(reinterpret_cast<const char*>(data.data), static_cast<std::size_t>(std::max(data.size, 0)));
    mEngineText = mEngineText.c_str();  // up to the first zero
    // A text ending in '@' is stored but not shown yet; ShowText or ShowPopup completes it with
    // what the caller supplies.
    if (mEngineText.empty() || EndsWithAt(mEngineText))
        return;
    if (mPopupActive || mTextPopupActive)
    {
        DeclarativeUI::SmartComponent* owner = mHoveredView->GetOwner();
        // The override would drop this entry, because a view is hovered and the engine text is
        // complete, so the base version is called by name.
        MessageManager::ShowPopup({HoveredEntry(mEngineText)},
                                  owner != nullptr ? owner->mTooltipContainer.getComponent() : nullptr);
        if (mShowDescription == 0)
        {
            SetDescriptionText(mDisplayName);
            EmitShowing(1);
        }
    }
    else if (mShowDescription == 0)
    {
        // Without a popup the line has to carry everything: the name "Cutoff" and the answer
        // "Filter frequency" give "Cutoff: Filter frequency".
        SetDescriptionText(mDisplayName + ": " + mEngineText);
        EmitShowing(1);
    }
}

void MessageManagerControlled::ShowText(const std::string& text)
{
    if (mShowDescription == 0 && EndsWithAt(mEngineText))
    {
        // The '@' is replaced in the stored text: "Depth@" with "LFO 1" becomes "Depth, LFO 1".
        // The mark is then gone, so a later ShowPopup no longer merges its entries, and a further
        // ShowText in mode 0 is dropped during this hover.
        mEngineText.back() = text.empty() ? ' ' : ',';
        mEngineText += " " + text;
        MessageManager::ShowText(mEngineText);
        return;
    }
    if (mShowDescription == 2 && mEngineText != kWaiting)
    {
        // Mode 2 puts the caller's text in brackets after the answer, as in "Cutoff: Filter
        // frequency [LFO 1]", and leaves the brackets out when that text is empty.
        MessageManager::ShowText(mDisplayName + ": " + mEngineText + (text.empty() ? "" : " [" + text + "]"));
        return;
    }
    // In mode 0 a complete answer has precedence, so the caller's text passes only without a
    // hovered view or an engine text; mode 1 passes it on regardless.
    if (mHoveredView == nullptr || mEngineText.empty() || mShowDescription == 1)
        MessageManager::ShowText(text);
}

void MessageManagerControlled::ShowPopup(const std::vector<TooltipContent>& entries,
                                         DeclarativeUI::SmartComponent* container)
{
    if (EndsWithAt(mEngineText))
    {
        std::vector<TooltipContent> all;
        // The hovered parameter comes first, then the caller's entries. The mark is cut from a
        // copy, so repeated calls keep merging for as long as the stored text ends in '@'.
        all.push_back(HoveredEntry(mEngineText.substr(0, mEngineText.size() - 1)));
        all.insert(all.end(), entries.begin(), entries.end());
        MessageManager::ShowPopup(all, container);
        return;
    }
    if (mHoveredView == nullptr || mEngineText.empty())
        MessageManager::ShowPopup(entries, container);
}

}  // namespace Korvane::JuceKorvaneLib
