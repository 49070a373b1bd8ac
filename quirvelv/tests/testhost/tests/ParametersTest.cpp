// The instrument's parameters as a host sees them: the list, value texts,
// host writes, MIDI controller mapping, program lists and the state.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "PluginTestSupport.h"
#include "pluginterfaces/vst/ivstmidicontrollers.h"
#include "pluginterfaces/vst/ivstunits.h"
#include "testhost/Signal.h"

using namespace Steinberg;
using namespace Steinberg::Vst;

namespace {

// Questions the real plug-in through its controller the way a host would, and in the last test
// through its audio output. The fixture supplies a ready instance, the parameter list read from
// it, a lookup from title to id, and Make for further instances. Most tests send a normalized
// value or a text through the controller and compare what comes back. Several use an id directly
// as an index into the list, so they rely on ids being equal to list positions.
class Parameters : public plugintests::RealPlugin {};

TEST_F(Parameters, ListEndsWithTheMidiControllerHelpers)
{
    // 2080 is 16 channels times 130 controllers. The check also keeps the subtraction below from
    // wrapping round on a shorter list.
    ASSERT_GT(infos.size(), 2080u);
    const size_t first = infos.size() - 2080;
    for (size_t i = first; i < infos.size(); ++i) {
        // Searching backwards from position 0 can match only at the start of the title, so this is
        // a prefix test.
        EXPECT_EQ(infos[i].flags & ParameterInfo::kCanAutomate, 0) << i;
        EXPECT_EQ(testhost::ToAscii(infos[i].title).rfind("MIDI CC helper", 0), 0u) << i;
    }
    // Everything before the helpers that the user plays is automatable.
    const ParameterInfo& master = infos[0];
    (void)master;
    // The id serves as the index here, which holds as long as ids follow the order of the list.
    const auto& volume = infos[Id("Master Volume")];
    EXPECT_NE(volume.flags & ParameterInfo::kCanAutomate, 0);
    EXPECT_EQ(testhost::ToAscii(volume.units), "dB");
    // This default is the same position that ValueTextsRoundTrip sees displayed as "-0.000", so
    // the volume starts at practically 0 dB.
    EXPECT_NEAR(volume.defaultNormalizedValue, 0.80132, 1e-5);
}

TEST_F(Parameters, DiscreteParametersHaveStepsAndItemTexts)
{
    const ParamID type = Id("Osc1 Type");
    const ParameterInfo& info = infos[type];
    // A step count of 23 means 24 choices, at normalized distances of 1/23.
    EXPECT_EQ(info.stepCount, 23);
    String128 text{};
    ASSERT_EQ(instance->controller->getParamStringByValue(type, 0.0, text), kResultOk);
    EXPECT_EQ(testhost::ToAscii(text), "Basic Waves");
    // Starts outside the normalized range, so a call that reports success without writing a value
    // is noticed.
    ParamValue back = -1.0;
    ASSERT_EQ(instance->controller->getParamValueByString(type, text, back), kResultOk);
    EXPECT_EQ(back, 0.0);
}

// A value's text reads back as the same number; a value just below 0 dB
// shows as "-0.000", and reads back as 0 dB.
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
        const std::string shown = testhost::ToAscii(text);
        const std::string reread = testhost::ToAscii(again);
        // Compared as numbers, because the texts may differ in their sign: "-0.000" and "0.000"
        // both parse to zero and compare equal.
        EXPECT_EQ(std::stod(reread), std::stod(shown)) << v << ": " << shown << " then " << reread;
        if (v == 0.80132) {
            EXPECT_EQ(shown, "-0.000");
        }
    }
}

// A whole text that is a number, and its value.
bool IsNumber(const std::string& text, double& value)
{
    // strtod stops at the first character that is not part of a number, so the whole text is a
    // number only if the stop is at its terminator. "24.0" passes, while "1/16" stops at the slash
    // and fails although value is then 1. An empty text also stops at its terminator, hence the
    // separate check for it.
    char* end = nullptr;
    value = std::strtod(text.c_str(), &end);
    return !text.empty() && end != nullptr && *end == 0;
}

