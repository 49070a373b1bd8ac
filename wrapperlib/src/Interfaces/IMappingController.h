#pragma once
// The controller as the parameter mapping manager, the macro panel and the
// parameter selectors reach it: its parameter manager and the few services
// around it that mappings use (lookups that do not throw, writes that skip
// an unchanged value, display names, the open host gesture, the undo
// history and the message thread). The controller keyboard's screens and
// buttons reach it the same way, and turn its parameters with the encoder.
#include <cstdint>
#include <string>

#include "wrapperlib/Interfaces/IParamManager.h"

namespace Korvane::JuceKorvaneLib {
class IUndoSystem;
}

namespace Korvane::WrapperLib {

class BaseParameter;

class IMappingController : public IParamManager
{
public:
    // The instrument id of the product's own descriptor set; slot 0 uses it
    // while no instrument is loaded.
    static constexpr int32_t kProductInstrumentId = 66;

    // The parameter object of an id for the calling thread's slot set; null
    // for an unknown id.
    virtual BaseParameter* FindParamInterface(uint32_t id) = 0;
    virtual float GetFloatParamValue(uint32_t id) = 0;
    // SetParamValue, skipped when the parameter already holds the value.
    virtual bool SetParamValueIfChanged(int32_t source, uint32_t id, ParamValue& value) = 0;
    // The instrument of a slot (0: none).
    virtual int32_t GetSlotInstrumentId(uint32_t slot) const = 0;
    // The parameter of the host's open edit gesture, -1 for none.
    virtual int32_t GetOpenHostGesture() const = 0;
    virtual JuceKorvaneLib::IUndoSystem& GetUndoSystem() = 0;
    // A controller keyboard's encoder turn applied to parameter `id`: the
    // value moves by (delta + second) / 127 of its range, by at least one
    // item for a parameter with items, within 0..1, as a change of the
    // keyboard (kInternal). Nothing for -1 or an unknown id.
    virtual void ApplyEncoderTurn(int32_t id, int32_t delta, float second) = 0;
    // Whether the calling thread serves the controller's message queue.
    virtual bool IsMessageThread() const = 0;
    // Records in the undo history that `id` goes to `value`, as an edit
    // with `source` would (nothing while the history replays).
    virtual void RecordUndoableChange(int32_t source, uint32_t id, float value)
    {
        (void)source;
        (void)id;
        (void)value;
    }
};

} // namespace Korvane::WrapperLib
