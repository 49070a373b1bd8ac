/*
 * Forwards the exported C entry points to the layer's shared state or to the module's
 * GetEffectDescriptions; nothing is stored here.
 */
#include "AAXEntry.h"

#define AAX_ENTRY extern "C" __attribute__((visibility("default")))

AAX_ENTRY AAX::Result ACFStartup(AAX_IHostServices* hostServices)
{
    AAX::SetHostServices(hostServices);
    return AAX::kSuccess;
}

AAX_ENTRY AAX::Result ACFShutdown()
{
    AAX::SetHostServices(nullptr);
    return AAX::kSuccess;
}

AAX_ENTRY AAX::Result ACFRegisterPlugin(AAX_ICollection* collection)
{
    if (collection == nullptr)
        return AAX::kErrorNullObject;
    return GetEffectDescriptions(collection);
}

AAX_ENTRY AAX::Result ACFRegisterComponent(void*)
{
    return AAX::kErrorUnimplemented;
}

AAX_ENTRY AAX::Result ACFGetClassFactory(const void*, const void*, void** factory)
{
    // Clearing the output before failing leaves null, not a stale pointer, for a caller that
    // overlooks the result.
    if (factory != nullptr)
        *factory = nullptr;
    return AAX::kErrorUnimplemented;
}

AAX_ENTRY AAX::Result ACFCanUnloadNow()
{
    // With two objects alive the answer is 1, which is neither kSuccess nor one of the negative
    // error codes.
    return AAX::LiveObjects() == 0 ? AAX::kSuccess : 1;
}

AAX_ENTRY AAX::Result ACFGetSDKVersion(uint64_t* version)
{
    if (version == nullptr)
        return AAX::kErrorNullObject;
    *version = AAX::kLayerVersion;
    return AAX::kSuccess;
}