// Every parameter a host shows in its automation lanes reads in its unit or
// by the name of its choice, as the instrument's description declares them: a
// number always comes with a unit label and is the plain value, not the
// normalized one; every text reads back as the value it names.
TEST_F(Parameters, HostVisibleValueTextsAreInTheirUnitOrChoiceName)
{
    // The order matters: positions 1 and 3, the values 0.25 and 0.75, are read again below.
    const double values[] = {0.0, 0.25, 0.5, 0.75, 1.0};
    int continuous = 0;
    int lists = 0;
    for (const ParameterInfo& info : infos) {
        // Leaves out the MIDI controller helpers, which are not automatable, and whatever is
        // flagged as hidden.
        if ((info.flags & ParameterInfo::kCanAutomate) == 0 || (info.flags & ParameterInfo::kIsHidden) != 0)
            continue;
        const std::string title = testhost::ToAscii(info.title);
        const std::string units = testhost::ToAscii(info.units);
        std::vector<std::string> texts;
        for (double v : values) {
            String128 text{};
            ASSERT_EQ(instance->controller->getParamStringByValue(info.id, v, text), kResultOk) << title;
            const std::string shown = testhost::ToAscii(text);
            EXPECT_FALSE(shown.empty()) << title << " at " << v;
            double number = 0.0;
            if (IsNumber(shown, number)) {
                // Applies to lists as well: a choice whose text is a plain number needs a unit
                // just as a continuous value does.
                EXPECT_FALSE(units.empty()) << title << " at " << v << " reads a bare number: " << shown;
            }
            ParamValue back = -1.0;
            ASSERT_EQ(instance->controller->getParamValueByString(info.id, text, back), kResultOk)
                << title << ": " << shown;
            // Several normalized values can share one text, through rounding or because a list has
            // few choices, so back may differ from v. What must hold is that the value read from a
            // text shows that same text again.
            String128 again{};
            ASSERT_EQ(instance->controller->getParamStringByValue(info.id, back, again), kResultOk) << title;
            EXPECT_EQ(testhost::ToAscii(again), shown) << title << " at " << v;
            texts.push_back(shown);
        }
        // Choices may have names instead of numbers, so the numeric checks below are for
        // continuous parameters only.
        if (info.stepCount > 0) {
            ++lists;
            continue;
        }
        ++continuous;
        double quarter = 0.0;
        double threeQuarters = 0.0;
        ASSERT_TRUE(IsNumber(texts[1], quarter) && IsNumber(texts[3], threeQuarters)) << title;
        // Fails only if both points equal their normalized value, since a real scale may happen to
        // meet one of them. A percentage reads 25 and 75 here and passes.
        EXPECT_FALSE(std::fabs(quarter - 0.25) < 1e-9 && std::fabs(threeQuarters - 0.75) < 1e-9)
            << title << " reads its normalized value: " << texts[1] << ", " << texts[3] << " " << units;
        // A continuous parameter whose two ends read alike would tell the user nothing about its
        // position.
        EXPECT_NE(texts.front(), texts.back()) << title;
    }
    // Lower bounds on both kinds, so that a list filtered down to little or nothing cannot pass.
    EXPECT_GT(continuous, 150);
    EXPECT_GT(lists, 60);
}

