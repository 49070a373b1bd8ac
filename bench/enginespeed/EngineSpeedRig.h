// The engine library played as the plug-in plays it (loaded at run time,
// preferred engine block, parameters by their reported names, MIDI notes),
// with the patches the speed figures and the before/after renders use.
//
// The reference patch: polyphonic, both oscillators on basic waves (saw),
// the "37" filter at a moderate resonance, chorus, delay and reverb in the
// three effect slots. Its variants differ only in the notes held and whether the
// effect slots are enabled; further patches widen the renders that check
// that a faster engine still gives the same output.
#pragma once

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace enginespeed {

// The engine library the rig loads: "--library=PATH" (SetLibraryPath), else
// the environment's QV_ENGINE_LIBRARY, else the one built with this program.
inline std::string& LibraryPathStorage()
{
    static std::string path;
    return path;
}
inline void SetLibraryPath(const std::string& path) { LibraryPathStorage() = path; }
inline const char* LibraryPath()
{
    if (!LibraryPathStorage().empty())
        return LibraryPathStorage().c_str();
    const char* env = std::getenv("QV_ENGINE_LIBRARY");
    return env != nullptr && env[0] != '\0' ? env : QV_DEFAULT_ENGINE_LIBRARY;
}

// Takes "--library=PATH" out of the arguments.
inline void TakeLibraryArgument(int& argc, char** argv)
{
    int kept = 1;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a.rfind("--library=", 0) == 0)
            SetLibraryPath(a.substr(10));
        else
            argv[kept++] = argv[i];
    }
    argc = kept;
}

}  // namespace enginespeed

#include "SoundRig.h"

namespace enginespeed {

using Settings = std::vector<std::pair<std::string, float>>;

// One rendered case: a patch, the notes it holds and how long it plays.
struct Case {
    std::string name;
    Settings patch;                      // on top of the plain patch; "_Type" rows first
    std::vector<std::uint8_t> notes;     // held from the start
    // Moving parameters: each host block sets these to a slow triangle.
    std::vector<std::string> automated;
    // Notes started and released in turn while the held ones play
    // (voice allocation, stealing and release tails).
    bool arpeggio = false;
    // Host blocks of silence before the held notes start (0: from the
    // start), and the host block at which they are released (0: never).
    std::uint64_t startBlock = 0;
    std::uint64_t releaseBlock = 0;
    // Host blocks at which the displays' reader goes away or comes back
    // (read from the start).
    std::vector<std::uint64_t> displayToggles = {};
};

inline float Stepped(int value, int count) { return harness::SoundRig::Stepped(value, count); }

inline Settings ReferencePatch(bool effects)
{
    const float on = effects ? 1.0f : 0.0f;
    return {
        {"Osc1_Type", Stepped(0, 24)}, {"Osc2_Type", Stepped(0, 30)}, {"FX1_Type", Stepped(0, 13)},
        {"FX2_Type", Stepped(4, 13)},  {"FX3_Type", Stepped(3, 13)},  {"Osc1_Volume", 1.0f},
        {"Osc2_Volume", 1.0f},         {"Osc2_FineTune", 0.52f},      {"Vcf_Type", Stepped(0, 7)},
        {"Vcf_Cutoff", 0.55f},         {"Vcf_Resonance", 0.5f},       {"Env_Release", 0.3f},
        {"FX1_Enable", on},            {"FX2_Enable", on},            {"FX3_Enable", on},
        {"FX1_Param1", 0.5f},          {"FX1_Param2", 0.5f},          {"FX1_Param3", 0.5f},
        {"FX2_Param1", 0.5f},          {"FX2_Param2", 0.4f},          {"FX2_Param3", 0.5f},
        {"FX3_Param1", 0.5f},          {"FX3_Param2", 0.5f},          {"FX3_Param3", 0.5f},
        {"Gen_NoteMode", Stepped(2, 4)},  // polyphonic: one voice a note
    };
}

inline const std::vector<std::uint8_t>& SixNotes()
{
    static const std::vector<std::uint8_t> notes{48, 52, 55, 60, 64, 67};
    return notes;
}

// The speed variants of the reference patch.
inline std::vector<Case> SpeedCases()
{
    return {
        {"six", ReferencePatch(true), SixNotes(), {}, false},
        {"one", ReferencePatch(true), {60}, {}, false},
        {"none", ReferencePatch(true), {}, {}, false},
        {"bypassed", ReferencePatch(false), SixNotes(), {}, false},
    };
}

// The speed variants and patches that reach the other paths: other
// oscillator types, filter modes, moving parameters, notes that come and go.
inline std::vector<Case> RenderCases()
{
    std::vector<Case> cases = SpeedCases();
    auto with = [](Settings s, const Settings& more) {
        s.insert(s.end(), more.begin(), more.end());
        return s;
    };
    cases.push_back({"automated", ReferencePatch(true), SixNotes(),
                     {"Vcf_Cutoff", "Vcf_Resonance", "Osc1_Param1", "Osc2_Param2", "Osc1_CoarseTune", "Env_Sustain",
                      "FX2_Param1", "LFO1_Rate", "Vcf_EnvAmount", "Osc2_Volume"},
                     false});
    // Short release and rests: voices fall silent and are played again
    // later, with their free-running oscillators where they have run to.
    cases.push_back({"arpeggio", with(ReferencePatch(true), {{"Env_Release", 0.05f}}), {48}, {}, true});
    cases.push_back({"bandpass-super", with(ReferencePatch(true), {{"Osc1_Type", Stepped(1, 24)}, {"Vcf_Type", Stepped(1, 7)}, {"Vcf_Resonance", 0.9f}}),
                     SixNotes(), {}, false});
    cases.push_back({"highpass-fm", with(ReferencePatch(false), {{"Osc1_Type", Stepped(6, 24)}, {"Osc2_Type", Stepped(4, 30)}, {"Vcf_Type", Stepped(2, 7)}}),
                     {57, 69}, {}, false});
    // Silence long enough for the effects to settle into silence, then the
    // notes, released again with four seconds left (the tails die out).
    cases.push_back({"late", ReferencePatch(true), SixNotes(), {}, false, 450, 1100});
    cases.push_back({"open-formants", with(ReferencePatch(false), {{"Osc1_Type", Stepped(7, 24)}, {"Vcf_Cutoff", 1.0f}, {"Vcf_Resonance", 0.0f}}),
                     {45, 52, 57}, {}, false});
    // The displays unread for a while, for a single host block and for long
    // stretches, while notes come and go: what they show once read again.
    cases.push_back({"displays-come-and-go", with(ReferencePatch(true), {{"Env_Release", 0.05f}}), {48}, {}, true, 0, 0,
                     {40, 41, 100, 400, 1200, 1203}});
    return cases;
}

inline const Case* FindCase(const std::vector<Case>& cases, const std::string& name)
{
    for (const Case& c : cases)
        if (c.name == name)
            return &c;
    return nullptr;
}

// A loaded engine playing one case. Set-up (types, one short render, the
// other settings, one more short render, the notes) is not part of Play.
class Player {
public:
    // displaysRead: whether the host hands the engine its display outputs
    // (a reader of the displays, as an open editor) where the case says so;
    // false plays with nobody reading them.
    Player(const Case& c, float rate, bool displaysRead = true) : case_(c), rig_(rate)
    {
        if (!rig_.ok)
            return;
        rig_.slot->auxRead = displaysRead;
        displaysRead_ = displaysRead;
        ok_ = rig_.SetPlainPatch();
        auto isType = [](const std::string& name) {
            return name.size() > 5 && name.compare(name.size() - 5, 5, "_Type") == 0;
        };
        // A type change recalls that type's remembered knobs: types first.
        for (const auto& [name, value] : c.patch)
            if (isType(name))
                ok_ &= rig_.Set(name, value);
        rig_.Render(0.01);
        for (const auto& [name, value] : c.patch)
            if (!isType(name))
                ok_ &= rig_.Set(name, value);
        for (const std::string& name : c.automated)
            ok_ &= rig_.Id(name) >= 0;
        rig_.Render(0.05);
        if (c.startBlock == 0)
            for (std::uint8_t note : c.notes)
                rig_.NoteOn(note, 100);
    }

