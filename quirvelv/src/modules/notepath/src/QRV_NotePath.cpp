/*
 * Connects the stages that lead from a key or sequencer record to the voice layers and keeps them
 * consistent while parameters change. A note runs through poly2mono, chorder, unison, scaler and
 * allocator, while aftertouch goes straight to the allocator. For a changed layer the allocator
 * calls back through OnLayer, which updates the note counters, informs the voice callback and
 * derives a note stream for the host. Parameter changes write directly into the stages, and a
 * change to the active scale also resets the layers.
 */
#include "notepath/QRV_NotePath.h"

using namespace voicetrig;
using Korvane::Processor::eCtrlParams;
using Korvane::Processor::eSettingsParams;
using Korvane::Processor::eSynthParams;
namespace facets = Korvane::staff::facets;

namespace {

constexpr std::uint8_t kNoteOn = 0x90;
constexpr std::uint8_t kNoteOff = 0x80;

// Control and settings indexes the note path handles.
constexpr int kCtrlScale = 4;
constexpr int kCtrlRoot = 5;
constexpr int kCtrlUserNote0 = 6;
constexpr int kCtrlUserNoteLast = 17;
constexpr int kCtrlChordEnable = 18;
constexpr int kCtrlChordLength = 19;
constexpr int kCtrlChordOffset0 = 22;
constexpr int kCtrlChordOffsetLast = 29;
constexpr int kSetGlobalScale = 4;
constexpr int kSetGlobalRoot = 8;
constexpr int kSetUserNote0 = 19;
constexpr int kSetUserNoteLast = 30;

// Positions of "Kbd_Scale".
constexpr int kScaleGlobal = 1;
constexpr int kScaleUser = 8;

// The % operator keeps the sign of its left side, so -3 needs the correction to give 9.
int PositiveMod12(int x) noexcept
{
    const int r = x % 12;
    return r < 0 ? r + 12 : r;
}

}  // namespace

// Maps a raw value from 0 to 32767 to one of n equal steps, 0 to n - 1, mirrored for negative
// values. The added (n - 1) / 2 makes up for step edges rounded to an integer: with n = 5 the
// second edge is 13107.2, and 13107 gives (65535 + 2) / 32768 = 2, where 65535 alone would give 1.
int QRV_NotePath::Position(int n, int v) noexcept
{
    const int a = v < 0 ? -v : v;
    const int q = (n * a + (n - 1) / 2) / 32768;
    return v < 0 ? -q : q;
}

QRV_NotePath::QRV_NotePath(SynthModel* synth, CtrlModel* ctrl, void* context, VoiceCallback cb) noexcept
    : synthModel(synth),
      ctrlModel(ctrl),
      callbackContext(context),
      callback(cb),
      unisonCount(unison.count),
      unisonOdd(allocator.centredSpread),
      stealMode(allocator.stealPolicy),
      activeSlots(allocator.voiceCount),
      keyTable(allocator.aftertouchTable),
      slots(allocator.layers)
{
    // The connectors and the report target point into this object, so it has to stay at one
    // address while in use.
    toChorder.Attach(0, &chorder);
    toUnison.Attach(0, &unison);
    toScaler.Attach(0, &scaler);
    // The allocator takes both note and aftertouch records; the cast picks its note input.
    toAllocator.Attach(0, static_cast<facets::IModuleBase<note_trig_t>*>(&allocator));
    poly2mono.Connect(&toChorder, facets::kAnyPort);
    chorder.Connect(&toUnison, facets::kAnyPort);
    unison.Connect(&toScaler, facets::kAnyPort);
    scaler.Connect(&toAllocator, facets::kAnyPort);
    allocator.SetReport(this, &QRV_NotePath::OnLayer);
    allocator.voiceCount = 6;
    allocator.mode = VoiceAllocator::kMono;
    working.Clear();
    for (int i = 0; i < kSlots; ++i) {
        hostSounding_[i] = kNoNote;
    }
}

// ---------------------------------------------------------------------------
// Inputs

void QRV_NotePath::BeginEvent() noexcept
{
    // The frame writes the legato pair directly; the allocator keeps one flag.
    allocator.legato = legato[0];
}