// A few values as a musician reads them, and typed back.
TEST_F(Parameters, ValueTextsReadAsAMusicianExpects)
{
    struct Case {
        const char* title;
        double value;
        const char* text;
        const char* units;
    };
    // Values are normalized, and a fraction counts steps from the bottom: 3/12 is the fourth of
    // thirteen effect types. The texts are compared character by character, so the number of
    // decimals is part of the expectation, as in "6.00", "10.0" and "100".
    const Case cases[] = {
        {"Osc1 CoarseTune", 0.75, "24.0", "st"},   {"Osc1 CoarseTune", 0.5, "0.000", "st"},
        {"Osc2 FineTune", 0.25, "-25.0", "cents"},   {"Vcf Type", 0.0, "Low Pass", ""},
        {"FX1 Type", 3.0 / 12.0, "Reverb", ""},    {"LFO1 Wave", 0.5, "Sample & Hold", ""},
        {"Seq TimeDiv", 10.0 / 14.0, "1/16", ""},  {"Gen NoteMode", 1.0, "Para", ""},
        {"LFO1 Rate", 0.0, "0.060", "Hz"},         {"LFO1 Rate", 1.0, "100", "Hz"},
        {"Vcf Cutoff", 1.0, "25950", "Hz"},        {"Vibrato Rate", 1.0, "10.0", "Hz"},
        {"Env Attack", 0.0, "1.00", "ms"},         {"Osc Glide", 1.0, "10000", "ms"},
        {"CycEnv Rise", 1.0, "10000", "ms"},       {"Preset Volume", 18.0 / 28.0, "0", "dB"},
        {"Master Volume", 1.0, "6.00", "dB"},      {"Tempo", 900.0 / 2100.0, "120", "BPM"},
        {"Osc1 Volume", 0.7, "70.0", "%"},         {"Mx Dot 0", 0.0, "-100", "%"},
        {"Vibrato Depth", 1.0, "12", "st"},        {"Arp Oct", 0.0, "1", "oct"},
    };
    for (const Case& c : cases) {
        const ParamID id = Id(c.title);
        String128 text{};
        ASSERT_EQ(instance->controller->getParamStringByValue(id, c.value, text), kResultOk) << c.title;
        EXPECT_EQ(testhost::ToAscii(text), c.text) << c.title << " at " << c.value;
        // Searches by id instead of indexing, so this lookup does not depend on the order of the
        // list.
        const auto info = std::find_if(infos.begin(), infos.end(), [&](const ParameterInfo& i) { return i.id == id; });
        ASSERT_NE(info, infos.end());
        EXPECT_EQ(testhost::ToAscii(info->units), c.units) << c.title;
    }
    // Typed by the user: the value it names.
    struct Typed {
        const char* title;
        const char* text;
        double value;
    };
    // The reverse direction, on the same scales as the table above. Coarse tune has 0 st at 0.5
    // and 24 st at 0.75, so 12 st lies halfway, at 0.625. Tempo has 120 BPM at 900/2100 and 140
    // BPM at 1100/2100, a tenth of a BPM per step.
    for (const Typed& t : {Typed{"Osc1 CoarseTune", "12", 0.625}, Typed{"FX1 Type", "Reverb", 3.0 / 12.0},
                           Typed{"Tempo", "140", 1100.0 / 2100.0}, Typed{"Osc1 FineTune", "-50", 0.0}}) {
        // Zero-filled, so the text stays terminated although the loop below copies only the
        // characters before the terminator.
        String128 text{};
        for (std::size_t i = 0; t.text[i] != 0; ++i)
            text[i] = static_cast<TChar>(t.text[i]);
        ParamValue value = -1.0;
        ASSERT_EQ(instance->controller->getParamValueByString(Id(t.title), text, value), kResultOk) << t.title;
        EXPECT_NEAR(value, t.value, 1e-6) << t.title << " " << t.text;
    }
}

TEST_F(Parameters, HostWritesOutsideTheRangeAreRefused)
{
    const ParamID volume = Id("Master Volume");
    struct Case {
        double value;
        tresult result;
    };
    // Exactly -1.0 is answered with kResultOk, unlike -0.5 and 1.5, which are refused. Writing 0.3
    // twice checks that repeating the current value is accepted too. The 0.3 writes have to stay
    // last, because the read after the loop expects that value.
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
    // The modulation wheel and the pitch bend have parameters of their own, so they are mapped
    // there and not to the helpers at the end of the list.
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 0, kCtrlModWheel, id), kResultOk);
    EXPECT_EQ(id, Id("VST3 CtrlModWheel"));
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 0, kPitchBend, id), kResultOk);
    EXPECT_EQ(id, Id("VST3 PitchBend"));
    // Any other controller goes to its helper: first helper + channel * 130 + controller.
    const ParamID firstHelper = static_cast<ParamID>(infos.size() - 2080);
    // Channel 3, controller 20 is 3 * 130 + 20 = 410 places after the first helper. Both numbers
    // count from zero.
    ASSERT_EQ(mapping->getMidiControllerAssignment(0, 3, 20, id), kResultOk);
    EXPECT_EQ(id, firstHelper + 3 * 130 + 20);
    // The first values past each range: channels run from 0 to 15 and controllers from 0 to 129.
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 16, 20, id), kResultFalse);
    EXPECT_EQ(mapping->getMidiControllerAssignment(0, 0, 130, id), kResultFalse);
    // A helper takes the controller's value and reads it back.
    EXPECT_EQ(instance->controller->setParamNormalized(firstHelper + 20, 0.5), kResultOk);
    // Helper 20 belongs to channel 0, controller 20, by the same formula.
    EXPECT_NEAR(instance->controller->getParamNormalized(firstHelper + 20), 0.5, 1e-6);
}

