/*
 * Builds the sequencer's signal graph and runs it once per block. Sync events pass through
 * syncHandler to the player and the updater, whose triggers go through clkHandler to the
 * arpeggiator and the step cursor. Steps from both branches meet in spiceDice, return to
 * clkHandler, and leave through seqHandler as notes. Keys enter by Handle, which picks between
 * transposing and playing, and marks each key consumed or left to the caller. The constructor does
 * all the wiring, but timers call in only after InstallTimerCallbacks.
 */
#include "seqcore/QRV_Seq.h"

#include <cmath>

namespace facets = Korvane::staff::facets;
using Korvane::Quirvel::SeqCallback;

namespace {

constexpr std::uint8_t kPort = facets::kAnyPort;

// Nearest integer of a non-negative ratio, halves up.
std::int16_t RoundedShare(std::int64_t num, std::int64_t den) noexcept
{
    // A zero denominator gives 0. Results are clamped before the cast, because converting an
    // out-of-range double to int16_t is undefined behaviour.
    if (den == 0)
        return 0;
    const double v = std::floor(static_cast<double>(num) / static_cast<double>(den) + 0.5);
    return static_cast<std::int16_t>(v < -32768.0 ? -32768.0 : (v > 32767.0 ? 32767.0 : v));
}

}  // namespace

// ---------------------------------------------------------------------------
// SyncSynthOut and SeqArpAdapter

void SyncSynthOut::Handle(sync_trig_data_t* r)
{
    // Events without flag bit 0 never reach the synth; of the rest, just the types listed below
    // pass.
    if ((r->flags & 1u) == 0)
        return;
    switch (r->type) {
    case 1:
    case 3:
    case 7:
    case 8:
    case 13:
        // The event is copied before its position is scaled, since cable3 hands the same event to
        // other receivers that need the full-resolution position. Position 480 arrives at the
        // synth as 24.
        buffer = *r;
        buffer.position = r->position / 20u;
        synthSync(&buffer);
        break;
    default:
        break;
    }
}

// Called at the end of a cycle by both arpHandler and seqCursorHandler. The position is not set
// here, so the event carries the one left in buffer by the last forwarded sync event.
void SyncSynthOut::SynthEvent()
{
    buffer.flags = 1;
    buffer.source = 0;
    buffer.type = 13;
    synthSync(&buffer);
}

// With convert at 0, arpeggio steps continue to the ratcheter as steps. Otherwise they turn into
// key events, which cable17 takes to the transposer and so on to the recorders. Type 4 becomes key
// down and type 5 key up, using the first note; other types, and steps with no first note, are
// dropped.
void SeqArpAdapter::Handle(step_data_t* s)
{
    if (convert == 0) {
        StepPort::Forward(s);
        return;
    }
    if ((s->type == 4 || s->type == 5) && s->notes[0] != kNoNote) {
        key = keytrig_data_t{};
        key.gate = s->type == 4 ? 1 : 0;
        key.note = s->notes[0];
        KeyPort::Forward(&key);
    }
}

// ---------------------------------------------------------------------------
// Construction

