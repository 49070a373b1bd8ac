// The instrument's parameters as a host sees them: the list, value texts,
// host writes, MIDI controller mapping, program lists and the state.
#include <cmath>
#include <cstring>
#include <map>
#include <string>

#include "PluginTestSupport.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "testhost/Signal.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

class Parameters : public plugintests::RealPlugin {};

TEST_F(Parameters, ListEndsWithTheMidiControllerHelpers)
{
    ASSERT_GT(infos.size(), 2080u);
    const size_t first = infos.size() - 2080;
    for (size_t i = first; i < infos.size(); ++i) {
        EXPECT_EQ(infos[i].flags & ParameterInfo::kCanAutomate, 0) << i;
        EXPECT_EQ(testhost::ToAscii(infos[i].title).rfind("MIDI CC helper", 0), 0u) << i;
    }
    // Everything before the helpers that the user plays is automatable.
    const ParameterInfo& master = infos[0];
    (void)master;
    const auto& volume = infos[Id("Master Volume")];
    EXPECT_NE(volume.flags & ParameterInfo::kCanAutomate, 0);
    EXPECT_EQ(testhost::ToAscii(volume.units), "dB");
    EXPECT_NEAR(volume.defaultNormalizedValue, 0.80132, 1e-5);
}

TEST_F(Parameters, DiscreteParametersHaveStepsAndItemTexts)
{
    const ParamID type = Id("Osc1 Type");
    const ParameterInfo& info = infos[type];
    EXPECT_EQ(info.stepCount, 23);
    String128 text{};
    ASSERT_EQ(instance->controller->getParamStringByValue(type, 0.0, text), kResultOk);
    EXPECT_EQ(testhost::ToAscii(text), "Basic Waves");
    ParamValue back = -1.0;
    ASSERT_EQ(instance->controller->getParamValueByString(type, text, back), kResultOk);
    EXPECT_EQ(back, 0.0);
}

TEST_F(Parameters, ValueTextsRoundTrip)
{
    const ParamID volume = Id("Master Volume");
    for (double v : {0.0, 0.25, 0.80132, 1.0}) {
        String128 text{};
        ASSERT_EQ(instance->controller->getParamStringByValue(volume, v, text), kResultOk);
        ParamValue back = -1.0;
        ASSERT_EQ(instance->controller->getParamValueByString(volume, text, back), kResultOk) << testhost::ToAscii(text);
        String128 again{};
        instance->controller->getParamStringByValue(volume, back, again);
        EXPECT_EQ(testhost::ToAscii(again), testhost::ToAscii(text)) << v;
    }
}

TEST_F(Parameters, HostWritesOutsideTheRangeAreRefused)
{
    const ParamID volume = Id("Master Volume");
    struct Case {
        double value;
        tresult result;
    };
    for (const Case& c : {Case{-1.0, kResultOk}, Case{-0.5, kResultFalse}, Case{1.5, kResultFalse},
                          Case{0.3, kResultOk}, Case{0.3, kResultOk}}) {
        EXPECT_EQ(instance->controller->setParamNormalized(volume, c.value), c.result) << c.value;
    }
    // Written values read back at once; refused ones changed nothing.
    EXPECT_NEAR(instance->controller->getParamNormalized(volume), 0.3, 1e-6);
}

TEST_F(Parameters, MidiControllersMapToTheirParameters)
{
    FUnknownPtr<IMidiMapping> mapping(instance->controller);
    ASSERT_TRUE(mapping);
    ParamID id = 0;
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 0, kCtrlModWheel, id), kResultOk);
    EXPECT_EQ(id, Id("VST3 CtrlModWheel"));
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 0, kPitchBend, id), kResultOk);
    EXPECT_EQ(id, Id("VST3 PitchBend"));
    // Any other controller goes to its helper: first helper + channel * 130 + controller.
    const ParamID firstHelper = static_cast<ParamID>(infos.size() - 2080);
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 3, 20, id), kResultOk);
    EXPECT_EQ(id, firstHelper + 3 * 130 + 20);
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 16, 20, id), kResultFalse);
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, 130, id), kResultFalse);
    // A helper takes the controller's value and reads it back.
    EXPECT_EQ(instance->controller->setParamNormalized(firstHelper + 20, 0.5), kResultOk);
    EXPECT_NEAR(instance->controller->getParamNormalized(firstHelper + 20), 0.5, 1e-6);
}

