// The graph's reactions to the owner's settings, edits and commands, to the
// transport and to its recorders: they turn parameter values into the state
// of the tasks (sync handler, player, clock handler, cursor, recorders,
// automation, arpeggiator and spice stage). Audio thread only.
#include <algorithm>

#include "seqcore/QRV_Seq.h"

using namespace Korvane::Quirvel;

namespace {

// The discrete position of a 16-bit value over n positions, kept in 0..n-1.
int Q(int n, int v) noexcept
{
    return std::clamp(SeqPosition(n, v), 0, n - 1);
}

// Ticks between clock-jack output edges by "Clock_Out_Type".
constexpr std::uint16_t kOutputSpacing[8] = {60, 240, 10, 5, 480, 960, 1920, 0};

// The highest 16-bit compare value, given to the player's channel while it is parked.
constexpr std::uint16_t kNoParkCompare = 65535;

}  // namespace

namespace {

// A sync event {type, source, flags} straight to the sync handler.
void Sync(QRV_Seq& g, std::uint8_t type, std::uint8_t source, std::uint8_t flags = 1)
{
    sync_trig_data_t r{};
    r.type = type;
    r.source = source;
    r.flags = flags;
    g.syncHandler.Handle(&r);
}

// The models are optional: without one a write is dropped and a read gives 0. Values are cut to 16
// bits, so 32767 is the largest a caller can pass unchanged.
void EditSet(QRV_Seq& g, int code, int value)
{
    if (g.editModel != nullptr)
        g.editModel->Set(EditCode(code), static_cast<short>(value));
}

short EditGet(QRV_Seq& g, int code)
{
    return g.editModel != nullptr ? g.editModel->Get(EditCode(code)) : short{0};
}

void CommandSet(QRV_Seq& g, int code, int value)
{
    if (g.commandModel != nullptr)
        g.commandModel->Set(CommandCode(code), static_cast<short>(value));
}

void SeqSet(QRV_Seq& g, int code, int value)
{
    if (g.seqModel != nullptr)
        g.seqModel->Set(SeqCode(code), static_cast<short>(value));
}

short SeqGet(QRV_Seq& g, int code)
{
    return g.seqModel != nullptr ? g.seqModel->Get(SeqCode(code)) : short{0};
}

// The position of a stepped sequence parameter over n positions, read from
// the sequence model: the model hands out offset binary (-32768..32767 for
// 0..1), the positions are read on the unipolar scale 0..32767.
int SeqGetPosition(QRV_Seq& g, int code, int n)
{
    const int offsetBinary = SeqGet(g, code);
    // -32768 becomes 0, 0 becomes 16384 and 32767 stays 32767. The largest product plus the
    // rounding term is 2147418112, which still fits a 32-bit int.
    const int unipolar = ((offsetBinary + 32768) * 32767 + 32767) / 65535;
    return Q(n, unipolar);
}

// An external clock is in charge and its pulses arrive.
bool ExternalPulses(const QRV_Seq& g) noexcept
{
    return g.syncHandler.syncSource != kSourceInternal && g.syncHandler.pulsesArrive != 0;
}

// Stops the player's channel until the updater has found the new position.
void ParkPlayer(QRV_Seq& g)
{
    // The value goes to the timer and to the player's own paused state, the latter even when there
    // is no timer.
    if (g.tickTimer != nullptr)
        g.tickTimer->SetCompare(g.player.channel, kNoParkCompare);
    g.player.pausedCount = 1;
    g.player.pausedCompare = kNoParkCompare;
}

// Sends an updater request of the given kind; `edit` replaces one field of
// the position the query fills.
template <class Edit>
void RequestUpdate(QRV_Seq& g, std::uint8_t kind, Edit edit)
{
    updater_request_t r;
    // The query is filled first, so that the edit overrides one field of it; the kind is set last
    // and can't be overwritten by either.
    g.FillPositionQuery(&r);
    edit(r);
    r.kind = kind;
    g.updater.Reposition(r);
}

void RequestReposition(QRV_Seq& g)
{
    RequestUpdate(g, Updater::kReposition, [](updater_request_t&) {});
}

// Ends step recording: key slots unrecorded, recorder disarmed, automation
// recorder reset, cursor parked (no current step, next step 0).
void EndStepRecording(QRV_Seq& g)
{
    g.keySlots.Unrecord();
    g.stepRecorder.Disarm();
    g.automRecorder.Reset();
    g.seqCursorHandler.SetPosition(255, 0);
}

// Modes 0 and 1 switch the step filling off and 1 the arpeggiator on, 2 fills steps without the
// arpeggiator, and 3 uses both. g.seqMode keeps the old mode until the end, because the transport
// handling below compares the two.
void SetSeqMode(QRV_Seq& g, int m)
{
    switch (m) {
    case 0:
    case 1:
        CommandSet(g, 0, 32767);
        g.arpHandler.SetEnabled(m == 1);
        g.seqDataFiller.fillEnabled = 0;
        g.automPlayer.SendZeros();
        // Keys already held start the arpeggio at once, as if just pressed. The arpeggiator is
        // enabled before this, since it ignores triggers otherwise.
        if (m == 1 && g.arpHandler.KeyCount() > 0)
            Sync(g, kSyncStart, kSourceKeyboard);
        break;
    case 2:
        g.arpHandler.SetEnabled(false);
        g.arpHandler.ClearKeys();
        g.seqDataFiller.fillEnabled = 1;
        g.poly2mono.Reset();
        break;
    default:
        g.arpHandler.SetEnabled(true);
        g.seqDataFiller.fillEnabled = 1;
        g.poly2mono.Reset();
        break;
    }
    g.seqArpAdapter.convert = m == 3 ? 1 : 0;

    if (m != g.seqMode) {
        // Going from 0 to 1 sends no stop, which would end the start just sent for the held keys.
        // An external clock that is delivering pulses isn't stopped either.
        if (!(g.seqMode == 0 && m == 1)) {
            if (g.syncHandler.running != 0 && !ExternalPulses(g))
                Sync(g, kSyncStop, kSourceInternal);
            // Notes the sequence still holds are released on leaving mode 2.
            if (g.seqMode == 2)
                g.seqHandler.ReleaseAll();
        }
        if (g.syncHandler.running != 0 && g.player.running != 0)
            Sync(g, kSyncContinue, kSourceInternal);
    }
    // Stored before UpdateKeyRole, which reads it.
    g.seqMode = static_cast<std::uint16_t>(m);
    g.UpdateKeyRole();
    g.seqCursorHandler.reportCycle = (m == 2 || m == 3) ? 1 : 0;
}

}  // namespace