QRV_Seq::QRV_Seq(const Inputs& in)
    : editModel(in.editModel),
      commandModel(in.commandModel),
      stepModel(in.stepModel),
      seqModel(in.seqModel),
      automModel(in.automModel),
      timeBase(in.timeBase),
      tickTimer(in.tickTimer)
{
    using Korvane::Quirvel::SeqCallback;

    // Start values owned by the graph.
    clkHandler.timeDiv = 10;
    clkHandler.swing = 50;
    clkHandler.swingPhase = 1;
    transposer.referenceNote = 60;
    // 254 differs from the 255 that a cursor of -1 is reported as, so the first report is sent
    // even before a step has played.
    lastReportedStep = 254;
    keySlots.Clear();
    keySlots.overdub = 0;

    // Inputs of the tasks.
    syncHandler.clock = in.clock;
    syncHandler.timeBase = in.timeBase;
    syncHandler.tickTimer = in.tickTimer;
    syncMidiIn.clock = in.clock;
    syncMidiOut.midiOut = in.midiOut;
    syncJackIn.clock = in.clock;
    syncJackIn.pins = in.inputPins;
    syncJackOut.clock = in.clock;
    syncJackOut.pins = in.outputPins;
    syncSynthOut.synthSync = in.synthSync;
    player.timer = in.tickTimer;
    player.notify = Player::NotifyCallback::Member<QRV_Seq, &QRV_Seq::OnPlayState>(this);
    updater.tickTimer = in.tickTimer;
    updater.positionQuery = Updater::PositionQueryFn::Member<QRV_Seq, &QRV_Seq::FillPositionQuery>(this);
    seqDataFiller.stepModel = in.stepModel;
    seqDataFiller.automModel = in.automModel;
    // One callback serves both branches, so the synth gets the same event whether the arpeggio or
    // the sequence completes its cycle.
    const auto cycleEnd = SeqCallback<void()>::Member<SyncSynthOut, &SyncSynthOut::SynthEvent>(&syncSynthOut);
    arpHandler.cycleEnd = cycleEnd;
    seqCursorHandler.cycleEnd = cycleEnd;
    const auto automOut = AutomBase::OutputFn::Member<QRV_Seq, &QRV_Seq::OnAutomationOut>(this);
    automRecorder.automModel = in.automModel;
    automRecorder.clock = in.clock;
    automRecorder.recorderEvent = AutomRecorder::RecorderEventFn::Member<QRV_Seq, &QRV_Seq::OnRecorderEvent>(this);
    automRecorder.output = automOut;
    automPlayer.clock = in.clock;
    // The position is read from syncHandler at each call, so the automation player sees the
    // current value, not the one at construction.
    automPlayer.songPosition = AutomPlayer::SongPositionFn(&syncHandler, [](void* o) -> std::uint32_t {
        return static_cast<SyncHandler*>(o)->position;
    });
    automPlayer.output = automOut;
    stepRecorder.stepModel = in.stepModel;
    // Both recorders work on the same key slots. These pointers, like the cable ends below, refer
    // to members of this object, so it must stay at one address for its whole life.
    stepRecorder.keySlots = &keySlots;
    stepRecorder.clock = in.clock;
    stepRecorder.stepAdvanced = StepRecorder::StepAdvancedFn::Member<QRV_Seq, &QRV_Seq::OnStepAdvanced>(this);
    realTimeRecorder.stepModel = in.stepModel;
    realTimeRecorder.keySlots = &keySlots;
    stepEditor.stepModel = in.stepModel;

    // The 18 cables, in wiring order.
    auto wire = [](auto& cable, auto& sourcePort) { sourcePort.Connect(&cable, kPort); };
    using SyncIn = facets::IModuleBase<sync_trig_data_t>;
    using TrigIn = facets::IModuleBase<seqtrig_data_t>;
    using StepIn = facets::IModuleBase<step_data_t>;
    using KeyIn = facets::IModuleBase<keytrig_data_t>;
    using NoteIn = facets::IModuleBase<note_trig_t>;

    // The casts choose a port by its data type, which matters for modules with several.
    // clkHandler, for example, takes triggers on one port and steps on another.
    cable1.Attach(0, static_cast<SyncIn*>(&syncHandler));
    wire(cable1, static_cast<SyncIn&>(syncMidiIn));
    cable2.Attach(0, static_cast<SyncIn*>(&syncHandler));
    wire(cable2, static_cast<SyncIn&>(syncJackIn));
    cable3.Attach(0, static_cast<SyncIn*>(&syncMidiOut));
    cable3.Attach(1, static_cast<SyncIn*>(&syncJackOut));
    cable3.Attach(2, static_cast<SyncIn*>(&syncSynthOut));
    cable3.Attach(3, static_cast<SyncIn*>(&player));
    cable3.Attach(4, static_cast<SyncIn*>(&updater));
    wire(cable3, static_cast<SyncIn&>(syncHandler));
    cable4.Attach(0, static_cast<TrigIn*>(&clkHandler));
    wire(cable4, static_cast<TrigIn&>(player));
    cable5.Attach(0, static_cast<TrigIn*>(&clkHandler));
    wire(cable5, static_cast<TrigIn&>(updater));
    cable6.Attach(0, static_cast<TrigIn*>(&arpHandler));
    cable6.Attach(1, static_cast<TrigIn*>(&seqCursorHandler));
    wire(cable6, static_cast<TrigIn&>(clkHandler));
    cable7.Attach(0, static_cast<TrigIn*>(&seqDataFiller));
    cable7.Attach(1, static_cast<TrigIn*>(&automRecorder));
    cable7.Attach(2, static_cast<TrigIn*>(&realTimeRecorder));
    wire(cable7, static_cast<TrigIn&>(seqCursorHandler));
    cable8.Attach(0, static_cast<StepIn*>(&transposer));
    cable8.Attach(1, static_cast<StepIn*>(&automPlayer));
    wire(cable8, static_cast<StepIn&>(seqDataFiller));
    cable9.Attach(0, static_cast<StepIn*>(&spiceDice));
    wire(cable9, static_cast<StepIn&>(transposer));
    // Finished steps go back to clkHandler on its step port; cable15 then carries them to
    // seqHandler. The trigger port of the same module feeds cable6, so the two paths stay apart.
    cable10.Attach(0, static_cast<StepIn*>(&clkHandler));
    wire(cable10, static_cast<StepIn&>(spiceDice));
    cable11.Attach(0, static_cast<StepIn*>(&octRandomizer));
    wire(cable11, static_cast<StepIn&>(arpHandler));
    cable12.Attach(0, static_cast<StepIn*>(&seqArpAdapter));
    wire(cable12, static_cast<StepIn&>(octRandomizer));
    cable13.Attach(0, static_cast<StepIn*>(&ratcheter));
    wire(cable13, static_cast<StepIn&>(seqArpAdapter));
    // The arpeggio joins the sequence here: cable9 and cable14 both end in spiceDice.
    cable14.Attach(0, static_cast<StepIn*>(&spiceDice));
    wire(cable14, static_cast<StepIn&>(ratcheter));
    cable15.Attach(0, static_cast<StepIn*>(&seqHandler));
    wire(cable15, static_cast<StepIn&>(clkHandler));
    cable16.Attach(0, static_cast<NoteIn*>(this));
    wire(cable16, static_cast<NoteIn&>(seqHandler));
    cable17.Attach(0, static_cast<KeyIn*>(&transposer));
    wire(cable17, static_cast<KeyIn&>(seqArpAdapter));
    cable18.Attach(0, static_cast<KeyIn*>(&stepRecorder));
    cable18.Attach(1, static_cast<KeyIn*>(&realTimeRecorder));
    cable18.Attach(2, static_cast<KeyIn*>(&stepEditor));
    wire(cable18, static_cast<KeyIn&>(transposer));

    // Start values of other tasks, put in place after the wiring.
    ratcheter.SetRatchetCount(1);
    spiceDice.SetEnabled(true);
    transposer.enabled = 1;
    poly2mono.enabled = 1;
    poly2mono.priority = 2;
}

