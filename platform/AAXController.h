#pragma once
// The AAX layer's controller: what an effect may ask of its host while it
// lives (rate, stems, latency, packets for the render procedure, and the
// automation requests for touch, set and release of a parameter). The host
// implements it; every call comes from the host's non-real-time threads or
// the GUI thread, never from the render procedure.
#include <cstdint>

#include "platform/AAXTypes.h"

class AAX_IController
{
public:
    virtual AAX::Result GetSampleRate(float* rate) const = 0;
    virtual AAX::Result GetInputStemFormat(uint32_t* format) const = 0;
    virtual AAX::Result GetOutputStemFormat(uint32_t* format) const = 0;
    virtual AAX::Result SetSignalLatency(int32_t samples) = 0;
    // A packet for a data-in port; the host delivers it into the field's block
    // before the next render call that follows.
    virtual AAX::Result PostPacket(AAX::CFieldIndex field, const void* data, uint32_t size) = 0;
    // Automation requests: a set request is answered later with the effect's
    // UpdateParameterNormalizedValue.
    virtual AAX::Result PostTouchRequest(const char* parameterId) = 0;
    virtual AAX::Result PostSetValueRequest(const char* parameterId, double normalizedValue) = 0;
    virtual AAX::Result PostReleaseRequest(const char* parameterId) = 0;

protected:
    ~AAX_IController() = default;
};