void QRV_NotePath::ClearKindsIfNewBlock() noexcept
{
    // Kinds build up over a block, which lets the allocator see that a layer was released or
    // attacked earlier in the same block. The first note event after newBlock is set wipes them;
    // aftertouch leaves the flag alone.
    if (newBlock == 0)
        return;
    for (voice_trig_t& layer : allocator.layers)
        Kind(layer) = kTrigNone;
    newBlock = 0;
}

void QRV_NotePath::Handle(keytrig_data_t* key)
{
    BeginEvent();
    ClearKindsIfNewBlock();
    working.Clear();
    working.type = key->gate != 0 ? 0 : 1;
    working.trigNote = key->note & 0x7F;
    // The key as struck, for matching aftertouch later, since the scaler may move trigNote.
    working.pressureKey = working.trigNote;
    working.velocity = key->velocity;
    // Releases carry the pedal flag too. It makes the allocator sustain the layer instead of
    // freeing it.
    working.trigFlags = sustain != 0 ? (kNoteFromKeys | kNoteSustained) : kNoteFromKeys;
    facets::Push(poly2mono, &working);
}

void QRV_NotePath::Handle(note_trig_t* record)
{
    BeginEvent();
    ClearKindsIfNewBlock();
    facets::Push(poly2mono, record);
}

void QRV_NotePath::KeyInput(const keytrig_data_t& key)
{
    keytrig_data_t copy = key;
    Handle(&copy);
}

void QRV_NotePath::NoteInput(const note_trig_t& record)
{
    // The stages rewrite the record in place, so the const input needs a copy.
    note_trig_t copy = record;
    Handle(&copy);
}

void QRV_NotePath::AftertouchInput(const aft_data_t& message)
{
    BeginEvent();
    aft_data_t copy = message;
    facets::Push(allocator, &copy);
}

// ---------------------------------------------------------------------------
// Reports

void QRV_NotePath::OnLayer(void* self, int layer)
{
    static_cast<QRV_NotePath*>(self)->ReportSlot(layer);
}

void QRV_NotePath::ReportSlot(int layer)
{
    if (layer < 0 || layer >= kSlots)
        return;
    const voice_trig_t& r = allocator.layers[layer];
    switch (Kind(r)) {
    case kTrigAttack:
        CountUp(notesStarted);
        break;
    case kTrigRelease:
    case kTrigKill:
        CountUp(notesReleased);
        break;
    case kTrigRetrigger:
        // One note ends and another begins on the same layer, so both counters move.
        CountUp(notesStarted);
        CountUp(notesReleased);
        break;
    default:
        break;
    }
    if (callback != nullptr)
        callback(callbackContext, r, static_cast<std::int8_t>(layer));
    EmitHostNotes(layer);
}

// The host sees a well-formed note stream per layer: a note-off only for the
// note it was told is sounding there, and before any new note-on on that
// layer; aftertouch changes and reports of silent layers give nothing.
void QRV_NotePath::EmitHostNotes(int layer)
{
    const voice_trig_t& r = allocator.layers[layer];
    const std::uint8_t note = r.note & 0x7F;
    const std::uint8_t vel = r.velocity & 0x7F;
    std::uint8_t& sounding = hostSounding_[layer];
    auto send = [&](std::uint8_t status, std::uint8_t n, std::uint8_t v) {
        if (hostNote_ != nullptr)
            hostNote_(hostContext_, status, n, v);
    };
    auto stopSounding = [&] {
        if (sounding < kNoNote) {
            // The note-off names the pitch last sent, which differs from r.note after a change of
            // pitch.
            send(kNoteOff, sounding, vel);
            sounding = kNoNote;
        }
    };

    const std::uint8_t kind = Kind(r);
    // A sustained layer is not free, so its note-off waits until the layer ends.
    if (State(r) == kLayerFree) {
        stopSounding();
        return;
    }
    const bool restrike = kind == kTrigAttack || kind == kTrigRetrigger;
    // A legato change of pitch gets past this test: from 60 to 64 it sends off 60, then on 64. An
    // attack or retrigger strikes again even on the same pitch.
    if (!restrike && sounding == note)
        return;
    stopSounding();
    // A note-on of velocity 0 would read as a note-off downstream.
    const std::uint8_t onVel = vel != 0 ? vel : 1;
    send(kNoteOn, note, onVel);
    sounding = note;
}

