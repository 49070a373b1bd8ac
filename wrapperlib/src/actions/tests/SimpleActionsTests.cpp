// Forced, proxied, linked and swapped parameters, and the customable preset
// parameter, over the fake parameter manager.
#include <gtest/gtest.h>

#include <cmath>

#include "FakeActionController.h"
#include "wrapperlib/actions/CustomablePresetParam.h"
#include "wrapperlib/actions/DiscreteParamSwapper.h"
#include "wrapperlib/actions/ParamForcer.h"
#include "wrapperlib/actions/ParamLinked.h"
#include "wrapperlib/actions/ProxyParam.h"

namespace Korvane::WrapperLib::Testing {
namespace {

// Fixture with three internal floats and two host floats, all starting at 0.2, so an untouched
// parameter is recognised by that value. Host parameters use a plain id, internal ones go through
// Internal(). The tests hold their actions in local variables, which are destroyed before the fake
// and the context declared here.
class ActionsTest : public ::testing::Test
{
protected:
    ActionsTest()
    {
        fake.AddFloat(Internal(1), "A", 0.2f);
        fake.AddFloat(Internal(2), "B", 0.2f);
        fake.AddFloat(Internal(3), "C", 0.2f);
        fake.AddFloat(4, "HostD", 0.2f);
        fake.AddFloat(5, "HostE", 0.2f);
        context = fake.MakeContext();
    }

    template <class T>
    std::unique_ptr<T> Make(const std::string& xml)
    {
        // The snippet dies when Make returns, so an action has to take all it needs from the XML
        // during Create; a node kept for later would dangle.
        XmlSnippet snippet(xml);
        // These two types are given an extra name argument. With if constexpr only the call form
        // picked for T is compiled.
        if constexpr (std::is_same_v<T, ProxyParam> || std::is_same_v<T, DiscreteParamSwapper>)
            return T::Create(snippet.Root(), "element", &fake, *context);
        else
            return T::Create(snippet.Root(), &fake, *context);
    }

    FakeActionController fake;
    // Declared after the fake it is made from, so it is destroyed first.
    std::unique_ptr<JuceKorvaneLib::DeclarativeUI::SShared> context;
};

TEST_F(ActionsTest, ForcerSetsTheParameterBackWithItsOwnSource)
{
    auto forcer = Make<ParamForcer>(R"(<param_forcer val="0.5"><multiple_params param="A"/>
                                       <multiple_params param="HostD"/></param_forcer>)");
    EXPECT_GE(forcer->GetActionId(), ActionSource::kFirstActionId);
    EXPECT_TRUE(fake.mWrites.empty()); // nothing applied at creation
    // HostD goes from 0.2 to 0.3 and the forcer answers with 0.5, which makes the two recorded
    // writes checked below.
    fake.Change(4, 0.3f);
    EXPECT_FLOAT_EQ(fake.Value(4), 0.5f);
    ASSERT_EQ(fake.mWrites.size(), 2u); // the host's change, the forced one, and no echo
    EXPECT_EQ(fake.mWrites[1].source, forcer->GetActionId());
    // A belongs to the same forcer but nobody changed it, so it keeps 0.2: only the parameter that
    // changed is set back.
    EXPECT_FLOAT_EQ(fake.Value(Internal(1)), 0.2f);
}

TEST_F(ActionsTest, ForcerValueText)
{
    // The value is the number at the front of the text: "0.5x" gives 0.5, and "abc" gives 0, which
    // lies in the range and is accepted. The range check refuses "nan" as well. In the refused
    // rows the third column is not read.
    struct Case
    {
        const char* val;
        bool accepted;
        float value;
    } cases[] = {{"0", true, 0.0f},     {"1", true, 1.0f},   {"0.5x", true, 0.5f}, {"abc", true, 0.0f},
                 {"-0.1", false, 0.0f}, {"1.5", false, 0.0f}, {"nan", false, 0.0f}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.val);
        const std::string xml = std::string("<param_forcer val=\"") + c.val + "\"/>";
        if (c.accepted)
            EXPECT_FLOAT_EQ(Make<ParamForcer>(xml)->GetValue(), c.value);
        else
            EXPECT_THROW(Make<ParamForcer>(xml), CException);
    }
    // The message prints the parsed number with six decimals, hence 1.500000 for the text 1.5.
    ExpectRefused([&] { Make<ParamForcer>(R"(<param_forcer val="1.5"/>)"); },
                  "ParamForcer: val attribute's value must be 0 <= x <= 1, but is 1.500000", "1.5");
}

TEST_F(ActionsTest, ProxyMirrorsEveryOtherMember)
{
    auto proxy = Make<ProxyParam>(R"(<proxy_param><multiple_params param="A"/><multiple_params param="HostD"/>
                                      <multiple_params param="C"/></proxy_param>)");
    // Store sets a value without adding to mWrites: the count of 2 below is made of HostD's change
    // and the write to A.
    fake.Store(Internal(3), 0.7f); // C already holds the value: not written
    // The change comes from the middle member, so the mirroring has to reach members on both sides
    // of it.
    fake.Change(4, 0.7f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(1)), 0.7f);
    ASSERT_EQ(fake.mWrites.size(), 2u);
    EXPECT_EQ(fake.mWrites[1].id, Internal(1));
    EXPECT_EQ(fake.mWrites[1].source, proxy->GetActionId());
}