// Decides what incoming keys do, from the mode, the transport and the armed recorders. It stores a
// result rather than tracking its inputs, so code that changes one of them has to call it
// afterwards.
void QRV_Seq::UpdateKeyRole()
{
    std::uint8_t role = Transposer::kKeysIgnored;
    switch (seqMode) {
    case 2: {
        // An external source without pulses counts as stopped, so keys can still transpose or be
        // step recorded even if the player is marked as running.
        const bool clockGone = syncHandler.syncSource != kSourceInternal && syncHandler.pulsesArrive == 0 &&
                               syncHandler.running == 0;
        if (player.running == 0 || clockGone)
            role = stepRecorder.armed != 0 ? Transposer::kKeysRecorded : Transposer::kKeysTranspose;
        else if (realTimeRecorder.armed != 0)
            role = Transposer::kKeysRecorded;
        else if (syncHandler.keyboardStart != 0)
            role = Transposer::kKeysTranspose;
        break;
    }
    case 3:
        role = Transposer::kKeysTranspose;
        break;
    default:
        break;
    }
    transposer.keyRole = role;
}

// Time division and length follow one scheme. While playing, the change goes to the updater and
// CommitPending applies it later; while the player waits for a position, the player is parked, a
// new position requested and the value stored at once; otherwise it is simply stored.
void QRV_Seq::SetSeqParam(std::uint16_t index, std::int16_t value)
{
    const int v = value;
    const std::uint8_t state = player.playState;
    switch (index) {
    case 0:
        SetSeqMode(*this, Q(4, v));
        break;
    case 1:
        // The external clock sets the tempo, so neither the handler nor the edit model takes the
        // value.
        if (ExternalPulses(*this))
            break;
        // The 2101 positions give 3000..24000 in steps of 10; position 900 gives 12000.
        syncHandler.SetTempo(static_cast<std::uint32_t>(10 * (Q(2101, v) + 300)));
        EditSet(*this, 28, v);
        break;
    case 2: {
        const auto d = static_cast<std::uint8_t>(Q(15, v));
        if (state == Player::kPlaying) {
            RequestUpdate(*this, Updater::kNewTimeDiv, [d](updater_request_t& r) { r.timeDiv = d; });
        } else if (state == Player::kWaitingForPosition) {
            ParkPlayer(*this);
            // The request goes out before the new value is stored, so whatever the query reads
            // from the clock handler is still the old division. Swing and length below keep this
            // order.
            RequestReposition(*this);
            clkHandler.timeDiv = d;
        } else {
            clkHandler.timeDiv = d;
        }
        break;
    }
    case 3: {
        const auto g = static_cast<std::uint8_t>(Q(99, v) + 1);
        // Sequence and arpeggiator share one gate, 1..99.
        seqDataFiller.seqGate = g;
        arpHandler.SetGate(g);
        break;
    }
    case 4: {
        const auto s = static_cast<std::uint8_t>(Q(26, v) + 50);
        if (state == Player::kPlaying) {
            // Swing, 50..75, doesn't go through the updater while playing; it waits in the clock
            // handler.
            clkHandler.pendingSwing = s;
        } else if (state == Player::kWaitingForPosition) {
            ParkPlayer(*this);
            RequestReposition(*this);
            clkHandler.swing = s;
        } else {
            clkHandler.swing = s;
        }
        break;
    }
    case 5: {
        const auto n = static_cast<std::uint8_t>(Q(64, v) + 1);
        if (state == Player::kPlaying) {
            RequestUpdate(*this, Updater::kNewLength, [n](updater_request_t& r) { r.length = n; });
        } else if (state == Player::kWaitingForPosition) {
            ParkPlayer(*this);
            RequestReposition(*this);
            seqCursorHandler.length = n;
        } else {
            seqCursorHandler.length = n;
        }
        break;
    }
    // Player and recorder hold the same destinations and must change together. Lane n is code 6 +
    // n, as in OnRecorderEvent.
    case 6: case 7: case 8: case 9:
        automPlayer.destinations[index - 6] = static_cast<std::uint16_t>(value);
        automRecorder.destinations[index - 6] = static_cast<std::uint16_t>(value);
        break;
    case 10: case 11: case 12: case 13:
        automPlayer.setValues[index - 10] = static_cast<std::uint16_t>(value);
        automRecorder.setValues[index - 10] = static_cast<std::uint16_t>(value);
        break;
    case 14: case 15: case 16: case 17: {
        // One bit for each lane: index 16 gives mask 4, and the other lanes keep their bits.
        const auto bit = static_cast<std::uint8_t>(1u << (index - 14));
        automPlayer.smoothBits = static_cast<std::uint8_t>(v != 0 ? (automPlayer.smoothBits | bit)
                                                                  : (automPlayer.smoothBits & ~bit));
        break;
    }
    case 22:
        arpHandler.SetModeValue(v);
        break;
    case 23:
        arpHandler.SetOctaveValue(v);
        break;
    case 24:
        arpHandler.SetPatternLengthValue(v);
        break;
    case 25:
        arpHandler.SetRepeatValue(v);
        break;
    case 26:
        ratcheter.SetEnabled(v != 0);
        break;
    case 27:
        octRandomizer.SetEnabled(v != 0);
        break;
    case 28:
        arpHandler.SetMutateValue(v);
        break;
    case 29:
        spiceDice.SetSpiceValue(v);
        break;
    case 30:
        spiceDice.SetDiceSeedValue(v);
        break;
    // Codes 18..21, which OnAutomationOut writes, change nothing here.
    default:
        break;
    }
}

