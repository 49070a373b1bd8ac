#pragma once
// Two small maps of which slots of a sample memory hold a sample, one capital
// letter per slot ("A" for slot 0): a row (or two rows) of lettered cells, and
// a 270-degree ring around a knob with one lettered sector per loaded slot.
// Both only listen to their memory; they read nothing at construction.
#include <cstdint>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/widgets/samples/MultiSampleMemory.h"

namespace Korvane::PluginCommon {

// The letter of a slot: "A" to "Z", then "0".
std::string SampleSlotLetter(uint64_t slot);

class GridSampleMap : public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                      public JuceKorvaneLib::MultiSampleMemory::Listener
{
public:
    GridSampleMap(const std::string& name, JuceKorvaneLib::MultiSampleMemory* memory, uint64_t listenSlot,
                  uint32_t slotCount, bool split);

    void PaintContent(juce::Graphics& g) override;
    void OnSampleChanged(uint64_t slot) override;

    uint32_t GetSlotCount() const { return mSlotCount; }
    bool IsSplit() const { return mSplit; }
    // Row 0: the first half (or every slot without split); row 1: the second half.
    const std::vector<uint8_t>& GetLoadedFlags(int row) const { return mLoaded[row == 0 ? 0 : 1]; }

private:
    uint32_t mSlotCount;
    bool mSplit;
    std::vector<uint8_t> mLoaded[2];
};

class KnobRingSampleMap : public JuceKorvaneLib::DeclarativeUI::SmartComponent,
                          public JuceKorvaneLib::MultiSampleMemory::Listener
{
public:
    KnobRingSampleMap(const std::string& name, JuceKorvaneLib::MultiSampleMemory* memory, uint64_t listenSlot,
                      uint32_t slotCount);

    void PaintContent(juce::Graphics& g) override;
    void OnSampleChanged(uint64_t slot) override;

    uint32_t GetSlotCount() const { return mSlotCount; }
    int32_t GetLoadedCount() const { return mLoadedCount; }
    const std::vector<uint8_t>& GetLoadedFlags() const { return mLoaded; }

private:
    uint32_t mSlotCount;
    int32_t mLoadedCount = 0;
    std::vector<uint8_t> mLoaded;
};

}  // namespace Korvane::PluginCommon
