/*
 * Turns a component into a drop target that shows its state through one overlay colour. Create
 * reads the layout attributes, and UpdateAfterChildrenLoading then records the colour to rest at,
 * so it must run before a drag arrives. StartDraggingPreset begins a timed fade, while the drag
 * callbacks stop that timer before they set a colour of their own. Each colour change goes through
 * SetCurrentColour, and PaintDebugBounds draws the result. A drop ends in mSlotToLoad with the
 * preset's path and the slot number.
 */
#include "jucekorvanelib/widgets/presetbrowser/DropPresetComponent.h"

#include <cmath>
#include <cstdlib>

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/MouseGroups.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/presetbrowser/IPresetDragSource.h"

namespace Korvane::JuceKorvaneLib {

DropPresetComponent::DropPresetComponent(const std::string& name, int32_t slot, bool dragOnly, uint32_t dragColour)
    : SmartComponent(name), mDropSlot(slot), mDragOnly(dragOnly), mDragColour(dragColour)
{
    RegisterSignal<void(const std::string&, int)>("SlotToLoad", &mSlotToLoad);
    RegisterSignal<void(int)>("DragEnteredOnDragOnly", &mDragEnteredOnDragOnly);
    RegisterSignal<void()>("DragEnter", &mDragEnter);
    RegisterSignal<void()>("DragExit", &mDragExit);
    RegisterSignal<void(int)>("DragIsOver", &mDragIsOver);
    RegisterSlot<void()>("StartDraggingPreset", std::function<void()>([this] { StartDraggingPreset(); }));
    RegisterSlot<void(int)>("DisableDropPreset", std::function<void(int)>([this](int v) { DisableDropPreset(v); }));
}

DeclarativeUI::SmartComponent* DropPresetComponent::Create(const XmlNode* node, const std::string& name,
                                                           DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    int32_t slot = 0;
    // Constants in the text are expanded before the parse. Text that is not a number gives slot 0,
    // the same as no attribute at all.
    if (FindAttribute("slot", node, style) != nullptr)
        slot = static_cast<int32_t>(std::strtol(shared.ExpandText(GetStringAttribute("slot", node, style, "")).c_str(),
                                                nullptr, 10));
    // Only the attribute's presence counts, whatever its value is.
    const bool dragOnly = FindAttribute("drag_only", node, style) != nullptr;
    uint32_t dragColour = kNoColour;
    if (FindAttribute("fg_drag_color", node, style) != nullptr)
        dragColour = AColour::GetColourAttribute("fg_drag_color", node, style, {}, shared).getARGB();
    return new DropPresetComponent(name, slot, dragOnly, dragColour);
}

void DropPresetComponent::UpdateAfterChildrenLoading()
{
    SmartComponent::UpdateAfterChildrenLoading();
    // A drag-only target never changes its overlay colour, so it needs no colour to return to.
    if (mDragOnly)
        return;
    // The drawable's colour wins, then the background's own colour, then 0, which is fully
    // transparent.
    if (GetDrawableColour() != kNoColour)
        mRestColour = GetDrawableColour();
    else if (const auto& own = GetCurrentDrawable().GetBackground().GetOwnColour())
        mRestColour = own->getARGB();
    else
        mRestColour = 0;
}

void DropPresetComponent::SetCurrentColour(uint32_t colour)
{
    mCurrentColour = colour;
    repaint();
}

void DropPresetComponent::PaintDebugBounds(juce::Graphics& g)
{
    SmartComponent::PaintDebugBounds(g);
    // The fill comes after the base painting, so the overlay lies on top of it. kNoColour means no
    // overlay.
    if (mDropEnabled && mCurrentColour != kNoColour)
        GetCurrentDrawable().FillWithColour(g, juce::Colour(mCurrentColour));
}

void DropPresetComponent::StartDraggingPreset()
{
    if (!mDropEnabled || mDragOnly)
        return;
    mFadeStep = kFadeSteps;
    startTimer(kFlashStartMs);
}

// One tick paints one step and arms the next. Steps run from 10 down to 0, about a second in all;
// the tick that finds -1 has already stopped the timer and just returns.
void DropPresetComponent::timerCallback()
{
    stopTimer();
    if (!mDropEnabled || mDragOnly || mFadeStep < 0 || mFadeStep > kFadeSteps)
        return;
    // The drag colour's own alpha is scaled by a tenth per step and its RGB is kept. With
    // 0x80FF0000 at step 5, alpha is 128/255 * 0.5, about 0.251, which rounds to byte 64 and gives
    // 0x40FF0000.
    const double alpha = (static_cast<double>(mDragColour >> 24) / 255.0) * mFadeStep * 0.1;
    const uint32_t byte = alpha <= 0.0 ? 0u : alpha >= 1.0 ? 255u : static_cast<uint32_t>(std::lround(alpha * 255.0));
    SetCurrentColour((byte << 24) | (mDragColour & 0x00FFFFFFu));
    --mFadeStep;
    startTimer(kFadeStepMs);
}

bool DropPresetComponent::isInterestedInDragSource(const SourceDetails& details)
{
    // A source component deleted during the drag reads as null here, and the cast then fails like
    // that of a foreign source.
    auto* source = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
    if (source == nullptr)
        return false;
    // One slot can load one preset, so a multiple selection is refused unless the target merely
    // reports drags.
    return mDragOnly || source->GetDraggedPresetCount() == 1;
}

void DropPresetComponent::itemDragEnter(const SourceDetails& details)
{
    if (!mDropEnabled || !isInterestedInDragSource(details))
        return;
    // A flash still running would paint its next step over the hover colour.
    stopTimer();
    mDragEnter();
    mDragIsOver(1);
    if (mDragOnly)
        mDragEnteredOnDragOnly(1);
    else
        SetCurrentColour(mDragColour);
    // The drop groups around the target (each tells its own once).
    for (juce::Component* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* group = dynamic_cast<DeclarativeUI::DropComponentMouseGroup*>(p))
            group->itemDragEnter(details);
}

void DropPresetComponent::itemDragExit(const SourceDetails& details)
{
    if (!mDropEnabled || !isInterestedInDragSource(details))
        return;
    stopTimer();
    mDragExit();
    mDragIsOver(0);
    if (!mDragOnly)
        SetCurrentColour(mRestColour);
    // The groups let go only when the drag leaves every target (0, 0).
    for (juce::Component* p = getParentComponent(); p != nullptr; p = p->getParentComponent())
        if (auto* group = dynamic_cast<DeclarativeUI::DropComponentMouseGroup*>(p))
            group->itemDragExit(details);
}

void DropPresetComponent::itemDropped(const SourceDetails& details)
{
    if (!mDropEnabled || mDragOnly || !isInterestedInDragSource(details))
        return;
    stopTimer();
    // JUCE need not send itemDragExit after a drop, so the resting colour is restored here.
    SetCurrentColour(mRestColour);
    // The cast cannot give null: isInterestedInDragSource has just made the same one with success.
    auto* source = dynamic_cast<IPresetDragSource*>(details.sourceComponent.get());
    const std::string path = source->GetFirstPresetPath();
    KLOG("gui", kLogNotice, "drop on slot ", mDropSlot, " preset ", path);
    if (!path.empty())
        mSlotToLoad(path, mDropSlot);
}

}  // namespace Korvane::JuceKorvaneLib
