/*
 * Holds an effect's parameter state between the host, the render procedure and saved sessions. An
 * edit is only posted to the host as a request. The value changes when
 * UpdateParameterNormalizedValue is called, which also marks the parameter's packets dirty, and
 * GenerateCoefficients then posts the dirty packets. For saving, GetChunkSize takes a snapshot
 * that GetChunk copies, so they must be called in that order. SetChunk parses such a snapshot and
 * replays its values through the same update path.
 */
#include "AAXEffectParameters.h"

#include <cstring>

#include "AAXHostServices.h"
#include "platform/ThreadTimers.h"

namespace {

// Writes the lowest byte first whatever the machine's byte order: 0x01020304 becomes 04 03 02 01.
void PutU32(std::vector<unsigned char>& out, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>((v >> (8 * i)) & 0xFF));
}

// Reads what PutU32 wrote. The position moves on only on success; with fewer than 4 bytes left,
// both it and the value stay untouched.
bool GetU32(const unsigned char*& p, const unsigned char* end, uint32_t& v)
{
    if (end - p < 4)
        return false;
    v = uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
    p += 4;
    return true;
}

} // namespace

// A packet starts dirty, so the first Dispatch posts it even if its parameter was never updated.
// Registering one parameter for several fields gives each field its own entry and its own dirty
// flag.
AAX::Result AAX_CPacketDispatcher::RegisterPacket(const std::string& parameterId, AAX::CFieldIndex field)
{
    mPackets.push_back({parameterId, field, true});
    return AAX::kSuccess;
}

// An id without a packet is not an error, because updates arrive here for parameters that have
// none as well.
AAX::Result AAX_CPacketDispatcher::SetDirty(const std::string& parameterId)
{
    for (Packet& p : mPackets)
        if (p.parameterId == parameterId)
            p.dirty = true;
    return AAX::kSuccess;
}

// Posts each dirty packet and clears its flag only when the host accepts it, so a refused packet
// is tried again on the next call. One failure does not stop the others; the last error is the one
// returned.
AAX::Result AAX_CPacketDispatcher::Dispatch(const AAX_CParameterManager& parameters)
{
    if (mController == nullptr)
        return AAX::kErrorNullObject;
    AAX::Result result = AAX::kSuccess;
    for (Packet& p : mPackets)
    {
        if (!p.dirty)
            continue;
        const AAX_CParameter* parameter = parameters.GetParameterByID(p.parameterId);
        if (parameter == nullptr)
            continue;
        // The packet carries a switch state, not the value itself: 0.5 gives 1 and 0.49 gives 0.
        const int32_t value = parameter->GetNormalizedValue() >= 0.5 ? 1 : 0;
        const AAX::Result r = mController->PostPacket(p.field, &value, sizeof value);
        if (r == AAX::kSuccess)
            p.dirty = false;
        else
            result = r;
    }
    return result;
}

// Layout: the parameter count, then for each parameter the id length, the id bytes without a
// terminator and the bits of a float. A single parameter with the id "ab" takes 4 + 4 + 2 + 4 = 14
// bytes. Parse must follow any change made here.
void AAX_CChunkDataParser::Capture(const AAX_CParameterManager& parameters)
{
    mData.clear();
    PutU32(mData, static_cast<uint32_t>(parameters.NumParameters()));
    for (int32_t i = 0; i < parameters.NumParameters(); ++i)
    {
        const AAX_CParameter* p = parameters.GetParameter(i);
        PutU32(mData, static_cast<uint32_t>(p->Identifier().size()));
        mData.insert(mData.end(), p->Identifier().begin(), p->Identifier().end());
        // Narrowing to float loses precision: a stored 0.1 does not come back as the same double,
        // so restoring it counts as a change.
        const float value = static_cast<float>(p->GetNormalizedValue());
        uint32_t bits = 0;
        std::memcpy(&bits, &value, sizeof bits);
        PutU32(mData, bits);
    }
}

