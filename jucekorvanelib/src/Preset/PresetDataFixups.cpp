// Per-slot fix-ups of freshly read presets (values of older product versions,
// renamed and renumbered macro data, known flaws of factory presets) and the
// clean-up that every read preset goes through.
#include <algorithm>
#include <cmath>

#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/SlotParamNames.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// Entry i of a list of n entries as a normalized value.
constexpr float Entry(int i, int n) { return n <= 1 ? 0.f : static_cast<float>(i) / static_cast<float>(n - 1); }

// Entry number that a normalized value selects in a list of n entries.
int EntryOf(float x, int n)
{
    // Example with 13 entries: 0.5 scales to 6.5 and selects entry 6, 0.75 scales to 9.75 and
    // selects entry 9.
    const float scaled = static_cast<float>(n) * x;
    // Written as a negated comparison so that NaN lands here together with negative values;
    // casting either to an index below would give no usable entry.
    if (!(scaled >= 0.f))
        return 0;
    // An x of exactly 1 scales to n, one past the end, so it is held to the last entry.
    return std::min(static_cast<int>(scaled), n - 1);
}

// An exact test with no tolerance: a product that misses a whole number by one rounding step does
// not count, and NaN is never whole.
bool IsWhole(float x) { return std::floor(x) == x; }

// Describes the slot being fixed. Slot 0 is the preset itself and takes its instrument and version
// from mId; slots from 1 up are children and take both from their own identity.
struct SlotContext
{
    int slot = 0;
    int32_t instrument = 0;
    std::string version;
    // Empty for slot 0, "_Slot2_" for slot 2. It goes in front of parameter and macro names that
    // belong to the slot.
    std::string prefix;
};

// One pass of fix-ups over one slot. The object holds references only: mParams is the parameter
// map inside mPreset, so changes made through either are seen by both, and the preset and the
// context must outlive it. Steps pick their work by product id and version, and some look at the
// preset's own identity while others look at the slot's, so check which of Id() and mCtx a step
// reads before changing it.
class Fixups
{
public:
    Fixups(PresetData& preset, const SlotContext& context) : mPreset(preset), mParams(preset.mParameters), mCtx(context)
    {
    }

    // HostMacroNames comes before FactoryFixups because the latter may write macro names under the
    // "__" keys; renaming afterwards would overwrite them with the old text. HostSingleMacros
    // comes before MacroTargetRenumbering, so mappings about to be dropped are not renumbered
    // first. Factory and user presets get different steps, chosen by the flag of the preset
    // itself, also when a child slot is processed.
    void Run()
    {
        AlgorithmSteps();
        Product51Migration();
        HostMacroNames();
        HostSingleMacros();
        if (mPreset.mId.mIsFactory)
            FactoryFixups();
        else
            UserMappingMoves();
        MacroTargetRenumbering();
        HostDryWet();
    }

private:
    // Read through the subscript: a missing parameter is added with 0.
    float& P(const std::string& name) { return mParams[name]; }
    // Lookup that leaves the map unchanged. Use it instead of P where a missing parameter must
    // stay missing or must not be taken for 0.
    const float* Find(const std::string& name) const
    {
        auto it = mParams.find(name);
        return it == mParams.end() ? nullptr : &it->second;
    }
    const PresetDataId& Id() const { return mPreset.mId; }

    // Moves a selector stored in steps of 1/32 to steps of 1/31, for example 0.5 = 16/32 becomes
    // 16/31, about 0.516. The value itself tells which grid it is on; no version is consulted.
    void AlgorithmSteps()
    {
        if (mCtx.instrument != 25)
            return;
        // A state or file without the selector has nothing to migrate: the
        // parameter stays missing, so the load gives it its default, and the
        // rest of the slot loads as in any other incomplete preset.
        auto it = mParams.find(mCtx.prefix + "Algorithm");
        if (it == mParams.end())
        {
            KLOG("common", kLogNotice, "No ", mCtx.prefix, "Algorithm in the preset: left at its default");
            return;
        }
        constexpr float kStep = 1.0f / 31.0f;
        const float before = it->second;
        // Multiplying by 32 is exact for a float of this range, so k/32 is recognised reliably. An
        // input of 1 gives 32/31 here, above the range, and relies on the next test to bring it
        // back.
        if (IsWhole(32.f * before))
            it->second = std::floor(32.f * before) * kStep;
        // Tests the value as it was read, not the one just written. An input of 1 is whole on both
        // grids and ends as 31/31 = 1; a value already on the 1/31 grid is kept on it.
        if (IsWhole(31.f * before))
            it->second = std::floor(31.f * before) * kStep;
    }

