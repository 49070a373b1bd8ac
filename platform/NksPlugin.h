#pragma once
// The face a plug-in shows NKS hosts for their vendor calls to it (view
// mode, host version, questions about the plug-in's abilities).
#include "pluginterfaces/base/funknown.h"

namespace nks {

class INKS1Plugin : public Steinberg::FUnknown
{
public:
    // One call of the host: the opcode's upper 16 bits name the family,
    // the lower ones the call; `data` carries the host's value or takes the
    // reply (it may be null). 1 when the call was handled, 0 otherwise.
    virtual Steinberg::int32 PLUGIN_API onVendorCall(Steinberg::int32 opcode, Steinberg::int64 size,
                                                     void* data) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(INKS1Plugin, 0x0DE879FC, 0x5A0A4D1E, 0xB8E5B61E, 0x29B1A254)

} // namespace nks
