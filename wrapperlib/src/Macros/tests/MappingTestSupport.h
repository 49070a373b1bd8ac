#pragma once
// A real controller with a small instrument built by the caller, a temporary
// resources folder for mapping descriptions, and descriptor builders.
#include <unistd.h>

#include <atomic>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "wrapperlib/Macros/ParamMappingMgr.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Params/ReservedParamIds.h"
#include "jucekorvanelib/Preset/PresetBrowserController.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/KorvaneProcessor/ProcessDataManager.h"
#include "wrapperlib/VST3/PresetManager.h"
#include "basictools/Resources.h"

namespace Korvane::WrapperLib::Testing {

// A controller whose main slot holds a test instrument; it records the host
// gestures it is asked for.
class MappingTestController : public BaseController
{
public:
    void LoadTestInstrument(int32_t instrumentId)
    {
        mSlotInfo[0].mInstrumentId = instrumentId;
        mSlotInfo[1].mInstrumentId = instrumentId;
        mMainSlot0.LoadInstrument(static_cast<uint32_t>(instrumentId));
        FillReservedIds(static_cast<uint32_t>(instrumentId), mReservedIds[0], 0);
    }
    void BeginEdit(int32_t source, uint32_t id) override
    {
        gestures.push_back("begin " + std::to_string(source) + " " + std::to_string(id));
        BaseController::BeginEdit(source, id);
    }
    void EndEdit(int32_t source, uint32_t id) override
    {
        gestures.push_back("end " + std::to_string(source) + " " + std::to_string(id));
        BaseController::EndEdit(source, id);
    }
    // Gives the controller a preset manager with a plain browser controller,
    // which the controller keyboard's reactions require.
    void UsePlainBrowser()
    {
        mPresetManager = std::make_unique<PresetManager>(this);
        mPresetManager->SetPresetBrowserController(
            std::make_unique<JuceKorvaneLib::PresetBrowserController>("", &*mPresetManager));
    }
    // Gives the controller the audio side's table of values per slot, filled
    // from the main slot's present values.
    void UseProcessData()
    {
        mProcessDataManager = CreateProcessDataManager();
        mProcessDataManager->SetSlotInstrumentId(0, mSlotInfo[0].mInstrumentId);
        mProcessDataManager->RefreshSlotData(0);
    }
    std::vector<std::string> gestures;
};

// Builds the descriptor set of one instrument.
class InstrumentBuilder
{
public:
    explicit InstrumentBuilder(int32_t id) : mSet(InstrumentParamDescArray::Get().CreateInstrumentParamDesc(id)) {}

    uint32_t Vst(const ParamDescriptor& d) { return Add(InstrumentParamDesc::List::Vst, d); }
    uint32_t Internal(const ParamDescriptor& d) { return Add(InstrumentParamDesc::List::Internal, d); }