    // The two version limits are cumulative: a preset at or below the first one normally gets both
    // conversions, a later one only the vibrato conversion.
    void Product51Migration()
    {
        if (mCtx.instrument != 51)
            return;
        const std::string& version = Id().mInstrumentVersion;
        if (IsVersionLowerOrEqual(version, "0.90.1.B"))
            for (const char* name : {"FX1_Compressor_InputGain", "FX2_Compressor_InputGain", "FX3_Compressor_InputGain"})
            {
                // P adds a missing gain as 0, and the formula then keeps it at 0.
                float& v = P(name);
                // Stretches the middle half of the old range over the whole new one: 0.25 becomes
                // 0, 0.5 stays 0.5, 0.75 becomes 1, and anything outside is clamped. A second
                // application would shift values again: 0.6 gives 0.7, then 0.9.
                v = std::clamp(2.f * v - 0.5f, 0.f, 1.f);
            }
        if (IsVersionLowerOrEqual(version, "0.90.5.B"))
        {
            // Converts from a curve mirrored around 0.5 to a logarithmic one. Both branches give p
            // = 0 at x = 0.5, so they join without a jump.
            float& v = P("Vibrato_Depth");
            const double x = v;
            const double p = x > 0.5 ? (std::exp((2.0 * x - 1.0) * -3.5) - 1.0) * 342.41077
                                     : (std::exp((1.0 - 2.0 * x) * -3.5) - 1.0) * -342.41077;
            // The constants belong together and keep the ends in place: x = 0 gives p of about
            // 332.07, hence log(1) = 0; x = 1 gives p of about -332.07, hence a result of about 1.
            // The middle, x = 0.5, becomes about 0.894. Changing one constant moves the ends.
            v = static_cast<float>(std::log(332.07083 - p + 1.0) * 0.15384616);
        }
    }

    // Renames "Macro1" to "__Macro1" and "Macro1_Name" to "__Macro1_Name", likewise up to 4. An
    // entry already present under the new name is overwritten by the old one. The step looks at
    // the preset's own id and version, so it also runs during child slots, where it finds nothing
    // left to rename.
    void HostMacroNames()
    {
        const int32_t own = Id().mInstrumentId;
        if ((own != 1 && own != 60) || !IsVersionLower(Id().mInstrumentVersion, "4.90.0"))
            return;
        auto& data = mPreset.mDataParameters;
        for (int m = 1; m <= 4; ++m)
        {
            const std::string name = "Macro" + std::to_string(m);
            if (auto it = mParams.find(name); it != mParams.end())
            {
                // Copied out first, since erase invalidates the iterator.
                const float value = it->second;
                mParams.erase(it);
                mParams["__" + name] = value;
            }
            if (auto it = data.find(name + "_Name"); it != data.end())
            {
                std::string text = std::move(it->second);
                data.erase(it);
                data["__" + name + "_Name"] = std::move(text);
            }
        }
    }

    // Drops the unprefixed macro mappings when fewer than two parts are in use. IsDualPartMulti
    // reads the part members of mId, not the children, so those members must be filled before this
    // runs; if they were still 0, a preset with two parts would lose its mappings. Mappings with a
    // slot prefix are not touched.
    void HostSingleMacros()
    {
        if (Id().mInstrumentId != 60 || mCtx.slot != 0 || Id().mMode != 1 || Id().IsDualPartMulti())
            return;
        KLOG("common", kLogNotice, "Remove macros on slot 0 on vintrix single preset");
        mPreset.RemoveMacroMappings();
    }

