/*
 * Turns the trigger held in each of twelve slots into calls on the voices and the pitch engine.
 * Process visits the slots once per block, runs NoteStart or NoteEnd by trigger kind, and lets
 * finished LFO or cycling-envelope cycles retrigger other sources. Slots are numbered 6 * layer +
 * voice. held_ counts notes and decides the legato cases, while heldMask_ keeps the slots active
 * in the previous block. Sources shared by all voices are represented by voice 0, layer 0.
 */
#include "voicematrix/TriggerMatrix.h"

#include "voicematrix/PitchComputer.h"

namespace Korvane::quirvel_main {

using TM = TriggerMatrix<6, 32, 96000, 2>;

TM::TriggerMatrix() noexcept { Clear(); }

TM::TriggerMatrix(const fw_dsp::MappedParam* descriptors) noexcept : BaseModule(descriptors) { Clear(); }

void TM::SetVoices(IVoiceLink* const voices[6]) noexcept
{
    for (int v = 0; v < 6; ++v)
        voices_[v] = voices[v];
}

void TM::InitParams() noexcept
{
    for (IVoiceLink* voice : voices_) {
        if (voice == nullptr)
            continue;
        for (int l = 0; l < 2; ++l) {
            voice->RetriggerLfo(l, 0);
            voice->RetriggerLfo(l, 1);
        }
    }
    Clear();
}

void TM::Clear() noexcept
{
    for (auto& v : spread_)
        v[0] = v[1] = 129;
}

void TM::ApplyParams() noexcept
{
    // The top three bits give modes 0 to 7. Mode 0 restarts on transport start, 1 and 4 on each
    // note start, 2 restarts voice 0's LFO on a note, 3 on an attack with no other note held, 5 on
    // the other LFO's cycle end, 6 on the cycling envelope's and 7 on a synth event.
    lfoMode_[0] = params_[kLfo1Retrig] >> 13;
    lfoMode_[1] = params_[kLfo2Retrig] >> 13;
    // Source 0 restarts with each note, 1 restarts voice 0's envelope, 2 needs an attack with no
    // other note held, and 3 and 4 follow the cycle end of the first and second LFO. Mode 1
    // overrides these and restarts on transport start.
    cycSource_ = static_cast<int>((static_cast<std::uint32_t>(params_[kCycEnvSource]) * 5u + 2u) >> 16);
    cycMode_ = static_cast<int>((static_cast<std::uint32_t>(params_[kCycEnvMode]) * 3u + 1u) >> 16);
    if (cycSource_ > 4)
        cycSource_ = 4;
    if (cycMode_ > 2)
        cycMode_ = 2;
    // For these modes voice 0, layer 0 is the one watched for a cycle end. SourceRetriggers leaves
    // them out and GlobalRetriggers handles them.
    for (int i = 0; i < 2; ++i)
        lfoGlobal_[i] = lfoMode_[i] == 0 || lfoMode_[i] == 2;
    cycGlobal_ = cycMode_ == 1 || cycSource_ == 1;
    cycLegato_ = cycSource_ == 2 && !cycGlobal_;
}

// Tells whether the voice's shared amplitude envelope belongs to layer l alone. heldMask_ is still
// the previous block's, so when both layers start in the same block each finds the other free. For
// voice 2, layer 0 the other slot is 8.
bool TM::OtherLayerFree(int v, int l) const noexcept
{
    const int other = 6 * (1 - l) + v;
    return voicetrig::State(slots_[other]) == 0 || (heldMask_ & (1u << other)) == 0;
}

void TM::NoteStart(int v, int l, int s, const voice_trig_t& t, bool paraphonic) noexcept
{
    IVoiceLink* voice = voices_[v];
    bytes_.latestSlot = static_cast<std::uint8_t>(s);
    bytes_.lastLayer[v] = static_cast<std::uint8_t>(l);
    // Process has already counted an attack, so a first note sees held_ at 1. Its slot is
    // remembered because legato sources keep running there while later notes play on other voices.
    const bool alone = held_ <= 1;
    if (alone) {
        bytes_.legatoStartSlot = static_cast<std::uint8_t>(s);
        bytes_.legatoStartLayer[v] = static_cast<std::uint8_t>(l);
    }

    // Pitch of the new note, its unison position and the oscillator gates.
    auto spreadTo = [&](int osc, std::int8_t spread) {
        // Moves -128 to 127 into 0 to 255, which PitchComputer undoes. The changed flag is then
        // set by comparison with the last value sent, so a repeated position causes no new pitch
        // calculation.
        const std::uint8_t value = static_cast<std::uint8_t>(spread + 128);
        PitchComputer& pc = voice->OscPitchComputer(osc);
        pc.SetParam(PitchComputerParams::kUnisonPosition, value);
        pc.SetParamChanged(PitchComputerParams::kUnisonPosition, value != spread_[v][osc]);
        spread_[v][osc] = value;
    };
    if (paraphonic) {
        if (pitch_ != nullptr) {
            pitch_->SetParam(Engine::kTargetNote0 + s, Engine::NoteRaw(t.note));
            pitch_->SetChannelHeld(s, true);
        }
        if (voice != nullptr) {
            spreadTo(l, voicetrig::Spread(t));
            voice->OscGate(l, true);
            // The envelope is shared by the layers, so a second layer joining a sounding one must
            // not restart it.
            if (OtherLayerFree(v, l))
                voice->AhrStart();
        }
    } else {
        if (pitch_ != nullptr) {
            // Both layers play the note and spread of layer 0's slot here, whichever layer
            // triggered, while the held flag still goes to the triggering slot.
            pitch_->SetParam(Engine::kTargetNote0 + v, Engine::NoteRaw(slots_[v].note));
            pitch_->SetChannelHeld(s, true);
        }
        if (voice != nullptr) {
            spreadTo(0, voicetrig::Spread(slots_[v]));
            spreadTo(1, voicetrig::Spread(slots_[v]));
            voice->OscGate(0, true);
            voice->OscGate(1, true);
        }
    }
    if (voice == nullptr)
        return;

    // A legato trigger leaves the envelope running.
    if (voicetrig::Kind(t) == kTrigAttack || voicetrig::Kind(t) == kTrigRetrigger)
        voice->AdsrGateOn(l);

    for (int i = 0; i < 2; ++i) {
        switch (lfoMode_[i]) {
        case 2:
            if (voices_[0] != nullptr)
                voices_[0]->RetriggerLfo(0, i);
            break;
        case 1:
        case 4:
            voice->RetriggerLfo(l, i);
            break;
        case 3:
            if (voicetrig::Kind(t) == kTrigAttack && alone)
                voice->RetriggerLfo(l, i);
            break;
        default:
            break;
        }
    }
    if (cycMode_ != 1) {
        if (cycSource_ == 0)
            voice->RetriggerCycEnv(l);
        else if (cycSource_ == 1) {
            if (voices_[0] != nullptr)
                voices_[0]->RetriggerCycEnv(0);
        } else if (cycSource_ == 2 && voicetrig::Kind(t) == kTrigAttack && alone)
            voice->RetriggerCycEnv(l);
    }
    // Maps 0 to 16384 and 65535 to 32767, the upper half of the positive 16-bit range.
    bytes_.aux[v][l] = static_cast<std::int16_t>(voicetrig::Aux(t) / 4 + 16384);
}

// Ends a note by release or by kill. The pitch engine and the held count are updated even when the
// voice is null, so the count stays in step with the attacks.
void TM::NoteEnd(int v, int l, int s, const voice_trig_t& t, bool paraphonic, bool kill) noexcept
{
    static_cast<void>(t);
    IVoiceLink* voice = voices_[v];
    if (pitch_ != nullptr)
        pitch_->SetChannelHeld(s, false);
    if (voice != nullptr) {
        if (paraphonic) {
            voice->OscGate(l, false);
            // While the other layer still sounds, the shared envelope has to stay open for it.
            if (OtherLayerFree(v, l)) {
                if (kill)
                    voice->AhrClear();
                else
                    voice->AhrRelease();
            }
        } else {
            voice->OscGate(0, false);
            voice->OscGate(1, false);
        }
        if (kill) {
            voice->AdsrKill(l);
            voice->ClearLayerSources(l);
        } else {
            voice->AdsrGateOff(l);
            if (cycMode_ != 1) {
                if (cycSource_ == 0)
                    voice->CycEnvGateOff(l);
                else if (cycSource_ == 1) {
                    // held_ still includes the note that is ending, so below 2 means it is the
                    // last one. The gate goes to the slot where the legato phrase began, which may
                    // be on another voice.
                    if (voices_[0] != nullptr)
                        voices_[0]->CycEnvGateOff(0);
                } else if (cycSource_ == 2 && held_ < 2) {
                    const int ls = bytes_.legatoStartSlot;
                    if (voices_[ls % 6] != nullptr)
                        voices_[ls % 6]->CycEnvGateOff(ls / 6);
                }
            }
        }
    }
    CounterStep();
}

// Tells the pitch engine whether the ending note was the last, judged before the decrement: 2
// reports false and leaves 1, 1 reports true and leaves 0. At 0 the count stays put.
void TM::CounterStep() noexcept
{
    bool noOther;
    if (held_ > 0) {
        noOther = held_ == 1;
        --held_;
    } else {
        noOther = true;
    }
    if (pitch_ != nullptr)
        pitch_->SetNoOtherNote(noOther);
}

void TM::SourceRetriggers(int v, int l) noexcept
{
    IVoiceLink* voice = voices_[v];
    if (voice == nullptr)
        return;
    // A cycle end is only asked for when it would retrigger something.
    for (int i = 0; i < 2; ++i) {
        const int other = 1 - i;
        const bool retrigOther = lfoMode_[other] == 5;
        // Sources 3 and 4 stand for LFO 0 and 1, hence 3 + i.
        const bool retrigCyc = cycSource_ == 3 + i && cycMode_ != 1;
        if ((retrigOther || retrigCyc) && !lfoGlobal_[i] && lfoMode_[i] != 3 && voice->LfoCycleEnded(l, i)) {
            if (retrigOther)
                voice->RetriggerLfo(l, other);
            if (retrigCyc)
                voice->RetriggerCycEnv(l);
        }
    }
    if ((lfoMode_[0] == 6 || lfoMode_[1] == 6) && !cycGlobal_ && !cycLegato_ && voice->CycEnvCycleEnded(l)) {
        for (int i = 0; i < 2; ++i)
            if (lfoMode_[i] == 6)
                voice->RetriggerLfo(l, i);
    }
    // With both events in one block, the transport start is served and the synth event is not.
    if (transportStart_) {
        for (int i = 0; i < 2; ++i)
            if (lfoMode_[i] == 0)
                voice->RetriggerLfo(l, i);
        if (cycMode_ == 1)
            voice->RetriggerCycEnv(l);
    } else if (synthEvent_) {
        for (int i = 0; i < 2; ++i)
            if (lfoMode_[i] == 7)
                voice->RetriggerLfo(l, i);
    }
}

// Spreads the cycle end of a shared or legato source to every voice and layer. It runs after the
// slot loop, so a legato start from this block is already in legatoStartSlot.
void TM::GlobalRetriggers() noexcept
{
    const int ls = bytes_.legatoStartSlot;
    // Splits the slot number again: 8 is voice 2, layer 1.
    IVoiceLink* legatoVoice = voices_[ls % 6];
    const int legatoLayer = ls / 6;
    IVoiceLink* first = voices_[0];

    for (int i = 0; i < 2; ++i) {
        const int other = 1 - i;
        const bool globalEnd = first != nullptr && lfoGlobal_[i] && first->LfoCycleEnded(0, i);
        const bool legatoEnd = legatoVoice != nullptr && lfoMode_[i] == 3 && legatoVoice->LfoCycleEnded(legatoLayer, i);
        if (!globalEnd && !legatoEnd)
            continue;
        for (IVoiceLink* voice : voices_) {
            if (voice == nullptr)
                continue;
            for (int l = 0; l < 2; ++l) {
                if (lfoMode_[other] == 5)
                    voice->RetriggerLfo(l, other);
                if (cycSource_ == 3 + i && cycMode_ != 1)
                    voice->RetriggerCycEnv(l);
            }
        }
    }

    const bool cycGlobalEnd = first != nullptr && cycGlobal_ && first->CycEnvCycleEnded(0);
    const bool cycLegatoEnd = legatoVoice != nullptr && cycLegato_ && legatoVoice->CycEnvCycleEnded(legatoLayer);
    if (cycGlobalEnd || cycLegatoEnd) {
        for (IVoiceLink* voice : voices_) {
            if (voice == nullptr)
                continue;
            for (int l = 0; l < 2; ++l)
                for (int i = 0; i < 2; ++i)
                    if (lfoMode_[i] == 6)
                        voice->RetriggerLfo(l, i);
        }
    }
}

void TM::Process() noexcept
{
    // Returning here leaves transportStart_ and synthEvent_ set, so they are served once slots are
    // present.
    if (slots_ == nullptr)
        return;
    const bool paraphonic = voices_[0] != nullptr && voices_[0]->Paraphonic();
    // SourceRetriggers acts only on a cycle end that retriggers another
    // source, or on a transport or synth event; the modes stay as they are
    // through the block.
    const bool sourcesRetrigger = lfoMode_[0] == 5 || lfoMode_[1] == 5 || lfoMode_[0] == 6 || lfoMode_[1] == 6 ||
                                  ((cycSource_ == 3 || cycSource_ == 4) && cycMode_ != 1) || transportStart_ ||
                                  synthEvent_;
    std::uint16_t mask = 0;
    for (int v = 0; v < 6; ++v) {
        for (int l = 0; l < 2; ++l) {
            const int s = 6 * l + v;
            const voice_trig_t& t = slots_[s];
            switch (voicetrig::Kind(t)) {
            case kTrigAttack:
                // Attacks alone raise the count; legato and retrigger starts continue a note
                // already counted. It stops at 255 instead of growing further.
                if (held_ < 255)
                    ++held_;
                NoteStart(v, l, s, t, paraphonic);
                break;
            case kTrigLegato:
            case kTrigRetrigger:
                NoteStart(v, l, s, t, paraphonic);
                break;
            case kTrigRelease:
                NoteEnd(v, l, s, t, paraphonic, false);
                break;
            case kTrigKill:
                NoteEnd(v, l, s, t, paraphonic, true);
                break;
            default:
                break;
            }
            if (sourcesRetrigger)
                SourceRetriggers(v, l);
            if (voicetrig::State(t) != 0)
                mask = static_cast<std::uint16_t>(mask | (1u << s));
        }
    }
    GlobalRetriggers();
    transportStart_ = false;
    synthEvent_ = false;
    // Stored after the loop because OtherLayerFree has to see the previous block's mask throughout
    // it.
    heldMask_ = mask;
}

} // namespace Korvane::quirvel_main

