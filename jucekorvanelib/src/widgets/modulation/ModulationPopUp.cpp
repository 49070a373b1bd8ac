/*
 * Runs a panel that hangs below one owner and is shown and hidden by two one-shot timers. SetOwner
 * records the owner and starts the fade-in; when that falls due, the panel is placed and shown
 * only if the mouse is still over the owner or the panel. Leaving the panel starts the fade-out,
 * whose callback checks the mouse again before hiding. The owner's index and bounds are copied
 * when it is taken, so placement and hit tests work on that copy.
 */
#include "jucekorvanelib/widgets/modulation/ModulationPopUp.h"

#include <algorithm>
#include <limits>

#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

ModulationEditorAttributes::ModulationEditorAttributes(const XmlNode* node, SShared& shared, const std::string& name)
{
    const XmlNode* style = shared.GetStyle(node);
    const auto& constants = shared.mNumericConstants;
    constexpr uint32_t kMax = std::numeric_limits<uint32_t>::max();
    mNbSrc = GetRequiredAttributeValue<uint32_t>("nb-src", node, style, constants, name, kMax);
    // The fallback for src-limit is the nb-src just read, so that attribute has to come first.
    mSrcLimit = GetAttributeValue<uint32_t>("src-limit", node, style, mNbSrc, constants, kMax);
    mNbDest = GetRequiredAttributeValue<uint32_t>("nb-dest", node, style, constants, name, kMax);
}

ModulationPopUp* ModulationPopUp::Create(const XmlNode*, const std::string& name, SShared&)
{
    // The builder's attribute step reads the popup's own attributes.
    return new ModulationPopUp(name);
}

ModulationPopUp::ModulationPopUp(const std::string& name)
    : OpenGLRenderedSmartComponent(name), MouseEnterGroup(static_cast<juce::Component&>(*this))
{
}

ModulationPopUp::~ModulationPopUp() = default;

void ModulationPopUp::ReadWidgetAttributes(const XmlNode* node, const XmlNode* styleNode, SShared& shared)
{
    OpenGLRenderedSmartComponent::ReadWidgetAttributes(node, styleNode, shared);
    const auto& constants = shared.mNumericConstants;
    mPaddingY = GetAttributeValue<float>("padding-y", node, styleNode, mPaddingY, constants,
                                         std::numeric_limits<float>::max());
    mFadeInMs = GetAttributeValue<int>("fade-in-ms", node, styleNode, mFadeInMs, constants, kMaxSize);
    mFadeOutMs = GetAttributeValue<int>("fade-out-ms", node, styleNode, mFadeOutMs, constants, kMaxSize);
}

void ModulationPopUp::InitAfterAllGUILoaded()
{
    OpenGLRenderedSmartComponent::InitAfterAllGUILoaded();
    // The component's own hiding: the editors' signals of a hidden popup are
    // not fired for a popup that was never shown.
    OpenGLRenderedSmartComponent::setVisible(false);
}

bool ModulationPopUp::RegisterSignalImpl(const std::string& name)
{
    if (name == "OwnerChanged") {
        // Created on the first request and kept for later ones; until then the pointer is null,
        // which is why SetOwner tests it before firing.
        if (!mOwnerChanged) {
            mOwnerChanged = std::make_unique<boost::signals2::signal<void()>>();
            RegisterSignal<void()>(name, mOwnerChanged.get());
        }
        return true;
    }
    return OpenGLRenderedSmartComponent::RegisterSignalImpl(name);
}

void ModulationPopUp::TakeOwner(IModulationEditor::OwnerComp* owner)
{
    mOwner = owner;
    // A null owner leaves the last index and bounds in place.
    if (owner != nullptr) {
        mOwnerIndex = owner->GetIndex();
        mOwnerBounds = owner->GetBoundsInEditorSpace();
    }
}

void ModulationPopUp::SetOwner(IModulationEditor::OwnerComp* owner)
{
    if (mTimers.IsRunning(kFadeOut))
        mTimers.Stop(kFadeOut);
    // Hiding and signalling come before TakeOwner, so a listener that calls GetOwner still gets
    // the previous owner. Setting the same owner again skips both, yet refreshes the bounds and
    // starts the fade-in.
    if (owner != mOwner) {
        Hide();
        if (mOwnerChanged)
            (*mOwnerChanged)();
    }
    TakeOwner(owner);
    mTimers.Start(kFadeIn, mFadeInMs);
}

void ModulationPopUp::timerCallback(int id)
{
    if (!mTimers.Due(id))
        return;
    mTimers.Stop(id);
    if (id == kFadeIn) {
        if (mOwner != nullptr && (mOwner->IsMouseOverGroup() || IsInside()))
            ShowBesideOwner();
    } else if (id == kFadeOut) {
        if ((mOwner == nullptr || !mOwner->IsMouseOverGroup()) && !IsInside() && isVisible())
            Hide();
    }
}

void ModulationPopUp::ShowBesideOwner()
{
    const float scale = GetScaleFactor();
    int x = mOwnerBounds.getX();
    const int parentWidth = getParentComponent() != nullptr ? getParentComponent()->getWidth() : getWidth();
    // Keeps the right edge within the parent: with a parent 800 wide and a popup 200 wide, an
    // owner at x = 700 gives 600.
    x = x < 0 ? 0 : std::min(x, parentWidth - getWidth());
    const int y = mOwnerBounds.getBottom() + static_cast<int>(scale * mPaddingY);
    setTopLeftPosition(x, y);
    Show();
}

void ModulationPopUp::OnGroupEnter()
{
    Show();
}

bool ModulationPopUp::IsOverOwner(const juce::MouseEvent& event) const
{
    const juce::Point<int> local = event.getEventRelativeTo(const_cast<ModulationPopUp*>(this)).getPosition();
    // The owner's bounds are in the parent's coordinates, so the popup's own position is added to
    // the local point.
    const juce::Point<int> p = getParentComponent() != nullptr ? local + getPosition() : local;
    return mOwnerBounds.contains(p);
}

void ModulationPopUp::StartFadeOut()
{
    if (mTimers.IsRunning(kFadeIn))
        mTimers.Stop(kFadeIn);
    mTimers.Start(kFadeOut, mFadeOutMs);
}

void ModulationPopUp::OnGroupExit(const juce::MouseEvent& event)
{
    // Going from the popup back onto its owner does not count as leaving.
    if (IsOverOwner(event))
        return;
    StartFadeOut();
}

}  // namespace Korvane::JuceKorvaneLib
