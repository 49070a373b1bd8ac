#pragma once
// The controller as the processors manager (its owner) and the presets see
// it: value access by slot, the slots' flags and voice limiters, and the
// reserved parameters' ids of both slot sets.
#include <cstdint>
#include <optional>
#include <string>

#include "wrapperlib/Params/ReservedParamIds.h"
#include "wrapperlib/Params/VersionnedPresetConverter.h"

namespace Korvane::WrapperLib {

class PolyLimiter;
struct SlotHandle;

// Value access and slot flags for the parts of the plug-in that modify
// parameters (engine binding, presets).
class IParametersModifier
{
public:
    virtual ~IParametersModifier() = default;
    // The float value of parameter `id` in a slot; none for a data parameter
    // or an id the slot does not have.
    virtual std::optional<float> GetFloatValueInSlot(uint32_t id, const SlotHandle& slot)
    {
        (void)id;
        (void)slot;
        return std::nullopt;
    }
    // A parameter's value as a float and its pending mark (left as it is,
    // and -1 answered, for -1 or an unknown id).
    virtual float GetParamFloatAndChanged(uint32_t id, bool& changed)
    {
        (void)id;
        (void)changed;
        return -1.0f;
    }
    // A parameter's float value; -1 for -1, an unknown id or data.
    virtual float GetFloatParamValue(uint32_t id)
    {
        (void)id;
        return -1.0f;
    }
    // The value bytes of an internal parameter (a float's 4 bytes), with or
    // without its pending mark; here: no data (size 0, no address, not
    // pending).
    virtual void GetSlotParamData(uint32_t id, uint32_t& size, const void*& data, bool& changed)
    {
        (void)id;
        size = 0;
        data = nullptr;
        changed = false;
    }
    virtual void GetSlotParamData(uint32_t id, uint32_t& size, const void*& data)
    {
        (void)id;
        size = 0;
        data = nullptr;
    }
    // Loads the default preset of a bank (the empty name: of the instrument)
    // as the controller's default preset; false when there is none.
    virtual bool InitDefaultPreset(const std::string& bank)
    {
        (void)bank;
        return false;
    }
    // The converter that loaded presets go through after their versioned
    // parameters; the frame's converts nothing.
    virtual const VersionnedPresetConverter& GetVersionnedPresetConverter()
    {
        return VersionnedPresetConverter::NoConversion();
    }
    // Whether the slot's editor shows (the engine's feedback to it goes on
    // only then); none shows unless the owner says so.
    virtual bool IsSlotGuiVisible(uint32_t slot) const
    {
        (void)slot;
        return false;
    }
    // Whether a slot exists and holds an instrument (in the calling thread's set).
    virtual bool IsSlotUsed(uint32_t slot) const = 0;
    // The instrument id a slot holds in the current set (0: none).
    virtual int32_t GetSlotInstrumentId(uint32_t slot) const = 0;
    // The slot set the calling thread works on: the one the preset loader
    // fills on its workers, the playing set 0 everywhere else.
    virtual int32_t GetCurrentSetIndex() const { return 0; }
    // The voice limiter of a slot; none when the slot has none.
    virtual PolyLimiter* GetSlotPolyLimiter(uint32_t slot) const
    {
        (void)slot;
        return nullptr;
    }
    // The preset manager commits a load of the slot; with `mode` not 0 the
    // loaded set becomes current. Here the slot's reserved ids change sets;
    // the controller also hands over the slot's parameters and engine.
    virtual void CommitSlotSet(uint32_t slot, int32_t mode) { ExchangeSlotReservedIds(slot, mode != 0); }
    // The sound store starts or stops auditioning a pack's presets; any thread.
    virtual void OnPreviewModeChanged(bool previewMode) = 0;
    // Points every slot's samples manager at the pack the store shows.
    virtual void RefreshPackSamplesFolders() = 0;
    // A preset has just been loaded into a slot from the slot set `setIndex`
    // (0 the live set, 1 the loading set); the slot is still held.
    virtual void OnPresetSlotLoaded(uint32_t slot, int32_t setIndex)
    {
        (void)slot;
        (void)setIndex;
    }

    // The reserved parameters' ids of the slots of a set (0 or 1; any other
    // index reads set 0).
    const ReservedIdTables& GetReservedIdTables(int32_t setIndex) const { return mReservedIds[setIndex == 1 ? 1 : 0]; }

    // Set from the end of initialize to the end of terminate: only then are
    // the uses of presets counted in the usage statistics.
    bool mActive = false;

protected:
    // With `exchange`, swaps the slot's rows of all four reserved-id tables
    // between set 0 and set 1.
    void ExchangeSlotReservedIds(uint32_t slot, bool exchange)
    {
        WrapperLib::ExchangeSlotReservedIds(mReservedIds[0], mReservedIds[1], slot, exchange);
    }

    // The reserved parameters' ids of the slots of set 0 and of set 1.
    ReservedIdTables mReservedIds[2]{CreateReservedIdTables(0), CreateReservedIdTables(1)};
};

} // namespace Korvane::WrapperLib
