// Played notes through the product engine: for every scenario of the shared
// note table, the voice layer reports (what the voice engine is given) and
// the host MIDI note stream of every block, with parameters set by engine id.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "NotePathCases.h"
#include "params/ParamNames.h"
#include "params/ParameterTables.h"
#include "product/Quirvel.h"

using namespace Korvane::Processor;
using namespace notecases;

namespace {

// An id is the position of its name in the table. An unknown name gives kParameterCount, one past
// the last valid id, which Player::Set turns into a test failure.
std::uint32_t IdOf(const std::string& name)
{
    const auto& names = EngineParameterNames();
    const auto it = std::find(names.begin(), names.end(), name);
    return it == names.end() ? ParamIds::kParameterCount : static_cast<std::uint32_t>(it - names.begin());
}

std::string Describe(const std::vector<Report>& reports)
{
    std::ostringstream s;
    for (const Report& r : reports) {
        s << "(" << r.layer << "," << r.kind << "," << r.note;
        // A negative aftertouch means the case does not specify one, so it is left out of the
        // text.
        if (r.aftertouch >= 0)
            s << ",at " << r.aftertouch;
        s << ") ";
    }
    return s.str();
}

std::string Describe(const std::vector<Note>& notes)
{
    std::ostringstream s;
    for (const Note& n : notes)
        s << (n.status == 0x90 ? "on " : "off ") << int(n.note) << " ";
    return s.str();
}

// The product engine at 48 kHz with one internal block per host block; the
// note path's layer reports are recorded on their way to the voice engine.
struct Player {
    // The original callback and its context are saved before being replaced, so OnReport can pass
    // reports on. The engine keeps the address of this Player, which must therefore not move while
    // the product is in use.
    Player()
    {
        product = std::make_unique<Quirvel>();
        product->Init(48000.0f, kFrames);
        QuirvelCore& core = product->GetCore();
        forward = core.notePath.callback;
        forwardContext = core.notePath.callbackContext;
        core.notePath.callback = &Player::OnReport;
        core.notePath.callbackContext = this;
    }

    static void OnReport(void* self, const voice_trig_t& record, std::int8_t layer)
    {
        auto* p = static_cast<Player*>(self);
        p->reports.push_back({layer, voicetrig::Kind(record), record.note, voicetrig::Aftertouch(record)});
        // Forwarding keeps the voice engine working as usual; recording alone would cut it off
        // from the notes.
        p->forward(p->forwardContext, record, layer);
    }

    void Set(const ParamSet& p)
    {
        const std::uint32_t id = IdOf(p.name);
        // A failed ASSERT leaves only this function, so Run still goes on to process its block.
        ASSERT_LT(id, ParamIds::kParameterCount) << p.name;
        product->SetParameterNormalized(id, p.normalized);
    }

    // One block; returns the host MIDI events it produced.
    std::vector<Key> Run(const std::vector<ParamSet>& params, const std::vector<Key>& keys)
    {
        // Parameters are set before the block starts, so they apply to the keys of the same block.
        for (const ParamSet& p : params)
            Set(p);
        midiIn.count = 0;
        // Both queues are reused, so without clearing the counts the events of the previous block
        // would be read again.
        midiOut.count = 0;
        for (const Key& k : keys)
            midiIn.PushShort(k.status, k.data1, k.data2);
        std::fill(left.begin(), left.end(), 0.0f);
        std::fill(right.begin(), right.end(), 0.0f);
        float* outs[2] = {left.data(), right.data()};
        Korvane::dsp::ProcessContext c;
        c.outputs = outs;
        c.numOutputs = 2;
        c.numFrames = kFrames;
        c.midiIn = &midiIn;
        c.midiOut = &midiOut;
        Korvane::dsp::RunModule(*product, c);
        std::vector<Key> out;
        for (std::uint32_t i = 0; i < midiOut.count; ++i)
            out.push_back({midiOut.events[i].message[0], midiOut.events[i].message[1], midiOut.events[i].message[2]});
        return out;
    }

