#pragma once
// The bridge's effect-parameters object: one per AAX instance. It finds and
// starts the plug-in module through its fake host, shows one AAX parameter
// per usable plug-in parameter plus "MasterBypassID", carries host updates to
// the plug-in and keeps the plug-in's state in the chunk 'QrVx'.
#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include "IFakeHost.h"
#include "platform/AAXEffectParameters.h"

class AAXBridge_Parameters;

// Context field 10: how the render procedure finds its instance.
struct AAXBridge_PrivateData
{
    AAXBridge_Parameters* parameters;
};
static_assert(sizeof(AAXBridge_PrivateData) == 8);

class AAXBridge_Parameters : public AAX_CEffectParameters
{
public:
    // The effect-parameters procedure of the description.
    static AAX_IEffectParameters* Create();

    AAXBridge_Parameters();
    ~AAXBridge_Parameters() override;

    AAX::Result Initialize(AAX_IController* controller) override;
    AAX::Result NotificationReceived(AAX::CTypeID type, const void* data, uint32_t size) override;
    AAX::Result UpdateParameterNormalizedValue(const char* id, double value, int32_t source) override;
    AAX::Result ResetFieldData(AAX::CFieldIndex field, void* data, uint32_t size) const override;
    AAX::Result GetNumberOfChunks(int32_t* count) const override;
    AAX::Result GetChunkIDFromIndex(int32_t index, AAX::CTypeID* id) const override;
    AAX::Result GetChunkSize(AAX::CTypeID id, uint32_t* size) const override;
    AAX::Result GetChunk(AAX::CTypeID id, AAX::SPlugInChunk* chunk) const override;
    AAX::Result SetChunk(AAX::CTypeID id, const AAX::SPlugInChunk* chunk) override;

    // Re-reads names and automatable flags from the plug-in.
    AAX::Result RefreshParameterInfo();

    // Tests and the driver: the value an AAX parameter shows.
    AAX_CParameterManager& Parameters() { return mParameterManager; }

    std::unique_ptr<IFakeHost> fakeHost;
    // True while SetChunk runs: the render procedure skips the instance.
    std::atomic<bool> stateLoading{false};
    // False while the user edits a control in the plug-in's own editor.
    std::atomic<bool> forwardToPlugin{true};

    // A constructor for tests: the given fake host, no discovery.
    explicit AAXBridge_Parameters(std::unique_ptr<IFakeHost> host);

protected:
    AAX::Result EffectInit() override;
};

// The render procedure of the description.
void AAXBridge_AlgorithmProcessFunction(AAX::Context const* first, AAX::Context const* last);

namespace Korvane::AAXBridge {
// The candidate files of the plug-in module, in the order they are tried.
std::vector<std::string> PluginCandidates(const std::string& format);
// The maker's own plug-in: vendor "korvane" in any letter case, and a
// unique id of 0 (VST3) or the plug-in code.
bool AcceptsVendor(const std::string& vendor);
bool AcceptsUniqueId(int32_t uniqueId);
} // namespace Korvane::AAXBridge
