#pragma once
// The AAX layer's effect-parameters object: the interface the host calls on
// one instance (created by the effect's kind-0 procedure pointer) and the
// base class that keeps the parameter manager, the packet dispatcher and the
// parameters' own chunk. Everything here runs on the host's non-real-time
// threads; the render procedure sees values only through the packets the
// dispatcher posts and the private data the host hands to ResetFieldData.
#include <cstdint>
#include <string>
#include <vector>

#include "platform/AAXController.h"
#include "platform/AAXParameters.h"
#include "platform/AAXTypes.h"

class AAX_IEffectParameters
{
public:
    virtual ~AAX_IEffectParameters() = default;

    virtual AAX::Result Initialize(AAX_IController* controller) = 0;
    virtual AAX::Result Uninitialize() = 0;
    virtual AAX::Result NotificationReceived(AAX::CTypeID type, const void* data, uint32_t size) = 0;

    virtual AAX::Result GetNumberOfParameters(int32_t* count) const = 0;
    virtual AAX::Result GetMasterBypassParameter(std::string* id) const = 0;
    virtual AAX::Result GetParameterIDFromIndex(int32_t index, std::string* id) const = 0;
    virtual AAX::Result GetParameterName(const char* id, std::string* name) const = 0;
    virtual AAX::Result GetParameterIsAutomatable(const char* id, bool* automatable) const = 0;
    virtual AAX::Result GetParameterNumberOfSteps(const char* id, int32_t* steps) const = 0;
    virtual AAX::Result GetParameterValueString(const char* id, std::string* text) const = 0;
    virtual AAX::Result GetParameterNormalizedValue(const char* id, double* value) const = 0;
    // Requests a change: the host answers with UpdateParameterNormalizedValue.
    virtual AAX::Result SetParameterNormalizedValue(const char* id, double value) = 0;
    virtual AAX::Result TouchParameter(const char* id) = 0;
    virtual AAX::Result ReleaseParameter(const char* id) = 0;
    // The host's update of a parameter (automation, controls, chunk restores,
    // and the answer to every set request).
    virtual AAX::Result UpdateParameterNormalizedValue(const char* id, double value, int32_t source) = 0;
    // Posts the packets of the parameters changed since the last call; the
    // host calls it before each render call.
    virtual AAX::Result GenerateCoefficients() = 0;
    virtual AAX::Result ResetFieldData(AAX::CFieldIndex field, void* data, uint32_t size) const = 0;

    virtual AAX::Result GetNumberOfChunks(int32_t* count) const = 0;
    virtual AAX::Result GetChunkIDFromIndex(int32_t index, AAX::CTypeID* id) const = 0;
    // The size of the chunk's data area (after its 56-byte header).
    virtual AAX::Result GetChunkSize(AAX::CTypeID id, uint32_t* size) const = 0;
    // `chunk` has the data area of the size GetChunkSize gave; fSize holds it.
    virtual AAX::Result GetChunk(AAX::CTypeID id, AAX::SPlugInChunk* chunk) const = 0;
    virtual AAX::Result SetChunk(AAX::CTypeID id, const AAX::SPlugInChunk* chunk) = 0;

    // The host's periodic wake-up, on its user-interface thread.
    virtual AAX::Result TimerWakeup() = 0;
};

// Single-value packets of parameters bound to data-in ports: a parameter
// registered here posts its value (32-bit, non-zero when on) to its field
// whenever it changed since the last dispatch.
class AAX_CPacketDispatcher
{
public:
    void Initialize(AAX_IController* controller) { mController = controller; }
    AAX::Result RegisterPacket(const std::string& parameterId, AAX::CFieldIndex field);
    AAX::Result SetDirty(const std::string& parameterId);
    AAX::Result Dispatch(const AAX_CParameterManager& parameters);

private:
    struct Packet
    {
        std::string parameterId;
        AAX::CFieldIndex field;
        bool dirty;
    };
    AAX_IController* mController = nullptr;
    std::vector<Packet> mPackets;
};

// The parameters' own chunk: the layout is in AAXTypes.h.
class AAX_CChunkDataParser
{
public:
    void Capture(const AAX_CParameterManager& parameters);
    const std::vector<unsigned char>& Data() const { return mData; }
    // The (identifier, value) pairs of a chunk; false when it is malformed.
    static bool Parse(const void* data, uint32_t size, std::vector<std::pair<std::string, float>>& out);
    static constexpr int32_t kVersion = 1;

private:
    std::vector<unsigned char> mData;
};

class AAX_CEffectParameters : public AAX_IEffectParameters
{
public:
    AAX_CEffectParameters();
    ~AAX_CEffectParameters() override;

    AAX::Result Initialize(AAX_IController* controller) override;
    AAX::Result Uninitialize() override;
    AAX::Result NotificationReceived(AAX::CTypeID type, const void* data, uint32_t size) override;

    AAX::Result GetNumberOfParameters(int32_t* count) const override;
    AAX::Result GetMasterBypassParameter(std::string* id) const override;
    AAX::Result GetParameterIDFromIndex(int32_t index, std::string* id) const override;
    AAX::Result GetParameterName(const char* id, std::string* name) const override;
    AAX::Result GetParameterIsAutomatable(const char* id, bool* automatable) const override;
    AAX::Result GetParameterNumberOfSteps(const char* id, int32_t* steps) const override;
    AAX::Result GetParameterValueString(const char* id, std::string* text) const override;
    AAX::Result GetParameterNormalizedValue(const char* id, double* value) const override;
    AAX::Result SetParameterNormalizedValue(const char* id, double value) override;
    AAX::Result TouchParameter(const char* id) override;
    AAX::Result ReleaseParameter(const char* id) override;
    AAX::Result UpdateParameterNormalizedValue(const char* id, double value, int32_t source) override;
    AAX::Result GenerateCoefficients() override;
    AAX::Result ResetFieldData(AAX::CFieldIndex field, void* data, uint32_t size) const override;

    AAX::Result GetNumberOfChunks(int32_t* count) const override;
    AAX::Result GetChunkIDFromIndex(int32_t index, AAX::CTypeID* id) const override;
    AAX::Result GetChunkSize(AAX::CTypeID id, uint32_t* size) const override;
    AAX::Result GetChunk(AAX::CTypeID id, AAX::SPlugInChunk* chunk) const override;
    AAX::Result SetChunk(AAX::CTypeID id, const AAX::SPlugInChunk* chunk) override;
    // Dispatches the calling thread's timer messages: where the host's
    // user-interface thread runs no message loop of its own, its wake-up is
    // when the timers that thread's objects started get their calls.
    AAX::Result TimerWakeup() override;

    AAX_IController* Controller() const { return mController; }
    // Changes of parameter values counted by the base's update.
    int64_t NumberOfChanges() const { return mNumChanges; }

    static constexpr const char* kMasterBypassID = "MasterBypassID";

protected:
    // Called by Initialize once the controller is known.
    virtual AAX::Result EffectInit() { return AAX::kSuccess; }

    AAX_CParameterManager mParameterManager;
    AAX_CPacketDispatcher mPacketDispatcher;
    mutable AAX_CChunkDataParser mChunkParser;

private:
    AAX_IController* mController = nullptr;
    mutable int32_t mCachedChunkSize = -1;
    int64_t mNumChanges = 0;
};