    // Conditions here mostly read through P, which has two effects: a missing parameter counts as
    // 0, so it passes the "== 0" tests, and the read itself adds it to the map. Comparisons with
    // other values are exact float comparisons.
    void FactoryFixups()
    {
        switch (mCtx.instrument)
        {
        case 2: Factory2(); break;
        case 3: Factory3(); break;
        case 8: Factory8(); break;
        case 11:
            if (P("Tremolo On/Off") == 0.f)
                P("Tremolo Depth") = 0.f, P("Tremolo Rate") = 0.f;
            if (P("Vibrato On/Off") == 0.f)
                P("Vibrato Depth") = 0.f, P("Vibrato Rate") = 0.f;
            break;
        case 12:
            if (P("Resonator Mode") == 0.f)
            {
                P("Resonator Cutoff 1") = 0.83f;
                P("Resonator Cutoff 2") = 0.83f;
                P("Resonator Cutoff 3") = 0.83f;
                P("Resonator Gain 1") = 1.f;
                P("Resonator Gain 2") = 0.f;
                P("Resonator Gain 3") = 0.f;
            }
            break;
        case 13:
            // All four must be 0. A single non-zero amount means the preset has its own vibrato
            // settings, and then nothing is changed.
            if (P("Vibrato_Amp") == 0.f && P("Voice1_Osc1_Vibrato") == 0.f && P("Voice1_Osc2_Vibrato") == 0.f &&
                P("Voice1_Filter_Vibrato") == 0.f)
            {
                P("Voice1_Osc1_Vibrato") = 1.f;
                P("Voice1_Osc2_Vibrato") = 1.f;
                P("Voice1_Filter_Vibrato") = 1.f;
            }
            break;
        case 14:
            if (P("Tremolo On/Off") == 0.f)
                P("Tremolo Rate") = 0.f, P("Tremolo Ratio") = 0.f;
            if (P("AR Env On/Off") == 0.f)
                P("AR Env Attack") = 0.f, P("AR Env Release") = 0.f;
            break;
        case 15:
            for (int k = 1; k <= 2; ++k)
            {
                const std::string n = std::to_string(k);
                // Only the pair of zeros is changed; a sustain of 0 stays when the partial
                // modulation is in use.
                if (P("Partial Modulation " + n) == 0.f && P("Index Envelope Sustain " + n) == 0.f)
                    P("Index Envelope Sustain " + n) = 1.f;
            }
            break;
        case 26:
            for (int i = 1; i <= 10; ++i)
            {
                const std::string voice = "Voice " + std::to_string(i) + " Vibrato ";
                // The speed is filled in only for a voice whose two amounts and speed are all 0.
                if (P(voice + "To Filter") == 0.f && P(voice + "To Level") == 0.f && P(voice + "Speed") == 0.f)
                    P(voice + "Speed") = 0.62f;
            }
            break;
        case 27: Factory27(); break;
        case 28:
            for (const char* shelf : {"Low", "High"})
            {
                const std::string base = std::string("Equalizer ") + shelf + " Shelf ";
                // The gain is replaced only for a shelf that was off, so turning it on does not
                // bring in whatever gain was stored. A shelf that is already active keeps its
                // gain.
                if (P(base + "Active") == 0.f)
                {
                    P(base + "Active") = 1.f;
                    P(base + "Gain") = 0.5f;
                }
            }
            break;
        case 36:
            if (Id().mPack != "Factory")
                Factory36();
            break;
        case 38:
            if (P("Chorus Upper") == 0.f)
                P("Organ Chorus Type") = 0.f;
            break;
        case 59: Factory59(); break;
        case 109: {
            // SetMacroNames takes a reference to an array of exactly four std::string, hence the
            // local copy. The nullopt makes it write all four names.
            const std::string names[4] = {kDefaultMacroNames[0], kDefaultMacroNames[1], kDefaultMacroNames[2],
                                          kDefaultMacroNames[3]};
            mPreset.SetMacroNames(std::nullopt, names);
            break;
        }
        default: break;
        }
    }