TEST_F(ActionsTest, ProxyAcceptsOneHostParameterOnly)
{
    // Two internal parameters and no host one are accepted, so the host parameter is optional. The
    // root tag is p here, so the tag name is not a condition either.
    EXPECT_NO_THROW(Make<ProxyParam>(R"(<p><multiple_params param="A"/><multiple_params param="B"/></p>)"));
    ExpectRefused(
        [&] {
            // The two host parameters stand first and last with an internal one between them, so
            // the rule has to hold for the whole list and not only for neighbours.
            Make<ProxyParam>(R"(<p><multiple_params param="HostD"/><multiple_params param="A"/>
                                <multiple_params param="HostE"/></p>)");
        },
        "ParamForcer: Only one param should be vst(usualy the param used by engine) , others should be internal (",
        "two host parameters");
}

TEST_F(ActionsTest, LinkedAndReversedMembers)
{
    // B is reversed: it holds 1 - x when A and C hold x. The conversion works in both directions,
    // so moving B to 0.9 puts 0.1 in A and C.
    auto linked = Make<ParamLinked>(R"(<param_linked><param name="A"/><param name="B" reverse="1"/>
                                        <param name="C"/></param_linked>)");
    struct Case
    {
        uint32_t changed;
        float value;
        float a, b, c;
    } cases[] = {{Internal(1), 0.3f, 0.3f, 0.7f, 0.3f},
                 {Internal(2), 0.9f, 0.1f, 0.9f, 0.1f},
                 {Internal(1), 0.25f, 0.25f, 0.75f, 0.25f}};
    // The rows run in order on one group, each starting from the values the row before left. The
    // comparison has a tolerance because 1 - x is rounded in float.
    for (const Case& c : cases)
    {
        fake.Change(c.changed, c.value, ActionSource::kHostAutomation);
        EXPECT_NEAR(fake.Value(Internal(1)), c.a, 1e-6);
        EXPECT_NEAR(fake.Value(Internal(2)), c.b, 1e-6);
        EXPECT_NEAR(fake.Value(Internal(3)), c.c, 1e-6);
    }
    // The source of the answered change is passed on.
    for (const Write& w : fake.mWrites)
        EXPECT_EQ(w.source, ActionSource::kHostAutomation);
    // An equal propagated value writes nothing.
    const std::size_t writes = fake.mWrites.size();
    // After the last row C already holds 0.25, and so do A and, reversed, B with 0.75. The one
    // extra write is the change itself, which the fake records although the value is the same.
    fake.Change(Internal(3), 0.25f);
    EXPECT_EQ(fake.mWrites.size(), writes + 1);
}

TEST_F(ActionsTest, LinkedRules)
{
    // Host parameter of slot 0, no member, unknown child.
    EXPECT_THROW(Make<ParamLinked>(R"(<param_linked><param name="HostD"/></param_linked>)"), CException);
    EXPECT_THROW(Make<ParamLinked>(R"(<param_linked/>)"), CException);
    EXPECT_THROW(Make<ParamLinked>(R"(<param_linked><other/></param_linked>)"), CException);
    EXPECT_THROW(Make<ParamLinked>(R"(<param_linked link="A"><param name="B" reverse="1"/></param_linked>)"),
                 CException);
    // An unreadable flag value such as 2 is an error, while "true" is understood and gives the
    // null result checked next.
    EXPECT_THROW(Make<ParamLinked>(R"(<param_linked vintrix="2"><param name="B"/></param_linked>)"), CException);
    // Create gives a null pointer here instead of throwing, so a caller has to test the result
    // before using it.
    EXPECT_EQ(Make<ParamLinked>(R"(<param_linked vintrix="true"><param name="B"/></param_linked>)"), nullptr);
}

