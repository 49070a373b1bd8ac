/*
 * Routes parameters, data and processing calls to a main processor and to a pre-processor that
 * several handlers can share. Both use one id range: ids below `MainCount()` belong to the main
 * processor, the ones from there on to the pre-processor, which gets them with its offset
 * subtracted. Only the active handler runs, sets up and terminates the pre-processor. An inactive
 * one queues values meant for it, except those allowed through during a transition, and
 * `SetPreProcessorActive` delivers the queue. `Initialize` on an active handler sets the offset,
 * so it has to come before pre-processor ids are used.
 */
#include "wrapperlib/KorvaneProcessor/MultiProcessorHandler.h"

#include "basictools/Log.h"

namespace Korvane::WrapperLib {

using Processor::ParameterPacket;

// --- PreProcessorHandler: ids of its own parameters start at mIdOffset ---

bool PreProcessorHandler::Initialize(bool legacyInformation)
{
    if (mProcessor == nullptr)
    {
        CLog::Log("process", kLogError, "Processor has not been initialized");
        return false;
    }
    const bool ok = Init(*mProcessor, mRebufferizer, mIdOffset, legacyInformation, mDescriptions, mIdsByName);
    mPresetLoadingId = FindParamId("PresetLoading");
    return ok;
}

// The descriptor's main index counts only if it already lies in the pre-processor's range;
// otherwise its separate pre-processor index is taken. With an offset of 120, indices 7 and 131
// end up as the processor's own parameter 11. A descriptor with neither in range is refused.
bool PreProcessorHandler::SetParameter(const ParamDescriptor& desc, float value)
{
    if (mProcessor == nullptr)
        return false;
    int64_t p = desc.mProcessorParamIndex;
    if (p < static_cast<int64_t>(mIdOffset))
    {
        if (!desc.mPreProcessorParamIndex)
            return false;
        p = *desc.mPreProcessorParamIndex;
    }
    if (p < static_cast<int64_t>(mIdOffset))
        return false;
    return mProcessor->SetParameter(static_cast<uint32_t>(p - mIdOffset), value);
}

bool PreProcessorHandler::GetParameter(uint32_t id, float* value)
{
    return mProcessor != nullptr && id >= mIdOffset && mProcessor->GetParameter(id - mIdOffset, value);
}

bool PreProcessorHandler::SetParameterData(uint32_t id, const void* data, uint32_t* size)
{
    return mProcessor != nullptr && id >= mIdOffset && mProcessor->SetParameterData(id - mIdOffset, data, size);
}

bool PreProcessorHandler::GetParameterData(uint32_t id, void* data, uint32_t* size)
{
    return mProcessor != nullptr && id >= mIdOffset && mProcessor->GetParameterData(id - mIdOffset, data, size);
}

// The result says whether the parameter triggers a transition, not whether the processor accepted
// the value.
bool PreProcessorHandler::SendParameterPacket(const ParameterPacket& packet)
{
    if (mProcessor == nullptr || static_cast<uint32_t>(packet.id) < mIdOffset)
        return false;
    mProcessor->SetParameter(static_cast<uint32_t>(packet.id) - mIdOffset, packet.value);
    return IsTransitionTrigger(packet.id);
}

// --- MultiProcessorHandler ---

void MultiProcessorHandler::ResetRebufferizer()
{
    // An inactive handler leaves the pre-processor alone here, as it does in `StartRender`, and
    // touches its own state only.
    ProcessorHandler::ResetRebufferizer();
    if (mActive && mPre != nullptr)
        mPre->ResetRebufferizer();
}

void MultiProcessorHandler::StartRender()
{
    ProcessorHandler::StartRender();
    if (mActive && mPre != nullptr)
        mPre->StartRender();
}

// Keeps at most one entry per id, holding the latest value, so activation sends each queued
// parameter once.
template <typename T>
void MultiProcessorHandler::SetPending(PendingList<T>& list, uint32_t id, T value)
{
    for (auto& entry : list)
    {
        if (entry.first == id)
        {
            entry.second = value;
            return;
        }
    }
    list.emplace_back(id, value);
}

template <typename T>
void MultiProcessorHandler::ErasePending(PendingList<T>& list, uint32_t id)
{
    for (size_t i = 0; i < list.size(); ++i)
    {
        if (list[i].first == id)
        {
            // The last entry fills the gap, so the list does not keep the order in which values
            // were set.
            list[i] = list.back();
            list.pop_back();
            return;
        }
    }
}

bool MultiProcessorHandler::Initialize(bool legacyInformation)
{
    bool result = false;
    if (mProcessor == nullptr)
        CLog::Log("process", kLogError, "Processor has not been initialized");
    else
        result = Init(*mProcessor, mRebufferizer, 0, legacyInformation, mDescriptions, mIdsByName);
    if (mActive && mPre != nullptr)
    {
        // Pre-processor ids follow directly after the main ones: with a `MainCount()` of 120, its
        // parameter 5 becomes id 125. `Init` takes this offset, so it must be set first.
        mPre->mIdOffset = MainCount();
        bool preResult = false;
        if (mPre->mProcessor != nullptr)
            preResult = mPre->Init(*mPre->mProcessor, mPre->mRebufferizer, mPre->mIdOffset, legacyInformation,
                                   mPre->mDescriptions, mPre->mIdsByName);
        mPre->mPresetLoadingId = mPre->FindPreProcessorParamId("PresetLoading");
        result = result && preResult;
    }
    // Makes room for one queued entry per pre-processor parameter up front, whether or not this
    // handler is active.
    if (mPre != nullptr)
    {
        mPendingValues.reserve(mPre->mDescriptions.size());
        mPendingData.reserve(mPre->mDescriptions.size());
    }
    return result;
}

const ParameterDescriptions& MultiProcessorHandler::GetParameterDescriptions(int32_t processorTarget)
{
    if (processorTarget == static_cast<int32_t>(ProcessorBinding::PreProcessor))
        return mPre != nullptr ? mPre->GetParameterDescriptions(processorTarget) : mEmptyDescriptions;
    return mDescriptions;
}

bool MultiProcessorHandler::ProcessPreProcessor(Processor::KorvaneProcessData& data)
{
    return mActive && mPre != nullptr && mPre->Process(data);
}

bool MultiProcessorHandler::SetUpProcessing(const Processor::ProcessSetup& setup)
{
    // The pre-processor is set up first and its result is dropped; the return value speaks for the
    // main processor alone. `SetHostBufferSize` does the same.
    if (mActive && mPre != nullptr)
        mPre->SetUpProcessing(setup);
    return ProcessorHandler::SetUpProcessing(setup);
}

bool MultiProcessorHandler::SetHostBufferSize(std::optional<uint32_t> size)
{
    if (mActive && mPre != nullptr)
        mPre->SetHostBufferSize(size);
    return ProcessorHandler::SetHostBufferSize(size);
}

bool MultiProcessorHandler::Terminate()
{
    // The active handler ends the shared pre-processor too, even when its
    // own processor did not end cleanly.
    const bool own = ProcessorHandler::Terminate();
    // An inactive handler returns false even when its own processor ended cleanly, so false alone
    // does not mean a failure.
    if (!mActive || mPre == nullptr)
        return false;
    const bool pre = mPre->Terminate();
    return own && pre;
}

// Expects an id of the combined range and refuses one below the offset, which would wrap around in
// the subtraction.
bool MultiProcessorHandler::SendToPre(uint32_t id, float value)
{
    if (mPre == nullptr || mPre->mProcessor == nullptr || id < mPre->mIdOffset)
        return false;
    return mPre->mProcessor->SetParameter(id - mPre->mIdOffset, value);
}

// The binding decides who gets the value: the main processor, the pre-processor, or both in turn.
// For both, `result` carries the main processor's outcome into the final return value.
bool MultiProcessorHandler::SetParameter(const ParamDescriptor& desc, float value)
{
    bool result = true;
    const auto target = desc.mProcessorBinding;
    if (target != ProcessorBinding::PreProcessor)
    {
        result = mInitialised && mProcessor != nullptr &&
                 mProcessor->SetParameter(static_cast<uint32_t>(desc.mProcessorParamIndex), value);
        if (target == ProcessorBinding::Processor || target == ProcessorBinding::NotTransmitted)
            return result;
    }
    const uint32_t p = static_cast<uint32_t>(desc.mProcessorParamIndex);
    // Queued under the pre-processor's id where the descriptor has one, because activation passes
    // the key to `SendToPre`, which refuses main ids.
    const uint32_t key = desc.mPreProcessorParamIndex ? static_cast<uint32_t>(*desc.mPreProcessorParamIndex) : p;
    auto sendNow = [&]() {
        uint32_t pp = p;
        if (mPre != nullptr && pp < mPre->mIdOffset)
        {
            if (!desc.mPreProcessorParamIndex)
                return false;
            pp = static_cast<uint32_t>(*desc.mPreProcessorParamIndex);
        }
        // The send stands before `result`, so the pre-processor gets the value even when the main
        // processor refused it.
        return SendToPre(pp, value) && result;
    };
    if (mActive)
        return sendNow();
    if (mPre != nullptr && desc.mSendToPreproDuringTransition)
    {
        // An older queued value has to go first, or activation would later overwrite the newer one
        // sent here.
        ErasePending(mPendingValues, key);
        return sendNow();
    }
    SetPending(mPendingValues, key, value);
    // Queuing counts as success for the pre-processor's part; whether it takes the value shows
    // only at activation.
    return result;
}

bool MultiProcessorHandler::GetParameter(uint32_t id, float* value)
{
    if (id < MainCount())
        return mInitialised && mProcessor != nullptr && mProcessor->GetParameter(id, value);
    return mPre != nullptr && mPre->GetParameter(id, value);
}

bool MultiProcessorHandler::SetParameterData(uint32_t id, const void* data, uint32_t* size)
{
    if (id < MainCount())
        return mInitialised && mProcessor != nullptr && mProcessor->SetParameterData(id, data, size);
    if (mActive)
        return mPre != nullptr && mPre->SetParameterData(id, data, size);
    // Data let through during a transition is chosen by id from `mTransitionParameters`, whereas
    // `SetParameter` goes by a flag in the descriptor. As there, a queued older entry is dropped
    // first.
    if (mPre != nullptr && mTransitionParameters.count(static_cast<int32_t>(id)) != 0)
    {
        ErasePending(mPendingData, id);
        return mPre->SetParameterData(id, data, size);
    }
    // A missing size is queued as 0, and the call reports success before the pre-processor has
    // seen the data.
    SetPending(mPendingData, id, PendingData{data, size != nullptr ? *size : 0u});
    return true;
}

bool MultiProcessorHandler::GetParameterData(uint32_t id, void* data, uint32_t* size)
{
    if (id < MainCount())
        return mInitialised && mProcessor != nullptr && mProcessor->GetParameterData(id, data, size);
    return mPre != nullptr && mPre->GetParameterData(id, data, size);
}

bool MultiProcessorHandler::SendParameterPacket(const ParameterPacket& packet)
{
    const uint32_t id = static_cast<uint32_t>(packet.id);
    if (id < MainCount())
    {
        if (!mInitialised || mProcessor == nullptr)
            return false;
        mProcessor->SetParameter(id, packet.value);
        return IsTransitionTrigger(packet.id);
    }
    const bool transition = mTransitionParameters.count(packet.id) != 0;
    if (mActive || (mPre != nullptr && transition))
    {
        // Only an inactive handler can have an older value waiting that this packet replaces.
        if (!mActive)
            ErasePending(mPendingValues, id);
        if (mPre == nullptr)
            return false;
        SendToPre(id, packet.value);
        return mPre->IsTransitionTrigger(packet.id);
    }
    // A queued packet is never reported as a transition trigger, even if its id is one.
    SetPending(mPendingValues, id, packet.value);
    return false;
}

std::optional<int32_t> MultiProcessorHandler::FindPreProcessorParamId(const std::string& name) const
{
    if (!mActive || mPre == nullptr)
        return std::nullopt;
    return mPre->FindPreProcessorParamId(name);
}

// The active handler keeps these pairs in the pre-processor's handler, an inactive one in its own.
// `GetSharedParameters` chooses the same way, so pairs set in one state are not seen in the other.
void MultiProcessorHandler::SetSharedParameter(int32_t preProcessorId, int32_t processorId)
{
    if (mActive && mPre != nullptr)
        mPre->SetSharedParameter(preProcessorId, processorId);
    else
        ProcessorHandler::SetSharedParameter(preProcessorId, processorId);
}

int32_t MultiProcessorHandler::GetPreProcessorValueCount(uint32_t id) const
{
    return mPre != nullptr ? mPre->GetEngineValueCount(id) : 0;
}

// Stored on the side that owns the id, which is where `SendParameterPacket` looks it up.
void MultiProcessorHandler::AddTransitionTrigger(int32_t id)
{
    if (static_cast<uint32_t>(id) < MainCount())
        ProcessorHandler::AddTransitionTrigger(id);
    else if (mPre != nullptr)
        mPre->AddTransitionTrigger(id);
}

const std::unordered_map<int32_t, int32_t>& MultiProcessorHandler::GetSharedParameters() const
{
    if (mActive && mPre != nullptr)
        return mPre->GetSharedParameters();
    return ProcessorHandler::GetSharedParameters();
}

// Switching off keeps the queues, and later pre-processor values join them. Switching on without a
// pre-processor leaves the handler inactive.
void MultiProcessorHandler::SetPreProcessorActive(bool on)
{
    if (!on || mPre == nullptr)
    {
        mActive = false;
        return;
    }
    mActive = true;
    Processor::IProcessor* pre = mPre->mProcessor;
    const auto loading = mPre->mPresetLoadingId;
    // The preset-loading parameter stays at 1 while the queues are delivered and returns to 0
    // after the last entry, so the whole batch arrives within one loading phase.
    if (pre != nullptr && loading)
        pre->SetParameter(static_cast<uint32_t>(*loading) - mPre->mIdOffset, 1.0f);
    for (const auto& [id, value] : mPendingValues)
        SendToPre(id, value);
    // Both queues are emptied whatever the sends returned; a refused value is not tried again.
    mPendingValues.clear();
    for (const auto& [id, d] : mPendingData)
    {
        // `SetParameterData` takes a pointer to a writable size, so it gets a copy instead of the
        // queued entry's own.
        uint32_t size = d.size;
        if (pre != nullptr && id >= mPre->mIdOffset)
            pre->SetParameterData(id - mPre->mIdOffset, d.data, &size);
    }
    mPendingData.clear();
    if (pre != nullptr && loading)
        pre->SetParameter(static_cast<uint32_t>(*loading) - mPre->mIdOffset, 0.0f);
}

} // namespace Korvane::WrapperLib
