// Test rigs: a voice allocator fed with note records, and a whole note path
// with fake parameter models; both record every layer report, the note path
// rig also the host note stream.
#pragma once

#include <string>
#include <vector>

#include "notepath/QRV_NotePath.h"

using Korvane::Processor::eCtrlParams;
using Korvane::Processor::eSettingsParams;
using Korvane::Processor::eSynthParams;

// The int16 value that selects position p of a parameter with n positions.
inline short At(int p, int n)
{
    return static_cast<short>(p * 32767 / (n - 1));
}

template <class E, int N>
struct FakeModel : Korvane::staff::app::model::IModel<E, short> {
    short values[N] = {};
    void Set(E index, short v) override { values[static_cast<int>(index)] = v; }
    short Get(E index) override { return values[static_cast<int>(index)]; }
};

struct Seen {
    int layer;
    int kind;
    int note;
    int state;
    int flags;
    int velocity;
    int spread;
    int aftertouch;
};

// "layer/kind/note" for each report, space separated.
inline std::string Compact(const std::vector<Seen>& v)
{
    std::string s;
    for (const Seen& r : v) {
        if (!s.empty())
            s += ' ';
        s += std::to_string(r.layer) + "/" + std::to_string(r.kind) + "/" + std::to_string(r.note);
    }
    return s;
}

inline Seen Snapshot(const voice_trig_t& r, int layer)
{
    return Seen{layer,
                voicetrig::Kind(r),
                r.note,
                voicetrig::State(r),
                r.flags,
                r.velocity,
                voicetrig::Spread(r),
                voicetrig::Aftertouch(r)};
}

inline note_trig_t Rec(int type, int note, int flags = kNoteFromKeys, int velocity = 100)
{
    note_trig_t r;
    r.type = static_cast<std::uint8_t>(type);
    r.trigNote = static_cast<std::uint8_t>(note);
    r.velocity = static_cast<std::uint8_t>(velocity);
    r.trigFlags = static_cast<std::uint8_t>(flags);
    r.pressureKey = static_cast<std::uint8_t>(note);
    return r;
}

// The allocator alone. NewBlock clears the trigger kinds as the note path
// does before the first event of a block.
struct AllocatorRig {
    VoiceAllocator alloc;
    std::vector<Seen> reports;

    AllocatorRig()
    {
        alloc.SetReport(this, [](void* self, int layer) {
            auto* rig = static_cast<AllocatorRig*>(self);
            rig->reports.push_back(Snapshot(rig->alloc.layers[layer], layer));
        });
    }
    void Send(note_trig_t r) { Korvane::staff::facets::Push(alloc, &r); }
    void On(int note, int flags = kNoteFromKeys, int velocity = 100) { Send(Rec(0, note, flags, velocity)); }
    void Off(int note, int flags = kNoteFromKeys) { Send(Rec(1, note, flags)); }
    void NewBlock()
    {
        for (auto& l : alloc.layers)
            voicetrig::Kind(l) = kTrigNone;
    }
    void Pressure(int key, int value)
    {
        aft_data_t a;
        a.key = static_cast<std::uint8_t>(key);
        a.value = static_cast<std::int16_t>(value);
        Korvane::staff::facets::Push(alloc, &a);
    }
};

struct HostNote {
    int status;
    int note;
    int velocity;
    bool operator==(const HostNote&) const = default;
};

// A whole note path with its models; reports and host notes recorded.
struct PathRig {
    FakeModel<eSynthParams, 224> synth;
    FakeModel<eCtrlParams, 64> ctrl;
    std::vector<Seen> reports;
    std::vector<HostNote> host;
    QRV_NotePath path{&synth, &ctrl, this, &PathRig::OnVoice};

    PathRig() { path.SetHostNoteOutput(this, &PathRig::OnHost); }

    static void OnVoice(void* self, const voice_trig_t& r, std::int8_t layer)
    {
        static_cast<PathRig*>(self)->reports.push_back(Snapshot(r, layer));
    }
    static void OnHost(void* self, std::uint8_t status, std::uint8_t note, std::uint8_t velocity)
    {
        static_cast<PathRig*>(self)->host.push_back(HostNote{status, note, velocity});
    }

    // Note mode and its companions, then the voice-mode configuration.
    void Configure(int noteMode, int unisonMode = 0, int alloc = 0)
    {
        synth.values[static_cast<int>(eSynthParams::Gen_NoteMode)] = At(noteMode, 4);
        synth.values[static_cast<int>(eSynthParams::Gen_UnisonMode)] = At(unisonMode, 3);
        synth.values[static_cast<int>(eSynthParams::Gen_PolyAlloc)] = At(alloc, 3);
        path.Reconfigure();
        EndBlock();
        Clear();
    }
    void Control(eCtrlParams c, short v)
    {
        ctrl.values[static_cast<int>(c)] = v;
        path.SetControl({static_cast<std::uint16_t>(c), v});
    }
    void Setting(eSettingsParams s, short v) { path.SetSetting({static_cast<std::uint16_t>(s), v}); }
    void Key(int note, int velocity = 100)
    {
        keytrig_data_t k;
        k.gate = 1;
        k.note = static_cast<std::uint8_t>(note);
        k.velocity = static_cast<std::uint8_t>(velocity);
        Korvane::staff::facets::Push(path, &k);
    }
    void KeyUp(int note)
    {
        keytrig_data_t k;
        k.gate = 0;
        k.note = static_cast<std::uint8_t>(note);
        Korvane::staff::facets::Push(path, &k);
    }
    void Seq(int type, int note, int flags = kNoteFromSequencer)
    {
        note_trig_t r = Rec(type, note, flags);
        Korvane::staff::facets::Push(path, &r);
    }
    void EndBlock()
    {
        path.newBlock = 1;
        path.notesStarted = 0;
        path.notesReleased = 0;
    }
    void Clear()
    {
        reports.clear();
        host.clear();
    }
    // Number of layers the host was told are sounding.
    int HostSounding() const
    {
        int n = 0;
        for (int i = 0; i < QRV_NotePath::kSlots; ++i)
            n += path.HostSoundingNote(i) < 128 ? 1 : 0;
        return n;
    }
};