TEST_F(ActionsTest, LinkParameterAlignsOnTheFirstMember)
{
    auto linked = Make<ParamLinked>(R"(<param_linked link="C"><param name="A"/><param name="B"/></param_linked>)");
    // C still holds its initial 0.2, which does not count as linked.
    EXPECT_FALSE(linked->IsLinkActive());
    // A is set apart from B on purpose, so that the alignment further down shows which of the two
    // values wins.
    fake.Store(Internal(1), 0.6f);
    fake.Change(Internal(2), 0.1f); // not linked yet
    EXPECT_FLOAT_EQ(fake.Value(Internal(1)), 0.6f);
    // Switching the link on copies the first member's 0.6 over B's 0.1, although B was the last
    // one moved.
    fake.Change(Internal(3), 1.0f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(2)), 0.6f);
    fake.Change(Internal(3), 0.0f);
    // With the link off again A moves alone, and B keeps the 0.6 it got while linked.
    fake.Change(Internal(1), 0.2f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(2)), 0.6f);
}

TEST_F(ActionsTest, UnidirectionalAndPresetLoadingPropagateFromMastersOnly)
{
    auto linked = Make<ParamLinked>(R"(<param_linked unidirectional="1"><param name="A" master="1"/>
                                        <param name="B"/></param_linked>)");
    // B is not a master, so its 0.9 stays its own until the next change of A overwrites it with
    // 0.4.
    fake.Change(Internal(2), 0.9f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(1)), 0.2f);
    fake.Change(Internal(1), 0.4f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(2)), 0.4f);

    // This group works in both directions, yet during a preset load its master alone drives it.
    // The first group is still alive and has A as its master, so both actions are at work from
    // here on; the checks look at C and A.
    auto both = Make<ParamLinked>(R"(<param_linked><param name="C" master="1"/><param name="A"/></param_linked>)");
    fake.mPresetLoading = true;
    fake.Change(Internal(1), 0.8f, ActionSource::kPresetLoading); // not a master: kept
    EXPECT_FLOAT_EQ(fake.Value(Internal(3)), 0.2f);
    fake.Change(Internal(3), 0.5f, ActionSource::kPresetLoading); // master: propagates
    EXPECT_FLOAT_EQ(fake.Value(Internal(1)), 0.5f);
}

TEST_F(ActionsTest, LinkParameterSwitchesAUnidirectionalGroup)
{
    auto linked = Make<ParamLinked>(R"(<param_linked link="C" unidirectional="1"><param name="A" master="1"/>
                                        <param name="B"/></param_linked>)");
    fake.Store(Internal(1), 0.6f);
    fake.Change(Internal(3), 1.0f);
    EXPECT_TRUE(linked->IsLinkActive());
    EXPECT_FLOAT_EQ(fake.Value(Internal(2)), 0.6f); // aligned on the first member
    // Once linked, the group follows its master on every change, not just at the moment of
    // switching on.
    fake.Change(Internal(1), 0.3f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(2)), 0.3f);
    fake.Change(Internal(2), 0.9f); // not a master: drives nothing
    EXPECT_FLOAT_EQ(fake.Value(Internal(1)), 0.3f);
    fake.Change(Internal(3), 0.0f);
    EXPECT_FALSE(linked->IsLinkActive());
    // B still holds the 0.9 it was given by hand: neither switching the link off nor moving the
    // master afterwards touches it.
    fake.Change(Internal(1), 0.5f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(2)), 0.9f);

    // A preset load sets the link state of a one-way group too.
    fake.mPresetLoading = true;
    // The previous step left the link off, so the active state checked next can only come from
    // this change.
    fake.Change(Internal(3), 1.0f, ActionSource::kPresetLoading);
    EXPECT_TRUE(linked->IsLinkActive());
}

