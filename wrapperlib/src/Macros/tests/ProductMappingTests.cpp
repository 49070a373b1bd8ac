// The product's own mapping data: its description declares four macros with
// eight mappings each and twenty hardware controls, and "mapping.pref.xml"
// names default destinations that exist in the description.
#include <gtest/gtest.h>

#include <filesystem>

#include "wrapperlib/KorvaneProcessor/Description/ContentLoader.h"
#include "wrapperlib/KorvaneProcessor/Description/DescriptionLoading.h"
#include "wrapperlib/KorvaneProcessor/Description/ProcessorDescriptors.h"
#include "wrapperlib/Macros/tests/MappingTestSupport.h"
#include "wrapperlib/Params/tests/LogCapture.h"

namespace Korvane::WrapperLib {
namespace {

// The processor store is filled once per process, by the first read of the
// main description: the test reads the product's description again on every
// run in one process (a repeated run), so it starts and leaves the store empty.
struct EmptyProcessorStore
{
    EmptyProcessorStore() { CSingleton<ProcessorDescriptors>::Destroy(); }
    ~EmptyProcessorStore() { CSingleton<ProcessorDescriptors>::Destroy(); }
    EmptyProcessorStore(const EmptyProcessorStore&) = delete;
    EmptyProcessorStore& operator=(const EmptyProcessorStore&) = delete;
};

TEST(ProductMappingData, MacrosControlsAndDefaultDestinations)
{
    EmptyProcessorStore processors;
    Testing::TempResources resources;
    const std::filesystem::path source(QV_PRODUCT_RESOURCES_DIR);
    std::filesystem::copy_file(source / "Quirvel V.xml", resources.Dir() / "Quirvel V.xml");
    std::filesystem::copy_file(source / "mapping.pref.xml", resources.Dir() / "mapping.pref.xml");
    std::filesystem::copy(source / "description", resources.Dir() / "description");

    Testing::LogCapture log;
    const int32_t id = Testing::NextInstrumentId();
    ContentLoader loader(id, true);
    ASSERT_EQ(LoadInstrumentDescription(loader, (resources.Dir() / "Quirvel V.xml").string()).status,
              MultiThreadLoader::kLoaded)
        << log.All();
    Steinberg::IPtr<Testing::MappingTestController> controller{new Testing::MappingTestController, false};
    ParamMappingMgr& mgr = Testing::StartMappings(*controller, id);
    for (const char* complaint : {"Couldn't find", "There is ", "Macro Edited", "Error on parse mapping file"})
        EXPECT_FALSE(log.Contains(complaint)) << log.All();

    const SlotMappings& s = mgr.mSlotMappings[0];
    ASSERT_EQ(s.mMacroParamIds.size(), 4u);
    EXPECT_EQ(s.mMacroNameParamIds.size(), 4u);
    EXPECT_EQ(std::count(s.mMacroNameParamIds.begin(), s.mMacroNameParamIds.end(), -1), 0);
    for (std::size_t n = 0; n < 4; ++n)
    {
        const MappingFamily* f = mgr.FindMacroFamily(s, n);
        ASSERT_NE(f, nullptr) << n;
        EXPECT_EQ(f->mMappingParamIds.size(), 8u);
        EXPECT_EQ(f->mSourceParamIds, std::vector<int32_t>(8, s.mMacroParamIds[n]));
        EXPECT_EQ(std::count(f->mMaxValueParamIds.begin(), f->mMaxValueParamIds.end(), -1), 0);
        ASSERT_EQ(f->mEnvelopes.size(), 8u);
        for (const MappingEnvelopeParams& e : f->mEnvelopes)
            EXPECT_TRUE(e.IsComplete() && e.mPointCount == 4);
    }
    const MappingFamily& hw = s.mFamilies.at("__HW_Mapped__");
    EXPECT_EQ(hw.mMappingParamIds.size(), 20u);
    EXPECT_EQ(std::count(hw.mSourceParamIds.begin(), hw.mSourceParamIds.end(), -1), 0);

    // Every default destination is a parameter of the instrument.
    const InstrumentParamDescArray& store = InstrumentParamDescArray::Get();
    const MappedParamDesc* hwDesc = mgr.FindMappedParamDesc("__HW_Mapped__");
    ASSERT_NE(hwDesc, nullptr);
    ASSERT_EQ(hwDesc->mPages.size(), 1u);
    EXPECT_EQ(hwDesc->mPages[0].size(), 20u);
    for (const DefaultParam& d : hwDesc->mPages[0])
        EXPECT_TRUE(store.GetParamIdFromName(id, d.mName)) << d.mName;
    const auto& macros = mgr.mInstrumentMappedParams[static_cast<std::size_t>(id)];
    ASSERT_EQ(macros.size(), 4u);
    const char* names[] = {"Brightness", "Timbre", "Time", "Movement"};
    for (std::size_t n = 0; n < 4; ++n)
    {
        EXPECT_EQ(macros[n].mName, names[n]);
        EXPECT_EQ(controller->GetParamDescriptor(static_cast<uint32_t>(s.mMacroParamIds[n])).mDisplayName, names[n]);
        ASSERT_FALSE(macros[n].mDests.empty());
        for (const DefaultParam& d : macros[n].mDests)
            EXPECT_TRUE(store.GetParamIdFromName(id, d.mName)) << d.mName;
    }

    // "Brightness" assigned to the cutoff opens the filter as the host moves it.
    const int32_t cutoff = static_cast<int32_t>(*store.GetParamIdFromName(id, "Vcf_Cutoff"));
    MappingFamily& brightness = mgr.mSlotMappings[0].mFamilies.at("Macro1_Mapped");
    mgr.SetMappingTarget(brightness.mMappingParamIds[0], 0, cutoff, brightness, 0u);
    mgr.SetBaseValue(cutoff, 0.3f);
    ParamValue v(0.5f);
    controller->SetParamValue(0, static_cast<uint32_t>(s.mMacroParamIds[0]), v);
    EXPECT_FLOAT_EQ(controller->GetFloatParamValue(static_cast<uint32_t>(cutoff)), 0.8f);
    mgr.Terminate();
}

} // namespace
} // namespace Korvane::WrapperLib
