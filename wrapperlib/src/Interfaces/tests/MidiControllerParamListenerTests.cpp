// The value operations of the keyboard screens' listener base: the item a
// value selects and the value text with or without its unit.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <stdexcept>
#include <string>

#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/Params/tests/LogCapture.h"
#include "wrapperlib/Interfaces/IMidiControllerParamListener.h"

namespace Korvane::WrapperLib {
namespace {

// Answers descriptor lookups only.
class KbdListenerDescriptors final : public IParamManager
{
public:
    // Filled by the fixture; looking up an id that is not in it throws out_of_range.
    std::map<uint32_t, ParamDescriptor> descriptors;

    void BeginEdit(int32_t, uint32_t) override {}
    void EndEdit(int32_t, uint32_t) override {}
    bool SetParamValue(int32_t, uint32_t, ParamValue&) override { return false; }
    int32_t RegisterController(int32_t, IParamListener*) override { return 0; }
    void UnregisterController(int32_t, IParamListener*) override {}
    void ChangeRegisteredController(IParamListener*, int32_t, int32_t) override {}
    // Throws so that a listener reaching for a parameter object fails the test instead of passing
    // on made-up data.
    BaseParameter& GetParamInterface(uint32_t) override { throw std::out_of_range("no parameter objects here"); }
    std::optional<uint32_t> GetReservedSlotParamId(uint32_t, uint32_t) const override { return {}; }
    std::optional<uint32_t> GetReservedInternalParamId(uint32_t, uint32_t) const override { return {}; }
    std::optional<uint32_t> GetReservedVstParamId(uint32_t, uint32_t) const override { return {}; }
    const ParamDescriptor& GetParamDescriptor(uint32_t id) const override { return descriptors.at(id); }
    void SetParamDisplayName(uint32_t, const std::string&) override {}
    void SetParamDefaultValue(uint32_t, double) override {}
    void SetParamMapping(uint32_t, const MappingTools::MappingHolder&) override {}
    void SetParamUnit(uint32_t, const std::string&) override {}
    bool IsGuiBuilding() const override { return false; }
};

// Gives the base the one override it needs to be instantiated, so its value operations can be
// called directly.
class KbdProbeListener final : public IMidiControllerParamListener
{
public:
    using IMidiControllerParamListener::IMidiControllerParamListener;
    void ParamChangedNotification(uint32_t, const ParamValue&, int32_t) override {}
};

// Sets up three kinds of parameter: one with four items and a unit, one continuous with a unit,
// and one continuous without.
class MidiControllerParamListenerTest : public ::testing::Test
{
protected:
    static constexpr uint32_t kWave = 7;
    static constexpr uint32_t kCutoff = 8;
    static constexpr uint32_t kAmount = 9;

    void SetUp() override
    {
        mWaves.mNames = {"Sine", "Triangle", "Saw", "Square"};
        ParamDescriptor wave;
        wave.mIsDiscrete = true;
        // The descriptor copied into the map keeps this pointer, so the list has to live as long
        // as the descriptors are used; both are members of the fixture.
        wave.mItemList = &mWaves;
        wave.mUnit = "shape";
        mParams.descriptors[kWave] = wave;

        ParamDescriptor cutoff;
        cutoff.mMapping = MappingTools::MappingHolder(0.0f, 100.0f, 1, 1.0f);
        // At least one decimal, which is why 25 is expected as "25.0".
        cutoff.mMapping.minDecimals = 1;
        cutoff.mUnit = "Hz";
        mParams.descriptors[kCutoff] = cutoff;

        // Copied once the cutoff descriptor is complete, so the two differ in nothing but the
        // unit.
        ParamDescriptor amount = cutoff;
        amount.mUnit.clear();
        mParams.descriptors[kAmount] = amount;
    }

    // The order of these members counts: the listener is built last, on a manager that already
    // exists. The descriptors arrive later, in SetUp.
    ItemList mWaves;
    KbdListenerDescriptors mParams;
    KbdProbeListener mListener{mParams};
};

TEST_F(MidiControllerParamListenerTest, AValueSelectsTheItemOfItsEqualPartOfTheRange)
{
    // Four items take a quarter of the range each: 0.249 * 4 = 0.996 falls in item 0, and 0.25 * 4
    // = 1 starts item 1. A value of 1.0 would give 4 and is held to the last index, 3, as 1.5 is;
    // -0.5 is held to 0.
    const struct
    {
        float value;
        int32_t index;
    } cases[] = {{0.0f, 0}, {0.249f, 0}, {0.25f, 1}, {0.5f, 2}, {0.999f, 3}, {1.0f, 3}, {-0.5f, 0}, {1.5f, 3}};
    for (const auto& c : cases)
        EXPECT_EQ(mListener.GetDiscreteIndex(kWave, ParamValue(c.value)), c.index) << c.value;
}

TEST_F(MidiControllerParamListenerTest, AParameterWithoutItemsHasNoIndexAndWarnsOnce)
{
    Testing::LogCapture log;
    // Lets warnings through for the one call. The check that follows does not end the test when it
    // fails, so the level is put back to errors in either case.
    CLog::GetInstance().SetCategoryLevel("parameters", kLogWarning);
    EXPECT_EQ(mListener.GetDiscreteIndex(kCutoff, ParamValue(0.5f)), -1);
    CLog::GetInstance().SetCategoryLevel("parameters", kLogError);
    EXPECT_EQ(log.Count("IMidiControllerParamListener Param 8 is not discrete"), 1) << log.All();
}

TEST_F(MidiControllerParamListenerTest, ValueTextsShowTheItemOrThePlainValueAndTheUnitOnlyWhenThereIsOne)
{
    Testing::LogCapture log;
    // Without this level a warning would be filtered out, and its absence below would prove
    // nothing.
    CLog::GetInstance().SetCategoryLevel("parameters", kLogWarning);
    // For the wave, 0.6 * 4 = 2.4 selects item 2, "Saw". The last case asks for a unit where there
    // is none and expects no trailing space.
    const struct
    {
        uint32_t id;
        float value;
        bool withUnit;
        const char* text;
    } cases[] = {
        {kWave, 0.6f, false, "Saw"},      {kWave, 1.0f, true, "Square shape"}, {kCutoff, 0.25f, false, "25.0"},
        {kCutoff, 0.25f, true, "25.0 Hz"}, {kAmount, 0.5f, true, "50.0"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(mListener.GetValueText(c.id, ParamValue(c.value), c.withUnit), c.text) << c.id << " " << c.value;
    CLog::GetInstance().SetCategoryLevel("parameters", kLogError);
    // An item parameter's text never takes the warning road.
    EXPECT_FALSE(log.Contains("is not discrete")) << log.All();
}

} // namespace
} // namespace Korvane::WrapperLib
