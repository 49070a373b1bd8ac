// The NKS parameter description: item texts of waveform lists, which
// parameters get attributes, the navigation groups, the checks and the
// msgpack document read back.
#include <gtest/gtest.h>

#include <msgpack.hpp>

#include "wrapperlib/VST3/NksMetadata.h"

namespace Korvane::WrapperLib::Nks {
namespace {

// Each item text is matched to one of a fixed set of names, and a text that fits none, such as
// "Pulse", gives "default". The three saw spellings must stay apart: "Saw Down" gives "saw2", "Saw
// Up" gives "saw" and "Sawtooth" gives "saw3".
TEST(NksMetadata, WaveItemTexts)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"Saw Down", "saw2"}, {"Saw Up", "saw"},     {"Sawtooth", "saw3"}, {"Random", "Rand"},
        {"S & H", "S&H"},     {"SnH", "S&H"},        {"Sine", "sine"},     {"Triangle", "triangle"},
        {"Square", "square"}, {"White Noise", "noise"}, {"Pulse", "default"},
        // The first matching test wins: random noise is "Rand".
        {"Random Noise", "Rand"},
    };
    for (const auto& [item, expected] : cases)
        EXPECT_EQ(WaveDisplayValue(item), expected) << item;
}

TEST(NksMetadata, AttributesByKindOfParameter)
{
    // The expected result of one MakeAttributes call. The fields after made are compared only
    // where made is true, so the zeros and empty lists in refused rows are fillers.
    struct Case
    {
        const char* what;
        AttributeInput in;
        bool made;
        uint8_t type;
        uint8_t style;
        uint32_t count;
        std::vector<std::string> values;
    };
    // The rows come in pairs around a condition. The range -12 to 12 is described as type 1, while
    // -12 to 24 and 0 to 100 are refused. "Sync ON/Off" becomes a two-value switch with "Off"
    // first, but not when the parameter is a list. The list of three waves gets its items
    // translated as in the test above ("Saw Up" to "saw"), and the list of two is refused.
    const std::vector<Case> cases = {
        {"bipolar range", {-12.0, 12.0, false, "Pitch", "Pitch", {}}, true, 1, 0, 0, {}},
        {"on/off in any case", {0.0, 1.0, false, "Sync", "Sync ON/Off", {}}, true, 2, 0, 2, {"Off", "On"}},
        {"on/off list is no switch", {0.0, 1.0, true, "Sync", "Sync On/Off", {"a", "b"}}, false, 0, 0, 0, {}},
        {"wave list", {0.0, 1.0, true, "Lfo1_Wave", "LFO Wave", {"Sine", "Saw Up", "Random"}}, true, 3, 6, 3,
         {"sine", "saw", "Rand"}},
        {"shape list of two items", {0.0, 1.0, true, "Shape", "Shape", {"Sine", "Saw"}}, false, 0, 0, 0, {}},
        {"plain range from 0", {0.0, 100.0, false, "Cutoff", "Cutoff", {}}, false, 0, 0, 0, {}},
        {"asymmetric negative range", {-12.0, 24.0, false, "Pitch", "Pitch", {}}, false, 0, 0, 0, {}},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        ParamAttributes a;
        ASSERT_EQ(MakeAttributes(c.in, a), c.made);
        if (!c.made)
            continue;
        EXPECT_EQ(a.type, c.type);
        EXPECT_EQ(a.style, c.style);
        EXPECT_EQ(a.valueCount, c.count);
        EXPECT_EQ(a.displayValues, c.values);
    }
}

