// The instrument's four macro knobs as a host sees them: listed, automatable,
// moved by the host and carried by the state with their mapping parameters.
#include <algorithm>
#include <chrono>
#include <cctype>
#include <cmath>
#include <cstdint>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "PluginTestSupport.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

class Macros : public plugintests::RealPlugin {};

// The message thread carries a macro's move to its targets: the host-visible
// value of a target is read once it has arrived (or after five seconds).
double Arrived(IEditController* c, ParamID id, double expected)
{
    for (int i = 0; i < 500 && std::fabs(c->getParamNormalized(id) - expected) > 1e-5; ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    return c->getParamNormalized(id);
}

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
    // The init patch's cutoff is fully open and stays at the top of
    // Brightness's range; "Time" drives the envelope, not the filter.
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

// A fresh instance maps each macro to its default destinations: "Brightness"
// drives the filter resonance from 0 (macro at 0) to 0.4 (macro at 1).
TEST_F(Macros, FreshInstanceMacroMovesItsDefaultTarget)
{
    const ParamID brightness = Id("Brightness");
    const ParamID resonance = Id("Vcf Resonance");
    const ParamID cutoff = Id("Vcf Cutoff");
    auto* c = instance->controller;
    ASSERT_EQ(c->getParamNormalized(resonance), 0.0);
    for (const auto& [macro, expected] : {std::pair{1.0, 0.4}, {0.5, 0.2}, {0.0, 0.0}, {0.75, 0.3}}) {
        ASSERT_EQ(c->setParamNormalized(brightness, macro), kResultOk);
        EXPECT_NEAR(Arrived(c, resonance, expected), expected, 1e-5) << "Brightness at " << macro;
        EXPECT_EQ(c->getParamNormalized(cutoff), 1.0) << "Brightness at " << macro;
    }

    // The next state carries the moved target and the mapping: a second
    // instance restored from it shows the same values and moves on from there.
    auto other = Make();
    ASSERT_EQ(other->SetState(instance->GetState()), kResultOk);
    EXPECT_NEAR(Arrived(other->controller, brightness, 0.75), 0.75, 1e-6);
    EXPECT_NEAR(Arrived(other->controller, resonance, 0.3), 0.3, 1e-5);
    ASSERT_EQ(other->controller->setParamNormalized(brightness, 0.0), kResultOk);
    EXPECT_NEAR(Arrived(other->controller, resonance, 0.0), 0.0, 1e-5);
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

// The value a state chunk stores for a data parameter (text archive: the
// name, then the value's length and its bytes), cut at its first zero byte;
// nullopt when the chunk has no such entry.
std::optional<std::string> DataValue(const std::vector<std::uint8_t>& chunk, const std::string& name)
{
    const std::string text(chunk.begin(), chunk.end());
    const std::string key = std::to_string(name.size()) + " " + name + " ";
    const auto at = text.find(key);
    if (at == std::string::npos)
        return std::nullopt;
    std::size_t pos = at + key.size();
    std::size_t length = 0;
    while (pos < text.size() && std::isdigit(static_cast<unsigned char>(text[pos])))
        length = length * 10 + static_cast<std::size_t>(text[pos++] - '0');
    if (pos >= text.size() || text[pos] != ' ' || pos + 1 + length > text.size())
        return std::nullopt;
    std::string value = text.substr(pos + 1, length);
    return value.substr(0, value.find('\0'));
}

// The macros are named after their default destinations; the names and the
// targets of every macro mapping travel in the state chunk and come back the
// same from an instance restored from it.
TEST_F(Macros, NamesAndTargetsTravelInTheStateChunk)
{
    const auto state = instance->GetState();
    const char* names[] = {"Brightness", "Timbre", "Time", "Movement"};
    for (int m = 1; m <= 4; ++m)
        EXPECT_EQ(DataValue(state, "Macro" + std::to_string(m) + "_Name"), std::string(names[m - 1])) << m;
    auto other = Make();
    ASSERT_EQ(other->SetState(state), kResultOk);
    const auto again = other->GetState();
    for (int m = 1; m <= 4; ++m) {
        EXPECT_EQ(DataValue(again, "Macro" + std::to_string(m) + "_Name"), std::string(names[m - 1])) << m;
        for (int j = 1; j <= 8; ++j) {
            const std::string mapping = "Macro" + std::to_string(m) + "_Mapped" + std::to_string(j);
            const auto stored = DataValue(state, mapping);
            ASSERT_TRUE(stored.has_value()) << mapping;
            EXPECT_EQ(DataValue(again, mapping), stored) << mapping;
        }
    }
}

}  // namespace