    static constexpr std::uint32_t kFrames = 16;
    std::unique_ptr<Quirvel> product;
    QRV_NotePath::VoiceCallback forward = nullptr;
    void* forwardContext = nullptr;
    std::vector<Report> reports;
    Korvane::dsp::EngineMidiQueue midiIn, midiOut;
    std::vector<float> left = std::vector<float>(kFrames), right = std::vector<float>(kFrames);
};

std::vector<Note> NotesOf(const std::vector<Key>& events)
{
    std::vector<Note> notes;
    // The channel nibble is masked off, so 0x93 becomes 0x90, and other messages are dropped.
    // Velocity is not kept: a note-on with velocity 0 still counts as an on.
    for (const Key& e : events)
        if ((e.status & 0xF0) == 0x90 || (e.status & 0xF0) == 0x80)
            notes.push_back({static_cast<std::uint8_t>(e.status & 0xF0), e.data1});
    return notes;
}

bool SameReports(const std::vector<Report>& expected, const std::vector<Report>& actual, bool prefix)
{
    // With prefix set, further reports may follow the expected ones; otherwise the counts must
    // match. Either way the check guarantees that actual[i] exists in the loop below.
    if (prefix ? actual.size() < expected.size() : actual.size() != expected.size())
        return false;
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Report& e = expected[i];
        const Report& a = actual[i];
        if (e.layer != a.layer || e.kind != a.kind || e.note != a.note)
            return false;
        // The aftertouch is compared only where the case gives one; a negative expectation accepts
        // any value.
        if (e.aftertouch >= 0 && e.aftertouch != a.aftertouch)
            return false;
    }
    return true;
}

class NotePathEndToEnd : public ::testing::TestWithParam<std::size_t> {
protected:
    // Runs once, before any case builds a Player, because the product's constructor already reads
    // its parameter table.
    static void SetUpTestSuite() { ASSERT_TRUE(PrepareParameterTables()); }
};

}  // namespace

TEST_P(NotePathEndToEnd, LayerReportsAndHostNotesPerBlock)
{
    const Case& c = Cases()[GetParam()];
    SCOPED_TRACE(c.name);
    Player player;
    // Carries the notes the host believes are on from block to block, so a note-off is matched
    // with a note-on from an earlier block.
    std::map<int, int> sounding;
    // A block in the start-up settings, then the case's settings and silent
    // blocks so that every stage has taken them.
    ASSERT_TRUE(CheckNoteStream(player.Run({}, {}), sounding).empty());
    ASSERT_TRUE(CheckNoteStream(player.Run(c.setup, {}), sounding).empty());
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(CheckNoteStream(player.Run({}, {}), sounding).empty());
    ASSERT_EQ(SoundingCount(sounding), 0);

    for (std::size_t b = 0; b < c.blocks.size(); ++b) {
        const Block& block = c.blocks[b];
        // Discards reports from the settling blocks and from the previous block, so the comparison
        // covers this block alone.
        player.reports.clear();
        const std::vector<Key> out = player.Run(block.params, block.keys);
        EXPECT_TRUE(SameReports(block.reports, player.reports, block.reportsArePrefix))
            << "block " << b << "\n  expected " << Describe(block.reports) << "\n  actual   "
            << Describe(player.reports);
        EXPECT_EQ(NotesOf(out), block.midi) << "block " << b << "\n  expected " << Describe(block.midi)
                                            << "\n  actual   " << Describe(NotesOf(out));
        // Called for each block, even after a failed comparison, to keep the map of sounding notes
        // in step with the stream.
        const std::string fault = CheckNoteStream(out, sounding);
        EXPECT_TRUE(fault.empty()) << "block " << b << ": " << fault;
    }

    // All notes off ends every note the host was told about, once (the
    // note-offs of a reset between blocks leave with the next block).
    for (float panic : {1.0f, 0.0f, 0.0f}) {
        const std::string fault = CheckNoteStream(player.Run({{"Panic", panic}}, {}), sounding);
        EXPECT_TRUE(fault.empty()) << "after the panic: " << fault;
    }
    EXPECT_EQ(SoundingCount(sounding), 0);
    // Silence towards the host is not enough: each voice slot must be free too, or a voice would
    // have outlived the panic.
    for (const voice_trig_t& layer : player.product->GetCore().Voices().voiceSlots)
        EXPECT_EQ(voicetrig::State(layer), kLayerFree);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotePathEndToEnd, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             // The index makes each test name unique and valid for the framework;
                             // the readable case name appears through SCOPED_TRACE on a failure.
                             return "case" + std::to_string(info.param);
                         });