// The input puts Osc1 first and Master last, so the expected order can only come from BuildGroups
// moving Master, and Main within a group, to the front.
TEST(NksMetadata, GroupsPutMasterAndMainFirst)
{
    // Each row holds id, name, group and section. Cutoff has neither group nor section and lands
    // in Master, Main; Osc1 Level has only a group and lands in Osc1, Main.
    const std::vector<ParamInfo> params = {
        {0, "Osc1 Pitch", "Osc1", "Osc1 Tune"},
        {1, "Cutoff", "", ""},
        {2, "Osc1 Tune Fine", "Osc1", "Osc1 Tune"},
        {3, "Osc1 Level", "Osc1", ""},
        {4, "Volume", "Master", "Main"},
    };
    const std::vector<Group> groups = BuildGroups(params);
    // The sizes are asserted, not just expected, because the lines below index into the vectors.
    ASSERT_EQ(groups.size(), 2u);
    EXPECT_EQ(groups[0].name, "Master");
    ASSERT_EQ(groups[0].sections.size(), 1u);
    EXPECT_EQ(groups[0].sections[0].name, "Main");
    EXPECT_EQ(groups[0].sections[0].parameters,
              (std::vector<std::pair<uint32_t, std::string>>{{1, "Cutoff"}, {4, "Volume"}}));
    EXPECT_EQ(groups[1].name, "Osc1");
    ASSERT_EQ(groups[1].sections.size(), 2u);
    EXPECT_EQ(groups[1].sections[0].name, "Main");
    // Prefixes are dropped step by step: section "Osc1 Tune" loses its group name and becomes
    // "Tune", and "Osc1 Tune Fine" loses both group and section and becomes "Fine".
    EXPECT_EQ(groups[1].sections[1].name, "Tune");
    EXPECT_EQ(groups[1].sections[1].parameters,
              (std::vector<std::pair<uint32_t, std::string>>{{0, "Pitch"}, {2, "Fine"}}));
    // A prefix whose rest would begin with a digit stays.
    EXPECT_EQ(ShortParamName("Osc 2", "Osc", "Main"), "Osc 2");
}

// Reads an unsigned integer or a string out of an unpacked object.
std::string Str(const msgpack::object& o) { return o.as<std::string>(); }

// Unpacks what Write produced and reads the entries by position, not by key, so the order of the
// keys is checked along with their values.
TEST(NksMetadata, DocumentReadsBack)
{
    Metadata m;
    // Id 7 fits in a single msgpack byte and 300 does not fit in eight bits, so the ids cover two
    // integer encodings.
    m.attributes[7] = ParamAttributes{2, 0, 2, {"Off", "On"}};
    m.attributes[300] = ParamAttributes{1, 0, 0, {}};
    m.navigation.performanceMode.push_back({"Main", {{7, "Sync"}}});
    m.navigation.groups.push_back({"Master", {{"Main", {{300, "Pitch"}}}}});
    const WriteResult r = Write(m);
    ASSERT_EQ(r.code, 0) << r.message;
    // Smallest encodings: a fixmap of 3 entries, then the fixstr "version".
    ASSERT_GE(r.bytes.size(), 9u);
    // 0x83 is 0x80 plus 3 map entries, and 0xA7 is 0xA0 plus the 7 letters of "version". These two
    // bytes and the 7 letters make up the 9 bytes asserted above.
    EXPECT_EQ(static_cast<uint8_t>(r.bytes[0]), 0x83);
    EXPECT_EQ(static_cast<uint8_t>(r.bytes[1]), 0xA7);

    // The handle owns the memory of the unpacked tree; root and the references taken from it below
    // are valid only while h lives.
    const msgpack::object_handle h = msgpack::unpack(r.bytes.data(), r.bytes.size());
    const msgpack::object& root = h.get();
    // via is a union, so the type has to be known before via.map is read.
    ASSERT_EQ(root.type, msgpack::type::MAP);
    ASSERT_EQ(root.via.map.size, 3u);
    EXPECT_EQ(Str(root.via.map.ptr[0].key), "version");
    EXPECT_EQ(root.via.map.ptr[0].val.as<uint32_t>(), 1u);
    EXPECT_EQ(Str(root.via.map.ptr[1].key), "parameter_descriptive_info");
    const auto& info = root.via.map.ptr[1].val.via.map;
    ASSERT_EQ(info.size, 2u);
    EXPECT_EQ(info.ptr[0].key.as<uint32_t>(), 7u);
    const auto& attr = info.ptr[0].val.via.map;
    ASSERT_EQ(attr.size, 4u);
    const char* keys[] = {"type", "style", "value_count", "display_values"};
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(Str(attr.ptr[i].key), keys[i]);
    EXPECT_EQ(attr.ptr[0].val.as<uint32_t>(), 2u);
    EXPECT_EQ(attr.ptr[3].val.as<std::vector<std::string>>(), (std::vector<std::string>{"Off", "On"}));
    EXPECT_EQ(info.ptr[1].key.as<uint32_t>(), 300u);

    EXPECT_EQ(Str(root.via.map.ptr[2].key), "parameter_navigation");
    const auto& nav = root.via.map.ptr[2].val.via.map;
    ASSERT_EQ(nav.size, 2u);
    EXPECT_EQ(Str(nav.ptr[0].key), "performance_mode");
    // A section is a map whose first entry is its name and whose second is the array of its
    // parameters; each parameter is again a map, with the id before the name.
    const auto& section = nav.ptr[0].val.via.array.ptr[0].via.map;
    EXPECT_EQ(Str(section.ptr[0].val), "Main");
    const auto& param = section.ptr[1].val.via.array.ptr[0].via.map;
    EXPECT_EQ(Str(param.ptr[0].key), "id");
    EXPECT_EQ(param.ptr[0].val.as<uint32_t>(), 7u);
    EXPECT_EQ(Str(param.ptr[1].val), "Sync");
    EXPECT_EQ(Str(nav.ptr[1].key), "groups");
    const auto& group = nav.ptr[1].val.via.array.ptr[0].via.map;
    EXPECT_EQ(Str(group.ptr[0].val), "Master");
    EXPECT_EQ(Str(group.ptr[1].key), "sections");
}