TEST_F(ActionsTest, SwapperCouplesTheSelectedProxy)
{
    // Three items share the range 0 to 1, so the value 1.0 set further down selects the last one,
    // index 2.
    fake.AddDiscrete(Internal(10), "Sel", {"x", "y", "z"});
    auto swapperXml = R"(<discrete_param_swapper selector_param="Sel" target_param="HostD">
                          <proxy_param title="A"/><proxy_param title="B"/><proxy_param title="C"/>
                        </discrete_param_swapper>)";
    auto swapper = Make<DiscreteParamSwapper>(swapperXml);
    // Before the selector's first change, proxy 0 is coupled.
    fake.Change(4, 0.4f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(1)), 0.4f);
    // On selection the value goes from the target to the newly coupled proxy: C takes HostD's 0.4,
    // and HostD does not take C's 0.2.
    fake.Change(Internal(10), 1.0f);
    EXPECT_EQ(swapper->GetCurrentIndex(), 2);
    EXPECT_FLOAT_EQ(fake.Value(Internal(3)), 0.4f);
    // Once coupled, the proxy drives the target too.
    fake.Change(Internal(3), 0.9f);
    EXPECT_FLOAT_EQ(fake.Value(4), 0.9f);
    // A was coupled at the start, but lost the target when the selector moved to C.
    fake.Change(Internal(1), 0.1f); // not coupled
    EXPECT_FLOAT_EQ(fake.Value(4), 0.9f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(1)), 0.1f);
}

TEST_F(ActionsTest, SwapperRules)
{
    fake.AddDiscrete(Internal(10), "Sel", {"x", "y", "z"});
    ExpectRefused(
        [&] {
            Make<DiscreteParamSwapper>(R"(<s selector_param="Sel" target_param="HostD"><proxy_param title="A"/>
                                          <proxy_param title="B"/></s>)");
        },
        "[DISCRETE PARAM SWAPPER] You should specify as much proxy_param (2) as items number in selector_param (3)",
        "two proxies for three items");
    // One item and one proxy agree in number, so the count rule is not what refuses this. The
    // target is an internal parameter and the proxy a host one, the reverse of the accepted
    // description.
    fake.AddDiscrete(Internal(11), "One", {"x"});
    EXPECT_THROW(Make<DiscreteParamSwapper>(R"(<s selector_param="One" target_param="A"><proxy_param title="HostE"/></s>)"),
                 CException);
}

class CustomablePresetTest : public ActionsTest
{
protected:
    // The base constructor has run by now, so A and B exist. Four items put item i at i / 3: 0,
    // 1/3, 2/3 and 1, with the custom item last.
    CustomablePresetTest()
    {
        fake.AddDiscrete(Internal(20), "Preset", {"p0", "p1", "p2", "custom"});
        fake.AddFloat(Internal(21), "Lock", 0.0f);
    }
    std::unique_ptr<CustomablePresetParam> MakePreset(const std::string& attributes)
    {
        // The attributes go into the root element. Empty pieces in a value list are dropped, so
        // "0.3,,0.4," gives 0.3 and 0.4. The fourth preset matches the custom item, which does not
        // apply it: the first test gets 0 there, not 1.
        return Make<CustomablePresetParam>("<c " + attributes + R"(><preset_param name="Preset"/>
            <param name="A"/><param name="B"/><lock_param name="Lock"/>
            <preset values="0.1,0.2"/><preset values="0.3,,0.4,"/>
            <preset><value value="0.5"/><value value="0.25 * 2"/></preset><preset values="1,1"/></c>)");
    }
};

TEST_F(CustomablePresetTest, PresetsCustomItemAndHandMoves)
{
    auto action = MakePreset("");
    fake.Change(Internal(20), 1.0f / 3.0f); // item 1
    EXPECT_FLOAT_EQ(fake.Value(Internal(1)), 0.3f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(2)), 0.4f);
    fake.Change(Internal(20), 1.0f); // custom: recall values are 0
    EXPECT_FLOAT_EQ(fake.Value(Internal(1)), 0.0f);
    fake.Change(Internal(20), 2.0f / 3.0f); // item 2
    // Moving a target by hand stores the recall values and selects the custom item.
    fake.Change(Internal(2), 0.9f);
    // The switch to the custom item does not bring back the zeros recalled earlier: A keeps 0.5
    // from item 2 and B the 0.9 set by hand.
    EXPECT_FLOAT_EQ(fake.Value(Internal(20)), 1.0f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(1)), 0.5f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(2)), 0.9f);
    EXPECT_EQ(action->GetRecallValues(), (std::vector<float>{0.5f, 0.9f}));
}

