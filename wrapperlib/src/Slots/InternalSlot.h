#pragma once
// The part of a slot that does not depend on where its host-visible
// parameters live: the instrument id, the internal parameter objects built
// from the instrument's descriptors, the preference store, and the reader
// of the instrument's actions file with the actions it made. Abstract: the
// host-visible side is the derived slot's.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ISlot.h"
#include "wrapperlib/Params/Preferences.h"
#include "wrapperlib/Slots/ISlotController.h"
#include "wrapperlib/actions/ActionFileParsingHelper.h"
#include "wrapperlib/actions/ParamActionLists.h"

namespace Korvane::WrapperLib {

class VstParam;

class InternalSlot : public ISlot, public ActionFileParsingHelper
{
public:
    // `controller` and `notifier` are not owned; either may be null.
    InternalSlot(ISlotController* controller, ParameterNotifier* notifier, int32_t slotIndex);
    ~InternalSlot() override;
    InternalSlot(const InternalSlot&) = delete;
    InternalSlot& operator=(const InternalSlot&) = delete;

    // Drops the actions, then the internal parameters.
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

    const SamplesManager* GetSamplesManager() const override { return mActions.samplesManager.get(); }
    SamplesManager* GetSamplesManager() override { return mActions.samplesManager.get(); }
    bool ReapplyPresetParameterLocks() override { return mActions.RestoreLockedValues(); }
    void RefreshLinkedParams() override { mActions.RefreshLinkedParams(); }

    // The slot's editor builder.
    void ReleaseEditor() override;
    // Takes the other slot's builder (this slot's goes); nothing for the slot itself.
    bool TakeEditor(ISlot& other) override;
    std::string GetEditorBuildError() const override;
    void SetResolution(const std::string& resolution) override;
    JuceKorvaneLib::DeclarativeUI::SmartComponent* GetMessageManager() const override;
    JuceKorvaneLib::DeclarativeUI::UIBuilder* GetEditorUIBuilder() const noexcept { return mEditorBuilder.get(); }

    // Rebuilds the parameter objects of the current instrument (timed).
    void ReloadParams();
    // Reads the instrument's actions file into the slot's actions (cleared
    // first). False, and nothing done, when the slot has no actions file or
    // its controller keeps no actions; reading errors are logged and thrown.
    bool ParseActionsFile();
    // The actions file was read before the controller could hold a samples
    // manager (its preset manager and browser are made later): the slot
    // kept the element. Once they exist, the controller calls this: true
    // when it made the waiting manager; a failure is logged.
    bool CreatePendingSamplesManager();
    bool HasPendingSamplesManager() const noexcept { return !mActions.pendingSamplesManager.empty(); }
    const ParamActionLists& GetActions() const noexcept { return mActions; }
    // Drops the actions and what they declared (and an element that
    // waits), keeping the parameters: the controller does so before the
    // controller that the actions keep goes.
    virtual void ReleaseActions() { mActions.Clear(); }

    int32_t GetSlotIndex() const noexcept { return mSlotIndex; }
    Preferences& GetPreferences() noexcept { return mPreferences; }
    const Preferences& GetPreferences() const noexcept { return mPreferences; }
    void SetActionsFilePath(const std::string& path) { mActionsFilePath = path; }
    const std::string& GetActionsFilePath() const noexcept { return mActionsFilePath; }
    ParameterNotifier* GetNotifier() const noexcept { return mNotifier; }

protected:
    // Creates the host-visible parameter objects of the current instrument.
    void CreateVstParams() override = 0;
    // One new host-visible parameter object per VST descriptor of the
    // current instrument, in descriptor order, numbered by `idOf`(index) and
    // handed to `take`, which owns it; none without an instrument.
    void MakeVstParams(const std::function<uint32_t(uint32_t index)>& idOf,
                       const std::function<void(VstParam* param)>& take) const;
    // A preference value was set on a parameter (`id` slot-qualified).
    void OnDataPreferenceApplied(uint32_t id, const ParamValue& value, const ParamDescriptor& descriptor) override {}
    void OnFloatPreferenceApplied(uint32_t id, float value, const ParamDescriptor& descriptor) override {}
    // The parameter object of a local id (internal with bit 31, else VST).
    BaseParameter* FindLocalParam(uint32_t localId);

    // Hooks of the actions reader. A slot without use for the engine-cache
    // settings and the poly limiters destroys them.
    void SetEngineCache(std::unique_ptr<EngineCache> cache) override;
    void SetPolyLimiter(std::unique_ptr<PolyLimiter> limiter, uint32_t slotId) override;
    // Hands the slot's samples manager to its controller.
    void OnSamplesManagerCreated() override;
    // The slot's instrument id (ISlot's GetInstrumentId gives it to the others).
    int32_t GetInstrumentId() override { return static_cast<int32_t>(mInstrumentId); }
    IActionController* GetController() override;

    uint32_t mInstrumentId = 0;
    int32_t mSlotIndex;
    std::vector<InternalParam> mInternalParams;
    Preferences mPreferences;
    // Null until an editor is built.
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::UIBuilder> mEditorBuilder;
    ParamActionLists mActions;
    std::string mActionsFilePath;
    ISlotController* mController;
    ParameterNotifier* mNotifier;

private:
    // The reading context of this slot: its parameter names resolved to
    // slot-qualified ids, its index and the resources folder.
    void SetUpReadingContext(SShared& context) const;
};

} // namespace Korvane::WrapperLib
