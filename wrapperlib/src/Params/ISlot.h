#pragma once
// The controller's slots: a slot owns the parameter objects of one
// instrument and its preference store. Every slot exists in two sets: set 0
// plays, set 1 is filled by an asynchronous preset load before it becomes
// current. This header holds the slot interface, the controller's access to
// its slots, the slot information record, the slot handle, the choice of
// the set by calling thread. What a slot needs of its controller is
// Slots/ISlotController.h.
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <utility>

#include "wrapperlib/Params/ParamValue.h"
#include "wrapperlib/Params/Preferences.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class SmartComponent;
}

namespace Korvane::WrapperLib {

class InternalParam;
class SamplesManager;
class VstParam;
class ParameterNotifier;
struct ParamDescriptor;

class ISlot
{
public:
    using FloatList = Preferences::FloatList;
    using DataList = Preferences::DataList;

    virtual ~ISlot() = default;

    // Gives the slot its instrument (0: none); rebuilds the parameter objects
    // when needed. Answers whether the slot accepts it.
    virtual bool LoadInstrument(uint32_t instrumentId) = 0;
    // Drops the slot's actions and its internal parameters.
    virtual void Clear() = 0;
    virtual void ClearActions() = 0;
    virtual void ReloadActions() = 0;
    virtual uint32_t GetInstrumentId() const = 0;

    // Preference store of the slot.
    virtual bool LoadPreferences() = 0;
    // Sets every stored preference whose parameter exists and is saved in the
    // preference file; false when a named parameter has no object.
    virtual bool ApplyPreferences() = 0;
    virtual bool SavePreferences() = 0;
    virtual FloatList GetFloatPreferences() const = 0;
    virtual DataList GetDataPreferences() const = 0;
    virtual void SetFloatPreference(const std::string& name, float value) = 0;
    virtual void SetDataPreference(const std::string& name, const void* bytes, std::size_t size) = 0;
    // GUI texts and numbers of the preference store.
    virtual bool GetStringValue(const std::string& key, std::string& out) const = 0;
    virtual bool GetFloatValue(const std::string& key, float& out) const = 0;
    virtual void SetStringValue(const std::string& key, const std::string& value) = 0;
    virtual void SetFloatValue(const std::string& key, float value) = 0;

    // Parameter objects. Internal parameters by local id (bit 31 set or not),
    // VST parameters by local index; null when out of range.
    virtual uint64_t GetInternalParamCount() const = 0;
    virtual const InternalParam* GetInternalParam(uint32_t localId) const = 0;
    virtual InternalParam* GetInternalParam(uint32_t localId) = 0;
    virtual uint64_t GetVstParamCount() const = 0;
    virtual const VstParam* GetVstParam(uint32_t index) const = 0;
    virtual VstParam* GetVstParam(uint32_t index) = 0;
    virtual std::span<InternalParam> GetInternalParams() = 0;
    // The slot's samples manager, or null.
    virtual const SamplesManager* GetSamplesManager() const { return nullptr; }
    virtual SamplesManager* GetSamplesManager() { return nullptr; }
    // After a preset load. The slot's preset locks put their locked values
    // back: true when one of them changed a value.
    virtual bool ReapplyPresetParameterLocks() { return false; }
    // The slot's linked groups hear each parameter they list again, with its
    // current value.
    virtual void RefreshLinkedParams() {}

    // The slot's own editor. A slot that builds none answers false and keeps
    // nothing; a slot with a hosted editor view attaches it to its handler
    // when the main editor is attached, and detaches it when it is removed.
    virtual bool BuildEditor(JuceKorvaneLib::DeclarativeUI::SmartComponent* root, bool sidePanelOnly, bool caseCheck)
    {
        (void)root;
        (void)sidePanelOnly;
        (void)caseCheck;
        return false;
    }
    virtual void ReleaseEditor() {}
    // Moves the other slot's editor into this one; true.
    virtual bool TakeEditor(ISlot& other)
    {
        (void)other;
        return true;
    }
    // The last error of the slot's editor build; empty without an editor.
    virtual std::string GetEditorBuildError() const { return {}; }
    virtual void SetResolution(const std::string& resolution) { (void)resolution; }
    virtual void AttachHostedView() {}
    virtual void DetachHostedView() {}
    // The component that hosts the message popups of the slot's editor; null
    // without an editor.
    virtual JuceKorvaneLib::DeclarativeUI::SmartComponent* GetMessageManager() const { return nullptr; }
    // The slot editor's parts that the main editor shows in its own frame:
    // the toolbar file and its specific part, the bottom toolbar and its
    // specific part, the settings panel and its fixed content. Null where the
    // editor has none.
    using ComponentPair =
        std::pair<JuceKorvaneLib::DeclarativeUI::SmartComponent*, JuceKorvaneLib::DeclarativeUI::SmartComponent*>;
    virtual ComponentPair GetToolbarComponents() const { return {nullptr, nullptr}; }
    virtual ComponentPair GetBottomToolbarComponents() const { return {nullptr, nullptr}; }
    virtual ComponentPair GetSettingsPanelComponents() const { return {nullptr, nullptr}; }

