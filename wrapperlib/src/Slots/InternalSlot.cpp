/*
 * Builds an instrument's parameter objects from its descriptors, puts stored preference values
 * into them and reads the actions file that works on them. Descriptors, names and ids come from
 * InstrumentParamDescArray under mInstrumentId, which a derived slot must set before it calls
 * ReloadParams, ParseActionsFile or ApplyPreferences. Internal parameters live here in a vector,
 * while host-visible ones are made here but stored by the derived slot. Ids are local inside the
 * slot and gain the slot's offset when they leave it.
 */
#include "wrapperlib/Slots/InternalSlot.h"

#include <filesystem>
#include <utility>

#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/VstParam.h"
#include "wrapperlib/actions/EngineCache.h"
#include "wrapperlib/actions/PolyLimiter.h"
#include "wrapperlib/actions/SamplesManager.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/Timing.h"
#include "jucekorvanelib/debug/ScopedTimer.h"
#include "platform/PathConversion.h"

namespace Korvane::WrapperLib {

InternalSlot::InternalSlot(ISlotController* controller, ParameterNotifier* notifier, int32_t slotIndex)
    : mSlotIndex(slotIndex), mController(controller), mNotifier(notifier)
{
}

InternalSlot::~InternalSlot()
{
    // The actions leave the parameters' notifiers before the parameters go.
    mActions.Clear();
}

// Each object is handed over as a raw pointer right after it is made, so `take` must store or
// delete it before it returns. Instrument 0 and an instrument without descriptors both end with no
// call to `take`.
void InternalSlot::MakeVstParams(const std::function<uint32_t(uint32_t index)>& idOf,
                                 const std::function<void(VstParam* param)>& take) const
{
    if (mInstrumentId == 0)
        return;
    const InstrumentParamDesc* set =
        InstrumentParamDescArray::Get().FindInstrumentParamDesc(static_cast<int32_t>(mInstrumentId));
    if (set == nullptr)
        return;
    CTiming timing("Add vst params", kLogInfo, "timing");
    uint32_t index = 0;
    for (const ParamDescriptor& d : set->GetVstDescriptors())
    {
        take(new VstParam(static_cast<int32_t>(idOf(index)), d, mNotifier));
        ++index;
    }
}

void InternalSlot::Clear()
{
    mActions.Clear();
    mInternalParams.clear();
}

void InternalSlot::ReleaseEditor()
{
    // Null first: what the builder's widgets ask while they go finds no editor.
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::UIBuilder> builder = std::move(mEditorBuilder);
    builder.reset();
}

// The other slot is left without an editor and its builder is moved, not rebuilt. A slot of
// another kind has no builder to give, so this slot keeps its own and the answer is still true.
bool InternalSlot::TakeEditor(ISlot& other)
{
    auto* source = dynamic_cast<InternalSlot*>(&other);
    if (source == nullptr || source == this)
        return true;
    mEditorBuilder = std::move(source->mEditorBuilder);
    return true;
}

std::string InternalSlot::GetEditorBuildError() const
{
    return mEditorBuilder ? mEditorBuilder->GetLastError() : std::string();
}

void InternalSlot::SetResolution(const std::string& resolution)
{
    if (mEditorBuilder)
        mEditorBuilder->SetResolution(resolution);
}

JuceKorvaneLib::DeclarativeUI::SmartComponent* InternalSlot::GetMessageManager() const
{
    return mEditorBuilder ? mEditorBuilder->GetMessageManager() : nullptr;
}

const InternalParam* InternalSlot::GetInternalParam(uint32_t localId) const
{
    // Clears the marker bit to get the position in the vector. With two parameters, local id
    // 0x80000001 gives index 1 and is found, while 0x80000002 gives index 2 and returns null. The
    // id must be local: a slot offset left in it would count as part of the index.
    const uint32_t index = localId & ~kInternalParamBit;
    return index < mInternalParams.size() ? &mInternalParams[index] : nullptr;
}

InternalParam* InternalSlot::GetInternalParam(uint32_t localId)
{
    const uint32_t index = localId & ~kInternalParamBit;
    return index < mInternalParams.size() ? &mInternalParams[index] : nullptr;
}

BaseParameter* InternalSlot::FindLocalParam(uint32_t localId)
{
    if (IsInternalParamId(localId))
        return GetInternalParam(localId);
    return GetVstParam(localId);
}

// Instrument 0 is a valid state here: the internal list ends empty and CreateVstParams still runs,
// so the derived slot can drop its old objects too.
void InternalSlot::ReloadParams()
{
    const std::string productName = JuceKorvaneLib::GetProductTableName(mInstrumentId);
    JuceKorvaneLib::Performance::ScopedTimer timer(("Reload params " + productName).c_str(),
                                                   mController != nullptr ? mController->GetPerformanceManager()
                                                                          : nullptr,
                                                   kLogInfo);
    // Pointers and spans obtained earlier from GetInternalParam or GetInternalParams are invalid
    // from here on.
    mInternalParams.clear();
    if (mInstrumentId != 0)
    {
        CTiming timing("Add internal params", kLogInfo, "timing");
        if (const InstrumentParamDesc* set =
                InstrumentParamDescArray::Get().FindInstrumentParamDesc(static_cast<int32_t>(mInstrumentId)))
        {
            const auto& descriptors = set->GetInternalDescriptors();
            // Room for the whole list at once, so the objects already built do not move in memory
            // while later ones are appended.
            mInternalParams.reserve(descriptors.size());
            uint32_t index = 0;
            for (const ParamDescriptor& d : descriptors)
            {
                // The index is both the place in the vector and the low part of the id, which is
                // what lets GetInternalParam find an object without a search. Descriptor order
                // therefore must not change between the two.
                const uint32_t id = kInternalParamBit + MakeSlotParamId(static_cast<uint32_t>(mSlotIndex), index);
                // The constructor takes a float only. A default of another kind passes 0 here and
                // gets its real value from InitValue below.
                const float defaultValue = d.mDefaultValue.IsFloat() ? d.mDefaultValue.GetFloat() : 0.0f;
                InternalParam& param =
                    mInternalParams.emplace_back(static_cast<int32_t>(id), d.mDisplayName, d.mIsDiscrete,
                                                 &d.GetItemList().mNames, d.mUnit, defaultValue, mNotifier);
                param.InitValue(d.mDefaultValue);
                ++index;
            }
        }
    }
    // Outside the instrument check on purpose of the empty case: host-visible objects of the
    // previous instrument must go even when no new ones follow.
    CreateVstParams();
}

void InternalSlot::SetUpReadingContext(SShared& context) const
{
    const auto instrument = static_cast<int32_t>(mInstrumentId);
    const uint32_t slotOffset = static_cast<uint32_t>(mSlotIndex) * kSlotIdStride;
    // Captures copies, not the slot, so the resolver does not depend on the slot's lifetime. Local
    // id 5 in slot 2 becomes 5 + 2 * kSlotIdStride. An id with bit 31 set is negative as int32_t
    // as well, so callers must read the flag, not the sign, to tell an unknown name.
    context.mParamIdResolver = [instrument, slotOffset](const std::string& name) -> std::pair<int32_t, bool> {
        const std::optional<uint32_t> local = InstrumentParamDescArray::Get().GetParamIdFromName(instrument, name);
        if (!local)
            return {-1, false};
        return {static_cast<int32_t>(*local + slotOffset), true};
    };
    // The slot index is the part index of the poly limiters it reads.
    context.mSlotIndex = static_cast<uint32_t>(mSlotIndex);
    if (Resources::Exists())
        context.mResourcesFolder = Resources::GetInstance().GetResourcesFolder();
}

bool InternalSlot::ParseActionsFile()
{
    // GetController is null without a slot controller too, so this one test also covers the use of
    // mController below.
    if (GetController() == nullptr)
        return false;
    SShared context;
    SetUpReadingContext(context);
    // What the readers bind while the file is read, they bind on the controller.
    const std::unique_ptr<JuceKorvaneLib::DeclarativeUI::IParameterControllerGenerator> generator =
        mController->CreateActionsControllerGenerator();
    // The context only borrows the generator, which dies when this method returns; a null
    // generator is passed on as null.
    context.mControllerGenerator = generator.get();
    // A reading that finds no file forgets an element that waits, too.
    mActions.pendingSamplesManager.clear();
    return ParseActionFileIfExists(mActionsFilePath, context, mActions);
}

// Uses a fresh context with the same name resolver as the first reading, but with no controller
// generator, since that one lasted only for the reading of the file.
bool InternalSlot::CreatePendingSamplesManager()
{
    if (mActions.pendingSamplesManager.empty() || GetController() == nullptr)
        return false;
    SShared context;
    SetUpReadingContext(context);
    return ActionFileParsingHelper::CreatePendingSamplesManager(context, mActions);
}

void InternalSlot::SetEngineCache(std::unique_ptr<EngineCache> cache)
{
    cache.reset();
}

void InternalSlot::SetPolyLimiter(std::unique_ptr<PolyLimiter> limiter, uint32_t slotId)
{
    (void)slotId;
    limiter.reset();
}

void InternalSlot::OnSamplesManagerCreated()
{
    // The slot keeps ownership through mActions; the controller receives a plain pointer, which
    // ends with the actions.
    if (mController != nullptr)
        mController->RegisterSamplesManager(mSlotIndex, mActions.samplesManager.get());
}

IActionController* InternalSlot::GetController()
{
    return mController != nullptr ? mController->GetActionController() : nullptr;
}

// Stored floats go in first, then stored data. Names that do not resolve are skipped, so an old
// preference file does no harm to the rest. False means that a descriptor exists but its parameter
// object does not; values applied before that point stay applied. An instrument without
// descriptors has nothing to apply and counts as success.
bool InternalSlot::ApplyPreferences()
{
    const InstrumentParamDesc* set =
        InstrumentParamDescArray::Get().FindInstrumentParamDesc(static_cast<int32_t>(mInstrumentId));
    if (set == nullptr)
        return true;
    const uint32_t slotOffset = static_cast<uint32_t>(mSlotIndex) * kSlotIdStride;

    // Resolves a stored name to its local id, or nothing when the parameter
    // is unknown or not kept in the preference file.
    auto resolve = [&](const std::string& name) -> std::optional<uint32_t> {
        std::optional<uint32_t> local = set->GetParamIdFromName(name);
        if (!local || !set->GetDescriptor(*local).HasFlag(SavedInPrefFile))
            return std::nullopt;
        return local;
    };

    for (const auto& [name, value] : mPreferences.GetFloats())
    {
        const std::optional<uint32_t> local = resolve(name);
        if (!local)
            continue;
        BaseParameter* param = FindLocalParam(*local);
        if (param == nullptr)
            return false;
        param->SetChanged(true);
        // The notifier is kept out of this with kNotifyNever; the derived slot learns of the value
        // through the hook on the next line, which gets the slot-qualified id while the descriptor
        // is looked up by the local one.
        param->SetValue(ParamValue(value), 2, kNotifyNever);
        OnFloatPreferenceApplied(*local + slotOffset, value, set->GetDescriptor(*local));
    }
    for (const auto& [name, bytes] : mPreferences.GetDatas())
    {
        const std::optional<uint32_t> local = resolve(name);
        if (!local)
            continue;
        // A block of 2147483647 bytes still passes; one byte more is logged and skipped, and the
        // loop goes on with the next entry.
        if (bytes.size() > static_cast<std::size_t>(INT32_MAX))
        {
            KLOG("internal", kLogError, "Preference data too large for ", name, ": ", bytes.size());
            continue;
        }
        BaseParameter* param = FindLocalParam(*local);
        if (param == nullptr)
            return false;
        ParamValue value;
        value.SetData(bytes.data(), bytes.size());
        param->SetChanged(true);
        param->SetValue(value, 2, kNotifyNever);
        OnDataPreferenceApplied(*local + slotOffset, value, set->GetDescriptor(*local));
    }
    return true;
}

} // namespace Korvane::WrapperLib