// Kept apart from construction so that the owner decides when timers may call into the graph. A
// null timer is skipped.
void QRV_Seq::InstallTimerCallbacks()
{
    using Korvane::Quirvel::Sequencer::TimerCallback;
    if (timeBase != nullptr)
        timeBase->SetWrapCallback(TimerCallback::Member<QRV_Seq, &QRV_Seq::OnTimeBaseWrap>(this));
    if (tickTimer != nullptr) {
        tickTimer->SetCompareCallback(0, TimerCallback::Member<QRV_Seq, &QRV_Seq::OnClockChannel>(this));
        tickTimer->SetCompareCallback(2, TimerCallback::Member<QRV_Seq, &QRV_Seq::OnCommitChannel>(this));
        tickTimer->SetCompareCallback(3, TimerCallback::Member<QRV_Seq, &QRV_Seq::OnPlayerChannel>(this));
    }
}

void QRV_Seq::OnTimeBaseWrap(std::uint16_t)
{
    if (tickTimer != nullptr)
        syncHandler.OnTimeBaseWrap(*tickTimer);
}

// Sends an event straight into syncHandler, in this file type 1 to start and type 0 to stop. The
// record is a local, valid just for the call. Its flags are left at their initial value, while
// HostStop sets bit 0.
void QRV_Seq::SendSync(std::uint8_t type, std::uint8_t source)
{
    sync_trig_data_t r{};
    r.type = type;
    r.source = source;
    syncHandler.Handle(&r);
}

// ---------------------------------------------------------------------------
// Key input