    // Creates the host-visible parameter objects of the current instrument.
    virtual void CreateVstParams() = 0;
    // A preference value was set on a parameter (`id` slot-qualified).
    virtual void OnDataPreferenceApplied(uint32_t id, const ParamValue& value, const ParamDescriptor& descriptor)
    {
        (void)id;
        (void)value;
        (void)descriptor;
    }
    virtual void OnFloatPreferenceApplied(uint32_t id, float value, const ParamDescriptor& descriptor)
    {
        (void)id;
        (void)value;
        (void)descriptor;
    }

    // The names the controller's diagnostics use for the two counts.
    uint64_t GetInternalParameterCount() const { return GetInternalParamCount(); }
    uint64_t GetVstParameterCount() const { return GetVstParamCount(); }
};

// The record that accompanies each slot of each set.
struct SlotInfo
{
    int32_t mInstrumentId = 0; // 0 = empty slot
    uint8_t mRenotifyPending = 0;
    // Set when the slot is given an instrument in a preset-transition mode
    // or a new one; the controller reads and clears it when it switches the
    // slot's sets after a load.
    uint8_t mChanged = 0;
    // A further slot was given another instrument.
    uint8_t mInstrumentChanged = 0;
    // The slot's editor is being built.
    uint8_t mLoading = 0;
    std::string mInstrumentUI; // the instrument's GUI name while its editor is shown
    // Engine transition state of the slot (audio thread and message thread).
    std::atomic<int32_t> mFadeState{0};
    std::atomic<int32_t> mSwapState{0};
    int32_t mPreviousInstrumentId = 0;
    int32_t mCurrentInstrumentId = 0;
    int32_t mNextInstrumentId = 0;
};

// A slot handle, returned by value: the slot, its record, the controller's
// notifier, the slot index and the set index.
struct SlotHandle
{
    ISlot* mSlot = nullptr;
    SlotInfo* mSlotInfo = nullptr;
    ParameterNotifier* mNotifiers = nullptr;
    int32_t mSlotId = 0;
    int32_t mSetIndex = 0;
};

struct ConstSlotHandle
{
    const ISlot* mSlot = nullptr;
    const SlotInfo* mSlotInfo = nullptr;
    const ParameterNotifier* mNotifiers = nullptr;
    int32_t mSlotId = 0;
    int32_t mSetIndex = 0;
};

// The controller's access to its slots by slot index and set index. No bound
// check: callers keep the slot index below GetSlotCount() and the set below 2.
class ISlotsHolder
{
public:
    virtual ~ISlotsHolder() = default;
    virtual uint32_t GetSlotCount() const = 0;
    // The set index of the calling thread (see SlotSets::SelectCurrentSet).
    virtual int32_t GetCurrentSetIndex() const = 0;
    virtual std::pair<ISlot*, SlotInfo*> GetSlot(uint32_t slot, uint32_t set) = 0;
    virtual std::pair<const ISlot*, const SlotInfo*> GetSlot(uint32_t slot, uint32_t set) const = 0;
};

// Which slot set the calling thread works on. The preset loader marks its
// worker threads; there the set is the one the loader fills, everywhere else
// set 0.
namespace SlotSets {

inline constexpr int32_t kSetCount = 2;

void MarkLoaderThread(bool isLoaderThread) noexcept;
bool IsLoaderThread() noexcept;
// `loaderSet`: the set the loader reports it fills (0 or 1).
int32_t SelectCurrentSet(bool hasPresetManager, int32_t loaderSet) noexcept;

// Marks the calling thread as a loader thread for its lifetime, then restores
// the previous mark.
class ScopedLoaderThread
{
public:
    ScopedLoaderThread() noexcept;
    ~ScopedLoaderThread();
    ScopedLoaderThread(const ScopedLoaderThread&) = delete;
    ScopedLoaderThread& operator=(const ScopedLoaderThread&) = delete;

private:
    bool mPrevious;
};

} // namespace SlotSets

// Handle of slot `slot` in set `set`, from the holder and the notifier.
SlotHandle MakeSlotHandle(ISlotsHolder& holder, ParameterNotifier* notifier, uint32_t slot, uint32_t set);
ConstSlotHandle MakeSlotHandle(const ISlotsHolder& holder, const ParameterNotifier* notifier, uint32_t slot,
                           uint32_t set);

} // namespace Korvane::WrapperLib
