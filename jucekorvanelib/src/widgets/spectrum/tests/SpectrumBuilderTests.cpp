// The three element names through the real builder: built as their widgets
// from a GUI description, bound to the builder's feedback streams, no longer
// standing in; a stream parameter holding other bytes binds nothing; a
// refused element fails the build with its message.
#include <gtest/gtest.h>

#include "BuilderTestSupport.h"
#include "SpectrumTestSupport.h"
#include "jucekorvanelib/widgets/spectrum/EQSpectrum.h"
#include "jucekorvanelib/widgets/spectrum/LoFiFilterScreen.h"

namespace SpectrumTest {
namespace {

using namespace Korvane::JuceKorvaneLib;
using namespace Korvane::JuceKorvaneLib::DeclarativeUI;

// Everything Prepare sets lives on the current builder object, so a test that calls NewBuilder has
// to call Prepare again before it builds. The lookup belongs to the fixture and is not emptied: a
// second Prepare adds two more streams behind the first two.
class SpectrumBuilderTest : public BuilderTest::BuilderFixture
{
protected:
    // Sets up parameters 1 to 3 as stream parameters and 10 to 18 as plain controls. It must run
    // before Build, since the descriptions refer to these parameters by name.
    void Prepare()
    {
        // The test builder registers the names as the product does.
        builder->SetFeedbackStreamLookup(&lookup);
        TestStream* a = lookup.Add(48000.0f);
        TestStream* b = lookup.Add(48000.0f);
        for (const auto& [id, name, stream] :
             std::vector<std::tuple<int, std::string, TestStream*>>{{1, "in", a}, {2, "out", b}, {3, "junk", nullptr}}) {
            builder->AddParam(id, name, {}, 0.0f);
            BuilderTest::ParamState& p = builder->params[id];
            p.dataSize = 8;
            p.stream = true;
            // The junk value has the right length and the stream flag, so it passes as a stream
            // parameter; only the search for its address in the lookup can turn it down.
            p.bytes = stream != nullptr ? AddressBytes(stream) : std::string("\x11\x22\x33\x44\x55\x66\x77\x88", 8);
        }
        const char* controls[] = {"freq", "freq-cont", "jitter", "pre-filter-on", "pre-filter-freq", "post-filter-on",
                                  "post-filter-freq", "lp", "hp"};
        // The order of the names gives the ids: "freq" is 10, "lp" is 17 and "hp" is 18.
        for (int i = 0; i < 9; ++i)
            builder->AddParam(10 + i, controls[i], {}, 0.5f);
    }
    TestLookup lookup;
};

TEST_F(SpectrumBuilderTest, TheElementsBuildTheirWidgetsAndBindLiveStreamsOnly)
{
    Prepare();
    // A single stream can be named by the element's own param attribute, as "junk" does; several
    // go into multiple_params children, which the equaliser and the lo-fi screen tell apart by
    // title rather than by order.
    ASSERT_TRUE(Build(R"(<rootnode><components>
        <spectrum title="spec" x="0" y="0" w="300" h="100">
          <multiple_params param="in"/><multiple_params param="out"/></spectrum>
        <spectrum title="junk" x="0" y="100" w="300" h="100" param="junk"/>
        <eq_spectrum title="eq" x="0" y="200" w="300" h="100" nb-spectrum-streams="1" filter-curve-type="simple-hp-lp">
          <multiple_params param="in" title="Spectrum Stream 1"/>
          <multiple_params param="lp" title="Low Pass Frequency"/>
          <multiple_params param="hp" title="High Pass Frequency"/></eq_spectrum>
        <filterscreen_lofi title="lofi" x="0" y="300" w="300" h="100">
          <multiple_params param="in" title="audio-input"/><multiple_params param="out" title="audio-output"/>
          <multiple_params param="freq" title="freq"/><multiple_params param="freq-cont" title="freq-cont"/>
          <multiple_params param="jitter" title="jitter"/><multiple_params param="pre-filter-on" title="pre-filter-on"/>
          <multiple_params param="pre-filter-freq" title="pre-filter-freq"/>
          <multiple_params param="post-filter-on" title="post-filter-on"/>
          <multiple_params param="post-filter-freq" title="post-filter-freq"/></filterscreen_lofi>
      </components></rootnode>)"))
        << Error();
    // The casts give null for any other component type, so the assertions below catch an element
    // that was built as something else before its pointer is used.
    auto* spec = dynamic_cast<Spectrum*>(Comp("spec"));
    auto* junk = dynamic_cast<Spectrum*>(Comp("junk"));
    auto* eq = dynamic_cast<EQSpectrum*>(Comp("eq"));
    auto* lofi = dynamic_cast<LoFiFilterScreen*>(Comp("lofi"));
    ASSERT_NE(spec, nullptr);
    ASSERT_NE(junk, nullptr);
    ASSERT_NE(eq, nullptr);
    ASSERT_NE(lofi, nullptr);
    EXPECT_EQ(spec->GetChannelCount(), 2u);
    EXPECT_TRUE(spec->IsChannelBound(0));
    EXPECT_TRUE(spec->IsChannelBound(1));
    EXPECT_FALSE(junk->IsChannelBound(0));
    EXPECT_TRUE(eq->IsChannelBound(0));
    EXPECT_TRUE(lofi->IsChannelBound(0));
    EXPECT_TRUE(lofi->IsChannelBound(1));
    EXPECT_EQ(eq->GetCurveType(), EQSpectrum::CurveType::SimpleHpLp);
    // Fed, the bound analyser reads; the unbound one reads nothing.
    lookup.streams[0]->Write(Sine(1000.0f, 48000.0f, 20000));
    lookup.streams[1]->Write(Sine(1000.0f, 48000.0f, 20000));
    // The 20000 samples written are more than the default frame of 16384, so a single pull can
    // complete a frame.
    EXPECT_GT(spec->Pull(), 0u);
    EXPECT_EQ(junk->Pull(), 0u);
    const std::vector<std::string> standIns = builder->StandInElementNames();
    for (const char* name : {"spectrum", "eq_spectrum", "filterscreen_lofi"})
        EXPECT_EQ(std::count(standIns.begin(), standIns.end(), name), 0) << name;
}

TEST_F(SpectrumBuilderTest, ARefusedElementFailsTheBuild)
{
    Prepare();
    // The bytes and the stream flag stay as Prepare left them, so the refusal rests on the data
    // size alone.
    builder->params[3].dataSize = 0;  // "junk" is a value parameter now
    EXPECT_FALSE(Build(R"(<rootnode><components>
        <spectrum title="spec" x="0" y="0" w="300" h="100" param="junk"/></components></rootnode>)"));
    EXPECT_NE(Error().find("Spectrum : junk param must be a stream data."), std::string::npos) << Error();
    // The second case starts from a fresh builder, so the error text it checks cannot be left over
    // from the first.
    NewBuilder();
    Prepare();
    EXPECT_FALSE(Build(R"(<rootnode><components>
        <eq_spectrum title="eq" x="0" y="0" w="300" h="100" nb-spectrum-streams="1" filter-curve-type="simple-hp-lp">
          <multiple_params param="in" title="Spectrum Stream 2"/>
          <multiple_params param="lp" title="Low Pass Frequency"/>
          <multiple_params param="hp" title="High Pass Frequency"/></eq_spectrum></components></rootnode>)"));
    // With nb-spectrum-streams at 1 the only valid title is "Spectrum Stream 1"; the message has
    // to carry the element's title and the stream number that is out of range.
    EXPECT_NE(Error().find("eq: Spectrum Stream 2 names stream 2"), std::string::npos) << Error();
}

}  // namespace
}  // namespace SpectrumTest
