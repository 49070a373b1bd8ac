#pragma once
// The "partialselector" element: a row of partial items (12 by default).
// Its parameters, in order: the active partial (discrete; index k is partial
// k - 1, 0 none), one on/off parameter per partial, then optionally one dim
// flag and one exclusive flag per partial. Each item shows one of four
// states (0 normal or dimmed, 1 on, 2 hovered, 3 active) by colours or by
// images, and reports it through "PartialSelect_ItemStatus" (item, state).
// Clicking an item selects it in the list; the list's "SCList_LastActive"
// connected to "PartialSelect_LastActive" makes it the active partial and
// writes the on/off parameters from the selection. Items blink and flash on
// request.
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/widgets/displays/SCList.h"

namespace Korvane::JuceKorvaneLib {

class ComponentFlasher;

class PartialSelector : public SCList, public DeclarativeUI::IViewControlled, public juce::Timer
{
public:
    static constexpr int kDefaultPartialCount = 12;
    // The blink counters cover the first twelve items.
    static constexpr int kBlinkItems = 12;

    static DeclarativeUI::SmartComponent* Create(const XmlNode* node, const std::string& title,
                                                 DeclarativeUI::SShared& shared);

    PartialSelector(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                    const std::vector<int>& paramIds, bool imageMode, bool usesAlphas, int partialCount);
    ~PartialSelector() override;

    // Redraws item i and reports its state.
    void UpdateItemStatus(int item);
    // Makes partial a the active one and writes the on/off parameters from
    // the list's selection.
    void SelectPartial(int partial);
    // The slots "PartialSelect_Blink" and "PartialSelect_BlinkActive".
    void Blink(int item);
    void BlinkActive();

    // ---- component and list ----
    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    void onSmartComponentMouseEnter(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentMouseExit(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void UpdateViewFromModel(int paramId) override;
    // One blink step.
    void timerCallback() override;

    void SetFlashPartial(bool on) { mFlashPartial = on; }

    int GetPartialCount() const { return mPartialCount; }
    bool IsImageMode() const { return mImageMode; }
    bool AnyExclusive() const { return mAnyExclusive; }
    const std::array<int, kBlinkItems>& GetBlinkCounters() const { return mBlinkCounters; }
    const std::vector<juce::Colour>& GetAlphaColours() const { return mAlphaColours; }
    const std::vector<juce::Colour>& GetSelectedAlphaColours() const { return mSelectedAlphaColours; }
    ComponentFlasher* GetFlasher() const { return mFlasher.get(); }

private:
    // The list's items by position; null outside them.
    DeclarativeUI::SmartComponent* ItemAt(int index) const;
    std::size_t ItemCount() const { return GetItems().size(); }
    // -1 when the component is no item.
    int IndexOfItem(const DeclarativeUI::SmartComponent* component) const;
    bool IsSelected(int index) const;
    // The value of the parameter at a position of the list; 0 when the list
    // is shorter.
    float ValueAt(std::size_t position);
    // The discrete index of the active-partial parameter.
    int ActiveIndex();
    void WriteAt(std::size_t position, float value);
    void OnItemHover(DeclarativeUI::SmartComponent* component);
    std::string ImageOf(int item, const std::string& suffix) const;

    std::vector<int> mParamIds;
    int mPartialCount = 0;
    std::size_t mDimBase = 0;
    std::size_t mExclusiveBase = 0;
    bool mAnyExclusive = false;
    bool mImageMode = false;
    bool mUsesAlphas = false;
    bool mFlashPartial = false;
    // Colour mode: the item colours of the four states.
    juce::Colour mDefaultColour;
    juce::Colour mHoverColour;
    juce::Colour mSelectedColour;
    juce::Colour mActiveColour;
    std::vector<juce::Colour> mAlphaColours;
    std::vector<juce::Colour> mSelectedAlphaColours;
    // Image mode: the folder and the name suffixes of the item images.
    std::string mImagePath;
    std::string mDefaultSuffix;
    std::string mSelectedSuffix;
    std::string mDisabledSuffix;
    std::string mActiveSuffix;
    std::array<int, kBlinkItems> mBlinkCounters{};
    std::unique_ptr<ComponentFlasher> mFlasher;
    int mHoveredItem = -1;
    boost::signals2::signal<void(int, int)> mItemStatusSignal;
    boost::signals2::signal<void(int)> mLastActiveSignal;
};

}  // namespace Korvane::JuceKorvaneLib