// Reads the layout written by Capture. On false, the output may already hold the entries read
// before the fault, so the caller must discard it. Bytes after the last entry are ignored.
bool AAX_CChunkDataParser::Parse(const void* data, uint32_t size, std::vector<std::pair<std::string, float>>& out)
{
    out.clear();
    const auto* p = static_cast<const unsigned char*>(data);
    const unsigned char* end = p + size;
    uint32_t count = 0;
    if (data == nullptr || !GetU32(p, end, count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
    {
        uint32_t length = 0;
        // The length is compared with the bytes that remain, so no pointer past the end is ever
        // formed, however large the length is.
        if (!GetU32(p, end, length) || static_cast<uint32_t>(end - p) < length)
            return false;
        std::string id(reinterpret_cast<const char*>(p), length);
        p += length;
        uint32_t bits = 0;
        if (!GetU32(p, end, bits))
            return false;
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        out.emplace_back(std::move(id), value);
    }
    return true;
}

AAX_CEffectParameters::AAX_CEffectParameters()
{
    AAX::AddLiveObject(1);
}

AAX_CEffectParameters::~AAX_CEffectParameters()
{
    AAX::AddLiveObject(-1);
}

// The dispatcher gets the controller before EffectInit runs, so packets can be dispatched from
// there on. With a null controller, EffectInit is not called at all.
AAX::Result AAX_CEffectParameters::Initialize(AAX_IController* controller)
{
    mController = controller;
    if (controller == nullptr)
        return AAX::kErrorNullObject;
    mPacketDispatcher.Initialize(controller);
    return EffectInit();
}

AAX::Result AAX_CEffectParameters::Uninitialize()
{
    return AAX::kSuccess;
}

AAX::Result AAX_CEffectParameters::NotificationReceived(AAX::CTypeID, const void*, uint32_t)
{
    return AAX::kSuccess;
}

AAX::Result AAX_CEffectParameters::GetNumberOfParameters(int32_t* count) const
{
    *count = mParameterManager.NumParameters();
    return AAX::kSuccess;
}

// The bypass id is reported only if the effect has added a parameter under it; otherwise the
// output is left as it was.
AAX::Result AAX_CEffectParameters::GetMasterBypassParameter(std::string* id) const
{
    if (mParameterManager.GetParameterByID(kMasterBypassID) == nullptr)
        return AAX::kErrorInvalidParameterID;
    *id = kMasterBypassID;
    return AAX::kSuccess;
}

AAX::Result AAX_CEffectParameters::GetParameterIDFromIndex(int32_t index, std::string* id) const
{
    const AAX_CParameter* p = mParameterManager.GetParameter(index);
    if (p == nullptr)
        return AAX::kErrorInvalidParameterID;
    *id = p->Identifier();
    return AAX::kSuccess;
}

AAX::Result AAX_CEffectParameters::GetParameterName(const char* id, std::string* name) const
{
    const AAX_CParameter* p = mParameterManager.GetParameterByID(id);
    if (p == nullptr)
        return AAX::kErrorInvalidParameterID;
    *name = p->Name();
    return AAX::kSuccess;
}

AAX::Result AAX_CEffectParameters::GetParameterIsAutomatable(const char* id, bool* automatable) const
{
    const AAX_CParameter* p = mParameterManager.GetParameterByID(id);
    if (p == nullptr)
        return AAX::kErrorInvalidParameterID;
    *automatable = p->Automatable();
    return AAX::kSuccess;
}

AAX::Result AAX_CEffectParameters::GetParameterNumberOfSteps(const char* id, int32_t* steps) const
{
    const AAX_CParameter* p = mParameterManager.GetParameterByID(id);
    if (p == nullptr)
        return AAX::kErrorInvalidParameterID;
    *steps = p->GetNumberOfSteps();
    return AAX::kSuccess;
}

AAX::Result AAX_CEffectParameters::GetParameterValueString(const char* id, std::string* text) const
{
    const AAX_CParameter* p = mParameterManager.GetParameterByID(id);
    if (p == nullptr)
        return AAX::kErrorInvalidParameterID;
    *text = p->GetValueString();
    return AAX::kSuccess;
}

AAX::Result AAX_CEffectParameters::GetParameterNormalizedValue(const char* id, double* value) const
{
    const AAX_CParameter* p = mParameterManager.GetParameterByID(id);
    if (p == nullptr)
        return AAX::kErrorInvalidParameterID;
    *value = p->GetNormalizedValue();
    return AAX::kSuccess;
}

// Nothing changes locally here; a getter called right after this can still return the old value.
// The id is checked first, so an unknown id is reported as such even without a controller.
AAX::Result AAX_CEffectParameters::SetParameterNormalizedValue(const char* id, double value)
{
    if (mParameterManager.GetParameterByID(id) == nullptr)
        return AAX::kErrorInvalidParameterID;
    if (mController == nullptr)
        return AAX::kErrorNullObject;
    return mController->PostSetValueRequest(id, value);
}

AAX::Result AAX_CEffectParameters::TouchParameter(const char* id)
{
    if (mParameterManager.GetParameterByID(id) == nullptr)
        return AAX::kErrorInvalidParameterID;
    return mController != nullptr ? mController->PostTouchRequest(id) : AAX::kErrorNullObject;
}

AAX::Result AAX_CEffectParameters::ReleaseParameter(const char* id)
{
    if (mParameterManager.GetParameterByID(id) == nullptr)
        return AAX::kErrorInvalidParameterID;
    return mController != nullptr ? mController->PostReleaseRequest(id) : AAX::kErrorNullObject;
}

AAX::Result AAX_CEffectParameters::UpdateParameterNormalizedValue(const char* id, double value, int32_t)
{
    AAX_CParameter* p = mParameterManager.GetParameterByID(id);
    if (p == nullptr)
        return AAX::kErrorInvalidParameterID;
    // Compared before the new value is stored, so the counter moves only on a real change. The
    // packet is marked dirty either way, so an equal value is posted again too.
    if (p->GetNormalizedValue() != value)
        ++mNumChanges;
    p->SetNormalizedValue(value);
    return mPacketDispatcher.SetDirty(id);
}

AAX::Result AAX_CEffectParameters::TimerWakeup()
{
    // The host's periodic wakeup is used to run the platform layer's thread timers.
    Korvane::Platform::DispatchThreadTimers();
    return AAX::kSuccess;
}

AAX::Result AAX_CEffectParameters::GenerateCoefficients()
{
    return mPacketDispatcher.Dispatch(mParameterManager);
}

// Private blocks start out zeroed, whichever field they belong to. A null or empty block is
// accepted and skipped.
AAX::Result AAX_CEffectParameters::ResetFieldData(AAX::CFieldIndex, void* data, uint32_t size) const
{
    if (data != nullptr && size > 0)
        std::memset(data, 0, size);
    return AAX::kSuccess;
}

AAX::Result AAX_CEffectParameters::GetNumberOfChunks(int32_t* count) const
{
    *count = 1;
    return AAX::kSuccess;
}

AAX::Result AAX_CEffectParameters::GetChunkIDFromIndex(int32_t index, AAX::CTypeID* id) const
{
    if (index != 0)
    {
        *id = 0;
        return AAX::kErrorInvalidChunkIndex;
    }
    *id = AAX::kControlsChunkID;
    return AAX::kSuccess;
}

AAX::Result AAX_CEffectParameters::GetChunkSize(AAX::CTypeID id, uint32_t* size) const
{
    if (id != AAX::kControlsChunkID)
    {
        *size = 0;
        return AAX::kErrorInvalidChunkID;
    }
    // The snapshot is kept for GetChunk, so a parameter changed between the two calls alters
    // neither the announced size nor the copied data.
    mChunkParser.Capture(mParameterManager);
    mCachedChunkSize = static_cast<int32_t>(mChunkParser.Data().size());
    // The size is kept signed to match the chunk's field; a snapshot above 2147483647 bytes would
    // turn negative here.
    if (mCachedChunkSize < 0)
        return AAX::kErrorIncorrectChunkSize;
    *size = static_cast<uint32_t>(mCachedChunkSize);
    return AAX::kSuccess;
}

AAX::Result AAX_CEffectParameters::GetChunk(AAX::CTypeID id, AAX::SPlugInChunk* chunk) const
{
    if (id != AAX::kControlsChunkID)
        return AAX::kErrorInvalidChunkID;
    // The chunk must carry exactly the size GetChunkSize last reported, since that many bytes are
    // copied into it below.
    if (chunk == nullptr || mCachedChunkSize <= 0 || chunk->fSize != mCachedChunkSize)
        return AAX::kErrorIncorrectChunkSize;
    std::memcpy(chunk->fData, mChunkParser.Data().data(), mChunkParser.Data().size());
    chunk->fVersion = AAX_CChunkDataParser::kVersion;
    // Clearing the name first and copying at most one byte less than its size keeps it terminated.
    std::memset(chunk->fName, 0, sizeof chunk->fName);
    std::strncpy(reinterpret_cast<char*>(chunk->fName), "Complete Controls State", sizeof chunk->fName - 1);
    return AAX::kSuccess;
}

AAX::Result AAX_CEffectParameters::SetChunk(AAX::CTypeID id, const AAX::SPlugInChunk* chunk)
{
    if (id != AAX::kControlsChunkID)
        return AAX::kErrorInvalidChunkID;
    if (chunk == nullptr || chunk->fSize < 0)
        return AAX::kErrorIncorrectChunkSize;
    // The whole chunk is parsed before any value is applied, so a malformed one changes no
    // parameter. Ids the effect does not know are skipped, and parameters missing from the chunk
    // keep their current values.
    std::vector<std::pair<std::string, float>> values;
    if (!AAX_CChunkDataParser::Parse(chunk->fData, static_cast<uint32_t>(chunk->fSize), values))
        return AAX::kErrorIncorrectChunkSize;
    // Each restored value reaches the effect as a host update.
    for (const auto& [parameterId, value] : values)
        if (mParameterManager.GetParameterByID(parameterId) != nullptr)
            UpdateParameterNormalizedValue(parameterId.c_str(), value, 0);
    return AAX::kSuccess;
}
