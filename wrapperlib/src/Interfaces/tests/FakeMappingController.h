/*
 * Keeps float parameters and their descriptors in maps keyed by id, and sends writes down one
 * road: SetParamValue records the write, stores the value in the parameter and then tells
 * mNotifier. Change and ApplyEncoderTurn end there too, and SetParamValueIfChanged does when the
 * value differs, so the writes list shows in order what the code under test did. AddParam has to
 * come first for an id, because SetParamValue throws on an unknown one while the lookups answer
 * null or -1. Listeners join and leave the notifier by parameter id, apart from the controller ids
 * handed out.
 */
#pragma once
// A controller for tests and benchmarks of the parts that reach it through
// IMappingController: float parameters with descriptors, a notifier that
// tells their listeners of every write, and a record of the writes and of
// the encoder turns.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "wrapperlib/Interfaces/IMappingController.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/Params/ParameterNotifier.h"

namespace Korvane::WrapperLib::Testing {

class FakeMappingController : public IMappingController
{
public:
    // The defaulted equality lets a test compare the whole record with an expected list in one go.
    struct Write
    {
        int32_t source;
        uint32_t id;
        float value;
        bool operator==(const Write&) const = default;
    };
    // Keeps the id signed, as it was received, so a turn with a negative id can be recorded too.
    struct Turn
    {
        int32_t id;
        int32_t delta;
        float second;
        bool operator==(const Turn&) const = default;
    };

    // A float parameter 0..1 whose value text is its value in `unit` from 0
    // to 100 (whole numbers).
    void AddParam(uint32_t id, float value, float defaultValue, const std::string& unit)
    {
        ParamDescriptor descriptor;
        descriptor.mMapping = MappingTools::MappingHolder(0.0f, 100.0f, 1, 1.0f);
        descriptor.mMapping.minDecimals = 0;
        descriptor.mMapping.maxDecimals = 0;
        descriptor.mUnit = unit;
        descriptor.mDefaultValue = ParamValue(defaultValue);
        // Adding an id a second time replaces its descriptor and destroys its former parameter
        // object, so references taken from GetParamInterface before that no longer hold.
        mDescriptors[id] = descriptor;
        mParams[id] = std::make_unique<Param>(static_cast<int32_t>(id), defaultValue, &mNotifier);
        // Set on the parameter itself, not through SetParamValue: the starting value does not show
        // up in the writes.
        mParams[id]->InitValue(ParamValue(value));
    }

    // A change made elsewhere (the host, by default), through the same road.
    void Change(uint32_t id, float value, int32_t source = kHostAutomation)
    {
        ParamValue v(value);
        SetParamValue(source, id, v);
    }

    std::vector<Write> writes;
    std::vector<Turn> turns;