void QRV_Seq::Handle(keytrig_data_t* k)
{
    // Only 7-bit keys exist; anything else is left to the caller untouched.
    if (k->note > 127) {
        k->consumed = 0;
        return;
    }
    // Kept because the transposer receives k itself and can change its note, while the passed-key
    // bookkeeping must use the key that was played.
    const int note = k->note;
    const bool down = k->gate != 0;
    bool passBack = false;

    // Here keys move the transposition and are consumed. The exception is the release of a key
    // whose press went to the caller: it takes the general path, so that the caller gets the
    // release too.
    if (transposer.keyRole == Transposer::kKeysTranspose && seqMode != 3) {
        if (!down && waitRelease == 1) {
            k->consumed = 1;
            return;
        }
        if (!down && KeyPassed(note)) {
            passBack = true;
        } else {
            note_trig_t t;
            t.type = down ? 0 : 1;
            t.trigNote = k->note;
            t.velocity = k->velocity;
            const std::uint8_t before = poly2mono.current;
            poly2mono.Handle(&t);
            const std::uint8_t after = poly2mono.current;
            // The transport starts on the change from no key to one key, so further keys held on
            // top do not start it again.
            if (before == kNoNote && after < kNoNote && player.running == 0)
                SendSync(1, 5);
            if (after == kNoNote) {
                SendSync(0, 5);
                if (player.running == 0)
                    transposer.referenceNote = 60;
            } else {
                // The key now current may not be the one that moved. If 67 is released and
                // poly2mono falls back to 64, the transposer gets a key down for 64, although the
                // incoming event was a release.
                keytrig_data_t moved = *k;
                moved.gate = 1;
                moved.note = after;
                facets::Push<keytrig_data_t>(transposer, &moved);
            }
            // Scales the 0 to 127 note range to 0 to 32767; the reference note 60 is sent as
            // 15480.
            if (editModel != nullptr)
                editModel->Set(EditCode(33),
                               RoundedShare(std::int64_t{transposer.referenceNote} * 32767, 127));
            k->consumed = 1;
            return;
        }
    }

    // The general path.
    if (syncHandler.startRequest != 0 || (syncHandler.countIn >= 1 && syncHandler.countIn <= 11)) {
        if (editModel != nullptr)
            editModel->Set(EditCode(13), 32767);
        SendSync(1, 0);
    }
    // Keys pushed into the transposer reach stepRecorder through cable18. With countIn above 11
    // the recorder is disarmed for the length of the push, so the key passes through without being
    // recorded as a step, and its armed state is then restored.
    if (syncHandler.countIn > 11) {
        const std::uint8_t armed = stepRecorder.armed;
        stepRecorder.armed = 0;
        facets::Push<keytrig_data_t>(transposer, k);
        stepRecorder.armed = armed;
    } else {
        facets::Push<keytrig_data_t>(transposer, k);
    }
    // Must run before the key is pushed into the arpeggiator, as the test for the first key needs
    // the count from before it. The stop test further down needs the count from after the push.
    if (down && arpHandler.Enabled() && arpHandler.KeyCount() == 0 && player.running == 0)
        SendSync(1, 5);
    {
        // The arpeggiator sees the key as it came in.
        keytrig_data_t copy = *k;
        copy.note = static_cast<std::uint8_t>(note);
        facets::Push<keytrig_data_t>(arpHandler, &copy);
    }
    if (arpHandler.Enabled())
        k->consumed = 1;
    if (!down && arpHandler.Enabled() && arpHandler.KeyCount() == 0)
        SendSync(0, 5);
    if (down && k->consumed == 0)
        SetPassed(note, true);
    // A release follows its press. If 60 was passed on with the arpeggiator off and is released
    // with it on, consumed was set to 1 above; it is put back to 0 here and the mark is cleared,
    // so the caller does not keep a hanging note.
    if (passBack || (!down && KeyPassed(note))) {
        k->consumed = 0;
        SetPassed(note, down);
    }
}

// ---------------------------------------------------------------------------
// Per-block run

