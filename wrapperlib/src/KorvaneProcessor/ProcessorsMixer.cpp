#include "KorvaneProcessor/ProcessorsMixer.h"

#include "KorvaneProcessor/AudioThreadReport.h"
#include "KorvaneProcessor/ProcessDataManager.h"
#include "KorvaneProcessor/ProcessorsManager.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

ProcessorsMixer::ProcessorsMixer(ProcessorsManager& manager, ProcessDataManager& data) : mManager(manager), mData(data)
{
}

void ProcessorsMixer::SetUpProcessing(float sampleRate, std::optional<uint32_t> blockSize)
{
    CLog::Log("init", kLogNotice, "ProcessorsMixer : set sample rate to ", sampleRate);
    mSampleRate = sampleRate;
    mManager.SetUpProcessing(sampleRate, blockSize);
}

bool ProcessorsMixer::Process(Steinberg::Vst::ProcessData& data, SlotTransitionState&)
{
    mData.MarkProcessing();
    if (mManager.GetSlotCount() == 0 || !mManager.TryLockSlotForAudio(0))
        return false;
    bool produced = false;
    ProcessorHandler* handler = mManager.GetCurrentHandler(0);
    if (handler != nullptr && handler->IsInitialised() && mData.BuildBlock(data, *handler, mHostRecord))
    {
        try
        {
            produced = handler->Process(mHostRecord);
            mData.AddParameterPacketsOnOutputQueue(mHostRecord.parameterOutput);
        }
        catch (...)
        {
            AudioThreadReport::Instance().Count(AudioThreadReport::kEngineException);
            produced = false;
        }
    }
    mManager.UnlockSlotForAudio(0);
    return produced;
}

} // namespace Korvane::WrapperLib
