// The instrument's four macro knobs as a host sees them: listed, automatable,
// moved by the host and carried by the state with their mapping parameters.
#include <algorithm>
#include <string>

#include "PluginTestSupport.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

class Macros : public plugintests::RealPlugin {};

TEST_F(Macros, FourAutomatableMacroKnobs)
{
    for (const char* name : {"Brightness", "Timbre", "Time", "Movement"}) {
        const ParamID id = Id(name);
        const auto it = std::find_if(infos.begin(), infos.end(), [&](const ParameterInfo& i) { return i.id == id; });
        ASSERT_NE(it, infos.end()) << name;
        EXPECT_NE(it->flags & ParameterInfo::kCanAutomate, 0) << name;
        EXPECT_EQ(instance->controller->getParamNormalized(id), 0.0) << name;
    }
}

TEST_F(Macros, HostMovesAMacroAndTheStateKeepsIt)
{
    const ParamID brightness = Id("Brightness");
    const ParamID time = Id("Time");
    const ParamID cutoff = Id("Vcf Cutoff");
    const double cutoffBefore = instance->controller->getParamNormalized(cutoff);
    // 0.0 is the macro's default: a write back to it while the earlier
    // writes are still on their way to the stored values must not be lost.
    for (double v : {0.25, 1.0, 0.0, 0.7}) {
        ASSERT_EQ(instance->controller->setParamNormalized(brightness, v), kResultOk);
        EXPECT_NEAR(instance->controller->getParamNormalized(brightness), v, 1e-6);
    }
    ASSERT_EQ(instance->controller->setParamNormalized(time, 0.4), kResultOk);
    // Without an assigned mapping the macro leaves the other parameters alone.
    EXPECT_EQ(instance->controller->getParamNormalized(cutoff), cutoffBefore);

    const auto state = instance->GetState();
    // The state carries the mapping parameters of the macros and controls.
    const std::string text(state.begin(), state.end());
    for (const char* name : {"Macro1_Mapped1", "Macro4_Mapped8", "__HW_Mapped__19", "Macro2_Amount3"})
        EXPECT_NE(text.find(name), std::string::npos) << name;
    auto other = Make();
    ASSERT_EQ(other->SetState(state), kResultOk);
    EXPECT_NEAR(other->controller->getParamNormalized(brightness), 0.7, 1e-6);
    EXPECT_NEAR(other->controller->getParamNormalized(time), 0.4, 1e-6);
}

TEST_F(Macros, QuickHostWritesEndingOnTheDefaultEndOnTheDefault)
{
    const ParamID brightness = Id("Brightness");
    for (double v : {0.25, 1.0, 0.0})
        ASSERT_EQ(instance->controller->setParamNormalized(brightness, v), kResultOk);
    EXPECT_EQ(instance->controller->getParamNormalized(brightness), 0.0);
    auto other = Make();
    ASSERT_EQ(other->SetState(instance->GetState()), kResultOk);
    EXPECT_EQ(other->controller->getParamNormalized(brightness), 0.0);
    EXPECT_EQ(instance->controller->getParamNormalized(brightness), 0.0);
}

}  // namespace
