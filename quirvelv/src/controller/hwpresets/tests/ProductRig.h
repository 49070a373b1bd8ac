/*
 * Loads the shipped instrument description and answers parameter questions from it, so tests work
 * with real names, lists and ranges. Constructing a ProductHost first makes sure the instrument is
 * loaded and then binds the hardware ids, since the name lookup needs the loaded instrument. A
 * query goes from hardware id through the bound map to a local id, from there to the descriptor
 * and, for ranges, to its item list. Preset conversion and messages are not real: public fields
 * set their outcome and record the calls.
 */
#pragma once
// The product's real parameter set for the converter: the instrument
// description loaded once per process, the hardware ids bound to it by name,
// and a host that answers the converter from them.
#include <gtest/gtest.h>

#include <filesystem>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "FwParamTable.h"
#include "wrapperlib/KorvaneProcessor/Description/ContentLoader.h"
#include "wrapperlib/KorvaneProcessor/Description/DescriptionLoading.h"
#include "wrapperlib/Macros/tests/MappingTestSupport.h"
#include "wrapperlib/Params/ParameterDescriptors.h"
#include "basictools/CException.h"
#include "hwpresets/IHwPresetHost.h"

namespace Korvane::Quirvel::Testing {

// The loaded instrument; loaded on first use.
inline int32_t ProductInstrument()
{
    // A function-local static runs the load once, on the first call, and hands the same id to
    // every later caller.
    static const int32_t id = [] {
        WrapperLib::Testing::TempResources resources;
        const std::filesystem::path source(QV_PRODUCT_RESOURCES_DIR);
        std::filesystem::copy_file(source / "Quirvel V.xml", resources.Dir() / "Quirvel V.xml");
        // Without the recursive option this copies only the files directly inside the folder, not
        // those in subfolders.
        std::filesystem::copy(source / "description", resources.Dir() / "description");
        const int32_t instrument = WrapperLib::Testing::NextInstrumentId();
        WrapperLib::ContentLoader loader(instrument, true);
        const auto result = WrapperLib::LoadInstrumentDescription(loader, (resources.Dir() / "Quirvel V.xml").string());
        EXPECT_EQ(result.status, MultiThreadLoader::kLoaded);
        return instrument;
    }();
    return id;
}

class ProductHost : public IHwPresetHost
{
public:
    ProductHost() : mInstrument(ProductInstrument())
    {
        HwVstTools::BindFwParamIds(
            [this](std::string_view name) {
                return WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(mInstrument, std::string(name));
            },
            mFwToSw, mSwToFw);
    }

    int32_t RemoteToLocalId(uint32_t hardwareId, uint32_t& localId) override
    {
        // Returns 0 when found and 2 when not, and leaves localId untouched in the second case.
        // With missingId at its default of 0, hardware id 0 also counts as unknown.
        if (hardwareId == missingId)
            return 2;
        const auto it = mFwToSw.find(hardwareId);
        if (it == mFwToSw.end())
            return 2;
        localId = it->second;
        return 0;
    }
    // Stepped over the item list for list parameters, one-sided otherwise.
    int32_t NormalizationTypeOf(uint32_t hardwareId) override
    {
        uint32_t localId = 0;
        // An unknown id is not an error here; it is treated like a parameter without a list.
        if (RemoteToLocalId(hardwareId, localId) != 0)
            return HwVstTools::kPositive;
        return RangeOf(localId).itemCount > 0 ? HwVstTools::kList : HwVstTools::kPositive;
    }
    const WrapperLib::ParamDescriptor& DescriptorOf(uint32_t localId) override
    {
        const auto& set = WrapperLib::InstrumentParamDescArray::Get().GetInstrumentParamDesc(mInstrument);
        // The "no parameter" id has no descriptor of its own, so it is answered before the lookup
        // by id.
        if (localId == HwVstTools::kNoSwParamId)
            return set.GetDefaultDescriptor();
        return set.GetDescriptor(localId);
    }
    HwVstTools::ParamRange RangeOf(uint32_t localId) override
    {
        // A list of 10 items gives the range 0 to 9 with count 10. Without a list the range is 0
        // to 1 with count 0, and NormalizationTypeOf relies on that 0 to tell the two apart.
        const auto count = static_cast<int32_t>(DescriptorOf(localId).GetItemList().mNames.size());
        return count > 0 ? HwVstTools::ParamRange{0.f, static_cast<float>(count - 1), count}
                         : HwVstTools::ParamRange{0.f, 1.f, 0};
    }
    bool ConvertPreset(JuceKorvaneLib::PresetData&) override
    {
        // Counted before the throw, so failed conversions show up in the count as well.
        ++convertCalls;
        if (convertThrows)
            throw CException("no preset parameter wrapper", "ProductHost", __LINE__);
        return convertResult;
    }
    std::optional<std::string> CurrentInstrumentVersion() override { return std::string("5.0.0.6875"); }
    void ShowMessageAsync(const std::string& title, const std::string& text) override
    {
        // Messages are only collected, in call order, for a test to compare.
        messages.emplace_back(title, text);
    }

    std::optional<uint32_t> LocalIdOfName(const std::string& name) const
    {
        return WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(mInstrument, name);
    }

    bool convertResult = false; // a current preset needs no change
    bool convertThrows = false;
    int convertCalls = 0;
    uint32_t missingId = 0; // a hardware id the rig pretends not to know
    std::vector<std::pair<std::string, std::string>> messages;

private:
    int32_t mInstrument;
    HwVstTools::FwToSwMap mFwToSw;
    HwVstTools::SwToFwMap mSwToFw;
};

} // namespace Korvane::Quirvel::Testing