    static ParamDescriptor Float(const std::string& name, float defaultValue = 0.0f)
    {
        ParamDescriptor d;
        d.mName = name;
        d.mDisplayName = name;
        d.mDefaultValue = ParamValue(defaultValue);
        return d;
    }
    ParamDescriptor Discrete(const std::string& name, std::size_t items, float defaultValue = 0.0f)
    {
        ParamDescriptor d = Float(name, defaultValue);
        ItemList& list = mSet.NewItemList();
        for (std::size_t i = 0; i < items; ++i)
            list.mNames.push_back(name + std::to_string(i));
        d.mItemList = &list;
        d.mIsDiscrete = true;
        return d;
    }
    static ParamDescriptor Source(const std::string& name, const std::string& mappingParam, uint64_t nbMapping,
                                  int32_t mappedSlot = -1)
    {
        ParamDescriptor d = Float(name);
        d.SetMappingFlag(Mappable, true);
        d.mMappingParam = mappingParam;
        d.mNbMapping = nbMapping;
        d.mMappedSlot = mappedSlot;
        return d;
    }
    static ParamDescriptor MappingParam(const std::string& name, const std::string& mappableParam)
    {
        ParamDescriptor d = Float(name);
        const int32_t none = -1;
        d.mDefaultValue.SetData(&none, sizeof none);
        d.SetMappingFlag(IsMappingParam, true);
        d.mMappableParam = mappableParam;
        return d;
    }
    static ParamDescriptor Companion(ParamDescriptor d, uint32_t flag, const std::string& mappableParam, int32_t index)
    {
        d.SetMappingFlag(flag, true);
        d.mMappableParam = mappableParam;
        d.mMappingIndex = index;
        return d;
    }
    // The companions of mapping `index` of `owner`: amount, base, total,
    // minimum, maximum, then an envelope of `points` points (point count,
    // x values, y values) on the diagonal.
    void MappingCompanions(const std::string& owner, int32_t index, std::size_t points)
    {
        const std::string p = owner + "_" + std::to_string(index) + "_";
        Internal(Companion(Float(p + "Amount", 0.5f), IsMappingAmountParam, owner, index));
        Internal(Companion(Float(p + "Base"), IsMappingBaseValueParam, owner, index));
        Internal(Companion(Float(p + "Total"), IsMappingTotalValueParam, owner, index));
        Internal(Companion(Float(p + "Min"), IsMappingMinValueParam, owner, index));
        Internal(Companion(Float(p + "Max", 1.0f), IsMappingMaxValueParam, owner, index));
        Internal(Companion(Discrete(p + "Points", points), IsMappingAmountEnvParam, owner, index));
        for (const char* axis : {"X", "Y"})
            for (std::size_t k = 0; k < points; ++k)
                Internal(Companion(Float(p + axis + std::to_string(k),
                                         points > 1 ? static_cast<float>(k) / static_cast<float>(points - 1) : 0.0f),
                                   IsMappingAmountEnvParam, owner, index));
    }
    InstrumentParamDesc& Set() { return mSet; }

private:
    uint32_t Add(InstrumentParamDesc::List list, const ParamDescriptor& d)
    {
        const bool vst = list == InstrumentParamDesc::List::Vst;
        const auto position = static_cast<uint32_t>(vst ? mSet.GetVstParamCount() : mSet.GetInternalParamCount());
        const uint32_t local = vst ? position : (kInternalParamBit | position);
        mSet.AddDescriptor(list, d, local);
        return local;
    }
    InstrumentParamDesc& mSet;
};

// A fresh instrument id for every descriptor set a test builds (the store
// keeps its sets for the whole process).
inline int32_t NextInstrumentId()
{
    static std::atomic<int32_t> next{70};
    return next++;
}

// A temporary resources folder, made current for the test.
class TempResources
{
public:
    TempResources()
    {
        static int counter = 0;
        mDir = std::filesystem::temp_directory_path() /
               ("qv_macros_" + std::to_string(::getpid()) + "_" + std::to_string(counter++));
        std::filesystem::create_directories(mDir);
        Resources::GetInstance().SetResourcesFolder(mDir.string());
    }
    ~TempResources()
    {
        Resources::GetInstance().SetResourcesFolder("");
        std::error_code ec;
        std::filesystem::remove_all(mDir, ec);
    }
    TempResources(const TempResources&) = delete;
    TempResources& operator=(const TempResources&) = delete;

    void WriteMapping(const std::string& text) const
    {
        std::ofstream(mDir / "mapping.pref.xml", std::ios::binary) << text;
    }
    const std::filesystem::path& Dir() const { return mDir; }

private:
    std::filesystem::path mDir;
};

// A controller whose mapping manager has been initialised for the instrument
// (Initialize, InitializeSlot and SwapSlotMappings for slot 0).
inline ParamMappingMgr& StartMappings(MappingTestController& controller, int32_t instrumentId)
{
    controller.LoadTestInstrument(instrumentId);
    ParamMappingMgr& mgr = controller.GetParamMappingMgr();
    mgr.Initialize(nullptr, instrumentId);
    mgr.InitializeSlot(0, instrumentId);
    mgr.SwapSlotMappings(0);
    return mgr;
}

} // namespace Korvane::WrapperLib::Testing
