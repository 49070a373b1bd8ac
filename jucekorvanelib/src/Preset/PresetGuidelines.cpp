// House rules of particular instruments (guideline checks, which often
// correct the working copy) and the checks that a preset's macros and
// performance controllers do something (assignment checks).
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <regex>

#include "jucekorvanelib/Preset/PresetIssueList.h"
#include "jucekorvanelib/Preset/PresetValidator.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/Log.h"

namespace Korvane::JuceKorvaneLib {

namespace {

using Params = std::map<std::string, float>;

// Reading a parameter adds it with 0 when absent.
float Read(PresetData& p, const std::string& name)
{
    // An absent parameter thus behaves like a stored 0 in the tests below, and the lookup can grow
    // the map. That is why checks that only report still take a preset they can change.
    return p.mParameters[name];
}

// Templates are exempt from the LFO routing rules of instruments 3, 6 and 8 and from the mod wheel
// note of instrument 7.
bool IsTemplate(const PresetData& p)
{
    return p.mId.mType == "Template";
}

std::string Tag(const PresetData& p)
{
    // A negative id would wrap to a huge value in the cast, so kProductCount stands in for it.
    const int32_t id = p.mId.mInstrumentId;
    return "[" + GetProductName(id < 0 ? kProductCount : static_cast<uint32_t>(id)) + "] ";
}

// Writes to the log only. Callers that change the preset must set their modified flag themselves.
void LogModified(const PresetData& p, const std::string& suffix = " (modified)")
{
    KLOG("common", kLogWarning, Tag(p), p.mId.mName, suffix);
}

std::string PrintGuidelineValue(float value)
{
    // Six decimals are printed, so 0.5 becomes 0.500000. The largest float has 39 digits before
    // the point, which still fits in 64 characters.
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%f", static_cast<double>(value));
    return buffer;
}

// Only warns; the stored wheel value stays as it is.
void ModWheelNote(PresetIssueList& warnings, PresetData& p)
{
    const float v = Read(p, "VST3_CtrlModWheel");
    if (v != 0.f)
        warnings.AddGuidelineIssue(p, "Mod Wheel activated " + PrintGuidelineValue(v));
}

std::string N(int n)
{
    return std::to_string(n);
}

// ---- instrument 14: five effect slots ----
struct ChainEffect
{
    // Parameter that switches the effect on, named after the effect and not after its slot.
    const char* onOff;
    // Value that an "FX n" parameter holds when slot n carries this effect.
    float selector;
};
// The selectors are quarters, which a float holds exactly, so SlotEffect can compare them with ==.
// The order of the rows also decides the order in which inactive effects are appended during a
// reorder.
constexpr ChainEffect kChain[] = {{"Flanger On/Off", 0.f},
                                  {"Phaser On/Off", 0.25f},
                                  {"Chorus On/Off", 0.5f},
                                  {"Delay On/Off", 0.75f},
                                  {"Overdrive On/Off", 1.f}};

// Returns an index into kChain, or -1 for a value that is no selector: 0.5 gives 2, 0.3 gives -1.
// An absent slot parameter reads as 0 and so counts as the first effect.
int SlotEffect(PresetData& p, int slot)
{
    const float v = Read(p, "FX " + N(slot));
    for (int e = 0; e < 5; ++e)
        if (kChain[e].selector == v)
            return e;
    return -1;
}

// Lists the on/off names in slot order. CheckEffectChainOrder depends on that order, both to build
// the new chain and to verify it afterwards.
std::vector<std::string> ActiveEffects(PresetData& p)
{
    std::vector<std::string> active;
    for (int k = 1; k <= 5; ++k)
    {
        const int e = SlotEffect(p, k);
        if (e >= 0 && Read(p, kChain[e].onOff) != 0.f)
            active.push_back(kChain[e].onOff);
    }
    return active;
}

// Frees slot 5 by moving active effects forward. With the five effects in kChain order and only
// the phaser off, the active selectors are 0, 0.5, 0.75 and 1; 0.25 is appended, so the phaser
// ends up in slot 5 and the others keep their relative order.
void CheckEffectChainOrder(PresetIssueList& warnings, PresetIssueList& errors, PresetData& p, bool& modified)
{
    if (p.mId.mInstrumentId != 14)
        return;
    const std::vector<std::string> active = ActiveEffects(p);
    // Besides answering, this reports a slot whose selector matches no effect and treats it as
    // inactive.
    auto slotActive = [&](int k) {
        const int e = SlotEffect(p, k);
        if (e < 0)
        {
            warnings.AddIssue(kIssueSlotValue, Tag(p) + p.mId.mName, p);
            return false;
        }
        return Read(p, kChain[e].onOff) > 0.f;
    };
    bool all = true;
    for (int k = 1; k <= 5 && all; ++k)
        all = slotActive(k);
    if (all)
    {
        // With five active effects no order leaves slot 5 idle, so the chain is left alone.
        warnings.AddGuidelineIssue(p, "All slots active. Knob 5 will not be accessible on Vintrix");
        return;
    }
    // An idle slot 5 needs no reorder, even when there are gaps earlier in the chain.
    if (!slotActive(5))
        return;
    warnings.AddGuidelineIssue(p, "FX 5 active will not be accessible on Vintrix - please reorder your fx");
    std::vector<float> order;
    for (const std::string& name : active)
        for (const ChainEffect& e : kChain)
            if (name == e.onOff)
                order.push_back(e.selector);
    // Inactive effects fill the slots behind the active ones, so that none disappears from the
    // chain.
    for (const ChainEffect& e : kChain)
        if (std::find(active.begin(), active.end(), e.onOff) == active.end())
            order.push_back(e.selector);
    // An active effect that sits in two slots is listed twice. With the overdrive active in slots
    // 1 and 5 and the rest off, order gets 2 + 4 = 6 entries. The test comes before the write, so
    // such a preset keeps its chain.
    if (order.size() != 5)
    {
        errors.AddIssue(kIssueAlgorithm, Tag(p) + p.mId.mName, p);
        return;
    }
    // Only the selectors move. The on/off switches belong to the effects and follow them without
    // being changed.
    for (int k = 1; k <= 5; ++k)
        p.mParameters["FX " + N(k)] = order[static_cast<size_t>(k - 1)];
    modified = true;
    // Reads the chain back from the changed preset: the same effects must be active in the same
    // relative order.
    if (ActiveEffects(p) != active)
        errors.AddGuidelineFailure(p, "Conversion failed");
}

// ---- instrument 12: string ensemble ----
void CheckEnsembleVolumes(PresetIssueList& warnings, PresetData& p, bool& modified)
{
    if (p.mId.mInstrumentId != 12)
        return;
    if ((Read(p, "Contrabass") > 0.f || Read(p, "Cello") > 0.f) && Read(p, "Bass Volume") == 0.f)
    {
        warnings.AddGuidelineIssue(p, "Some Bass instrument active but Bass Volume is 0 => disable Contrabass and "
                                      "Cello and set Bass Volume to 0.5 for Vintrix integration");
        // The volume is raised and the voices are zeroed together; raising it alone would let
        // through voices that the zero volume had held back.
        p.mParameters["Bass Volume"] = 0.5f;
        p.mParameters["Contrabass"] = 0.f;
        p.mParameters["Cello"] = 0.f;
        modified = true;
    }
    bool upper = false;
    for (const char* name : {"Violin", "Viola", "Trumpet", "Humana", "Horn"})
    {
        // One active voice is enough to decide, so the search stops at the first.
        if (Read(p, name) > 0.f)
        {
            upper = true;
            break;
        }
    }
    if (upper && Read(p, "Upper Volume") == 0.f)
    {
        warnings.AddGuidelineIssue(p, "Some Upper instrument active but Upper Volume is 0 => disable Violin, Viola, "
                                      "Trumpet, Horn and Humana and set Upper Volume to 0.5 for Vintrix integration");
        p.mParameters["Upper Volume"] = 0.5f;
        // All five voices are zeroed, not just the one that ended the search above.
        for (const char* name : {"Violin", "Viola", "Trumpet", "Horn", "Humana"})
            p.mParameters[name] = 0.f;
        modified = true;
    }
}

// ---- instrument 3: eight-row matrix ----
void CheckMatrixCutoffLfo(PresetIssueList& warnings, PresetData& p, bool& modified)
{
    if (p.mId.mInstrumentId != 3 || IsTemplate(p))
        return;
    // These three are compared with ==, so a stored value that differs even slightly from the
    // literal is not recognized.
    constexpr float kLfo = 0.53333336f;
    constexpr float kCutoff = 0.31428573f;
    constexpr float kFree = 0.80000007f;
    // Builds names such as MODULATION03_INPUT for row 3. The fixed 0 suits one-digit rows only.
    auto row = [](int r, const char* what) { return "MODULATION0" + N(r) + "_" + what; };
    bool routed = false;
    int freeRow = 0;
    for (int r = 1; r <= 8; ++r)
    {
        const float input = Read(p, row(r, "INPUT"));
        if (input == kLfo && Read(p, row(r, "OUTPUT")) == kCutoff)
            routed = true;
        // The last free row wins: with rows 2 and 7 free, row 7 is used. A row is free only if its
        // input holds this value; an absent input reads as 0 and does not qualify.
        if (input == kFree)
            freeRow = r;
    }
    if (!routed)
    {
        std::string text = "LFO must be connected on CUTOFF on modulation matrix";
        if (freeRow != 0)
            text += " (Slot " + N(freeRow) + " Available)";
        warnings.AddGuidelineIssue(p, text);
        // Without a free row the warning stands alone and the preset is not changed.
        if (freeRow != 0)
        {
            p.mParameters[row(freeRow, "INPUT")] = kLfo;
            p.mParameters[row(freeRow, "AMOUNT")] = 0.5f;
            p.mParameters[row(freeRow, "OUTPUT")] = kCutoff;
            LogModified(p);
            modified = true;
        }
    }
    // Made after the correction and independent of it, since a routing has no use while the matrix
    // is off. An absent switch reads as 0 and counts as off.
    if (Read(p, "TRAPPE_MODUL") == 0.f)
        warnings.AddGuidelineIssue(p, "Modulation Matrix OFF");
    ModWheelNote(warnings, p);
}

// ---- instrument 8: two oscillators ----
void CheckTwoOscillatorLfo(PresetIssueList& warnings, PresetIssueList& errors, PresetData& p, bool& modified)
{
    if (p.mId.mInstrumentId != 8 || IsTemplate(p))
        return;
    // An oscillator source counts only if that oscillator's mix is away from 0.5; the filter
    // source counts by itself.
    bool routed = Read(p, "VCF Modulation Source") != 0.f ||
                  (Read(p, "VCO1 Modulation Source") != 0.f && Read(p, "VCO1 Mix") != 0.5f) ||
                  (Read(p, "VCO2 Modulation Source") != 0.f && Read(p, "VCO2 Mix") != 0.5f);
    for (int k = 1; k <= 8 && !routed; ++k)
    {
        const float v = Read(p, "Modulation " + N(k) + " Source");
        // Either of two source values satisfies the rule; the correction below writes the first of
        // them.
        routed = v == 0.875f || v == 1.f;
    }
    if (routed)
        return;
    warnings.AddGuidelineIssue(p, "LFO not connected on modulation matrix / filter / vco1 / vco2");
    // Takes the first row whose source is 0, absent rows included. If rows 1 and 2 are in use and
    // row 3 is not, row 3 gets source, amount and destination and the function returns. It writes
    // only while modified is still false, so the flag should arrive unset.
    for (int k = 1; k <= 8 && !modified; ++k)
    {
        if (Read(p, "Modulation " + N(k) + " Source") != 0.f)
            continue;
        p.mParameters["Modulation " + N(k) + " Source"] = 0.875f;
        p.mParameters["Modulation " + N(k) + " Amount"] = 0.5f;
        p.mParameters["Modulation " + N(k) + " Destination"] = 0.30769232f;
        LogModified(p);
        modified = true;
        return;
    }
    // Reached without a change only when all eight rows have a source; overwriting one would lose
    // a routing of the preset, so a failure is recorded instead.
    if (!modified)
        errors.AddGuidelineFailure(p, "LFO not connected - no empty slot");
}

// ---- instrument 6: matrix lines ----
void CheckMatrixLineLfo(PresetIssueList& warnings, PresetData& p, bool& modified)
{
    if (p.mId.mInstrumentId != 6 || IsTemplate(p))
        return;
    // With SYNTH_MODE at 0 the empty line is accepted and nothing is written.
    if (Read(p, "SYNTH_MODE") != 0.f && Read(p, "MATRIX_LINE_1") == 0.f)
    {
        warnings.AddGuidelineIssue(p, "LFO not connected");
        p.mParameters["MATRIX_LINE_1"] = 64.f;
        // Sets the amount explicitly, so a value left over from earlier use of the line does not
        // apply to the new source.
        p.mParameters["MATRIX_AMOUNT1"] = 0.f;
        LogModified(p);
        modified = true;
    }
    ModWheelNote(warnings, p);
}

// ---- instrument 4: sustain pedal ----
void CheckSustainAndChorus(PresetIssueList& warnings, PresetData& p, bool& modified)
{
    if (p.mId.mInstrumentId != 4)
        return;
    // This case is only reported. It excludes the next one, which needs a sustain time of 0.
    if (Read(p, "SUSTAIN_TIME") != 0.f && Read(p, "PEDALE_SUSTAIN_ON") == 0.f)
        warnings.AddGuidelineIssue(p, "Sustain Time defined but Pedal not activated");
    if (Read(p, "SUSTAIN_TIME") == 0.f)
    {
        warnings.AddGuidelineIssue(p, "Sustain Time = 0, No Sustain Effect");
        LogModified(p);
        // Both values are set because a sustain time without the pedal would trigger the first
        // warning on the next run.
        p.mParameters["SUSTAIN_TIME"] = 1.f;
        p.mParameters["PEDALE_SUSTAIN_ON"] = 1.f;
        modified = true;
    }
    // All three must be 0; a depth above 0 is enough to avoid the warning even with both effects
    // off.
    if (Read(p, "ON_CHORUS") == 0.f && Read(p, "TYPE_CHORUS") == 0.f && Read(p, "DEPTH_CHORUS") == 0.f)
        warnings.AddGuidelineIssue(
            p, "Chorus Off / Tremolo Off / Depth = 0. Set the depth to a value > 0 to improve efficiency into Vintrix");
    ModWheelNote(warnings, p);
}

// ---- instrument 5: three oscillators ----
void CheckModulationAmounts(PresetIssueList& warnings, PresetData& p)
{
    if (p.mId.mInstrumentId != 5)
        return;
    // One nonzero amount settles it. This check reports only and has no modified flag to set.
    bool allZero = true;
    for (const char* name :
         {"AMOUNT_FM3_OSC1", "AMOUNT_FM3_OSC2", "AMOUNT_FM3_OSC3", "AMOUNT_FM2_FILTER", "AMOUNT_AM_EXP_VCA"})
    {
        if (Read(p, name) != 0.f)
        {
            allZero = false;
            break;
        }
    }
    if (allZero)
        warnings.AddGuidelineIssue(p, "Amount ADSR empty");
    ModWheelNote(warnings, p);
}

// ---- instrument 13: forty modulation slots ----
void CheckModSlotEnvelopes(PresetIssueList& warnings, PresetIssueList& errors, PresetData& p, bool& modified)
{
    if (p.mId.mInstrumentId != 13)
        return;
    constexpr float kUnit = 0.037037037f;
    // Source numbers are stored as multiples of about 1/27: number 11 is roughly 0.4074. The tests
    // use ==, so the constant and this multiplication must stay as they are for stored values to
    // match.
    auto source = [](int k) { return static_cast<float>(k) * kUnit; };
    auto isEnvelope = [&](float v) {
        // Numbers 11 to 15 are envelopes 1 to 5, which is why the correction below computes 10 +
        // e.
        for (int k = 11; k <= 15; ++k)
            if (v == source(k))
                return true;
        return false;
    };
    auto isLfo = [&](float v) {
        for (int k = 16; k <= 20; ++k)
            if (v == source(k))
                return true;
        return false;
    };
    constexpr float kFreq = 0.14893617f;
    constexpr float kRes = 0.17021276f;
    constexpr float kVca2 = 0.21276595f;
    auto src = [](int s) { return "Voice1_ModSlot" + N(s) + "_src"; };
    auto dest = [](int s) { return "Voice1_ModSlot" + N(s) + "_dest"; };

    bool filterEnv = false;
    for (int s = 1; s <= 40; ++s)
    {
        const float d = Read(p, dest(s));
        // Either filter destination is enough, provided the same slot has an envelope as its
        // source.
        if ((d == kFreq || d == kRes) && isEnvelope(Read(p, src(s))))
            filterEnv = true;
    }
    if (!filterEnv)
    {
        warnings.AddGuidelineIssue(p, "No Envelope assigned to filter");
        // The first slot with source 0 is taken, whatever its destination holds, since that is
        // overwritten.
        int freeSlot = 0;
        for (int s = 1; s <= 40 && freeSlot == 0; ++s)
            if (Read(p, src(s)) == 0.f)
                freeSlot = s;
        // The correction rewrites the whole envelope, so it must be one that nothing else listens
        // to. Each candidate is searched for in the lag input, both track inputs, the four LFO
        // inputs and all 40 slots; sharing one would change another modulation.
        int unused = 0;
        for (int e = 1; e <= 5 && unused == 0; ++e)
        {
            const float value = source(10 + e);
            bool used = Read(p, "Voice1_Lag_In") == value || Read(p, "Voice1_Track1_Input") == value ||
                        Read(p, "Voice1_Track2_Input") == value;
            for (int l = 1; l <= 4; ++l)
                used = used || Read(p, "Voice1_LFO" + N(l) + "_Input") == value;
            for (int s = 1; s <= 40; ++s)
                used = used || Read(p, src(s)) == value;
            if (!used)
                unused = e;
        }
        // Both a free slot and an unused envelope are needed. Missing either one is recorded as a
        // failure and no parameter is written.
        if (freeSlot == 0 || unused == 0)
            errors.AddGuidelineFailure(p, "No Env mapped on Filter Freq/Res - no Env available");
        else
        {
            LogModified(p, " (failed). Assign unused Env " + N(unused) + " to Filter Freq on modulation slot " +
                               N(freeSlot));
            // With slot 3 free and envelope 2 unused, Voice1_ModSlot3_src becomes source(12),
            // about 0.4444, and the shape is written to the Voice1_Env2_ parameters.
            p.mParameters[src(freeSlot)] = source(10 + unused);
            p.mParameters[dest(freeSlot)] = kFreq;
            p.mParameters["Voice1_ModSlot" + N(freeSlot) + "_amount"] = 0.5f;
            const std::string env = "Voice1_Env" + N(unused) + "_";
            p.mParameters[env + "Delay"] = 0.f;
            p.mParameters[env + "Attack"] = 0.f;
            p.mParameters[env + "Decay"] = 0.41269842f;
            p.mParameters[env + "Sustain"] = 0.f;
            p.mParameters[env + "Release"] = 0.f;
            p.mParameters[env + "Amp"] = 1.f;
            modified = true;
        }
    }
    // This pass runs after the correction, so it sees the slot that may just have been filled.
    // Destinations are compared with a small tolerance here, sources still exactly.
    bool vca2 = false;
    bool cutoffLfo = false;
    for (int s = 1; s <= 40; ++s)
    {
        const float d = Read(p, dest(s));
        const float v = Read(p, src(s));
        vca2 = vca2 || (std::fabs(d - kVca2) < 0.00001f && isEnvelope(v));
        cutoffLfo = cutoffLfo || (isLfo(v) && std::fabs(d - kFreq) < 0.00001f);
    }
    // Neither of these two findings is corrected: the missing envelope is a failure, the missing
    // LFO just a warning.
    if (!vca2)
        errors.AddGuidelineFailure(p, "No Env mapped on VCA2");
    if (!cutoffLfo)
        warnings.AddGuidelineIssue(p, "No LFO as input of CUTOFF on modulation");
}

// ---- instrument 26: ten voices ----
void CheckVoiceSlots(PresetIssueList& warnings, PresetData& p)
{
    // The rule applies only to a preset with exactly ten children, which also keeps the index
    // below in range.
    if (p.mId.mInstrumentId != 26 || p.mChildren.size() != 10)
        return;
    int count = 0;
    int lastEmpty = -1;
    for (int i = 0; i < 10; ++i)
    {
        const bool empty = p.mChildren[static_cast<size_t>(i)].mName == "Empty";
        if (empty)
        {
            lastEmpty = i;
            continue;
        }
        ++count;
        // Indexes start at 0, so 0 to 3 are the first four voices. With index 2 empty and index 4
        // filled, the loop logs and stops with count at 4, so the warning about more than 8 voices
        // cannot follow.
        if (i >= 4 && lastEmpty >= 0 && lastEmpty <= 3)
        {
            LogModified(p, " (failed). There is an empty slot on the 4 first slot, but more than 4 slot defined.");
            break;
        }
    }
    if (count > 8)
        warnings.AddGuidelineIssue(
            p, "More than 8 Voices defined, cannot access all voices level in Vintrix (8 faders available)");
}

// ---- instrument 25: carrier and modulator ----
void CheckDefaultMacroNames(PresetIssueList& warnings, PresetData& p)
{
    if (p.mId.mInstrumentId != 25)
        return;
    // Either default name is enough. Only the texts are compared; whether the macros are connected
    // is not examined.
    if (GetDataParamText(p, "Macro 3 Name") == "Carr Env RM" || GetDataParamText(p, "Macro 4 Name") == "Mods Env RM")
        warnings.AddGuidelineIssue(p, "Default Macro. Probably no real effect => please make sure the macros are well "
                                      "connected and update the name to what the macro do");
}

// ---- instrument 28: equalizer ----
void CheckEqualizerBands(PresetIssueList& warnings, PresetData& p, bool& modified)
{
    if (p.mId.mInstrumentId != 28)
        return;
    for (const char* shelf : {"Low", "High"})
    {
        const std::string prefix = std::string("Equalizer ") + shelf + " Shelf ";
        if (Read(p, prefix + "Active") == 0.f)
        {
            warnings.AddGuidelineIssue(p, "Equalizer " + std::string(shelf) + " Shelf Not Active");
            // The shelf is switched on with its gain at 0.5, the same value that the band test
            // below takes as not in use.
            p.mParameters[prefix + "Active"] = 1.f;
            p.mParameters[prefix + "Gain"] = 0.5f;
            modified = true;
        }
    }
    for (int b = 1; b <= 3; ++b)
    {
        const std::string prefix = "Equalizer Band " + N(b) + " ";
        // A band is in use when it is active and its gain is away from 0.5; its Q is then left
        // alone. For any other band Q is set to 0.1, also when it was absent and read as 0.
        const bool used = Read(p, prefix + "Gain") != 0.5f && Read(p, prefix + "Active") != 0.f;
        if (!used && Read(p, prefix + "Q") != 0.1f)
        {
            warnings.AddGuidelineIssue(p, "Bad Equalizer Band " + N(b) + " Q default value -> set to 0.1f");
            p.mParameters[prefix + "Q"] = 0.1f;
            modified = true;
        }
    }
    // One log line covers all shelf and band corrections.
    if (modified)
        LogModified(p, " (modified).");
}

// ---- instrument 60: the host product ----
void CheckVintrixMacrosAndEffects(PresetIssueList& warnings, PresetData& p)
{
    if (p.mId.mInstrumentId != 60)
        return;
    const std::string prefix = p.mId.IsDualPartMulti() ? "" : "_Slot1_";
    for (int i = 1; i <= 4; ++i)
    {
        // A macro without a name makes no promise to the user, so its mappings are not examined.
        if (GetDataParamText(p, "__Macro" + N(i) + "_Name").empty())
            continue;
        bool mapped = false;
        // -1 marks an unused mapping; a single used one among the four is enough.
        for (int j = 1; j <= 4 && !mapped; ++j)
            mapped = p.GetDataParamInt(prefix + "Macro" + N(i) + "_Mapped" + N(j)) != -1;
        if (!mapped)
            warnings.AddGuidelineIssue(p, "Macro " + N(i) + " has a defined name but no assigned paramaters");
    }
    for (const char* name : {"FX1_OnOff", "FX2_OnOff", "MasterDelay_OnOff", "MasterReverb_OnOff"})
    {
        // Uses find instead of Read, so a switch missing from the preset is neither reported as
        // off nor added to it.
        const auto it = p.mParameters.find(name);
        if (it != p.mParameters.end() && it->second == 0.f)
            warnings.AddGuidelineIssue(p, std::string(": ") + name + " is OFF");
    }
}

// ---- instrument 22: Chromel ----
void CheckChromelAssignments(PresetIssueList& warnings, PresetIssueList& errors, PresetData& p)
{
    if (p.mId.mInstrumentId != 22 || p.mId.mName == "Default")
        return;
    // The version decides how a normalized source is read back, because the number of sources
    // differs. It is compared as text, highest threshold first. For "2.81.1" there are 29 sources,
    // the mod wheel is number 20 and the macros are 14 to 17.
    const std::string& version = p.mId.mInstrumentVersion;
    int sources = 26, modWheelSource = 18, firstMacro = 12;
    if (version >= "3.1.2")
        sources = 31, modWheelSource = 22, firstMacro = 16;
    else if (version >= "2.81.1")
        sources = 29, modWheelSource = 20, firstMacro = 14;
    else if (version >= "1.2")
        sources = 27;

    static const std::regex mwAmount("^Modulations_.*?_MW_Amount.*");
    static const std::regex sideChain("^Modulations_.*?_SideChain");
    static const std::regex combSource("^Combinate.*?_Source");
    static const std::regex combMod("^Combinate.*?_Mod");
    static const std::regex macroAmount("^Modulations_.*?_Macro ([1-4])_Amount.*");

    int modWheel = 0;
    int macros[5] = {0, 0, 0, 0, 0};
    bool noVersion = false, fx1 = false, fx2 = false;
    for (const auto& [name, v] : p.mParameters)
    {
        // The presence of such a parameter counts as an assignment; its value is not looked at.
        if (std::regex_match(name, mwAmount))
            ++modWheel;
        if (std::regex_match(name, sideChain) || std::regex_match(name, combSource) ||
            std::regex_match(name, combMod) || name == "VCA_Source")
        {
            // Without a version the number of sources is unknown, so the value is not decoded. The
            // flag lets the failure be recorded once after the loop, not once per parameter.
            if (version.empty())
                noVersion = true;
            else
            {
                // With 29 sources, 0.7 gives 20.3 and so source 20, the mod wheel of that version.
                // A value of 1.0 gives 29 and is clamped to 28.
                const int x = std::clamp(static_cast<int>(v * static_cast<float>(sources)), 0, sources - 1);
                if (x == modWheelSource)
                    ++modWheel;
                // Maps the source to its macro number: with firstMacro 14, source 15 counts for
                // macros[2]. Entry 0 stays unused.
                if (x >= firstMacro && x <= firstMacro + 3)
                    ++macros[x - firstMacro + 1];
            }
        }
        std::smatch match;
        // The pattern captures one digit from 1 to 4, so the index stays inside the array.
        if (std::regex_search(name, match, macroAmount))
            ++macros[match[1].str()[0] - '0'];
        if (name == "FX1_ModuleType" && v > 0.f)
            fx1 = true;
        if (name == "FX2_ModuleType" && v > 0.f)
            fx2 = true;
    }
    if (noVersion)
    {
        KLOG("Preset Guideline", kLogError, "No Chromel version in the preset");
        errors.AddGuidelineFailure(p, "ERROR : No Chromel version in the preset");
    }
    if (modWheel == 0)
        warnings.AddGuidelineIssue(p, ": Modwheel is not assigned");
    for (int m = 1; m <= 4; ++m)
        if (macros[m] == 0)
            warnings.AddGuidelineIssue(p, ": Macro" + N(m) + " is not assigned");
    // Both slots need a module type above 0. One warning covers either or both, and an absent
    // parameter counts as unset.
    if (!fx1 || !fx2)
        warnings.AddGuidelineIssue(p, ": Invalid FX configuration");
}

// An assigned controller: some parameter name matches with a value other than 0.5.
bool AnyMatchNotHalf(const PresetData& p, const std::regex& pattern)
{
    // The value is tested first, which spares the regex for parameters at 0.5. regex_match needs
    // the whole name to fit, hence the trailing ".*" in the callers' patterns.
    for (const auto& [name, value] : p.mParameters)
        if (value != 0.5f && std::regex_match(name, pattern))
            return true;
    return false;
}

std::string Quoted(const PresetData& p)
{
    return "'" + p.mId.mName + "': ";
}

} // namespace

// Failures go to this list and remarks to warnings. Each helper returns at once for an instrument
// that is not its own, so they can all be called in turn. The modified flag is only ever raised
// here, never cleared, so the caller must initialize it; the preset passed in is changed in place.
void PresetIssueList::CheckGuidelines(PresetIssueList& warnings, PresetData& preset, bool& modified)
{
    CheckEffectChainOrder(warnings, *this, preset, modified);
    CheckEnsembleVolumes(warnings, preset, modified);
    CheckMatrixCutoffLfo(warnings, preset, modified);
    if (preset.mId.mInstrumentId == 7 && !IsTemplate(preset))
        ModWheelNote(warnings, preset);
    CheckTwoOscillatorLfo(warnings, *this, preset, modified);
    CheckMatrixLineLfo(warnings, preset, modified);
    CheckSustainAndChorus(warnings, preset, modified);
    CheckModulationAmounts(warnings, preset);
    CheckModSlotEnvelopes(warnings, *this, preset, modified);
    CheckVoiceSlots(warnings, preset);
    CheckDefaultMacroNames(warnings, preset);
    CheckEqualizerBands(warnings, preset, modified);
    CheckVintrixMacrosAndEffects(warnings, preset);
    CheckChromelAssignments(warnings, *this, preset);
    CheckVoicesAndEffects(warnings, preset);
}

// Missing assignments and effects are failures in this list, while the advice on polyphony goes to
// warnings. No parameter is corrected.
void PresetIssueList::CheckVoicesAndEffects(PresetIssueList& warnings, PresetData& p)
{
    if (p.mId.mInstrumentId != 51 || p.mId.mName == "Default")
        return;
    bool modWheel = false;
    // One of the destinations 5 to 10 must have both an amount away from 0.5 and a target other
    // than 0. An absent amount reads as 0 and passes the first test, so the target test is what
    // rejects an empty entry.
    for (int r = 5; r <= 10 && !modWheel; ++r)
        modWheel = Read(p, "ModMatrixAmount_Src8_Dest" + N(r)) != 0.5f && Read(p, "ModMatrixDest" + N(r)) != 0.f;
    if (!modWheel)
        AddGuidelineFailure(p, ": Modwheel is not assigned");
    for (int f = 1; f <= 2; ++f)
    {
        if (Read(p, "FX" + N(f) + "_ModuleType") == 0.f)
            AddGuidelineFailure(p, ": No FX is selected on slot " + N(f));
        // The parameter is 0 when the effect is bypassed, so an absent one is reported as well.
        if (Read(p, "FX" + N(f) + "_Bypass") == 0.f)
            AddGuidelineFailure(p, ": FX " + N(f) + " is bypassed");
    }
    // Turns normalized values into counts from 1: a UnisonNb of 0.4 gives 3.2, then 3, then 4
    // voices, and 1.0 is clamped to end at 8. Polyphony works the same way with 10 steps.
    const int u = std::clamp(static_cast<int>(Read(p, "UnisonNb") * 8.f), 0, 7) + 1;
    const int poly = std::clamp(static_cast<int>(Read(p, "Polyphony") * 10.f), 0, 9) + 1;
    const bool unisonOn = Read(p, "UnisonOn") > 0.5f;
    // Polyphony of 9 or 10 is exempt from both remarks below.
    if (poly == 9 || poly == 10)
        return;
    // With 4 unison voices and a polyphony of 2, the suggested polyphony is 4 * 2 = 8.
    if (poly < u)
        warnings.AddGuidelineIssue(p, "Uni = " + N(u) + " and poly = " + N(poly) +
                                          ". You should consider changing the poly to " + N(u * poly));
    if (!unisonOn && poly == 4 && u == 4)
        warnings.AddGuidelineIssue(p, "Poly and unison are equal to 4. Maybe switch to 8/8 configuration");
}

void PresetIssueList::CheckModWheelAssignment(const PresetData& p)
{
    // A wheel value stored in the preset already counts as an assignment, so the modulation
    // amounts are searched only when it is 0 or absent.
    const auto it = p.mParameters.find("VST3_CtrlModWheel");
    if (it != p.mParameters.end() && it->second != 0.f)
        return;
    if (!AnyMatchNotHalf(p, std::regex("^(Modulations_.*?_MW_Amount|.*_ModWheel_Amount).*")))
        AddAssignmentIssue(p, Quoted(p) + "Mod wheel is not assigned", kIssueModWheel);
}

void PresetIssueList::CheckVelocityAssignment(const PresetData& p)
{
    if (!AnyMatchNotHalf(p, std::regex(".*_Velocity_Amount.*")))
        AddAssignmentIssue(p, Quoted(p) + "Velocity is not assigned", kIssueVelocity);
}

void PresetIssueList::CheckAftertouchAssignment(const PresetData& p)
{
    // Parameter names occur with both spellings, and either one counts.
    if (!AnyMatchNotHalf(p, std::regex(".*_(Aftertouch|AfterTouch)_Amount.*")))
        AddAssignmentIssue(p, Quoted(p) + "Aftertouch is not assigned", kIssueAftertouch);
}

void PresetIssueList::CheckMpeAssignment(const PresetData& p)
{
    const std::regex pattern("^Modulations_.*?_MPE.*_Amount.*");
    // The presence of a matching parameter is enough; unlike the velocity and aftertouch checks,
    // its value is ignored.
    for (const auto& [name, value] : p.mParameters)
        if (std::regex_match(name, pattern))
            return;
    AddAssignmentIssue(p, Quoted(p) + "MPE is not assigned", kIssueMpe);
}

void PresetIssueList::CheckMacro1MonophonicTargets(const PresetData& p)
{
    // Fragments searched for anywhere in a parameter name, which mark a destination shared by all
    // voices. Modulating one of these from a per-note source would affect every note at once.
    static const std::vector<std::string> destinations = {
        "FX1_",   "FX2_",     "FX3_",    "FX4_",   "MasterDelay_", "MasterReverb_", "Master_",     "MasterVolume",
        "Chorus_", "Phaser_", "Flanger_", "Delay_", "Reverb_",      "Compressor_",   "EQ_",         "Limiter_",
        "Bus_"};
    const std::regex pattern("^Modulations_.*?_Macro 1_Amount.*");
    for (const auto& [name, value] : p.mParameters)
    {
        // An amount of 0 is skipped, and only modulations driven by macro 1 go on to the
        // destination search.
        if (value == 0.f || !std::regex_match(name, pattern))
            continue;
        for (const std::string& d : destinations)
        {
            if (name.find(d) != std::string::npos)
            {
                AddAssignmentIssue(p, Quoted(p) + "Macro 1 (MPE) targets monophonic destination '" + name + "'",
                                   kIssueMacro1Monophonic);
                // One issue per preset: the first matching parameter is named and the others are
                // not listed.
                return;
            }
        }
    }
}

} // namespace Korvane::JuceKorvaneLib
