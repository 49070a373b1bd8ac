#pragma once
// The controller's side of a slot for the tests that bind a slot's
// parameters to an engine: a slot holding one parameter object per
// descriptor of an instrument, its record and its handle, and an owner that
// answers the processors manager the way the controller does (values of the
// handle's slot, data of the slot of the calling thread's set, the slots'
// voice limiters) and records what it was asked.
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "wrapperlib/Interfaces/IParametersModifier.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ISlot.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/VstParam.h"
#include "pluginterfaces/base/smartpointer.h"

namespace Korvane::WrapperLib::Testing {

class TestSlot : public ISlot
{
public:
    // One object per descriptor of the instrument's set, holding the
    // descriptor's default, not changed since the last load.
    TestSlot(int32_t instrumentId, uint32_t slotIndex) : mInstrumentId(instrumentId)
    {
        const InstrumentParamDesc& set = InstrumentParamDescArray::Get().GetInstrumentParamDesc(instrumentId);
        const auto& internal = set.GetInternalDescriptors();
        for (size_t k = 0; k < internal.size(); ++k)
        {
            const ParamDescriptor& d = internal[k];
            const auto id = static_cast<int32_t>(MakeSlotParamId(slotIndex, kInternalParamBit | static_cast<uint32_t>(k)));
            mInternal.emplace_back(id, d.mName, d.mIsDiscrete, nullptr, std::string(), 0.0f, nullptr);
            mInternal.back().InitValue(d.mDefaultValue);
        }
        const auto& vst = set.GetVstDescriptors();
        for (size_t k = 0; k < vst.size(); ++k)
        {
            const auto id = static_cast<int32_t>(MakeSlotParamId(slotIndex, static_cast<uint32_t>(k)));
            mVst.push_back(Steinberg::owned(new VstParam(id, vst[k], nullptr)));
            mVst.back()->InitValue(vst[k].mDefaultValue);
        }
    }

    // The object of a local id (bit 31 for an internal parameter).
    BaseParameter& Param(uint32_t local)
    {
        if (IsInternalParamId(local))
            return mInternal.at(local & ~kInternalParamBit);
        return *mVst.at(local);
    }
    void Set(uint32_t local, const ParamValue& value, bool changed = true)
    {
        Param(local).InitValue(value);
        Param(local).SetChanged(changed);
    }

    bool LoadInstrument(uint32_t) override { return true; }
    void Clear() override {}
    void ClearActions() override {}
    void ReloadActions() override {}
    uint32_t GetInstrumentId() const override { return static_cast<uint32_t>(mInstrumentId); }
    bool LoadPreferences() override { return false; }
    bool ApplyPreferences() override { return false; }
    bool SavePreferences() override { return false; }
    FloatList GetFloatPreferences() const override { return {}; }
    DataList GetDataPreferences() const override { return {}; }
    void SetFloatPreference(const std::string&, float) override {}
    void SetDataPreference(const std::string&, const void*, std::size_t) override {}
    bool GetStringValue(const std::string&, std::string&) const override { return false; }
    bool GetFloatValue(const std::string&, float&) const override { return false; }
    void SetStringValue(const std::string&, const std::string&) override {}
    void SetFloatValue(const std::string&, float) override {}
    uint64_t GetInternalParamCount() const override { return mInternal.size(); }
    const InternalParam* GetInternalParam(uint32_t localId) const override
    {
        const uint32_t k = localId & ~kInternalParamBit;
        return k < mInternal.size() ? &mInternal[k] : nullptr;
    }
    InternalParam* GetInternalParam(uint32_t localId) override
    {
        const uint32_t k = localId & ~kInternalParamBit;
        return k < mInternal.size() ? &mInternal[k] : nullptr;
    }
    uint64_t GetVstParamCount() const override { return mVst.size(); }
    const VstParam* GetVstParam(uint32_t index) const override
    {
        return index < mVst.size() ? mVst[index].get() : nullptr;
    }
    VstParam* GetVstParam(uint32_t index) override { return index < mVst.size() ? mVst[index].get() : nullptr; }
    std::span<InternalParam> GetInternalParams() override { return mInternal; }
    void CreateVstParams() override {}

private:
    int32_t mInstrumentId;
    std::vector<InternalParam> mInternal;
    std::vector<Steinberg::IPtr<VstParam>> mVst;
};

// A slot of one set with its record: what the controller's handle names.
struct TestSlotSet
{
    TestSlotSet(int32_t instrumentId, uint32_t slotIndex, int32_t setIndex)
        : slot(instrumentId, slotIndex), slotIndex(slotIndex), setIndex(setIndex)
    {
        info.mInstrumentId = instrumentId;
    }
    SlotHandle Handle()
    {
        return SlotHandle{&slot, &info, nullptr, static_cast<int32_t>(slotIndex), setIndex};
    }

    TestSlot slot;
    SlotInfo info;
    uint32_t slotIndex;
    int32_t setIndex;
};

class TestOwner : public IParametersModifier
{
public:
    // The value of the handle's slot object, as the controller answers.
    std::optional<float> GetFloatValueInSlot(uint32_t id, const SlotHandle& slot) override
    {
        asked.push_back(slot);
        const BaseParameter* p = Find(slot.mSlot, id);
        if (p == nullptr || p->GetValue().IsData())
            return std::nullopt;
        return p->GetValue().GetFloat();
    }
    // The bytes of an internal object of `current`: the slot of the set the
    // calling thread works on (a float's 4 bytes).
    void GetSlotParamData(uint32_t id, uint32_t& size, const void*& data) override
    {
        size = 0;
        data = nullptr;
        const BaseParameter* p = IsInternalParamId(id) ? Find(current, id) : nullptr;
        if (p == nullptr)
            return;
        size = p->GetValue().IsData() ? static_cast<uint32_t>(p->GetValue().GetSize()) : 4u;
        data = p->GetValue().GetDataPointer();
    }
    PolyLimiter* GetSlotPolyLimiter(uint32_t slot) const override
    {
        const auto it = limiters.find(slot);
        return it != limiters.end() ? it->second : nullptr;
    }
    bool IsSlotUsed(uint32_t) const override { return true; }
    int32_t GetSlotInstrumentId(uint32_t) const override { return 0; }
    int32_t GetCurrentSetIndex() const override { return currentSet; }
    bool IsSlotGuiVisible(uint32_t slot) const override { return slot < 3 && guiVisible[slot]; }
    void OnPreviewModeChanged(bool) override {}
    void RefreshPackSamplesFolders() override {}

    // Resolves the reserved parameters of a slot of a set from the
    // instrument's names, as the controller does when the slot gets it.
    void ResolveReservedIds(int32_t set, uint32_t instrumentId, uint32_t slot)
    {
        FillReservedIds(instrumentId, mReservedIds[set], slot);
    }

    ISlot* current = nullptr;
    // The set the calling thread works on, and whether each slot's editor shows.
    int32_t currentSet = 0;
    bool guiVisible[3] = {false, false, false};
    std::map<uint32_t, PolyLimiter*> limiters;
    // The handles the values were asked with, in order.
    std::vector<SlotHandle> asked;

private:
    static const BaseParameter* Find(const ISlot* slot, uint32_t id)
    {
        if (slot == nullptr)
            return nullptr;
        const uint32_t local = LocalIndexOfParamId(id);
        if (IsInternalParamId(id))
            return slot->GetInternalParam(local);
        return slot->GetVstParam(local);
    }
};

} // namespace Korvane::WrapperLib::Testing
