// The attribute side of the build context: text resolution, required
// attributes, the signal/slot attribute pairs and the playlist switch.
#include <functional>
#include <map>
#include <memory>

#include <gtest/gtest.h>

#include "jucekorvanelib/Utils/BasicShared.h"

using namespace Korvane::JuceKorvaneLib;

namespace {

// Returns the exception's text without the source position at its end, so that the expected
// strings don't depend on line numbers. The cut is at the last '(' because messages such as
// "Attribute (u) required not defined" contain parentheses themselves. Exceptions of other types
// aren't caught and fail the test.
std::string ThrownMessage(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Korvane::CException& e) {
        const std::string text = e.what();
        return text.substr(0, text.rfind('('));
    }
    return "(no exception)";
}

// Tables are only handed around here, never used: distinct addresses stand in.
class TestShared : public BasicShared
{
public:
    // Only "knob" is answered with a non-null pointer, so any other name exercises the "not found"
    // path of the signal reader.
    DeclarativeUI::Signals* GetSignals(const std::string& name) override
    {
        asked.push_back("signals:" + name);
        return name == "knob" ? reinterpret_cast<DeclarativeUI::Signals*>(&knob) : nullptr;
    }
    DeclarativeUI::Slots* GetSlots(const std::string& name) override
    {
        asked.push_back("slots:" + name);
        return name == "label" ? reinterpret_cast<DeclarativeUI::Slots*>(&label) : nullptr;
    }
    int knob = 0;
    int label = 0;
    std::vector<std::string> asked;
};

}  // namespace

TEST(BasicShared, ResolveTextInBothSyntaxes)
{
    TestShared shared;
    const Korvane::stlutils::StringConstants table{{"A", "1"}, {"AB", "2"}, {"N", "A"}, {"inner", "B"}};
    shared.mUseConstantReferences = true;
    EXPECT_EQ(shared.ResolveText("${A}-${AB}", table), "1-2");
    // The inner reference is resolved first: ${inner} gives B, which completes the outer name to
    // ${AB}, and that gives 2.
    EXPECT_EQ(shared.ResolveText("${A${inner}}", table), "2");
    EXPECT_EQ(shared.ResolveText("AB", table), "AB");
    EXPECT_EQ(ThrownMessage([&] { shared.ResolveText("x${Z}", table); }), "In string \"x${Z}\", constant not found: Z");
    EXPECT_EQ(ThrownMessage([&] { shared.ResolveText("${A", table); }), "Brackets mismatch in string: ${A");
    shared.mUseConstantReferences = false;
    // A text that is exactly a constant's name takes that constant's value. Replacing in name
    // order alone would turn A into 1 first and give "1B".
    EXPECT_EQ(shared.ResolveText("AB", table), "2");
    EXPECT_EQ(shared.ResolveText("xAB", table), "x1B");  // every name, in name order: A before AB
    // In this syntax the brackets mean nothing: only the bare name A inside them is replaced.
    EXPECT_EQ(shared.ResolveText("${A}", table), "${1}");
    EXPECT_EQ(shared.ResolveText("Tr{Hello}", {}), "Hello");  // no dictionary entry: the text itself
    shared.mStringConstants = table;
    // ExpandText takes its constants from the member table. N gives "A", and that result is not
    // resolved again to "1".
    EXPECT_EQ(shared.ExpandText("N"), "A");
}

// The value form keeps a reference whose constant is not defined and still
// translates a "Tr{...}" result.
TEST(BasicShared, ResolveTextValueKeepsUnknownReferences)
{
    TestShared shared;
    const Korvane::stlutils::StringConstants table{{"A", "1"}, {"inner", "B"}, {"AB", "2"}};
    shared.mUseConstantReferences = true;
    // The unknown reference stays as written and doesn't stop the later ${A} from being resolved.
    EXPECT_EQ(shared.ResolveTextValue("x${Z}-${A}", table), "x${Z}-1");
    EXPECT_EQ(shared.ResolveTextValue("${A${inner}}", table), "2");
    EXPECT_EQ(shared.ResolveTextValue("Tr{Hello}", table), "Hello");
    shared.mUseConstantReferences = false;
    EXPECT_EQ(shared.ResolveTextValue("AB", table), "2");
}

TEST(BasicShared, RequiredAttributeIsResolved)
{
    TestShared shared;
    shared.mUseConstantReferences = true;
    shared.mStringConstants = {{"NAME", "knob"}};
    auto doc = Korvane::ParseXmlString("<r><e v=\"${NAME}-1\"/><s w=\"x\"/></r>", false);
    const XmlNode* e = doc->mRoot->first_node("e");
    const XmlNode* s = doc->mRoot->first_node("s");
    EXPECT_EQ(shared.GetRequiredAttribute("v", e, s, "ctx"), "knob-1");
    // The element has no "w", so the value comes from the second node, which serves as the style.
    EXPECT_EQ(shared.GetRequiredAttribute("w", e, s, "ctx"), "x");
    EXPECT_EQ(ThrownMessage([&] { shared.GetRequiredAttribute("u", e, s, "ctx"); }), "ctx: Attribute (u) required not defined");
    EXPECT_EQ(ThrownMessage([&] { shared.GetRequiredAttribute("u", e, s, ""); }), "Attribute (u) required not defined");
}

