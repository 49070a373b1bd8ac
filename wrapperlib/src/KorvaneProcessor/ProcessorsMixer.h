#pragma once
// Runs the slots' engines for one host block. This first form runs the main
// slot's engine straight into the host's outputs.
#include <cstdint>
#include <optional>

#include "KorvaneProcessor/ProcessDataWithBuffers.h"
#include "KorvaneProcessor/SlotTransitionState.h"
#include "pluginterfaces/vst/ivstaudioprocessor.h"

namespace Korvane::WrapperLib {

class ProcessorsManager;
class ProcessDataManager;


class ProcessorsMixer
{
public:
    ProcessorsMixer(ProcessorsManager& manager, ProcessDataManager& data);
    ProcessorsMixer(const ProcessorsMixer&) = delete;
    ProcessorsMixer& operator=(const ProcessorsMixer&) = delete;

    // Message thread, processing stopped.
    void SetUpProcessing(float sampleRate, std::optional<uint32_t> blockSize);
    void SetActive(bool active) { mActive = active; }
    float GetSampleRate() const { return mSampleRate; }

    // Audio thread. True when the outputs hold the engines' audio.
    bool Process(Steinberg::Vst::ProcessData& data, SlotTransitionState& state);

private:
    ProcessorsManager& mManager;
    ProcessDataManager& mData;
    ProcessDataWithBuffers mHostRecord;
    float mSampleRate = 44100.0f;
    bool mActive = false;
};

} // namespace Korvane::WrapperLib
