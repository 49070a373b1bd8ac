#pragma once
// The face a plug-in shows NKS hosts that ask for the description of its
// parameters: display attributes and navigation pages, one msgpack document.
#include "pluginterfaces/base/funknown.h"
#include "pluginterfaces/base/ibstream.h"

namespace nks {

class INKSMetadataPlugin : public Steinberg::FUnknown
{
public:
    // Writes the document to `stream`: 0 when written, 1 otherwise (a null
    // stream, a document that could not be made or written).
    virtual Steinberg::int32 PLUGIN_API writeMetadata(Steinberg::IBStream* stream) = 0;

    static const Steinberg::FUID iid;
};

DECLARE_CLASS_IID(INKSMetadataPlugin, 0xE51084BD, 0xEFA948B4, 0xA33BC722, 0x79D41EDE)

} // namespace nks