// Each side of a connection is read as a pair: both attributes absent gives null without an error,
// one alone is an error, and both together must name a known table. The rows walk through these
// cases, first for signals and then for slots.
TEST(BasicShared, ConnectionAttributePairs)
{
    struct Case
    {
        std::string attributes;
        std::string error;       // "" when read
        bool found;              // a table is answered
        std::string first, second;  // the two texts handed back
    };
    const std::vector<Case> signalCases = {
        {"", "", false, "", ""},
        {"signal=\"Changed\" src=\"${K}\"", "", true, "Changed", "knob"},
        {"signal=\"Changed\"", "connect: can't have attribute signal without attribute src.", false, "Changed", ""},
        {"src=\"knob\"", "connect: can't have attribute src without attribute signal.", false, "", "knob"},
        {"signal=\"Changed\" src=\"nope\"", "connect: Connector src (nope) not found on component or listener",
         false, "Changed", "nope"},
    };
    for (const Case& c : signalCases) {
        TestShared shared;
        shared.mUseConstantReferences = true;
        shared.mStringConstants = {{"K", "knob"}};
        auto doc = Korvane::ParseXmlString("<connect " + c.attributes + "/>", false);
        // The "old" start values show that both strings are overwritten in every case: an absent
        // attribute leaves "", and the texts read are handed back even when the call throws.
        std::string signal = "old", src = "old";
        DeclarativeUI::Signals* result = nullptr;
        // Only rows that expect an error go through ThrownMessage, which would answer "(no
        // exception)" for the others. Those are called directly below, where an unexpected
        // exception fails the test.
        const std::string error = c.error.empty() ? std::string() : ThrownMessage([&] {
            result = shared.ReadSignalAttributes(doc->mRoot, signal, src);
        });
        if (c.error.empty())
            result = shared.ReadSignalAttributes(doc->mRoot, signal, src);
        EXPECT_EQ(error, c.error) << c.attributes;
        // When the reader throws, the assignment never happens and result keeps its null, which is
        // why the error rows have found set to false.
        EXPECT_EQ(result != nullptr, c.found) << c.attributes;
        EXPECT_EQ(signal, c.first);
        EXPECT_EQ(src, c.second);
    }
    const std::vector<Case> slotCases = {
        {"", "", false, "", ""},
        {"dest=\"label\" slot=\"SetText\"", "", true, "label", "SetText"},
        {"slot=\"SetText\"", "connect: can't have attribute slot without attribute dest.", false, "", "SetText"},
        {"dest=\"label\"", "connect: can't have attribute dest without attribute slot.", false, "label", ""},
        {"dest=\"x\" slot=\"S\"", "connect: Connector dest (x) not found on component or listener", false, "x", "S"},
    };
    for (const Case& c : slotCases) {
        // No constants and no reference syntax are set here, so the attribute texts reach the
        // lookup as they are written.
        TestShared shared;
        auto doc = Korvane::ParseXmlString("<connect " + c.attributes + "/>", false);
        std::string dest = "old", slot = "old";
        DeclarativeUI::Slots* result = nullptr;
        // Here every row goes through the helper, so a successful read has to be compared with
        // "(no exception)" instead of an empty text.
        const std::string error = ThrownMessage([&] { result = shared.ReadSlotAttributes(doc->mRoot, dest, slot); });
        EXPECT_EQ(error, c.error.empty() ? "(no exception)" : c.error) << c.attributes;
        EXPECT_EQ(result != nullptr, c.found) << c.attributes;
        EXPECT_EQ(dest, c.first);
        EXPECT_EQ(slot, c.second);
    }
}

TEST(BasicShared, ConnectionReaderErrorsNameTheAttributeReadersUnit)
{
    // The source part of the exception's text: "(<file>:<line>)".
    auto thrownSource = [](const std::function<void()>& f) {
        try {
            f();
        } catch (const Korvane::CException& e) {
            const std::string text = e.what();
            const std::size_t open = text.rfind('(');
            // Takes what lies between the last '(' and the last ':', so an ending of "(a/b:12)"
            // gives "a/b". The line number is dropped, as it may change.
            return text.substr(open + 1, text.rfind(':') - open - 1);
        }
        return std::string("(no exception)");
    };
    struct Case
    {
        std::string attributes;
        bool slotSide;
    };
    // Three failures for each side: either attribute alone, and a complete pair whose name is
    // unknown. A row that didn't throw would give "(no exception)" and fail the comparison.
    const std::vector<Case> cases = {
        {"signal=\"Changed\"", false},
        {"src=\"knob\"", false},
        {"signal=\"Changed\" src=\"nope\"", false},
        {"slot=\"SetText\"", true},
        {"dest=\"label\"", true},
        {"dest=\"x\" slot=\"S\"", true},
    };
    for (const Case& c : cases) {
        TestShared shared;
        auto doc = Korvane::ParseXmlString("<connect " + c.attributes + "/>", false);
        std::string first, second;
        EXPECT_EQ(thrownSource([&] {
                      if (c.slotSide)
                          shared.ReadSlotAttributes(doc->mRoot, first, second);
                      else
                          shared.ReadSignalAttributes(doc->mRoot, first, second);
                  }),
                  "jucekorvanelib/src/Utils/XMLUtils")
            << c.attributes;
    }
}

TEST(BasicShared, PlaylistsSwitchAndDefaults)
{
    TestShared shared;
    EXPECT_EQ(shared.mSyntaxVersion, 1);
    EXPECT_FALSE(shared.mUseConstantReferences);
    // With no IS_USING_PLAYLISTS constant in the table, playlists count as switched on.
    EXPECT_TRUE(shared.IsUsingPlaylists());
    shared.mNumericConstants["IS_USING_PLAYLISTS"] = 1.0;
    EXPECT_TRUE(shared.IsUsingPlaylists());
    shared.mNumericConstants["IS_USING_PLAYLISTS"] = 0.0;
    EXPECT_FALSE(shared.IsUsingPlaylists());
    // A value of 2 counts as off, so the switch is not a plain non-zero test.
    shared.mNumericConstants["IS_USING_PLAYLISTS"] = 2.0;
    EXPECT_FALSE(shared.IsUsingPlaylists());
}