// ---------------------------------------------------------------------------
// Layer resets

void QRV_NotePath::VoiceReset(int layer, std::uint8_t kind)
{
    if (layer < 0 || layer >= kSlots)
        return;
    voice_trig_t& r = allocator.layers[layer];
    // State and kind must be in place before the report, which reads both.
    State(r) = kLayerFree;
    SetAftertouch(r, 0);
    Age(r) = 0;
    Kind(r) = kind;
    SetSpread(r, 0);
    SetAux(r, 0);
    ReportSlot(layer);
    // Cleared after the report, so the callback still sees the flags of the note that ended.
    r.flags = 0;
}

void QRV_NotePath::ResetNotes()
{
    // These two must forget their keys as well, or they would go on treating the silenced notes as
    // held.
    poly2mono.Reset();
    unison.ResetHeld();
    for (int i = 0; i < kSlots; ++i)
        VoiceReset(i, kTrigRelease);
    allocator.ClearAftertouchTable();
}

void QRV_NotePath::AllNotesOff(std::int16_t value)
{
    if (value != 0)
        return;
    const std::uint8_t saved = sustain;
    // The pedal reads as up while the layers report their kill and then gets its state back, so
    // keys played later still sustain.
    sustain = 0;
    poly2mono.Reset();
    unison.ResetHeld();
    for (int i = 0; i < kSlots; ++i)
        VoiceReset(i, kTrigKill);
    allocator.ClearAftertouchTable();
    sustain = saved;
}

void QRV_NotePath::Reset(const std::uint32_t* record)
{
    // The low 16 bits of the first word decide: 0x00010000 reads as 0 and resets, as does a null
    // record.
    const std::int16_t arg = record != nullptr ? static_cast<std::int16_t>(record[0] & 0xFFFFu) : 0;
    AllNotesOff(arg);
}

void QRV_NotePath::SustainPedal(bool down)
{
    // Acts on the change from down to up. Sequencer layers end here even while held; keyboard
    // layers whose key is still down go on until their own release.
    if (sustain != 0 && !down) {
        for (int i = 0; i < kSlots; ++i) {
            const voice_trig_t& r = allocator.layers[i];
            if (State(r) == kLayerSustained || (r.flags & kNoteFromSequencer) != 0)
                VoiceReset(i, kTrigRelease);
        }
        allocator.ClearAftertouchTable();
    }
    sustain = down ? 1 : 0;
    if (down) {
        const int n = allocator.voiceCount < kSlots ? allocator.voiceCount : kSlots;
        // The mark matters to legato changes and stealing. Whether a layer sustains at key-up
        // depends on the flag in the release record.
        for (int i = 0; i < n; ++i)
            if (State(allocator.layers[i]) == kLayerHeld)
                allocator.layers[i].flags |= kNoteSustained;
    }
}

// ---------------------------------------------------------------------------
// Settings