    // Puts one source, entry 95 of 160 (95/159, about 0.597), on the first free filter input. An
    // input of 0 counts as free. The order is FM2, FM3, then FM1 or RM1 depending on the filter
    // selection, and the else-if chain makes sure that at most one input changes. When none is
    // free, the routing stays as it is.
    void Factory2()
    {
        const float routed = Entry(95, 160);
        if (P("IN_FM2_FILTRE1") == 0.f)
        {
            P("IN_FM2_FILTRE1") = routed;
            P("AMOUNT_FM2_FILTRE1") = 0.5f;
        }
        else if (P("IN_FM3_FILTRE1") == 0.f)
        {
            P("IN_FM3_FILTRE1") = routed;
            P("AMOUNT_FM3_FILTRE1") = 0.5f;
        }
        else if (P("IN_FM1_FILTRE1") == 0.f && P("SELECT_FILTRE1") != 0.f && P("SELECT_FILTRE1") != 1.f)
        {
            P("IN_FM1_FILTRE1") = routed;
            P("AMOUNT_FM1_FILTRE1") = 0.5f;
        }
        else if (P("IN_RM1_FILTRE1") == 0.f && (P("SELECT_FILTRE1") == 0.f || P("SELECT_FILTRE1") == 1.f))
        {
            P("IN_RM1_FILTRE1") = routed;
            P("AMOUNT_RES_FILTRE1") = 0.5f;
        }
        // Lowers the fourth value from 1 to 0.5 only when none of the first three is already at
        // 0.5.
        if (P("TRANCHE2U_1") != 0.5f && P("TRANCHE2U_2") != 0.5f && P("TRANCHE2U_3") != 0.5f &&
            P("TRANCHE2U_4") == 1.f)
            P("TRANCHE2U_4") = 0.5f;
    }

    // Makes sure one modulation slot routes input a (8/15) to output c (11/35). If a slot already
    // does, nothing changes. Otherwise the highest-numbered slot with input b (12/15) is taken
    // over, and with no such slot the preset is left alone.
    void Factory3()
    {
        const float a = Entry(8, 16), b = Entry(12, 16), c = Entry(11, 36);
        auto name = [](int i, const char* field) { return "MODULATION0" + std::to_string(i) + field; };
        // This pass must finish before a slot is rewritten, or a preset with the route in a low
        // slot would get a second one.
        for (int i = 1; i <= 8; ++i)
            if (P(name(i, "_INPUT")) == a && P(name(i, "_OUTPUT")) == c)
                return;
        for (int i = 8; i >= 1; --i)
            if (P(name(i, "_INPUT")) == b)
            {
                P(name(i, "_INPUT")) = a;
                P(name(i, "_AMOUNT")) = 0.5f;
                P(name(i, "_OUTPUT")) = c;
                return;
            }
    }

    // Adds the route b to d in the first empty modulation slot, where b is 8/8 = 1 and d is 8/26.
    // It gives up when source b is already used anywhere, when an equivalent route exists, or when
    // no slot has source 0.
    void Factory8()
    {
        const float a = Entry(7, 9), b = Entry(8, 9), d = Entry(8, 27);
        auto slot = [](int i, const char* field) { return "Modulation " + std::to_string(i) + field; };
        // Here "free" is about the source, not a slot: it turns false as soon as one of the three
        // fixed modulations or the eight slots uses the last source entry.
        bool free = P("VCF Modulation Source") != 1.f && P("VCO1 Modulation Source") != 1.f &&
                    P("VCO2 Modulation Source") != 1.f;
        for (int i = 1; free && i <= 8; ++i)
            free = P(slot(i, " Source")) != b;
        if (!free)
            return;
        // Two forms count as already routed: the fixed VCF modulation at 0.5, or a slot leading
        // from a (7/8) to d.
        bool routed = P("VCF Modulation Source") == 0.5f;
        for (int i = 1; !routed && i <= 8; ++i)
            routed = P(slot(i, " Source")) == a && P(slot(i, " Destination")) == d;
        if (routed)
            return;
        for (int i = 1; i <= 8; ++i)
            if (P(slot(i, " Source")) == 0.f)
            {
                P(slot(i, " Source")) = b;
                P(slot(i, " Amount")) = 0.5f;
                P(slot(i, " Destination")) = d;
                return;
            }
    }