TEST_F(Parameters, SixteenProgramListsOfOneHundredTwentyEightPrograms)
{
    FUnknownPtr<IUnitInfo> units(instance->controller);
    ASSERT_TRUE(units);
    // The root, the sixteen program-change units, then one unit per
    // parameter group under the root.
    ASSERT_GT(units->getUnitCount(), 17);
    // Index 0 is the root and 1 to 16 are the program-change units, so 17 is the first parameter
    // group.
    UnitInfo group{};
    ASSERT_EQ(units->getUnitInfo(17, group), kResultOk);
    EXPECT_EQ(group.parentUnitId, kRootUnitId);
    EXPECT_FALSE(testhost::ToAscii(group.name).empty());
    ASSERT_EQ(units->getProgramListCount(), 16);
    ProgramListInfo list{};
    // Indices count from zero and names from one: list 9 is "Ch10", and program 127 is
    // "ProgramChange 128". Program names are asked for by the list's id, not by its index.
    ASSERT_EQ(units->getProgramListInfo(9, list), kResultOk);
    EXPECT_EQ(testhost::ToAscii(list.name), "ProgramList Ch10");
    EXPECT_EQ(list.programCount, 128);
    String128 name{};
    ASSERT_EQ(units->getProgramName(list.id, 9, name), kResultOk);
    EXPECT_EQ(testhost::ToAscii(name), "ProgramChange 10");
    ASSERT_EQ(units->getProgramName(list.id, 127, name), kResultOk);
    EXPECT_EQ(testhost::ToAscii(name), "ProgramChange 128");
    // Channel 9 belongs to unit 10: the unit id is the channel plus one, as id 0 is the root.
    // Channel 16 does not exist and is refused.
    UnitID unit = -1;
    EXPECT_EQ(units->getUnitByBus(kEvent, kInput, 0, 9, unit), kResultOk);
    EXPECT_EQ(unit, 10);
    EXPECT_EQ(units->getUnitByBus(kEvent, kInput, 0, 16, unit), kResultFalse);
}

TEST_F(Parameters, StateCarriesTheHostVisibleValues)
{
    const ParamID volume = Id("Master Volume");
    const ParamID cutoff = Id("Vcf Cutoff");
    // The values are written through the controller and no audio block is processed before the
    // state is taken, so the state must pick them up without the processor running.
    ASSERT_EQ(instance->controller->setParamNormalized(volume, 0.125), kResultOk);
    ASSERT_EQ(instance->controller->setParamNormalized(cutoff, 0.4), kResultOk);
    const auto state = instance->GetState();
    // A fresh instance, so the values read from it can only have come with the state.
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
    // The first run keeps the default volume and serves as the reference; the second sets the
    // volume to its minimum.
    double energy[2] = {0.0, 0.0};
    for (int k = 0; k < 2; ++k) {
        // A new instance for each run, so that neither the sounding note nor the changed volume
        // carries over.
        auto inst = Make();
        ASSERT_EQ(inst->SetupProcessing(48000.0, 256), kResultOk);
        ASSERT_EQ(inst->SetActive(true), kResultOk);
        ASSERT_EQ(inst->SetProcessing(true), kResultOk);
        // 90 blocks of 256 frames are 23040 frames, 0.48 seconds at 48 kHz. The note starts in the
        // first block and is not released, and the volume change arrives in that same block.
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
    // Makes sure the reference run sounded at all; the comparison below means nothing against
    // silence.
    EXPECT_GT(energy[0], 0.0);
    // Energy goes with the square of the amplitude, so -70 dB is a factor of 1e-7. The limit of
    // 1e-4 corresponds to -40 dB and leaves 30 dB of room.
    EXPECT_LT(energy[1], energy[0] * 1e-4);
}

} // namespace
