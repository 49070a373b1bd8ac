/*
 * Drives internal and host-visible parameters through value changes, text conversion and naming,
 * and checks what they store, report and announce. A value set on a parameter goes through its
 * notifier to the recording listener registered under the same id, and the notify mode decides
 * whether that call happens. The host-visible cases look at the other side: the normalized value,
 * the info record and the conversions between normalized, plain and text. Expected results mostly
 * sit in tables, so a new edge case is usually one more row.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "basictools/math/mapping/MappingTools.h"
#include "wrapperlib/Params/BaseParameter.h"
#include "wrapperlib/Params/ParamDescriptor.h"
#include "wrapperlib/Params/ParameterNotifier.h"
#include "wrapperlib/Params/VstParam.h"
#include "SlotTestSupport.h"

namespace Korvane::WrapperLib {
namespace {

using Testing::RecordingListener;

// Stops at the terminator or after 128 units, so a completely filled buffer is not overrun. Units
// are narrowed to char, which suits only single-byte text.
std::string Text(const Steinberg::Vst::String128 s)
{
    std::string out;
    for (int i = 0; i < 128 && s[i] != 0; ++i)
        out.push_back(static_cast<char>(s[i]));
    return out;
}

// The terminator is appended because fromString receives a bare pointer without a length. Where
// char is signed, a byte above 127 would widen to a different unit than its own value.
std::vector<Steinberg::Vst::TChar> Wide(const std::string& text)
{
    std::vector<Steinberg::Vst::TChar> out(text.begin(), text.end());
    out.push_back(0);
    return out;
}

class ParamObjectTest : public ::testing::Test
{
protected:
    // Declaration order matters: param's initializer uses id and the notifier's address, and
    // reverse destruction removes param and listener while the notifier still exists.
    ParameterNotifier notifier;
    RecordingListener listener;
    const uint32_t id = 0x80000000u + 7;
    InternalParam param{static_cast<int32_t>(id), "Cutoff", false, nullptr, "Hz", 0.25f, &notifier};
    void SetUp() override { notifier.AddListener(id, &listener); }
};

TEST_F(ParamObjectTest, NotifyModesTable)
{
    struct Case
    {
        const char* what;
        float first;
        int32_t firstMode;
        float second;
        int32_t secondMode;
        std::size_t expectedCalls;
    };
    // In the fourth row the first call stores 0.5 silently but leaves the parameter marked as
    // changed, so the second call notifies although its value is equal. In the second row the
    // first call has already announced 0.5, and the repeat stays quiet.
    const Case cases[] = {
        {"mode 2 with the current value stays quiet", 0.0f, kNotifyIfChanged, 0.0f, kNotifyIfChanged, 0},
        {"mode 2 with a new value notifies once", 0.5f, kNotifyIfChanged, 0.5f, kNotifyIfChanged, 1},
        {"mode 1 always notifies", 0.0f, kNotifyAlways, 0.0f, kNotifyAlways, 2},
        {"a mode-0 change is announced by the next mode-2 call with the same value", 0.5f, kNotifyNever, 0.5f,
         kNotifyIfChanged, 1},
        {"mode 0 never notifies", 0.5f, kNotifyNever, 0.7f, kNotifyNever, 0},
    };
    for (const Case& c : cases)
    {
        // A new parameter per row starts at 0.0 with nothing unannounced. It uses the fixture's
        // id, so its notifications reach the shared listener, whose record has to be cleared
        // first.
        InternalParam p(static_cast<int32_t>(id), "p", false, nullptr, "", 0.0f, &notifier);
        listener.calls.clear();
        p.SetValue(ParamValue(c.first), 2, c.firstMode);
        p.SetValue(ParamValue(c.second), 5, c.secondMode);
        EXPECT_EQ(listener.calls.size(), c.expectedCalls) << c.what;
        EXPECT_EQ(p.GetValue().GetFloat(), c.second) << c.what;
        if (!listener.calls.empty())
        {
            EXPECT_EQ(listener.calls.back().id, id) << c.what;
            EXPECT_EQ(listener.calls.back().value.GetFloat(), c.second) << c.what;
        }
        // This is true only for the last row, where two silent changes were never announced. In
        // the fourth row the notification has cleared the mark.
        EXPECT_EQ(p.IsChanged(), c.secondMode == kNotifyNever && c.expectedCalls == 0 && c.first != 0.0f) << c.what;
    }
}

TEST_F(ParamObjectTest, DataValueAlwaysCountsAsChanged)
{
    ParamValue data;
    data.SetData("abc", 3);
    param.SetValue(data, 2, kNotifyIfChanged);
    // An equal float would stay quiet here in this mode; equal data is announced again.
    param.SetValue(data, 2, kNotifyIfChanged);
    ASSERT_EQ(listener.calls.size(), 2u);
    EXPECT_EQ(listener.calls[1].value, data);
    EXPECT_EQ(listener.calls[1].source, 2);
}

TEST_F(ParamObjectTest, HardwareValueLeavesValueAndListenersAlone)
{
    param.SetHardwareValue(ParamValue(0.9f));
    // The value is still 0.0, even though the fixture constructs param with 0.25f; only the
    // separate hardware value has moved.
    EXPECT_EQ(param.GetValue().GetFloat(), 0.0f);
    EXPECT_EQ(param.GetHardwareValue().GetFloat(), 0.9f);
    EXPECT_TRUE(listener.calls.empty());
    EXPECT_FALSE(param.IsChanged());
}

TEST(ItemIndexTest, CutsRangeIntoEqualParts)
{
    // With four items, 0.999 * 4 = 3.996 gives index 3, while 1.0 would give 4 and is held at the
    // last index. Values outside 0 to 1 end at the nearest item.
    const std::pair<float, uint64_t> cases[] = {{0.0f, 0}, {0.249f, 0}, {0.25f, 1}, {0.999f, 3}, {1.0f, 3},
                                                {-0.5f, 0}, {7.0f, 3}};
    for (auto [v, expected] : cases)
        EXPECT_EQ(ItemIndexFromNormalized(4, v), expected) << v;
    // An empty list has no last index to clamp to, so the result is 0.
    EXPECT_EQ(ItemIndexFromNormalized(0, 0.7f), 0u);
}

class VstParamTest : public ::testing::Test
{
protected:
    ParameterNotifier notifier;
    std::vector<std::string> items{"Saw", "Square", "Noise"};
    MappingTools::MappingHolder linear = MakeDefaultMapping();

    // The names may be null, for a continuous parameter or a discrete one without items. owned
    // takes over the reference that a new object starts with, so the returned pointer's release is
    // the one that deletes it.
    Steinberg::IPtr<VstParam> Make(bool discrete, const std::vector<std::string>* names, const std::string& unit = "",
                                   float defaultValue = 0.0f)
    {
        return Steinberg::owned(new VstParam(3, discrete, "Wave", unit, defaultValue, VstFlags::kCanAutomate, names,
                                             Steinberg::Vst::kRootUnitId, linear, &notifier));
    }
};

TEST_F(VstParamTest, InformationFromDescriptorFields)
{
    auto p = Make(true, &items, "s-ms", 0.5f);
    const auto& info = p->getInfo();
    EXPECT_EQ(info.id, 3u);
    EXPECT_EQ(Text(info.title), "Wave");
    EXPECT_EQ(Text(info.shortTitle), "Wave");
    EXPECT_EQ(Text(info.units), "s");
    EXPECT_EQ(p->GetUnit(), "s-ms");
    // The step count is one less than the number of items: three items, two steps.
    EXPECT_EQ(info.stepCount, 2);
    EXPECT_EQ(info.defaultNormalizedValue, 0.5);
    EXPECT_EQ(info.flags, Steinberg::Vst::ParameterInfo::kCanAutomate);
    EXPECT_EQ(p->getPrecision(), 4);
    EXPECT_EQ(p->getNormalized(), 0.5);
    EXPECT_EQ(p->GetValue().GetFloat(), 0.5f);
}

TEST(VstParamUnitTest, UnitLabels)
{
    // The label is cut at the hyphen only for known pairs, so "s-m" and "Hz-k" stay whole. The
    // pair need only begin the text, as "s-msX" shows.
    const std::pair<const char*, const char*> cases[] = {
        {"s-ms", "s"}, {"s-msX", "s"}, {"ms-s", "ms"}, {"ms", "ms"},   {"s-m", "s-m"},
        {"", ""},      {"Hz", "Hz"},    {"Hz-kHz", "Hz"}, {"kHz-Hz", "kHz"}, {"Hz-k", "Hz-k"}};
    for (auto [unit, label] : cases)
        EXPECT_EQ(VstParam::UnitLabel(unit), label) << unit;
}

TEST_F(VstParamTest, DiscreteConversions)
{
    auto p = Make(true, &items);
    // The range is cut into three equal parts: 0.33 * 3 = 0.99 is still item 0, and 0.34 * 3 =
    // 1.02 is item 1.
    const std::pair<double, double> plain[] = {{0.0, 0}, {0.33, 0}, {0.34, 1}, {0.66, 1}, {0.67, 2}, {1.0, 2}};
    for (auto [v, expected] : plain)
        EXPECT_EQ(p->toPlain(v), expected) << v;
    EXPECT_EQ(p->toNormalized(1.0), 0.5);
    EXPECT_EQ(p->toNormalized(1.7), 0.5); // truncated

    // One item leaves zero steps to divide by, so whatever plain value comes in, the result is 0.
    std::vector<std::string> single{"Only"};
    auto one = Make(true, &single);
    for (double plainValue : {0.0, 1.0, 5.0})
        EXPECT_EQ(one->toNormalized(plainValue), 0.0);
    auto none = Make(true, nullptr);
    EXPECT_EQ(none->toPlain(0.8), 0.0);
}

TEST_F(VstParamTest, DiscreteFromStringTable)
{
    auto p = Make(true, &items);
    struct Case
    {
        std::string text;
        bool ok;
        double value;
    };
    // A number is read as an item index and divided by the last index, so "2" gives 1.0 and "
    // 1abc" gives 0.5, with leading space and trailing letters tolerated. Indices outside the list
    // are refused, and names match with their case.
    const Case cases[] = {
        {"2", true, 1.0},  {"0", true, 0.0},    {" 1abc", true, 0.5}, {"Square", true, 0.5}, {"Noise", true, 1.0},
        {"3", false, 0.0}, {"abc", false, 0.0}, {"", false, 0.0},     {"-1", false, 0.0},    {"square", false, 0.0},
    };
    for (const Case& c : cases)
    {
        double v = -7.0;
        auto wide = Wide(c.text);
        EXPECT_EQ(p->fromString(wide.data(), v), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(v, c.value) << c.text;
        }
    }
    double v = 0.0;
    EXPECT_FALSE(p->fromString(nullptr, v));
    // A character above 127 never matches an item's byte.
    std::vector<std::string> accented{"\xE9t\xE9"};
    auto q = Make(true, &accented);
    std::vector<Steinberg::Vst::TChar> text{0xE9, 't', 0xE9, 0};
    EXPECT_FALSE(q->fromString(text.data(), v));
}

TEST_F(VstParamTest, ContinuousTextTable)
{
    const MappingTools::MappingHolder wide(0.0f, 2000.0f, 1, 1.0f);
    Steinberg::IPtr<VstParam> p = Steinberg::owned(new VstParam(
        1, false, "Freq", "Hz", 0.0f, 0, nullptr, Steinberg::Vst::kRootUnitId, wide, &notifier));
    const float normalizedFor1234 = wide.ToNormalized(1234.56f);
    Steinberg::Vst::String128 s;
    // Larger values get fewer decimals: none for 1234.56, one for 12.34, two for 5 and three for
    // 0.5.
    p->toString(normalizedFor1234, s);
    EXPECT_EQ(Text(s), "1235");
    p->toString(wide.ToNormalized(12.34f), s);
    EXPECT_EQ(Text(s), "12.3");
    p->toString(wide.ToNormalized(0.5f), s);
    EXPECT_EQ(Text(s), "0.500");
    p->toString(wide.ToNormalized(5.0f), s);
    EXPECT_EQ(Text(s), "5.00");

    double v = 0.0;
    auto text = Wide("1000");
    ASSERT_TRUE(p->fromString(text.data(), v));
    EXPECT_NEAR(v, wide.ToNormalized(1000.0f), 1e-6);
    auto bad = Wide("loud");
    EXPECT_FALSE(p->fromString(bad.data(), v));
}

// The host's text takes its decimals from the value's size, whatever
// display precision the mapping sets for the editor; a small negative value
// keeps its sign, and its text reads back as zero.
TEST_F(VstParamTest, ContinuousTextTakesItsDecimalsFromTheValuesSize)
{
    struct Case {
        int decimals;
        float plain;
        const char* text;
        const char* readBack;
    };
    // For -0.0001 the text "-0.000" parses as zero, which normalizes to (0 + 48) / 96 = 0.5 and
    // maps back to a zero without sign; hence the two differing columns.
    for (const Case& c : {Case{0, 24.0f, "24.0", "24.0"}, Case{0, -12.4f, "-12.4", "-12.4"},
                          Case{-1, 24.0f, "24.0", "24.0"}, Case{1, 0.0f, "0.000", "0.000"},
                          Case{1, -0.0001f, "-0.000", "0.000"}, Case{2, -0.5f, "-0.500", "-0.500"},
                          Case{0, -48.0f, "-48.0", "-48.0"}, Case{2, 1.0f, "1.00", "1.00"}}) {
        MappingTools::MappingHolder semitones(-48.0f, 48.0f, 1, 1.0f);
        semitones.minDecimals = c.decimals;
        semitones.maxDecimals = c.decimals;
        Steinberg::IPtr<VstParam> p = Steinberg::owned(new VstParam(
            1, false, "Coarse", "st", 0.5f, 0, nullptr, Steinberg::Vst::kRootUnitId, semitones, &notifier));
        Steinberg::Vst::String128 s;
        p->toString(semitones.ToNormalized(c.plain), s);
        EXPECT_EQ(Text(s), c.text) << c.decimals << " " << c.plain;
        EXPECT_EQ(Text(p->getInfo().units), "st");
        double v = -1.0;
        auto typed = Wide(c.text);
        ASSERT_TRUE(p->fromString(typed.data(), v)) << c.text;
        p->toString(v, s);
        EXPECT_EQ(Text(s), c.readBack) << "read back";
    }
}

TEST_F(VstParamTest, DiscreteToStringShowsItem)
{
    auto p = Make(true, &items);
    Steinberg::Vst::String128 s;
    p->toString(1.0, s);
    EXPECT_EQ(Text(s), "Noise");
    // 0.4 * 3 = 1.2, so the second item is shown.
    p->toString(0.4, s);
    EXPECT_EQ(Text(s), "Square");
    p->toString(0.0, nullptr); // no buffer: nothing happens
}

TEST_F(VstParamTest, EmptyNameShowsUndefined)
{
    auto p = Make(false, nullptr);
    p->SetName("");
    EXPECT_EQ(Text(p->getInfo().title), "Undefined");
    EXPECT_EQ(Text(p->getInfo().shortTitle), "Undefined");
    EXPECT_EQ(p->GetName(), "Undefined");
    p->SetName(std::string(200, 'x'));
    // The title buffer holds 128 units including the terminator, so a longer name is cut to 127.
    EXPECT_EQ(Text(p->getInfo().title).size(), 127u);
}

TEST_F(VstParamTest, ValueSourceDecidesHostSideReport)
{
    auto p = Make(false, nullptr);
    // Sources 0 and 1 store the normalized value as it is.
    p->SetValue(ParamValue(0.3f), 0, kNotifyNever);
    EXPECT_FLOAT_EQ(static_cast<float>(p->getNormalized()), 0.3f);
    // A value below the range shows that this path does not clamp.
    p->SetValue(ParamValue(-1.0f), 0, kNotifyNever);
    EXPECT_EQ(p->getNormalized(), -1.0);
    // Source 2 and up go through setNormalized, which clamps.
    p->SetValue(ParamValue(1.5f), 5, kNotifyNever);
    EXPECT_EQ(p->getNormalized(), 1.0);
    // setNormalized returns true only when the stored value changes; it is already 1.0 from the
    // clamped 1.5.
    EXPECT_FALSE(p->setNormalized(1.0));
    EXPECT_TRUE(p->setNormalized(0.25));
}

} // namespace
} // namespace Korvane::WrapperLib