TEST_F(Parameters, SixteenProgramListsOfOneHundredTwentyEightPrograms)
{
    FUnknownPtr<IUnitInfo> units(instance->controller);
    ASSERT_TRUE(units);
    EXPECT_EQ(units->getUnitCount(), 17);
    ASSERT_EQ(units->getProgramListCount(), 16);
    ProgramListInfo list{};
    ASSERT_EQ(units->getProgramListInfo(9, list), kResultOk);
    EXPECT_EQ(testhost::ToAscii(list.name), "ProgramList Ch10");
    EXPECT_EQ(list.programCount, 128);
    String128 name{};
    ASSERT_EQ(units->getProgramName(list.id, 9, name), kResultOk);
    EXPECT_EQ(testhost::ToAscii(name), "ProgramChange 10");
    ASSERT_EQ(units->getProgramName(list.id, 127, name), kResultOk);
    EXPECT_EQ(testhost::ToAscii(name), "ProgramChange 128");
    UnitID unit = -1;
    EXPECT_EQ(units->getUnitByBus(kEvent, kInput, 0, 9, unit), kResultOk);
    EXPECT_EQ(unit, 10);
    EXPECT_EQ(units->getUnitByBus(kEvent, kInput, 0, 16, unit), kResultFalse);
}

TEST_F(Parameters, StateCarriesTheHostVisibleValues)
{
    const ParamID volume = Id("Master Volume");
    const ParamID cutoff = Id("Vcf Cutoff");
    ASSERT_EQ(instance->controller->setParamNormalized(volume, 0.125), kResultOk);
    ASSERT_EQ(instance->controller->setParamNormalized(cutoff, 0.4), kResultOk);
    const auto state = instance->GetState();
    auto other = Make();
    ASSERT_EQ(other->SetState(state), kResultOk);
    EXPECT_NEAR(other->controller->getParamNormalized(volume), 0.125, 1e-6);
    EXPECT_NEAR(other->controller->getParamNormalized(cutoff), 0.4, 1e-6);
    // The chunk is the preset archive; the restored instance writes it back
    // byte for byte.
    EXPECT_EQ(std::string(state.begin(), state.begin() + 25), "22 serialization::archive");
    EXPECT_EQ(other->GetState(), state);
}

TEST_F(Parameters, HostAutomationReachesTheEngine)
{
    // The master volume at its minimum (-70 dB) against 0 dB: a held note
    // must be far quieter.
    const ParamID volume = Id("Master Volume");
    double energy[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k) {
        auto inst = Make();
        ASSERT_EQ(inst->SetupProcessing(48000.0, 256), kResultOk);
        ASSERT_EQ(inst->SetActive(true), kResultOk);
        ASSERT_EQ(inst->SetProcessing(true), kResultOk);
        for (int block = 0; block < 90; ++block) {
            testhost::EventList events;
            testhost::ParameterChanges changes;
            if (block == 0) {
                events.NoteOn(0, 60, 0.8f);
                if (k == 1)
                    changes.Add(volume, 0, 0.0);
            }
            ASSERT_EQ(inst->Process(256, &events, &changes), kResultOk);
            for (float x : inst->outputs[0].channels[0])
                energy[k] += static_cast<double>(x) * x;
        }
    }
    EXPECT_GT(energy[0], 0.0);
    EXPECT_LT(energy[1], energy[0] * 1e-4);
}

} // namespace
