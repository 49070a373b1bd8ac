/*
 * Connects the sequencer's task graph to a plug-in module whose parameters are the only store of
 * steps, automation and settings. The graph reads and writes them through five model interfaces
 * and reaches the clock, the MIDI output and the synth-sync ring through callbacks. In each block
 * ProcessParams advances the clock, runs the graph and forwards changed parameters, while Process
 * applies the host's tempo and transport before moving the time base. RefreshParameters may also
 * run earlier in a block, ahead of a key, and a shared flag then keeps ProcessParams from
 * forwarding twice.
 */
#include "seqcore/QRVSequencer.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>
#include <string>

#include "notepath/QRV_NotePath.h"
#include "seqcore/AutomDestinations.h"

namespace Korvane::Quirvel {

using dsp::ModuleParam;

namespace {

// Halves away from zero.
double RoundAway(double x) noexcept
{
    return x < 0.0 ? -std::floor(-x + 0.5) : std::floor(x + 0.5);
}

std::int16_t ClampToInt16(double x) noexcept
{
    // The negated test also catches NaN, which every comparison answers with false; converting NaN
    // or an out-of-range value to an integer would be undefined.
    if (!(x >= -32768.0))  // also NaN
        return std::isnan(x) ? 0 : -32768;
    if (x > 32767.0)
        return 32767;
    return static_cast<std::int16_t>(x);
}

// Normalized 0..1 as offset binary -32768..32767.
std::int16_t OffsetBinary(float normalized) noexcept
{
    // 0 gives -32768 and 1 gives 32767; 0.5 lands on -0.5, which rounds away from zero to -1.
    return ClampToInt16(RoundAway(static_cast<double>(normalized) * 65535.0 - 32768.0));
}

// Plain value of a parameter truncated into a byte (out-of-range values
// clamp; parameters of the step table never leave 0..128).
std::uint8_t PlainByte(ModuleParam& p) noexcept
{
    const float v = p.GetPlainValue();
    // Written as a negation so that NaN becomes 0 as well.
    if (!(v > 0.0f))
        return 0;
    if (v >= 255.0f)
        return 255;
    return static_cast<std::uint8_t>(v);
}

// Each step owns 24 consecutive ids, so offset 6 of step 2 is id 54. The mask folds step 64 back
// to step 0.
std::uint32_t StepParam(int s, int k) noexcept { return static_cast<std::uint32_t>(24 * (s & 63) + k); }
// The automation ids start behind the 64 x 24 step ids, six per step, and end where the settings
// begin: 1536 + 64 x 6 = 1920.
std::uint32_t AutomParam(int s, int k) noexcept { return static_cast<std::uint32_t>(1536 + 6 * (s & 63) + k); }

}  // namespace

// ---------------------------------------------------------------------------
// Construction

QRVSequencer::QRVSequencer(std::string_view moduleName) : QRVSequencer(moduleName, &MakeSeqGraph) {}

QRVSequencer::QRVSequencer(std::string_view moduleName, SeqGraphFactory factory) : dsp::UnitModule(moduleName)
{
    // The parameters must exist before the factory runs, because the graph receives this module as
    // its models and every model read indexes them.
    BuildParameters();
    transport.events.Clear();

    SeqGraphInputs inputs;
    inputs.clock = ClockFn(this, &QRVSequencer::ClockThunk);
    inputs.midiOut = MidiOutFn(this, &QRVSequencer::MidiOutThunk);
    inputs.synthSync = SynthSyncFn(this, &QRVSequencer::SynthSyncThunk);
    inputs.stepModel = static_cast<StepModel*>(this);
    inputs.seqModel = static_cast<SeqModel*>(this);
    inputs.automModel = static_cast<AutomModel*>(this);
    inputs.commandModel = static_cast<CommandModel*>(this);
    inputs.editModel = static_cast<EditModel*>(this);
    graph_ = (factory != nullptr ? factory : &MakeSeqGraph)(inputs);

    // Feedback marks and the dirty flag set during construction are discarded, so the module
    // starts with nothing to report.
    selfChanged.ClearAll();
    paramDirty = 0;
}

QRVSequencer::~QRVSequencer() = default;

void QRVSequencer::BuildParameters()
{
    // The order of the appends fixes the ids: the tables must stay in the order 0, 1536, 1920,
    // followed by the run, record and GUI parameters. Inserting a row earlier shifts every id
    // behind it.
    params.reserve(kNumParams);
    paramChanged.reserve(kNumParams);
    for (const ModuleParam& row : SeqStepParams_dsp_module<0>::Table())
        AppendParameter(row);
    for (const ModuleParam& row : SeqAutomParams_dsp_module<1536>::Table())
        AppendParameter(row);
    for (const ModuleParam& row : SeqParams_dsp_module<1920>::Table())
        AppendParameter(row);

    AppendParameter(ModuleParam("Seq_IsRunning", 2, 0.0f, 1.0f));
    AppendParameter(ModuleParam("Seq_CurentStep", 64, 0.0f, 1.0f));
    AppendParameter(ModuleParam("Seq_CurentPositionInStep"));
    for (const char* n : {"Seq_AutoPlay", "Seq_KeyPlayback", "Seq_Record", "Seq_Record_Overdub", "Seq_Transpose",
                          "Seq_LaunchDice"})
        AppendParameter(ModuleParam(n, 2, 0.0f, 1.0f));
    for (int lane = 0; lane < 4; ++lane)
        AppendParameter(ModuleParam("GUI_Seq_Autom_Dest_" + std::to_string(lane), 48, 0.0f, 1.0f));
}

// ---------------------------------------------------------------------------
// Callbacks of the graph

std::uint32_t QRVSequencer::ClockThunk(void* self)
{
    return static_cast<QRVSequencer*>(self)->clock;
}

void QRVSequencer::MidiOutThunk(void* self, std::uint8_t status, std::uint8_t d1, std::uint8_t d2)
{
    static_cast<QRVSequencer*>(self)->midiRing.Push(PackMidi(status, d1, d2));
}

void QRVSequencer::SynthSyncThunk(void* self, sync_trig_data_t* record)
{
    auto* seq = static_cast<QRVSequencer*>(self);
    // The tempo is filled in here, in hundredths of a beat per minute (120 gives 12000), and also
    // written back into the caller's record.
    record->tempo = static_cast<std::uint32_t>(RoundAway(static_cast<double>(seq->tempo) * 100.0));
    ClockEvent e;
    e.period = record->position;
    e.tempo = record->tempo;
    e.ratio = record->songPos;
    e.kind = record->type;
    e.flags = record->flags;
    e.position = record->position;
    seq->clockRing.Push(e);
}

// ---------------------------------------------------------------------------
// Module operations

void QRVSequencer::Prepare(float rate, std::uint32_t blockSize)
{
    sampleRate = rate;
    transport.SetSampleRate(rate);
    graph_->SetSampleRate(rate);
    graph_->PrepareGraph();
    graph_->SetSetting(43, 0);
    graph_->SetSetting(45, 0);
    graph_->SetSetting(13, 0);
    graph_->SetSetting(14, 21845);
    graph_->SetSetting(46, 0);
    graph_->InstallTimerCallbacks();

    // A new seed from the operating system once per preparation, so that
    // two instances do not roll the same dice.
    dice.ReseedFromSource();

    // The clock counts 100 ns units, so this is the number of samples per unit. 480 frames at
    // 48000 Hz give 480 / 0.0048, about 100000 units or 10 ms per block.
    const float unitsPerSample = rate * 1e-7f;
    const float step = unitsPerSample > 0.0f ? static_cast<float>(blockSize) / unitsPerSample : 0.0f;
    // The upper bound is the largest float below 2^32; beyond it the conversion would be
    // undefined. A zero rate gives a step of 0 and the clock stands still.
    clockStep = (step >= 0.0f && step < 4294967040.0f) ? static_cast<std::uint32_t>(step) : 0u;
}

void QRVSequencer::DoReset(bool)
{
    graph_->ResetTimers();
    // A reset releases every voice (a preset load, a panic): the keys the
    // graph holds go with them, or an arpeggio would go on counting keys
    // no voice plays and a new key would not start it again.
    graph_->ReleaseKeys();
    // Makes the next ProcessParams take its full path, which sends the edit, play and record state
    // to the graph again whether or not those parameters changed.
    paramDirty = 1;
}

void QRVSequencer::SetNormalizedMarked(std::uint32_t id, float value)
{
    SetParameterNormalized(id, value);
    Mark(id);
}

void QRVSequencer::SetPlainMarked(std::uint32_t id, float value)
{
    SetParameterValue(id, value);
    Mark(id);
}

void QRVSequencer::WriteControl(int entry, std::int16_t value) noexcept
{
    // Without a table, or with an entry outside 0..177, the write is dropped.
    if (controlTable_ != nullptr && entry >= 0 && entry < 178)
        controlTable_[entry] = value;
}

std::int16_t QRVSequencer::SeqValueOf(std::uint32_t id)
{
    ModuleParam& p = params[id];
    // Stepped parameters spread their positions over 0..32767 with a rounded division. Position 1
    // of 0..3 gives (32767 + 1) / 3 = 10922, which SeqPosition(4, 10922) turns back into 1.
    if (p.IsStepped()) {
        const double diff = static_cast<double>(p.GetPlainValue()) - static_cast<double>(p.low);
        const long range = static_cast<long>(static_cast<double>(p.high) - static_cast<double>(p.low));
        if (range <= 0 || std::isnan(diff))
            return 0;
        const long half = range / 2;
        const double num = diff * 32767.0 + (diff < 0.0 ? -static_cast<double>(half) : static_cast<double>(half));
        return ClampToInt16(std::trunc(num / static_cast<double>(range)));
    }
    // A range reaching below zero is sent as offset binary, so its lowest value becomes -32768;
    // other ranges use 0..32767.
    if (p.low < 0.0f)
        return OffsetBinary(p.GetNormalizedValue());
    return ClampToInt16(RoundAway(static_cast<double>(p.GetNormalizedValue()) * 32767.0));
}

void QRVSequencer::RefreshParameters()
{
    // Tells a ProcessParams call later in the same block that the settings have already gone out.
    forwardedInBlock_ = true;
    for (std::uint32_t id = kSettingsFirst; id <= kSettingsLast; ++id) {
        if (!IsParamChanged(id))
            continue;
        std::int16_t value = 0;
        if (id == kTempo) {
            const float plain = params[id].GetPlainValue();
            // The parameter holds tenths of a beat per minute and the graph takes hundredths: a
            // plain value of 1200 is a tempo of 120 and is sent as 12000.
            tempo = plain * 0.1f;
            const float t = std::isfinite(plain) ? std::clamp(plain, 0.0f, 65535.0f) : 0.0f;
            graph_->SetSyncTempo(static_cast<std::uint32_t>(t) * 10u);
        }
        // An automation destination exists three times: as this setting, as a GUI index and as a
        // control-table entry. All three are updated together here, and the loop below does the
        // same from the GUI side.
        if (id >= kAutomDestFirst && id < kAutomDestFirst + 4) {
            const int lane = static_cast<int>(id - kAutomDestFirst);
            value = OffsetBinary(params[id].GetNormalizedValue());
            SetPlainMarked(kGuiDestFirst + lane, static_cast<float>(AutomIndexOfCode(value)));
            WriteControl(166 + lane, value);
        } else {
            value = SeqValueOf(id);
        }
        graph_->SetSeqParam(static_cast<std::uint16_t>(id - kSettingsFirst), value);
    }
    for (int lane = 0; lane < 4; ++lane) {
        const std::uint32_t gui = kGuiDestFirst + lane;
        if (!IsParamChanged(gui))
            continue;
        const float index = params[gui].GetPlainValue();
        // NaN and indices outside 0..63 select destination 0.
        const int i = (index >= 0.0f && index < 64.0f) ? static_cast<int>(index) : 0;
        const std::int16_t code = AutomCodeOfIndex(i);
        // The inverse of OffsetBinary, so reading the setting back yields the same code: 0 is
        // stored as 32768 / 65535.
        SetNormalizedMarked(kAutomDestFirst + lane, (static_cast<float>(code) + 32768.0f) / 65535.0f);
        WriteControl(166 + lane, code);
        // Codes 6 to 9 are the four destination lanes, as in Set for the sequence parameters.
        graph_->SetSeqParam(static_cast<std::uint16_t>(6 + lane), code);
    }
}

void QRVSequencer::ApplyRecordSwitches(bool on, bool overdub)
{
    if (on)
        graph_->StartRecord(overdub);
    else
        graph_->RecordOff();
}

void QRVSequencer::FollowHostPlaying(const dsp::ProcessContext& context)
{
    // Only the parameter follows the host here; the graph itself is started and stopped by the
    // transport events in Process.
    SetNormalizedMarked(kIsRunning, context.playing != 0 ? 1.0f : 0.0f);
}

bool QRVSequencer::ProcessParams(dsp::ProcessContext& context)
{
    // The container may have forwarded the sequence parameters already in
    // this block, before a key; forwarding them twice would run the
    // reactions twice (a second mode write silences the notes just played).
    const bool forwarded = forwardedInBlock_;
    // Taken and cleared before any return, so that the flag never outlives the block it was set
    // in.
    forwardedInBlock_ = false;
    const bool anyChanged = anyParamChanged || wasHardReset;
    if (anyChanged) {
        // A step that gets automation from the host carries it.
        for (std::uint32_t id = kAutomFirst; id < kSettingsFirst; ++id) {
            if (!IsParamChanged(id))
                continue;
            // The integer division finds the step: offset 13 from the first automation id is value
            // 1 of step 2, whose state sits at offset 4 + 6 x 2 = 16.
            const std::uint32_t state = kAutomFirst + 4 + 6 * ((id - kAutomFirst) / 6);
            SetNormalizedMarked(state, 1.0f);
        }
    }

    // Advanced before the graph runs, so its tasks see the new time. The graph reads 32 bits,
    // which wrap after about 429 seconds.
    clock += clockStep;
    graph_->Run();

    const bool autoPlay = NormAbove(kAutoPlay);
    // After a reset the switches are applied from their present values instead of waiting for a
    // change, and the ordinary change handling below is skipped for this block.
    if (paramDirty != 0) {
        paramDirty = 0;
        RefreshParameters();
        // RefreshParameters has just set the flag again; left on, it would make the next block
        // skip its changed settings.
        forwardedInBlock_ = false;
        graph_->SetEditParam(12, 0);
        graph_->SetSetting(13, autoPlay ? 8192 : 0);
        graph_->SetSetting(43, autoPlay ? 1 : 0);
        ApplyRecordSwitches(NormAbove(kRecord), NormAbove(kRecordOverdub));
        if (NormAbove(kLaunchDice))
            LaunchDice();
        if (!autoPlay)
            graph_->SetPlay(NormAbove(kIsRunning));
        else
            FollowHostPlaying(context);
        return true;
    }
    if (!anyChanged)
        return true;

    // The changes below are still handled when the settings went out early, since
    // RefreshParameters does not apply the run, record, dice and auto-play switches.
    if (!forwarded)
        RefreshParameters();
    forwardedInBlock_ = false;
    if (IsParamChanged(kIsRunning)) {
        // With auto-play off a write to the switch starts or stops the graph; with it on the write
        // is replaced by the host's state.
        if (!autoPlay)
            graph_->SetPlay(NormAbove(kIsRunning));
        else
            FollowHostPlaying(context);
    }
    if (IsParamChanged(kRecord) || IsParamChanged(kRecordOverdub))
        ApplyRecordSwitches(NormAbove(kRecord), NormAbove(kRecordOverdub));
    // Rolls only when the switch goes on; its return to off is also a change but must not draw a
    // new seed.
    if (IsParamChanged(kLaunchDice) && NormAbove(kLaunchDice))
        LaunchDice();
    if (IsParamChanged(kAutoPlay)) {
        graph_->SetSetting(13, autoPlay ? 8192 : 0);
        graph_->SetSetting(43, autoPlay ? 1 : 0);
        if (autoPlay)
            FollowHostPlaying(context);
    }
    return true;
}

bool QRVSequencer::Process(dsp::ProcessContext& context)
{
    // 1. Tempo from the host, clamped to the range of "Tempo".
    {
        // The limits of the parameter are in tenths, hence the factor 0.1.
        ModuleParam& p = params[kTempo];
        const float lo = p.low * 0.1f;
        const float hi = p.high * 0.1f;
        float t = context.tempo;
        // NaN is replaced before the clamp, which would let it through.
        t = std::isnan(t) ? lo : std::clamp(t, lo, hi);
        // Acting only on a difference keeps an unchanged host tempo from marking the parameter in
        // every block.
        if (dsp::ValueDiffers(t, tempo)) {
            tempo = t;
            SetPlainMarked(kTempo, t * 10.0f);
            // Truncated to tenths before scaling: 120.57 becomes 1205 and is sent as 12050.
            graph_->SetSyncTempo(static_cast<std::uint32_t>(t * 10.0f) * 10u);
        }
    }

    // 2., 3. Host transport.
    transport.Track(context);
    TransportEvent e;
    // The ring is emptied before the time base advances, so the ticks of this block already count
    // from the host's position.
    while (transport.events.Pop(e)) {
        switch (e.type) {
        case TransportEvent::kStart:
            // Host start and stop move the sequencer only with auto-play on; otherwise the events
            // are consumed without effect.
            if (NormAbove(kAutoPlay)) {
                graph_->SyncToHost(e.position, tempo, true);
                SetParameterNormalized(kIsRunning, 1.0f);
            }
            break;
        case TransportEvent::kStop:
            if (NormAbove(kAutoPlay)) {
                graph_->HostStop();
                SetParameterNormalized(kIsRunning, 0.0f);
            }
            break;
        case TransportEvent::kLocate:
        case TransportEvent::kBar:
            // Locates and bar lines realign the position even with auto-play off, passing on the
            // sequencer's own run state rather than the host's.
            graph_->SyncToHost(e.position, tempo, NormAbove(kIsRunning));
            // In mode 2 with the record switch on, recording is started again at each bar or
            // locate.
            if (static_cast<int>(params[kSeqMode].GetPlainValue()) == 2 && NormAbove(kRecord))
                graph_->StartRecord(NormAbove(kRecordOverdub));
            break;
        default:
            break;
        }
    }

    // 4. Time base.
    graph_->AdvanceTime(context.numFrames);

    // 5. MIDI out.
    if (context.midiOut != nullptr) {
        std::uint64_t m = 0;
        // The space test comes first because Pop removes the message: when the output is full, the
        // rest stays in the ring for a later block. The shifts take status, first and second data
        // byte.
        while (context.midiOut->count < kMaxMidiOut && midiRing.Pop(m))
            context.midiOut->PushShort(static_cast<std::uint8_t>(m >> 32), static_cast<std::uint8_t>(m >> 40),
                                       static_cast<std::uint8_t>(m >> 48), 0);
    }

    // 6. Current step (no feedback mark).
    const int s = graph_->CurrentStep();
    // Step 63 maps to 1. No current step (-1) is clamped to 0 and so reads the same as step 0.
    SetParameterNormalized(kCurrentStep, std::clamp(static_cast<float>(s) / 63.0f, 0.0f, 1.0f));
    return true;
}

// ---------------------------------------------------------------------------
// Dice

std::int32_t QRVSequencer::DrawDice()
{
    return dice.Draw();
}

void QRVSequencer::LaunchDice()
{
    const std::int32_t draw = DrawDice();
    SetNormalizedMarked(kDiceSeed, static_cast<float>(draw) / 32767.0f);
    // The graph gets the drawn integer itself, not a value converted back from the parameter.
    graph_->SetSeqParam(30, static_cast<std::int16_t>(draw));
    diceLaunched = true;
}

// ---------------------------------------------------------------------------
// Engine-facing inputs

void QRVSequencer::KeyInput(keytrig_data_t& key)
{
    // Cleared first, so a key rejected below is left for the note path.
    key.consumed = 0;
    if (key.note > 127)
        return;  // only 7-bit keys reach the graph
    graph_->KeyInput(key);
}

void QRVSequencer::CommandInput(seq_command_t command)
{
    // Sustain goes to the edit model because Set for commands would also reach AllNotesOff on the
    // note path. Other negative codes are dropped.
    if (command.code == static_cast<std::int16_t>(kSustainCommand))
        Set(EditCode(kSustainCommand), command.value);
    else if (command.code >= 0)
        Set(CommandCode(command.code), command.value);
}

void QRVSequencer::SetPresetLoadingState(bool loading) noexcept
{
    loadingFlags[0] = loading ? 1 : 0;
    loadingFlags[1] = loading ? 1 : 0;
    // Ending the load clears just the two flags; the other two fields keep the values set at its
    // start.
    if (loading) {
        loadingField = 0;
        loadingByte = 60;
    }
}

int QRVSequencer::SequenceLength()
{
    const float plain = params[kSeqLength].GetPlainValue();
    // A non-finite value counts as length 1, since its conversion to an integer would be
    // undefined.
    const int length = std::isfinite(plain) ? static_cast<int>(plain) : 1;
    return std::clamp(length, 1, 64);
}

void QRVSequencer::NormalizeSteps()
{
    graph_->NormalizeSteps(SequenceLength());
}

bool QRVSequencer::ConnectNoteOutput(Korvane::staff::facets::ICable<note_trig_t>* cable)
{
    return graph_->ConnectNoteOutput(cable);
}

// ---------------------------------------------------------------------------
// Models

const step_t* QRVSequencer::Get(eStepIdx index)
{
    const int s = static_cast<int>(index) & 63;
    // The record is rebuilt from the parameters on each call and belongs to the module, so the
    // next Get of the same step overwrites what an earlier pointer shows.
    step_t& r = stepRecords_[s];
    for (int i = 0; i < 6; ++i) {
        r.pitch[i] = PlainByte(params[StepParam(s, i)]);
        r.velocity[i] = PlainByte(params[StepParam(s, 6 + i)]);
        r.length[i] = PlainByte(params[StepParam(s, 12 + i)]);
    }
    r.gate = PlainByte(params[StepParam(s, 18)]);
    r.state = PlainByte(params[StepParam(s, 19)]);
    return &r;
}

void QRVSequencer::Set(eStepIdx index, const step_t* record)
{
    if (record == nullptr)
        return;
    const int s = static_cast<int>(index) & 63;
    // A byte outside the parameter's range is skipped and the old value stays, so one bad field
    // does not disturb the rest of the step.
    auto write = [&](int k, std::uint8_t byte) {
        const std::uint32_t id = StepParam(s, k);
        ModuleParam& p = params[id];
        const float v = static_cast<float>(byte);
        if (v >= p.low && v <= p.high)
            SetPlainMarked(id, v);
    };
    for (int i = 0; i < 6; ++i) {
        write(i, record->pitch[i]);
        write(6 + i, record->velocity[i]);
        write(12 + i, record->length[i]);
    }
    write(18, record->gate);
    write(19, record->state);
}

short QRVSequencer::Get(eSeqParams code)
{
    const std::uint32_t c = static_cast<std::uint32_t>(code);
    // Codes without a setting read as 0; Set throws for them instead.
    if (c >= 48)
        return 0;
    return OffsetBinary(params[kSettingsFirst + c].GetNormalizedValue());
}

void QRVSequencer::Set(eSeqParams code, short v)
{
    const std::uint32_t c = static_cast<std::uint32_t>(code);
    // Its change flag would lie beyond the sequencer's block of flags.
    if (c >= 48)
        throw std::out_of_range("invalid bitset position");
    if (c >= 6 && c <= 9) {
        const int lane = static_cast<int>(c - 6);
        SetPlainMarked(kGuiDestFirst + lane, static_cast<float>(AutomIndexOfCode(v)));
        WriteControl(166 + lane, v);
    } else if (c >= 18 && c <= 21) {
        // Codes 18 to 21 go to control entries 170 to 173 and leave their parameters unchanged.
        WriteControl(static_cast<int>(152 + c), v);
    } else if (c == 30) {
        SetNormalizedMarked(kDiceSeed, static_cast<float>(v) / 32767.0f);
    } else {
        // Writers send unipolar 0..32767; zero and below read as 0.
        SetNormalizedMarked(kSettingsFirst + c, v > 0 ? static_cast<float>(v) / 32767.0f : 0.0f);
    }
    // Sent last, so a graph that reads the model while reacting finds the new value.
    graph_->SetSeqParam(static_cast<std::uint16_t>(c), v);
}

const autom_t* QRVSequencer::Get(eAutomIdx index)
{
    const int s = static_cast<int>(index) & 63;
    autom_t& r = automRecords_[s];
    for (int k = 0; k < 4; ++k) {
        const float plain = params[AutomParam(s, k)].GetPlainValue();
        // Full scale is 16383 here: 1.0 gives 16383.5, which the cast truncates. NaN reads as 0.
        const float scaled = std::isnan(plain) ? 0.0f : std::clamp(plain, -1.0f, 1.0f) * 16383.5f;
        r.values[k] = static_cast<std::int16_t>(scaled);
    }
    const bool on = params[AutomParam(s, 4)].GetPlainValue() > 0.5f;
    // One switch covers all four lanes, so the low four bits are set or cleared together while the
    // high four are kept.
    r.lanes = static_cast<std::uint8_t>((r.lanes & 0xF0) | (on ? 0x0F : 0x00));
    return &r;
}

void QRVSequencer::Set(eAutomIdx index, const autom_t* record)
{
    if (record == nullptr)
        return;
    const int s = static_cast<int>(index) & 63;
    for (int k = 0; k < 4; ++k) {
        // The clamp matters for -32768, which would otherwise fall just below -1.
        const float v = std::clamp(static_cast<float>(record->values[k]) / 32767.0f, -1.0f, 1.0f);
        SetPlainMarked(AutomParam(s, k), v);
        SetNormalizedMarked(AutomParam(s, 4), ((record->lanes >> k) & 1) != 0 ? 1.0f : 0.0f);
    }
}

// Commands are actions without a stored value, so reading one gives 0.
short QRVSequencer::Get(eCommands) { return 0; }

void QRVSequencer::Set(eCommands code, short v)
{
    // The graph acts first; then the note path, if one is attached, gets the same code.
    graph_->DoCommand(static_cast<std::uint16_t>(code), v);
    if (notePath_ != nullptr)
        notePath_->AllNotesOff(static_cast<std::int16_t>(code));
}

short QRVSequencer::Get(eEditParams) { return 0; }

void QRVSequencer::Set(eEditParams code, short v)
{
    if (static_cast<std::uint16_t>(code) == 12) {
        // The same position over four as SeqPosition(4, v): 10922 gives 1, 21845 gives 2 and 32767
        // gives 3. Position 3 is key playback and 1 is running; any other position switches both
        // off.
        const int z = (4 * static_cast<int>(v) + 1 - (v < 0 ? 2 : 0)) / 32768;
        const bool keyPlayback = z == 3;
        const bool running = z == 1;
        // Each switch is written only when it differs, which avoids needless feedback marks.
        if (NormAbove(kKeyPlayback) != keyPlayback)
            SetNormalizedMarked(kKeyPlayback, keyPlayback ? 1.0f : 0.0f);
        if (NormAbove(kIsRunning) != running)
            SetNormalizedMarked(kIsRunning, running ? 1.0f : 0.0f);
        // Position 2 is not reported to the hook, though the graph still receives the raw value
        // below.
        if (playModeHook_ != nullptr && z != 2)
            playModeHook_(playModeOwner_, static_cast<std::uint8_t>(z));
    }
    graph_->SetEditParam(static_cast<std::uint16_t>(code), v);
}

}  // namespace Korvane::Quirvel
