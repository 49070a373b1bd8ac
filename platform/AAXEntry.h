#pragma once
// The entry points of an AAX module built on this project's AAX layer: the
// only symbols the module exports. The ABI is ours (C linkage, plain
// pointers); a host loads the module with dlopen and calls, in order:
//   ACFStartup(hostServices)      keeps the host services for assertions
//   ACFRegisterPlugin(collection) fills the host's collection (the module's
//                                 GetEffectDescriptions); the host reads the
//                                 effect's procedure pointers from it
//   ... instances are created through the procedure pointers ...
//   ACFCanUnloadNow()             0 once every object the module made is gone
//   ACFShutdown()                 forgets the host services
// ACFRegisterComponent and ACFGetClassFactory exist for the entry list's
// sake: objects are made through the procedure pointers, so both answer
// kErrorUnimplemented. ACFGetSDKVersion writes the layer's version.
#include <cstdint>

#include "platform/AAXDescriptors.h"
#include "platform/AAXHostServices.h"

// The function the registration calls; the module defines it.
AAX::Result GetEffectDescriptions(AAX_ICollection* collection);

namespace AAX {
constexpr uint64_t kLayerVersion = 0x0001000000000000ULL;
using EntryStartup = Result (*)(AAX_IHostServices*);
using EntryRegisterPlugin = Result (*)(AAX_ICollection*);
using EntryCanUnloadNow = Result (*)();
using EntryShutdown = Result (*)();
using EntryGetSDKVersion = Result (*)(uint64_t*);
} // namespace AAX

extern "C" {
AAX::Result ACFStartup(AAX_IHostServices* hostServices);
AAX::Result ACFShutdown();
AAX::Result ACFRegisterPlugin(AAX_ICollection* collection);
AAX::Result ACFRegisterComponent(void* definition);
AAX::Result ACFGetClassFactory(const void* classId, const void* interfaceId, void** factory);
AAX::Result ACFCanUnloadNow();
AAX::Result ACFGetSDKVersion(uint64_t* version);
}