    void Factory27()
    {
        // Builds names such as "ModEnvelope_5_FunctionGenerator_Mode".
        auto fg = [](int i, const std::string& word) {
            return "ModEnvelope_" + std::to_string(i) + "_FunctionGenerator_" + word;
        };
        // The sum is taken before envelope 5 is filled in. Taken later, it would include the new
        // destination, could not be 0, and the on switch below would never be set.
        float sum = 0.f;
        for (int i = 1; i <= 5; ++i)
            sum += P(fg(i, "Destination"));
        if (P(fg(5, "Destination")) == 0.f)
        {
            // Used only while envelope 5 has no destination. The four points run (0, 0.5), (0.25,
            // 1), (0.75, 0), (1, 0.5): up, down and back to the starting level. The destination is
            // 30/84, about 0.357.
            const std::pair<const char*, float> values[] = {
                {"Destination", Entry(30, 85)}, {"Amount", 0.5f},   {"RateSynced", 0.4f}, {"RateUnSynced", 0.4f},
                {"Mode", 1.f},                  {"PointX1", 0.f},   {"PointY1", 0.5f},    {"PointX2", 0.25f},
                {"PointY2", 1.f},               {"PointX3", 0.75f}, {"PointY3", 0.f},     {"PointX4", 1.f},
                {"PointY4", 0.5f},              {"LastActivePointIndex", 0.2f}};
            for (const auto& [word, value] : values)
                P(fg(5, word)) = value;
        }
        if (sum == 0.f)
            P("ModEnvelopes_OnOff") = 1.f;
    }

    // Frees source 1 if its step values do nothing, then makes sure an output aims at destination
    // k through source 2. An amount of 0.5 is treated as "not used" throughout.
    void Factory36()
    {
        auto src = [](int m, int j) {
            return "GroupModulations_Src" + std::to_string(m) + "_Out" + std::to_string(j) + "_Amount";
        };
        // Amounts are read with Find because a missing one means unused. P would add it as 0,
        // which differs from 0.5 and would count as used.
        bool busy = false;
        for (int j = 0; j <= 3 && !busy; ++j)
            if (const float* v = Find(src(1, j)))
                busy = *v != 0.5f;
        if (busy)
        {
            bool allHalf = true;
            // The opposite holds here: a missing step is added as 0 and so ends the check, leaving
            // the source busy.
            for (int i = 1; i <= 32 && allHalf; ++i)
                allHalf = P("GroupModulations_StepSeq_StepVal" + std::to_string(i)) == 0.5f;
            if (allHalf)
            {
                // With all 32 steps at 0.5 the amounts are reset to 0.5 and the source counts as
                // free. Only existing entries are written; missing ones stay missing.
                for (int j = 0; j <= 3; ++j)
                    if (auto it = mParams.find(src(1, j)); it != mParams.end())
                        it->second = 0.5f;
                busy = false;
            }
        }
        const float k = Entry(6, 70);
        // Goes on only when the keyboard transpose is not 1 and source 1 is free.
        if (!(P("Sequencer_KeyboardTranspose") != 1.f && !busy))
            return;
        bool matched = false;
        for (int c = 0; c <= 3; ++c)
            if (P("Param" + std::to_string(c + 1) + "_ModDest") == k)
            {
                matched = true;
                // An amount already stored is kept, even when it is 0.5; only a missing one is
                // filled in. The value 0.501 lies just off 0.5, so later checks see the output as
                // used.
                if (!Find(src(2, c)))
                    mParams[src(2, c)] = 0.501f;
            }
        if (matched)
            return;
        // No output aims at k yet, so the first one whose six source amounts are all missing or
        // 0.5 is taken. If all four are in use, nothing is added.
        for (int l = 0; l <= 3; ++l)
        {
            bool used = false;
            for (int m = 1; m <= 6 && !used; ++m)
                if (const float* v = Find(src(m, l)))
                    used = *v != 0.5f;
            if (!used)
            {
                P("Param" + std::to_string(l + 1) + "_ModDest") = k;
                P(src(2, l)) = 0.501f;
                return;
            }
        }
    }