void QRV_NotePath::Reconfigure()
{
    // Without a model the settings read as 0, which selects mono.
    auto synth = [&](eSynthParams p) -> int { return synthModel != nullptr ? synthModel->Get(p) : 0; };
    // A raw 16384 gives (65536 + 1) / 32768 = 2, plain poly.
    const int noteMode = Position(4, synth(eSynthParams::Gen_NoteMode));
    const int alloc = Position(3, synth(eSynthParams::Gen_PolyAlloc));
    const int unisonRaw = synth(eSynthParams::Gen_UnisonMode);
    const bool chord = ctrlModel != nullptr && ctrlModel->Get(eCtrlParams::Kbd_Chord_En) != 0;

    int mode = 0;
    int modeCount = -1;  // -1: unchanged
    int groupCount = 6;
    bool mono = false;
    bool unisonOn = false;
    bool grouped = false;
    switch (noteMode) {
    case 0:
        mode = VoiceAllocator::kMono;
        modeCount = 1;
        mono = true;
        break;
    case 1: {
        int um = Position(3, unisonRaw);
        um = um < 0 ? 0 : (um > 2 ? 2 : um);
        unisonOn = true;
        if (um == 0) {
            mode = VoiceAllocator::kMonoGroup;
            mono = true;
        } else if (um == 1) {
            mode = VoiceAllocator::kPoly;
            modeCount = 6;
            grouped = true;
        } else {
            mode = VoiceAllocator::kPolyUnprotected;
            groupCount = 12;
        }
        break;
    }
    case 2:
        mode = VoiceAllocator::kPoly;
        modeCount = 6;
        break;
    case 3:
        mode = VoiceAllocator::kPoly12;
        modeCount = 12;
        groupCount = 12;
        break;
    default:
        // Negative raw values end up here. Returning before the resets leaves the present setup
        // and its notes untouched.
        return;
    }
    // A chord needs several layers even in mono, so it replaces the mode: a mono setup becomes a
    // group, anything else poly without the protected lowest note.
    if (chord)
        mode = mono ? VoiceAllocator::kMonoGroup : VoiceAllocator::kPolyUnprotected;

    // All slots are killed before voiceCount changes, because a layer past a smaller count would
    // be out of reach of later releases.
    poly2mono.Reset();
    unison.ResetHeld();
    for (int i = 0; i < kSlots; ++i)
        VoiceReset(i, kTrigKill);
    allocator.ClearAftertouchTable();

    allocator.mode = static_cast<std::uint8_t>(mode);
    // kMonoGroup and kPolyUnprotected are absent here because they arise just with unison or
    // chord, where groupCount sets the voice count at the end.
    if (mode == VoiceAllocator::kMono)
        allocator.voiceCount = 1;
    else if (mode == VoiceAllocator::kPoly)
        allocator.voiceCount = 6;
    else if (mode == VoiceAllocator::kPoly12)
        allocator.voiceCount = 12;
    static_cast<void>(modeCount);
    if (allocator.voiceCount != 0)
        allocator.rotation = static_cast<std::int8_t>(allocator.rotation % allocator.voiceCount);

    allocator.freePolicy = static_cast<std::uint8_t>(alloc);
    allocator.grouping = grouped ? 1 : 0;
    unison.subMode = grouped ? 1 : 0;
    poly2mono.enabled = mono ? 1 : 0;
    unison.on = unisonOn ? 1 : 0;
    allocator.spread = unisonOn ? 1 : 0;
    if (unisonOn || chord)
        allocator.voiceCount = static_cast<std::uint8_t>(groupCount);
}

void QRV_NotePath::SetLegatoMode(std::int16_t value) noexcept
{
    legato[0] = legato[1] = value != 0 ? 1 : 0;
    allocator.legato = legato[0];
}

void QRV_NotePath::SetUnisonCount(std::int16_t value) noexcept
{
    // Gives 2 to 6 voices for values from 0 up: 13107 is position 2, so 4 voices. An odd count has
    // a centre voice without offset, an even one has not.
    const int count = Position(5, value) + 2;
    unison.count = static_cast<std::uint8_t>(count);
    allocator.centredSpread = static_cast<std::uint8_t>(count & 1);
}

void QRV_NotePath::SetStealPolicy(std::int16_t value) noexcept
{
    allocator.stealPolicy = static_cast<std::uint8_t>(Position(3, value));
}

bool QRV_NotePath::GlobalScaleSelected()
{
    return ctrlModel != nullptr && Position(9, ctrlModel->Get(eCtrlParams::Kbd_Scale)) == kScaleGlobal;
}

void QRV_NotePath::ApplyScale(int c)
{
    auto loadMask = [&](std::uint16_t mask) {
        for (int k = 0; k < 12; ++k)
            scaler.userNotes[k] = (mask >> k) & 1;
        // Quantise reads the derived map, so it has to be rebuilt after userNotes changes.
        scaler.RebuildUserMap();
    };
    if (c == kScaleGlobal) {
        scaler.scale = globalScale;
        loadMask(globalUserMask);
    } else if (c == kScaleUser) {
        loadMask(localUserMask);
        scaler.scale = Scaler::kUserScale;
    } else if (c >= 2 && c <= 7) {
        // A raw 14564 is position 4 and so fixed scale 3, the dorian row.
        scaler.scale = static_cast<std::uint8_t>(c - 1);
    } else {
        scaler.scale = 0;
    }
    scaler.on = scaler.scale != 0 ? 1 : 0;
}