void QRV_Seq::SetSetting(std::uint16_t index, std::int16_t value)
{
    const int v = value;
    switch (index) {
    case 13:
        syncHandler.SelectSource(static_cast<std::uint8_t>(Q(5, v)));
        break;
    case 14:
        syncHandler.SetClockInType(static_cast<std::uint8_t>(Q(4, v)));
        break;
    case 15: {
        const int t = Q(7, v);
        syncHandler.clockOutType = static_cast<std::uint8_t>(t);
        // Output type and spacing change together: type 1 releases by itself and has an edge every
        // 240 ticks. Seven positions give 0..6, so the index stays inside the table.
        syncJackOut.autoRelease = t == 1 ? 1 : 0;
        syncHandler.outputSpacing = kOutputSpacing[t];
        break;
    }
    case 35:
        globalTempoMode = static_cast<std::uint8_t>(Q(3, v));
        break;
    case 39:
        countInFlag = Q(2, v) == 1 ? 1 : 0;
        break;
    case 43:
        // The sense is inverted: 0 makes the player ignore external control.
        player.ignoreExternal = v == 0 ? 1 : 0;
        break;
    case 45:
        syncHandler.transportSend = v != 0 ? 1 : 0;
        break;
    case 46:
        syncHandler.clockSend = v != 0 ? 1 : 0;
        break;
    default:
        break;
    }
}

