#pragma once
// The part of a slot that does not depend on where its host-visible
// parameters live: the instrument id, the internal parameter objects built
// from the instrument's descriptors, the preference store and the path of
// the instrument's actions file. Abstract: the host-visible side is the
// derived slot's.
#include <cstdint>
#include <string>
#include <vector>

#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ISlot.h"
#include "wrapperlib/Params/Preferences.h"

namespace Korvane::WrapperLib {

class InternalSlot : public ISlot
{
public:
    // `controller` and `notifier` are not owned; either may be null.
    InternalSlot(ISlotController* controller, ParameterNotifier* notifier, int32_t slotIndex);
    ~InternalSlot() override = default;
    InternalSlot(const InternalSlot&) = delete;
    InternalSlot& operator=(const InternalSlot&) = delete;

    void Clear() override;
    uint32_t GetInstrumentId() const override { return mInstrumentId; }

    bool LoadPreferences() override { return mPreferences.Load(); }
    bool ApplyPreferences() override;
    bool SavePreferences() override { return mPreferences.Save(); }
    FloatList GetFloatPreferences() const override { return mPreferences.GetFloats(); }
    DataList GetDataPreferences() const override { return mPreferences.GetDatas(); }
    void SetFloatPreference(const std::string& name, float value) override { mPreferences.SetFloat(name, value); }
    void SetDataPreference(const std::string& name, const void* bytes, std::size_t size) override
    {
        mPreferences.SetData(name, bytes, size);
    }
    bool GetStringValue(const std::string& key, std::string& out) const override
    {
        return mPreferences.GetGuiString(key, out);
    }
    bool GetFloatValue(const std::string& key, float& out) const override { return mPreferences.GetGuiFloat(key, out); }
    void SetStringValue(const std::string& key, const std::string& value) override
    {
        mPreferences.SetGuiString(key, value);
    }
    void SetFloatValue(const std::string& key, float value) override { mPreferences.SetGuiFloat(key, value); }

    uint64_t GetInternalParamCount() const override { return mInternalParams.size(); }
    const InternalParam* GetInternalParam(uint32_t localId) const override;
    InternalParam* GetInternalParam(uint32_t localId) override;
    std::span<InternalParam> GetInternalParams() override { return {mInternalParams.data(), mInternalParams.size()}; }

    // The slot's parameter actions live with the controller, which answers these.
    bool ReapplyPresetParameterLocks() override
    {
        return mController != nullptr && mController->ReapplySlotPresetParameterLocks(mSlotIndex);
    }
    void RefreshLinkedParams() override
    {
        if (mController != nullptr)
            mController->RefreshSlotLinkedParams(mSlotIndex);
    }
    SamplesManager* GetSamplesManager() override
    {
        return mController != nullptr && mSlotIndex >= 0
                   ? mController->GetSlotSamplesManager(static_cast<uint32_t>(mSlotIndex))
                   : nullptr;
    }

    // Rebuilds the parameter objects of the current instrument (timed).
    void ReloadParams();
    // Reads the instrument's actions file when there is one.
    void ParseActionsFile();

    int32_t GetSlotIndex() const noexcept { return mSlotIndex; }
    Preferences& GetPreferences() noexcept { return mPreferences; }
    const Preferences& GetPreferences() const noexcept { return mPreferences; }
    void SetActionsFilePath(const std::string& path) { mActionsFilePath = path; }
    const std::string& GetActionsFilePath() const noexcept { return mActionsFilePath; }
    ParameterNotifier* GetNotifier() const noexcept { return mNotifier; }

protected:
    // Creates the host-visible parameter objects of the current instrument.
    virtual void CreateVstParams() = 0;
    // A preference value was set on a parameter (`id` slot-qualified).
    virtual void OnDataPreferenceApplied(uint32_t id, const ParamValue& value, const ParamDescriptor& descriptor) {}
    virtual void OnFloatPreferenceApplied(uint32_t id, float value, const ParamDescriptor& descriptor) {}
    // The parameter object of a local id (internal with bit 31, else VST).
    BaseParameter* FindLocalParam(uint32_t localId);

    uint32_t mInstrumentId = 0;
    int32_t mSlotIndex;
    std::vector<InternalParam> mInternalParams;
    Preferences mPreferences;
    std::string mActionsFilePath;
    ISlotController* mController;
    ParameterNotifier* mNotifier;
};

} // namespace Korvane::WrapperLib
