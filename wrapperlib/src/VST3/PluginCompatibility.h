#pragma once
// The object behind the "Plugin Compatibility Class": tells a host that the
// instrument class replaces the VST2 plug-in of the same product.
#include <string>

#include "base/source/fobject.h"
#include "vst3support/PluginCompatibilityInterface.h"

namespace Korvane::WrapperLib {

class PluginCompatibility : public Steinberg::FObject, public Steinberg::IPluginCompatibility
{
public:
    PluginCompatibility() = default;

    Steinberg::tresult PLUGIN_API getCompatibilityJSON(Steinberg::IBStream* stream) override;

    // Text form of a 16-byte class id, the one the SDK's FUID gives on this
    // platform and a host compares with its own: 32 upper-case hexadecimal
    // digits without separators, on Windows bytes 0-3 as a little-endian
    // 32-bit number, 4-5 and 6-7 as little-endian 16-bit numbers, then bytes
    // 8-15; elsewhere the 16 bytes in memory order.
    static std::string ClassIdText(const Steinberg::TUID cid);
    // The class id text a VST2 plug-in of that name and unique id had.
    static std::string FormerClassIdText(const std::string& displayName, uint32_t vst2UniqueId);
    static std::string CompatibilityText(const Steinberg::TUID newClassId, const std::string& displayName,
                                         uint32_t vst2UniqueId);

    OBJ_METHODS(PluginCompatibility, Steinberg::FObject)
    // Its only faces: FUnknown and IPluginCompatibility, both the
    // IPluginCompatibility pointer.
    Steinberg::tresult PLUGIN_API queryInterface(const Steinberg::TUID iid, void** obj) override
    {
        QUERY_INTERFACE(iid, obj, Steinberg::FUnknown::iid, Steinberg::IPluginCompatibility)
        QUERY_INTERFACE(iid, obj, Steinberg::IPluginCompatibility::iid, Steinberg::IPluginCompatibility)
        *obj = nullptr;
        return Steinberg::kNoInterface;
    }
    REFCOUNT_METHODS(Steinberg::FObject)
};

// The product's identity.
namespace PluginIdentity {
constexpr const char* kDisplayName = "Quirvel V";
// The 16 ASCII bytes of the instrument class id.
constexpr const char kInstrumentClassId[17] = "vroKVASIQrvVProc";
// 'QrVx', first character in the most significant byte.
constexpr uint32_t kVst2UniqueId = (uint32_t('Q') << 24) | (uint32_t('r') << 16) | (uint32_t('V') << 8) | uint32_t('x');
} // namespace PluginIdentity

} // namespace Korvane::WrapperLib