void QRV_Seq::SetEditParam(std::uint16_t index, std::int16_t value)
{
    const int v = value;
    if (index == 13) {
        // The record state has three positions, for which StartRecord writes 0, 16384 or 32767:
        // off, step recording and real-time recording. Turning it off disarms both recorders; the
        // other two only prepare and don't arm.
        const int r = Q(3, v);
        if (r == 0) {
            realTimeRecorder.Disarm();
            keySlots.Unrecord();
            stepRecorder.Disarm();
            automRecorder.Reset();
        } else if (r == 1) {
            // Reads back the step that OnStepAdvanced reported in 64ths of the full scale, hence
            // 65 positions.
            automRecorder.currentStep = static_cast<std::uint8_t>(Q(65, EditGet(*this, 36)));
        }
        UpdateKeyRole();
    } else if (index == 32) {
        const bool pressed = v != 0;
        arpHandler.SetHold(pressed);  // a release while holding clears its keys
        waitRelease = pressed ? 1 : 0;
        if (!pressed) {
            poly2mono.Reset();
            // A run started from the keyboard lives only as long as hold: letting go stops it and
            // puts the transposition back to its reference note.
            if (syncHandler.keyboardStart != 0) {
                Sync(*this, kSyncStop, kSourceKeyboard);
                transposer.referenceNote = 60;
                EditSet(*this, 33, 15480);
            }
        }
    }
}

void QRV_Seq::DoCommand(std::uint16_t index, std::int16_t value)
{
    const int v = value;
    if (index == 2) {
        const int q = Q(10, v);
        if (q >= 1 && q <= 7)
            Sync(*this, kSyncStop, kSourceInternal);
    } else if (index == 7) {
        if (Q(10, v) == 3)
            Sync(*this, kSyncStop, kSourceInternal);
    } else if (index == 16) {
        if (stepModel == nullptr)
            return;
        const int direction = Q(2, v) == 0 ? -1 : 1;
        // The length comes from the model, because the cursor's own length can lag behind while a
        // change waits to be committed.
        const int length = SeqGetPosition(*this, 5, 64) + 1;
        editingFlag = 1;
        for (int s = 0; s < length; ++s) {
            const step_t* stored = stepModel->Get(StepIdx(s));
            if (stored == nullptr)
                continue;
            // The stored step is read only, so a copy is changed and written back.
            step_t step = *stored;
            for (std::uint8_t& note : step.pitch) {
                if (note == kNoNote)
                    continue;
                // A note at the edge stays while the others move: 126 and 127 moved up both end at
                // 127, and moving down again gives 126 and 126.
                if (direction > 0 && note >= 127)
                    continue;
                if (direction < 0 && note == 0)
                    continue;
                note = static_cast<std::uint8_t>(note + direction);
            }
            stepModel->Set(StepIdx(s), &step);
        }
        editingFlag = 0;
    }
}

void QRV_Seq::PrepareGraph()
{
    if (timeBase != nullptr)
        timeBase->SetDivisor(23);  // divisor 24: the time base counts 100 ns units

    syncHandler.ResetToStart();
    if (tickTimer != nullptr) {
        // The compare value is set before the channel is enabled, so it doesn't start with an old
        // one.
        tickTimer->SetCompare(0, SyncHandler::kTicksPerClock + 1);
        tickTimer->EnableChannel(0);
    }
    if (timeBase != nullptr)
        timeBase->Reset();
    if (tickTimer != nullptr)
        tickTimer->Reset();

    syncHandler.SetTempo(SyncHandler::kStartTempo);
    syncHandler.keyboardStart = 0;

    // Player and recorder share one output, so automation from either reaches the sequence model
    // through OnAutomationOut.
    const auto automOut = AutomBase::OutputFn::Member<QRV_Seq, &QRV_Seq::OnAutomationOut>(this);
    automPlayer.outputEnabled = 1;
    automRecorder.outputEnabled = 1;
    automPlayer.output = automOut;
    automRecorder.output = automOut;

    seqDataFiller.fillEnabled = 1;
    transposer.referenceNote = 60;
    EditSet(*this, 33, 15480);
    editingFlag = 0;
}