    bool Ok() const { return ok_; }

    // Renders `seconds` of whole host blocks; appends the output to
    // outL/outR when given.
    void Play(double seconds, std::vector<float>* outL = nullptr, std::vector<float>* outR = nullptr)
    {
        const auto frames = static_cast<std::uint64_t>(seconds * rig_.rate);
        const std::uint32_t block = harness::SoundRig::kHostBlock;
        for (std::uint64_t done = 0; done < frames; done += block, ++block_) {
            for (std::size_t k = 0; k < case_.automated.size(); ++k) {
                const double period = 400.0 + 77.0 * static_cast<double>(k);
                const double phase = std::fmod(static_cast<double>(block_) / period, 2.0);
                rig_.Set(case_.automated[k], static_cast<float>(phase < 1.0 ? phase : 2.0 - phase));
            }
            for (std::uint64_t toggle : case_.displayToggles)
                if (displaysRead_ && block_ == toggle)
                    rig_.slot->auxRead = !rig_.slot->auxRead;
            if (case_.startBlock != 0 && block_ == case_.startBlock)
                for (std::uint8_t note : case_.notes)
                    rig_.NoteOn(note, 100);
            if (case_.releaseBlock != 0 && block_ == case_.releaseBlock)
                for (std::uint8_t note : case_.notes)
                    rig_.NoteOff(note);
            if (case_.arpeggio && block_ % 24 == 0) {
                // A note every other step, released at the next step.
                static const std::uint8_t kSteps[8] = {60, 64, 67, 72, 62, 65, 69, 74};
                const std::uint64_t step = block_ / 24;
                if (step % 2 == 1)
                    rig_.NoteOff(kSteps[(step / 2) % 8]);
                else
                    rig_.NoteOn(kSteps[(step / 2) % 8], static_cast<std::uint8_t>(60 + (step * 13) % 60));
            }
            rig_.slot->ProcessHostBlock(rig_.left.data(), rig_.right.data(), block, rig_.pending);
            rig_.pending = harness::EngineSlot::HostEvents{};
            if (outL != nullptr)
                outL->insert(outL->end(), rig_.left.begin(), rig_.left.end());
            if (outR != nullptr)
                outR->insert(outR->end(), rig_.right.begin(), rig_.right.end());
        }
    }

    // Records the display outputs of every engine block from now on.
    void RecordDisplays(std::vector<std::vector<float>>* channels) { rig_.slot->auxRecord = channels; }

    std::uint64_t ProcessFailures() const { return rig_.slot->processFailures; }
    std::uint32_t EngineBlock() const { return rig_.slot->blockSize; }

private:
    Case case_;
    harness::SoundRig rig_;
    bool ok_ = false;
    bool displaysRead_ = true;
    std::uint64_t block_ = 0;
};

}  // namespace enginespeed