    // --- IParamManager
    void BeginEdit(int32_t, uint32_t) override {}
    void EndEdit(int32_t, uint32_t) override {}
    bool SetParamValue(int32_t source, uint32_t id, ParamValue& value) override
    {
        // An unknown id throws here, before anything is recorded.
        Param& p = *mParams.at(id);
        // Recorded ahead of the notification, so a write that a listener makes in reply comes
        // after this one in the list.
        writes.push_back({source, id, value.GetFloat()});
        // Stored before listeners are told, so one that reads the parameter back finds the new
        // value.
        p.InitValue(value);
        mNotifier.Notify(id, value, source);
        return true;
    }
    void SetParamDisplayName(uint32_t, const std::string&) override {}
    void SetParamDefaultValue(uint32_t id, double value) override
    {
        mParams.at(id)->SetDefaultValue(static_cast<float>(value));
    }
    void SetParamMapping(uint32_t, const MappingTools::MappingHolder&) override {}
    void SetParamUnit(uint32_t, const std::string&) override {}
    int32_t RegisterController(int32_t id, IParamListener* listener) override
    {
        // An id of -1 or a null listener follows nothing, yet the call still uses up a controller
        // id.
        if (id != -1 && listener != nullptr)
            mNotifier.AddListener(static_cast<uint32_t>(id), listener);
        return mNextControllerId++;
    }
    void UnregisterController(int32_t id, IParamListener* listener) override
    {
        // The listener itself tells which notifier it follows for the id; with none there is
        // nothing to remove. It must not be null.
        if (ParameterNotifier* n = listener->GetNotifier(static_cast<uint32_t>(id)))
            n->RemoveListener(static_cast<uint32_t>(id), listener);
    }
    void ChangeRegisteredController(IParamListener* listener, int32_t oldId, int32_t newId) override
    {
        // Leaves the old id before joining the new one; a newId of -1 just detaches. The
        // controller id that the second call returns is dropped.
        UnregisterController(oldId, listener);
        RegisterController(newId, listener);
    }
    BaseParameter& GetParamInterface(uint32_t id) override
    {
        const auto found = mParams.find(id);
        if (found == mParams.end())
            throw std::out_of_range("no parameter " + std::to_string(id));
        return *found->second;
    }
    std::optional<uint32_t> GetReservedSlotParamId(uint32_t, uint32_t) const override { return {}; }
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t, uint32_t) const override { return {}; }
    std::optional<uint32_t> GetReservedVstParamId(uint32_t, uint32_t) const override { return {}; }
    const ParamDescriptor& GetParamDescriptor(uint32_t id) const override { return mDescriptors.at(id); }
    bool IsGuiBuilding() const override { return false; }

    // --- IMappingController
    BaseParameter* FindParamInterface(uint32_t id) override
    {
        const auto found = mParams.find(id);
        return found == mParams.end() ? nullptr : found->second.get();
    }
    float GetFloatParamValue(uint32_t id) override
    {
        const BaseParameter* p = FindParamInterface(id);
        return p != nullptr ? p->GetValue().GetFloat() : -1.0f;
    }
    bool SetParamValueIfChanged(int32_t source, uint32_t id, ParamValue& value) override
    {
        // An equal value answers true without a record or a notification. An unknown id reads as
        // -1, so writing 0.5 to it goes on to SetParamValue and throws.
        return GetFloatParamValue(id) == value.GetFloat() || SetParamValue(source, id, value);
    }
    int32_t GetSlotInstrumentId(uint32_t) const override { return kProductInstrumentId; }
    int32_t GetOpenHostGesture() const override { return -1; }
    JuceKorvaneLib::IUndoSystem& GetUndoSystem() override { throw std::logic_error("no undo history here"); }
    bool IsMessageThread() const override { return true; }
    // Recorded; the value moves by delta / 100 (a simple rule of this fake).
    void ApplyEncoderTurn(int32_t id, int32_t delta, float second) override
    {
        // Recorded before the id is checked, so turns of unknown parameters are kept as well.
        turns.push_back({id, delta, second});
        if (id < 0 || FindParamInterface(static_cast<uint32_t>(id)) == nullptr)
            return;
        // A value of 0.5 turned by 10 becomes 0.6, by -3 it becomes 0.47. No limit is applied
        // here.
        ParamValue v(GetFloatParamValue(static_cast<uint32_t>(id)) + static_cast<float>(delta) / 100.0f);
        SetParamValue(kInternal, static_cast<uint32_t>(id), v);
    }

    // How many listeners follow the id.
    std::size_t ListenerCount(uint32_t id) const { return mNotifier.GetListeners(id).size(); }

private:
    class Param final : public BaseParameter
    {
    public:
        Param(int32_t id, float defaultValue, ParameterNotifier* notifier)
            : BaseParameter(id, "p" + std::to_string(id), false, nullptr, "", defaultValue, notifier)
        {
        }
        // Empty, as listeners are told by SetParamValue and not by the parameter.
        void OnValueSet(const ParamValue&, int32_t) override {}
    };

    // Before the parameters: they keep a pointer to it.
    ParameterNotifier mNotifier;
    std::map<uint32_t, ParamDescriptor> mDescriptors;
    std::map<uint32_t, std::unique_ptr<Param>> mParams;
    int32_t mNextControllerId = kPredefinedControllerIdsCount;
};

} // namespace Korvane::WrapperLib::Testing