void QRV_Seq::SetPlay(bool on)
{
    // After a keyboard start, the play control only unties the run from the keys, whether it was
    // switched on or off. No sync event is sent; the next call starts or stops as usual.
    if (syncHandler.keyboardStart != 0) {
        syncHandler.keyboardStart = 0;
        UpdateKeyRole();
        return;
    }
    if (!on) {
        Sync(*this, kSyncStop, kSourceInternal);
        return;
    }
    std::uint8_t type = kSyncStart;
    // A count-in needs the setting, a nonzero edit value 27, and either step recording selected or
    // a count-in already under way. It also moves the record state on to real-time recording.
    if (countInFlag != 0 && EditGet(*this, 27) != 0 &&
        (Q(3, EditGet(*this, 13)) == 1 || syncHandler.countIn > 0)) {
        type = kSyncCountIn;
        EditSet(*this, 13, 32767);
    }
    Sync(*this, type, kSourceInternal);
}

void QRV_Seq::SyncToHost(float position, float tempo, bool running)
{
    sync_trig_data_t event{};
    event.flags = 7;
    event.source = kSourceHost;
    // Truncated; a position before the start or a negative tempo reads as 0.
    event.tempo = tempo > 0.0f ? static_cast<std::uint32_t>(tempo * 100.0f) : 0u;
    // Four sixteenths to a unit of position: 2.5 gives 10. The cap matters because converting a
    // float beyond 65535 to 16 bits is undefined.
    const float sixteenths = position * 4.0f;
    event.songPos = sixteenths > 0.0f ? static_cast<std::uint16_t>(std::min(sixteenths, 65535.0f)) : 0u;

    auto send = [this, &event](std::uint8_t type) {
        sync_trig_data_t r = event;  // each event travels on its own copy
        r.type = type;
        syncHandler.Handle(&r);
    };
    // In mid-song the run is paused, placed and then continued, so the position is set before the
    // player moves on.
    if (running && position > 0.0f) {
        send(kSyncPause);
        send(kSyncStartAtPosition);
        send(kSyncContinue);
    } else {
        send(kSyncStartAtPosition);
        send(kSyncStart);
    }
}

void QRV_Seq::StartRecord(bool overdub)
{
    keySlots.overdub = overdub ? 1 : 0;
    EditSet(*this, 14, overdub ? 32767 : 0);
    stepEditor.targetStep = 255;

    int recordState = 0;
    // A running player records in real time; a stopped one records step by step from step 0. With
    // a modulus of 1 the next step is 0 as well, since 1 % 1 is 0.
    if (player.running != 0) {
        realTimeRecorder.Arm();
        recordState = 32767;
    } else {
        stepRecorder.Arm();
        seqCursorHandler.SetPosition(0, static_cast<std::uint8_t>(1 % seqCursorHandler.Modulus()));
        recordState = 16384;
    }
    EditSet(*this, 13, recordState);
    UpdateKeyRole();
}

// Returns true while the step lies inside the sequence. A negative step or one at or past the
// length ends step recording, so a pass through the steps doesn't wrap around.
bool QRV_Seq::OnStepAdvanced(int step)
{
    if (step >= 0 && step < seqCursorHandler.length) {
        // Step 16 gives 524304 / 64, cut to 8192; the 32 rounds to the nearest value.
        const int report = (step * 32767 + 32) / 64;
        EditSet(*this, 15, report);
        EditSet(*this, 36, report);
        if (step < 64)
            seqCursorHandler.SetPosition(static_cast<std::uint8_t>(step),
                                         static_cast<std::uint8_t>((step + 1) % seqCursorHandler.Modulus()));
        automRecorder.currentStep = static_cast<std::uint8_t>(step);
        return true;
    }
    EndStepRecording(*this);
    EditSet(*this, 13, 0);
    UpdateKeyRole();
    return false;
}