// Each case takes the same small document, spoils one thing in it and expects the exact message
// for that fault.
TEST(NksMetadata, InvalidDocumentsAreRefused)
{
    struct Case
    {
        const char* what;
        std::function<void(Metadata&)> spoil;
        std::string message;
    };
    // The numbers in the messages follow from the base document built in the loop: the unnamed
    // group is appended after "Master", so its index is 1, and the attributes of id 3 claim 4
    // values but list 3.
    const std::vector<Case> cases = {
        {"no performance mode", [](Metadata& m) { m.navigation.performanceMode.clear(); },
         "Parameter navigation: The Performance Mode is undefined"},
        {"unnamed group", [](Metadata& m) { m.navigation.groups.push_back({"", {}}); },
         "Parameter navigation: Undefined name for group at index '1' (0-based)"},
        {"empty section", [](Metadata& m) { m.navigation.groups[0].sections.push_back({"Env", {}}); },
         "Parameter navigation: Section 'Env' in group 'Master' does not define any parameter with a valid id"},
        {"count and values differ", [](Metadata& m) { m.attributes[3] = ParamAttributes{3, 6, 4, {"a", "b", "c"}}; },
         "Parameter Descriptive Information: Attributes for parameter id '3' define a 'value count' '4' that does "
         "not match the defined 'display values' size '3'"},
        {"discrete without values", [](Metadata& m) { m.attributes[5] = ParamAttributes{2, 0, 0, {}}; },
         "Parameter Descriptive Information: Attributes for parameter id '5' define it as a discrete parameter "
         "type, but 'display values' is empty and 'value count' is set to `0`"},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        Metadata m;
        // The document is built anew for each case, so no change carries over. The group must
        // exist before spoil runs, since the "empty section" case reaches into groups[0].
        m.navigation.performanceMode.push_back({"Main", {{1, "A"}}});
        m.navigation.groups.push_back({"Master", {{"Main", {{1, "A"}}}}});
        c.spoil(m);
        const WriteResult r = Write(m);
        EXPECT_EQ(r.code, 2);
        EXPECT_EQ(r.message, c.message);
        // A refused document yields no bytes at all, not a partly written one.
        EXPECT_TRUE(r.bytes.empty());
    }
}

} // namespace
} // namespace Korvane::WrapperLib::Nks