void QRV_Seq::Run()
{
    // 1. Step-recorder release timeout.
    stepRecorder.RunReleaseTimeout();

    // 2. Real-time recorder and sync handler.
    {
        const std::uint32_t half = ClkHandler::TicksPerStep(clkHandler.timeDiv) / 2u;
        const std::uint16_t count = tickTimer != nullptr ? tickTimer->GetCount() : 0;
        const std::uint32_t elapsed = static_cast<std::uint32_t>(count) - player.stepStartCount;
        // Must be set before RunBlock. With 120 ticks per step, 60 elapsed ticks are not late and
        // 61 are.
        realTimeRecorder.late = elapsed > half ? 1 : 0;
        realTimeRecorder.RunBlock();
        syncHandler.PerBlockCheck();
    }

    // 3. Automation recorder housekeeping; 4. automation player flushes.
    automRecorder.RunPass();
    automPlayer.Flush();

    // 5. Clock jacks.
    syncJackIn.DrainPulses();
    syncJackOut.Service();

    // 6. Automation glide.
    if ((seqMode == 2 || seqMode == 3) && player.running != 0)
        automPlayer.RunGlide(ClkHandler::TicksPerStep(clkHandler.timeDiv));

    // 7. Reports.
    ReportToEditModel();
}

void QRV_Seq::ReportToEditModel()
{
    if (editModel == nullptr)
        return;
    // A cursor of -1 becomes 255, which is reported as 32767, the value for no step. While
    // running, step 16 is reported as 8192.
    const std::uint8_t step = static_cast<std::uint8_t>(seqCursorHandler.current);
    if (step != lastReportedStep) {
        lastReportedStep = step;
        const std::int16_t v =
            (player.running != 0 && step != 255) ? RoundedShare(std::int64_t{step} * 32767, 64) : 32767;
        editModel->Set(EditCode(15), v);
    }
    const std::uint32_t now = syncHandler.Now();
    // The unsigned difference stays right when the clock wraps. The time is stored even if the
    // tempo is unchanged, so the comparison is made at most once per interval.
    if (now - lastTempoReport > 750'000u) {
        lastTempoReport = now;
        const std::int64_t tenths = syncHandler.tempo / 10;
        // Maps tenths from 300 to 2400 onto 0 to 32767: a tempo field of 12000 gives 1200 tenths
        // and a value of 14043.
        const std::int16_t v = RoundedShare((tenths - 300) * 32767, 2100);
        if (v != editModel->Get(EditCode(28)))
            editModel->Set(EditCode(28), v);
    }
    std::int16_t lamp = 0;
    // While running, the lamp is on for positions 0 to 239, off for 240 to 479, and so on; when
    // stopped it is off.
    if (player.running != 0)
        lamp = ((syncHandler.position / 240u) & 1u) == 0 ? 32767 : 0;
    if (lamp != editModel->Get(EditCode(31)))
        editModel->Set(EditCode(31), lamp);
    lastBeatLamp = lamp;
}

// ---------------------------------------------------------------------------
// Owner operations defined here

void QRV_Seq::FillPositionQuery(updater_request_t* r)
{
    if (r == nullptr)
        return;
    r->position = syncHandler.position;
    r->timeDiv = clkHandler.timeDiv;
    r->length = seqCursorHandler.length;
    r->swing = clkHandler.swing;
}

void QRV_Seq::RecordOff()
{
    realTimeRecorder.Disarm();
    keySlots.Unrecord();
    stepRecorder.Disarm();
    automRecorder.Reset();
    // Puts the cursor before the first step; the next report then shows no step.
    seqCursorHandler.current = -1;
    seqCursorHandler.step = 255;
    if (editModel != nullptr)
        editModel->Set(EditCode(13), 0);
    transposer.keyRole = Transposer::kKeysIgnored;
    UpdateKeyRole();
}

void QRV_Seq::ReleaseKeys() noexcept
{
    // Read before the keys are cleared, since afterwards the count could no longer tell whether an
    // arpeggio was being held.
    const bool arpeggioHeld = arpHandler.Enabled() && arpHandler.KeyCount() > 0;
    arpHandler.ClearKeys();
    poly2mono.Reset();
    for (std::uint32_t& word : keyBitmap)
        word = 0;
    // As when the last key goes up: the arpeggio its keys started stops, and
    // the next key starts it again.
    if (arpeggioHeld)
        SendSync(0, 5);
}

void QRV_Seq::HostStop()
{
    // A start made from the keyboard is not ended by the host's stop. The first call just drops
    // that mark and updates the key role; a stop event goes out if the mark is already clear.
    if (syncHandler.keyboardStart != 0) {
        syncHandler.keyboardStart = 0;
        UpdateKeyRole();
        return;
    }
    sync_trig_data_t r{};
    r.type = 0;
    r.flags = 1;
    r.source = 0;
    syncHandler.Handle(&r);
}