void QRV_NotePath::SetControl(Param p)
{
    const int index = p.index;
    const std::int16_t value = p.value;
    if (index == kCtrlScale) {
        ApplyScale(Position(9, value));
        // A release is quantised with the scale in force when it arrives and could miss a layer
        // started under the old one, so the notes end now.
        ResetNotes();
    } else if (index == kCtrlRoot) {
        scaler.root = static_cast<std::uint8_t>(GlobalScaleSelected() ? PositiveMod12(globalRoot)
                                                                        : PositiveMod12(Position(12, value)));
        ResetNotes();
    } else if (index >= kCtrlUserNote0 && index <= kCtrlUserNoteLast) {
        const int k = index - kCtrlUserNote0;
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << k);
        // The local mask follows the control even while the global scale is active, ready for
        // ApplyScale to load on switching back. The live scaler must not change in that case.
        localUserMask = value != 0 ? (localUserMask | bit) : (localUserMask & ~bit);
        if (GlobalScaleSelected())
            return;
        scaler.userNotes[k] = value != 0 ? 1 : 0;
        scaler.RebuildUserMap();
        ResetNotes();
    } else if (index == kCtrlChordEnable) {
        chorder.on = value != 0 ? 1 : 0;
        ResetNotes();
        // Reconfigure reads the chord switch from the model and not from value, so the model has
        // to hold the new setting by now.
        Reconfigure();
    } else if (index == kCtrlChordLength) {
        for (int i = 0; i < kSlots; ++i) {
            const voice_trig_t& r = allocator.layers[i];
            // Chord layers end before the length changes, because a later release would be
            // expanded to a different number of notes. Held keyboard notes without these flags
            // play on.
            if ((r.flags & (kNoteChord | kNoteFromSequencer)) != 0 || State(r) == kLayerSustained)
                VoiceReset(i, kTrigRelease);
        }
        allocator.ClearAftertouchTable();
        // Positions 0 to 6 become lengths 2 to 8, the played note included.
        chorder.length = static_cast<std::uint8_t>(Position(7, value) + 2);
    } else if (index >= kCtrlChordOffset0 && index <= kCtrlChordOffsetLast) {
        const int current =
            ctrlModel != nullptr ? ctrlModel->Get(static_cast<eCtrlParams>(index)) : static_cast<int>(value);
        // One semitone is 256 raw units, so 1792 gives 7 and -1792 gives -7.
        chorder.offsets[index - kCtrlChordOffset0] = static_cast<std::int8_t>(Position(128, current));
    }
}

void QRV_NotePath::SetSetting(Param p)
{
    const int index = p.index;
    const std::int16_t value = p.value;
    if (index == kSetGlobalScale) {
        // Stored even while a local scale is in use; ApplyScale loads it on switching to the
        // global position.
        globalScale = static_cast<std::uint8_t>(Position(8, value));
        if (GlobalScaleSelected()) {
            scaler.scale = globalScale;
            scaler.on = globalScale != 0 ? 1 : 0;
            ResetNotes();
        }
    } else if (index == kSetGlobalRoot) {
        globalRoot = static_cast<std::uint8_t>(Position(12, value));
        if (GlobalScaleSelected()) {
            scaler.root = static_cast<std::uint8_t>(PositiveMod12(globalRoot));
            ResetNotes();
        }
    } else if (index >= kSetUserNote0 && index <= kSetUserNoteLast) {
        const int k = index - kSetUserNote0;
        // Bit k stands for pitch class k: index 23 sets bit 4.
        const std::uint16_t bit = static_cast<std::uint16_t>(1u << k);
        globalUserMask = value != 0 ? (globalUserMask | bit) : (globalUserMask & ~bit);
        if (GlobalScaleSelected()) {
            scaler.userNotes[k] = value != 0 ? 1 : 0;
            scaler.RebuildUserMap();
            ResetNotes();
        }
    }
}
