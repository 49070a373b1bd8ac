#pragma once
// A slot's drop target for presets: a preset dragged out of a preset list
// or a playlist and dropped here is asked to load into the slot (through
// the "SlotToLoad" signal the layout wires). The target flashes its drag
// colour when a preset drag begins, shows it while a preset is over it,
// and tells the drop groups around it; a drag-only target only reports
// drags passing over it.
#include <cstdint>
#include <string>

#include <boost/signals2/signal.hpp>
#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {

class DropPresetComponent : public DeclarativeUI::SmartComponent,
                            public juce::DragAndDropTarget,
                            private juce::Timer
{
public:
    static constexpr uint32_t kNoColour = DeclarativeUI::SmartComponent::kNoColour;
    static constexpr int kFadeSteps = 10;
    static constexpr int kFlashStartMs = 10;
    static constexpr int kFadeStepMs = 100;

    DropPresetComponent(const std::string& name, int32_t slot, bool dragOnly, uint32_t dragColour);

    // "droppresetcomponent": "slot" (constants resolved), "drag_only",
    // "fg_drag_color".
    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::SShared& shared);

    // "DisableDropPreset": a positive value switches drops off.
    void DisableDropPreset(int value) { mDropEnabled = value < 1; }
    // "StartDraggingPreset": the flash of a drag that begins.
    void StartDraggingPreset();

    int32_t GetDropSlot() const { return mDropSlot; }
    bool IsDropEnabled() const { return mDropEnabled; }
    bool IsDragOnly() const { return mDragOnly; }
    uint32_t GetCurrentColour() const { return mCurrentColour; }
    uint32_t GetRestColour() const { return mRestColour; }
    int GetFadeStep() const { return mFadeStep; }
    bool IsFlashing() const { return isTimerRunning(); }
    // The fade's step (the timer's call).
    void timerCallback() override;

    // ---- SmartComponent ----
    void UpdateAfterChildrenLoading() override;
    void PaintDebugBounds(juce::Graphics& g) override;

    // ---- juce::DragAndDropTarget ----
    bool isInterestedInDragSource(const SourceDetails& details) override;
    void itemDragEnter(const SourceDetails& details) override;
    void itemDragMove(const SourceDetails&) override {}
    void itemDragExit(const SourceDetails& details) override;
    void itemDropped(const SourceDetails& details) override;
    bool shouldDrawDragImageWhenOver() override { return true; }

private:
    void SetCurrentColour(uint32_t colour);

    int32_t mDropSlot = 0;
    bool mDropEnabled = true;
    bool mDragOnly = false;
    uint32_t mDragColour = kNoColour;
    uint32_t mRestColour = kNoColour;
    uint32_t mCurrentColour = kNoColour;
    int mFadeStep = kFadeSteps;

    boost::signals2::signal<void(const std::string&, int)> mSlotToLoad;
    boost::signals2::signal<void(int)> mDragEnteredOnDragOnly;
    boost::signals2::signal<void()> mDragEnter;
    boost::signals2::signal<void()> mDragExit;
    boost::signals2::signal<void(int)> mDragIsOver;
};

}  // namespace Korvane::JuceKorvaneLib