    // Resets the vibrato values when the vibrato is off, then adds module type t (9/15 = 0.6)
    // unless a pedal already has it or the keyboard model is not 0.
    void Factory59()
    {
        if (P("Preamp Vibrato On") == 0.f)
        {
            P("Preamp Vibrato Intensity") = 0.f;
            P("Preamp Vibrato Speed") = 0.5f;
        }
        const float t = Entry(9, 16);
        auto pedal = [](int n, const char* field) { return "Pedal " + std::to_string(n) + field; };
        bool present = false;
        for (int n = 4; n >= 1 && !present; --n)
            present = P(pedal(n, " Module Type")) == t;
        if (present || P("Keyboard Model") != 0.f)
            return;
        // Searches from pedal 4 down, so the last empty position is used and earlier pedals keep
        // their places. Type 0, also from a missing parameter, counts as empty.
        for (int n = 4; n >= 1; --n)
            if (P(pedal(n, " Module Type")) == 0.f)
            {
                P(pedal(n, " Module Type")) = t;
                P(pedal(n, " StereoPan LFO MIDI Sync")) = 1.f;
                P(pedal(n, " StereoPan Rate Sync")) = 0.625f;
                P(pedal(n, " Wet")) = 0.f;
                return;
            }
    }

    // Keyed on the preset's own id and version, so it runs again for each child slot with the same
    // arguments. That does no harm: a moved index carries the top bit and is no longer inside the
    // range. Example: 369 to 386 become internal indexes 0 to 17.
    void UserMappingMoves()
    {
        const std::string& v = Id().mInstrumentVersion;
        switch (Id().mInstrumentId)
        {
        case 38: if (IsVersionLowerOrEqual(v, "2.1.1")) mPreset.MoveMappedParamsToInternal(369, 386); break;
        case 4: if (IsVersionLowerOrEqual(v, "3.5.1")) mPreset.MoveMappedParamsToInternal(1004, 1009); break;
        case 11: if (IsVersionLowerOrEqual(v, "2.5.1")) mPreset.MoveMappedParamsToInternal(108, 132); break;
        case 27: if (IsVersionLowerOrEqual(v, "1.5.1")) mPreset.MoveMappedParamsToInternal(254, 256); break;
        default: break;
        }
    }

    // Works on the slot's own instrument, version and prefix, so each child is judged by the
    // version it was saved with. The numbers in the lists are the old indexes without the internal
    // bit.
    void MacroTargetRenumbering()
    {
        const std::string& v = mCtx.version;
        const std::string& p = mCtx.prefix;
        switch (mCtx.instrument)
        {
        case 15:
            if (IsVersionLowerOrEqual(v, "2.8.0"))
                mPreset.RenumberInternalMacroTargets(p, "Macro3", {10514}, 0);
            break;
        case 25:
            if (IsVersionLowerOrEqual(v, "1.8.0"))
                mPreset.RenumberInternalMacroTargets(p, "Macro1", {11390}, 0);
            break;
        case 35:
            if (IsVersionLowerOrEqual(v, "1.4.0"))
            {
                std::vector<uint32_t> targets;
                // Gives 10448, 10466 and so on up to 10862. With base 6 they become 6, 24 up to
                // 420, as the distance to the first entry is kept.
                for (uint32_t i = 0; i < 24; ++i)
                    targets.push_back(10448 + 18 * i);
                mPreset.RenumberInternalMacroTargets(p, "Macro3", targets, 6);
            }
            break;
        case 36:
            if (IsVersionLowerOrEqual(v, "1.4.0"))
                mPreset.RenumberInternalMacroTargets(p, "Macro4", {11030, 11031, 11032, 11033}, 20);
            break;
        case 52:
            if (IsVersionLowerOrEqual(v, "1.1.1"))
            {
                mPreset.RenumberInternalMacroTargets(p, "Macro1", {10566, 10567, 10579}, 0);
                // The first entry is the reference for all others, so 10444 must stay in front: it
                // becomes 22, 10445 becomes 23, and the last one, 10545, becomes 123.
                std::vector<uint32_t> targets{10444};
                for (uint32_t i = 0; i <= 10; ++i)
                {
                    targets.push_back(10445 + 9 * i);
                    targets.push_back(10446 + 9 * i);
                    targets.push_back(10453 + 9 * i);
                }
                targets.push_back(10544);
                targets.push_back(10545);
                mPreset.RenumberInternalMacroTargets(p, "Macro4", targets, 22);
            }
            break;
        case 68:
            if (IsVersionLowerOrEqual(v, "0.90.0.B"))
                for (int m = 1; m <= 4; ++m)
                    mPreset.ShiftMacroTargets(p, "Macro" + std::to_string(m), {92, 136, 269, 402}, {2, 1, 1, 1});
            break;
        case 75:
            if (IsVersionLowerOrEqual(v, "0.90.1.2234"))
                for (int m = 1; m <= 4; ++m)
                    mPreset.ShiftMacroTargets(p, "Macro" + std::to_string(m), {91}, {5});
            break;
        default: break;
        }
    }