TEST_F(CustomablePresetTest, LockLoadingAndUndo)
{
    auto action = MakePreset("");
    // Half way up already counts as locked.
    fake.Change(Internal(21), 0.5f);
    EXPECT_TRUE(action->IsLocked());
    // Item 0 would put 0.1 in A; the lock keeps it at 0.2.
    fake.Change(Internal(20), 0.0f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(1)), 0.2f);
    fake.Change(Internal(21), 0.0f);
    // A change from a preset load only refreshes the recall values.
    fake.Store(Internal(1), 0.6f);
    // The source of the change is enough to mark the load, as mPresetLoading is not set here. B
    // was never changed, so its recalled value is the initial 0.2.
    fake.Change(Internal(20), 0.0f, ActionSource::kPresetLoading);
    EXPECT_FLOAT_EQ(fake.Value(Internal(1)), 0.6f);
    EXPECT_EQ(action->GetRecallValues(), (std::vector<float>{0.6f, 0.2f}));
    // While an undo is busy the preset is not applied: item 1 would put 0.3 in A.
    fake.mUndoBusy = true;
    fake.Change(Internal(20), 1.0f / 3.0f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(1)), 0.6f);
}

TEST_F(CustomablePresetTest, NoRecallAndCreationRules)
{
    auto action = MakePreset("no-recall=\"1\"");
    // With no-recall the custom item leaves the targets alone. Without it, the recall values would
    // replace this 0.7.
    fake.Store(Internal(1), 0.7f);
    fake.Change(Internal(20), 1.0f);
    EXPECT_FLOAT_EQ(fake.Value(Internal(1)), 0.7f);
    EXPECT_THROW(Make<CustomablePresetParam>(R"(<c><param name="A"/></c>)"), CException);
    // One affected parameter, but two values in the preset.
    EXPECT_THROW(Make<CustomablePresetParam>(
                     R"(<c><preset_param name="Preset"/><param name="A"/><preset values="0.2,0.5"/></c>)"),
                 CException);
    EXPECT_THROW(Make<CustomablePresetParam>(R"(<c><preset_param name="Preset"/><param name="A"/>
                                               <preset values="0.2"/><preset values="0.2"/></c>)"),
                 CException); // 4 items need 3 presets
    EXPECT_THROW(Make<CustomablePresetParam>(R"(<c><preset_param name="A"/></c>)"), CException); // not discrete
}

// Each description breaks the rule of its row and every rule after it: the
// error of the first broken rule is the one reported.
TEST_F(CustomablePresetTest, CreationErrorsComeInTheOrderOfTheChecks)
{
    struct Case
    {
        const char* xml;
        const char* message;
    };
    // The order fixed here is: a preset_param exists, the number of values fits, the preset
    // parameter is discrete, there are enough presets. The last row breaks the last rule alone,
    // with one preset for four items.
    const Case cases[] = {
        {R"(<c><param name="A"/><preset values="0.1,0.2"/></c>)",
         "[CustomablePresetParam] should declare one preset_param node"},
        {R"(<c><preset_param name="A"/><param name="A"/><preset values="0.1,0.2"/></c>)",
         "[CustomablePresetParam] not enough or too many values given in preset node according to the number of "
         "affected parameter given"},
        {R"(<c><preset_param name="A"/><param name="B"/><preset values="0.1"/></c>)",
         "[CustomablePresetParam] preset param must be discrete"},
        {R"(<c><preset_param name="Preset"/><param name="B"/><preset values="0.1"/></c>)",
         "[CustomablePresetParam] not enough preset nodes were given"},
    };
    for (const Case& c : cases)
    {
        // Stays in place when creation succeeds, so the comparison below fails with a readable
        // text.
        std::string message = "(no exception)";
        try
        {
            Make<CustomablePresetParam>(c.xml);
        }
        catch (const CException& e)
        {
            message = e.what();
        }
        // Compares the beginning only, so what() may carry more text behind the message. A shorter
        // message is no problem for substr, which stops at its end.
        EXPECT_EQ(message.substr(0, std::string(c.message).size()), c.message) << c.xml;
    }
}

} // namespace
} // namespace Korvane::WrapperLib::Testing
