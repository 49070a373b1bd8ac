// A sequencer module with its real task graph, driven block by block at
// 48 kHz (16 samples), with a sink on its note output.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "adapter/ProcessContext.h"
#include "seqcore/QRVSequencer.h"
#include "staff/Facets.h"

struct NoteEvent {
    int block = 0;
    int type = 0;  // 0 on, 1 off, 2 change
    int note = 0;
    int velocity = 0;
    // Number of extra notes on the event of a trigger's main note, -1 on the events of the extra
    // notes themselves. NoteOns relies on this to tell them apart.
    int extra = 0;
};

class NoteSink final : public Korvane::staff::facets::ModuleBase<NoteSink, note_trig_t> {
public:
    static constexpr std::string_view kName = "NoteSink";
    void Handle(note_trig_t* r) override
    {
        events.push_back(NoteEvent{*block, r->type, r->trigNote, r->velocity, r->ExtraInUse()});
        for (int i = 0; i < r->ExtraInUse(); ++i)
            events.push_back(NoteEvent{*block, r->type, r->extraNotes[i].note, r->extraNotes[i].velocity, -1});
    }
    std::vector<NoteEvent> events;
    // Points at the rig's block counter. Handle reads through it without a check, so it must be
    // set before the first trigger arrives.
    const int* block = nullptr;
};

struct SequencerRig {
    Korvane::Quirvel::QRVSequencer seq;
    NoteSink sink;
    Korvane::staff::facets::Cable<note_trig_t, 1> cable;
    Korvane::dsp::EngineMidiQueue midiOut;
    Korvane::dsp::ProcessContext ctx;
    std::int16_t control[178] = {};
    std::int16_t settings[178] = {};
    int block = 0;
    std::vector<std::uint8_t> midiBytes;  // status bytes of every block's MIDI out
    // Runs parallel to midiBytes and midiMessages: the same index means the same message, so the
    // three must grow together.
    std::vector<int> midiBlocks;
    std::vector<std::uint32_t> midiMessages;  // status | data1 << 8 | data2 << 16

    // Notes go to `target` when given, else to the rig's sink.
    explicit SequencerRig(float tempo = 120.0f,
                          Korvane::staff::facets::IModuleBase<note_trig_t>* target = nullptr,
                          ::QRV_NotePath* notePath = nullptr)
    {
        sink.block = &block;
        // With a target given, the sink receives nothing and NoteOns stays empty; the test then
        // has to observe the target instead.
        cable.Attach(0, target != nullptr ? target : &sink);
        seq.ConnectNoteOutput(&cable);
        seq.SetSharedModels(control, settings, notePath);
        ctx.numFrames = 16;
        ctx.tempo = tempo;
        ctx.midiOut = &midiOut;
        seq.Init(48000.0f, 16);
        // One block has already run when a test gets the rig, so its own first block has index 1.
        Run(1);
    }

    void Run(int blocks)
    {
        for (int i = 0; i < blocks; ++i) {
            // The queue is emptied before each block, or messages of earlier blocks would be
            // collected again.
            midiOut.Clear();
            Korvane::dsp::RunModule(seq, ctx);
            for (std::uint32_t m = 0; m < midiOut.count; ++m) {
                midiBytes.push_back(midiOut.events[m].message[0]);
                // A note on of 0x90, 60, 100 becomes 0x643C90, so the status is read back with &
                // 0xFF.
                midiMessages.push_back(midiOut.events[m].message[0] | (midiOut.events[m].message[1] << 8) |
                                       (midiOut.events[m].message[2] << 16));
                midiBlocks.push_back(block);
            }
            // The position is in quarter notes and moves on after the block has seen it. At 120
            // BPM a block adds 16 / 48000 * 2, so 3000 blocks make 2 quarter notes. While stopped
            // it stays where the test put it.
            if (ctx.playing != 0)
                ctx.songPosition += ctx.numFrames / 48000.0f * ctx.tempo / 60.0f;
            ++block;
        }
    }

    void Key(int note, bool down, int velocity = 100)
    {
        keytrig_data_t k;
        k.gate = down ? 1 : 0;
        k.note = static_cast<std::uint8_t>(note);
        k.velocity = static_cast<std::uint8_t>(velocity);
        // Takes effect at once, between blocks, without waiting for Run; the consumed flag is then
        // kept for the test to read.
        seq.KeyInput(k);
        lastConsumed = k.consumed;
    }

    void SetPlain(std::uint32_t id, float v) { seq.SetParameterValue(id, v); }
    void SetNorm(std::uint32_t id, float v) { seq.SetParameterNormalized(id, v); }

    std::vector<NoteEvent> NoteOns() const
    {
        std::vector<NoteEvent> r;
        for (const auto& e : sink.events)
            if (e.type == 0 && e.extra >= 0)
                r.push_back(e);
        return r;
    }
    int CountMidi(std::uint8_t status) const
    {
        int n = 0;
        // Compares the whole status byte, channel included: 0x90 does not count a 0x91.
        for (auto b : midiBytes)
            n += b == status ? 1 : 0;
        return n;
    }

    std::uint8_t lastConsumed = 0;
};