void QRV_Seq::OnPlayState(std::uint8_t state)
{
    // Starting playback turns armed step recording into real-time recording. The step recorder is
    // ended first, so the two aren't armed together. Stopping or pausing disarms the real-time
    // recorder.
    if (stepRecorder.armed != 0 && state == Player::kPlaying) {
        EndStepRecording(*this);
        realTimeRecorder.Arm();
        EditSet(*this, 13, 32767);
    } else if (realTimeRecorder.armed != 0 && (state == Player::kStopped || state == Player::kPaused)) {
        realTimeRecorder.Disarm();
        EditSet(*this, 13, 0);
    }

    if (state == Player::kStopped) {
        automPlayer.SendZeros();
        EditSet(*this, 12, 0);
        if (SeqGetPosition(*this, 0, 4) == 2)
            poly2mono.Reset();
        arpHandler.ClearKeys();
    } else if (state == Player::kPlaying) {
        // The play state is shown in four evenly spaced values: 0 stopped, 10922 playing, 21845
        // paused, 32767 playing from the keyboard.
        EditSet(*this, 12, syncHandler.keyboardStart != 0 ? 32767 : 10922);
    } else if (state == Player::kPaused) {
        EditSet(*this, 12, 21845);
    }
    stepEditor.playing = state == Player::kPlaying ? 1 : 0;
    // Comes last because the role depends on the recorders armed or disarmed above.
    UpdateKeyRole();
}

void QRV_Seq::CommitPending()
{
    // The decisions below use this copy, while the updater's own marks are cleared in two stages.
    const std::uint8_t marks = updater.pendingMarks;
    if (marks == 0)
        return;

    // The length is applied before the position: a pending step of -1 means the last step, so with
    // a new length of 16 it becomes 15.
    if (marks & Updater::kMarkLength)
        seqCursorHandler.length = std::min<std::uint8_t>(updater.pendingLength, 64);
    if ((marks & Updater::kMarkTimeDiv) && updater.pendingTimeDiv < ClkHandler::kTimeDivisions)
        clkHandler.timeDiv = updater.pendingTimeDiv;
    if (marks & Updater::kMarkPosition) {
        int s = updater.pendingStep;
        if (s < 0)
            s = seqCursorHandler.length - 1;
        if (s >= 0 && s < 64)
            seqCursorHandler.SetPosition(static_cast<std::uint8_t>(s),
                                         static_cast<std::uint8_t>((s + 1) % seqCursorHandler.Modulus()));
        clkHandler.swingPhase = updater.pendingSwingPhase;
    }

    // Length and time division are finished before the trigger goes out; the position mark stays
    // set until the player's compare value has been written.
    updater.pendingMarks = static_cast<std::uint8_t>(updater.pendingMarks & ~(Updater::kMarkLength | Updater::kMarkTimeDiv));
    if (marks & Updater::kMarkPosition) {
        seqtrig_data_t reposition{};
        reposition.type = 2;
        reposition.step = 0;
        updater.SendTrigger(&reposition);
        // The present count replaces the earlier compare value, such as the one ParkPlayer set.
        if (tickTimer != nullptr)
            tickTimer->SetCompare(player.channel, tickTimer->GetCount());
        updater.pendingMarks = static_cast<std::uint8_t>(updater.pendingMarks & ~Updater::kMarkPosition);
    }
    // The commit channel is switched off only when no mark is left, so a change still pending
    // keeps it running.
    if (updater.pendingMarks == 0 && tickTimer != nullptr)
        tickTimer->DisableChannel(updater.commitChannel);
}

void QRV_Seq::OnRecorderEvent(std::uint32_t packed)
{
    // Bits 0..7 hold the kind, 8..15 a signed lane or position and 16..31 a signed value.
    // 0x00640102 is kind 2, lane 1, value 100, and writes 100 to sequence code 7.
    const std::uint8_t kind = packed & 0xFFu;
    const auto b = static_cast<std::int8_t>((packed >> 8) & 0xFFu);
    const auto value = static_cast<std::int16_t>(packed >> 16);
    switch (kind) {
    case 1:
        CommandSet(*this, 14, 1);
        EditSet(*this, 13, 0);
        break;
    case 2:
        // The lane is signed, so a byte of 0xFF reads as -1 and is dropped.
        if (b >= 0 && b < 4)
            SeqSet(*this, 6 + b, value);
        break;
    case 4:
        CommandSet(*this, 13, 1);
        break;
    case 5:
        // Spreads 0..3 over the full scale: 1 gives 10922, 2 gives 21845 and 3 gives 32767.
        CommandSet(*this, 12, (b * 32767 + 1) / 3);
        break;
    case 6:
        if (b >= 0 && b < 4)
            SeqSet(*this, 10 + b, value);
        break;
    default:
        break;
    }
}

void QRV_Seq::OnAutomationOut(const autom_out_t& out)
{
    // Lanes 0..3 go to codes 18..21; a higher lane is dropped, since it would write to the
    // arpeggiator's settings from code 22 on.
    if (out.lane < 4)
        SeqSet(*this, 18 + out.lane, out.value);
}