    // Applies from 5.4.1 up to and including 5.4.3.B. Each effect is handled on its own, and both
    // its parameters must exist; find is used so that none is added.
    void HostDryWet()
    {
        const std::string& v = mCtx.version;
        if (Id().mInstrumentId != 60 || Id().mMode != 1 || IsVersionLower(v, "5.4.1") ||
            !IsVersionLowerOrEqual(v, "5.4.3.B"))
            return;
        for (const auto& [selector, dryWet] : {std::pair{"FX1_SELECTOR", "FX1_Dry_Wet"},
                                               std::pair{"FX2_SELECTOR", "FX2_Dry_Wet"}})
        {
            const auto s = mParams.find(selector);
            const auto d = mParams.find(dryWet);
            if (s == mParams.end() || d == mParams.end())
                continue;
            // Entry 9 of 13 covers selector values from 9/13 to just under 10/13, so the stored
            // 9/12 = 0.75 falls inside. The dry/wet value is doubled and capped: 0.3 becomes 0.6,
            // 0.7 becomes 1.
            if (EntryOf(s->second, 13) == 9)
                d->second = std::min(2.f * d->second, 1.f);
        }
    }

    PresetData& mPreset;
    std::map<std::string, float>& mParams;
    const SlotContext& mCtx;
};

} // namespace

// Slot 0 is the preset, slot n is mChildren[n - 1]. A slot that does not exist or holds no
// instrument (id 0) is not an error: there is nothing to fix and the result is still true.
bool PresetData::ApplySlotFixups(int slot)
{
    SlotContext context;
    context.slot = slot;
    if (slot <= 0)
    {
        // Negative slots are folded to 0, because HostSingleMacros compares the slot with 0.
        context.slot = 0;
        context.instrument = mId.mInstrumentId;
        context.version = mId.mInstrumentVersion;
    }
    else
    {
        if (static_cast<size_t>(slot) > mChildren.size())
            return true;
        const PresetDataId& child = mChildren[static_cast<size_t>(slot) - 1];
        if (child.mInstrumentId == 0)
            return true;
        context.instrument = child.mInstrumentId;
        context.version = child.mInstrumentVersion;
        context.prefix = "_Slot" + std::to_string(slot) + "_";
    }
    Fixups(*this, context).Run();
    return true;
}

// Meant to run once per read. The stored version is not raised here, so a second run would pass
// the same version checks, and conversions such as the compressor gain would be applied twice.
bool PresetData::SanitizeAfterLoad()
{
    mId.MigrateTaxonomy();
    ApplySlotFixups(0);
    for (PresetDataId& child : mChildren)
        child.MigrateTaxonomy();
    if (mId.mInstrumentId == 58 && mId.mMode == 0)
    {
        mNestedChildren.clear();
        mChildren.clear();
    }
    // Both lists must hold at least two elements, since elements 0 and 1 are read in each.
    if (mId.mInstrumentId == 60 && mId.mMode == 1 && mChildren.size() > 1 && mNestedChildren.size() > 1)
    {
        if (mChildren[0].mInstrumentId == 58)
            mNestedChildren[0].clear();
        if (mChildren[1].mInstrumentId == 58)
            mNestedChildren[1].clear();
    }
    // Starts at 1, as slot 0 was done above, and comes after the clearing so that dropped children
    // are not processed.
    for (size_t i = 1; i <= mChildren.size(); ++i)
        ApplySlotFixups(static_cast<int>(i));
    return true;
}

} // namespace Korvane::JuceKorvaneLib
