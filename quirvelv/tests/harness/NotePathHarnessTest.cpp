// Played notes through the loaded engine library, as a host sees them: for
// every scenario of the shared note table, the MIDI notes each engine block
// returns, and a well-formed note stream that ends with no note sounding
// after a panic.
#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "EngineHost.h"
#include "NotePathCases.h"

using namespace harness;
using namespace notecases;

namespace {

std::string Describe(const std::vector<Note>& notes)
{
    std::ostringstream s;
    // The status is compared whole, so this relies on NotesOf having cleared the channel bits. The
    // int cast prints 60 as a number, where a uint8_t would print as a character.
    for (const Note& n : notes)
        s << (n.status == 0x90 ? "on " : "off ") << int(n.note) << " ";
    return s.str();
}

// Each scenario gets its own freshly loaded library and slot, so held keys and settings cannot
// leak from one case to the next.
class NotePathThroughTheLibrary : public ::testing::TestWithParam<std::size_t> {
protected:
    void SetUp() override
    {
        library = std::make_unique<EngineLibrary>(QUIRVEL_PROCESSOR_LIBRARY);
        // A fatal assert, because the factory lookup below needs a loaded library.
        ASSERT_NE(library->handle, nullptr) << dlerror();
        slot = std::make_unique<EngineSlot>(library->Find("GetProcessorFactory"));
        ASSERT_TRUE(slot->ok);
        ASSERT_TRUE(slot->Setup(48000.0f));
        left.assign(slot->blockSize, 0.0f);
        right.assign(slot->blockSize, 0.0f);
    }
    void TearDown() override
    {
        // The slot was built from a factory inside the library, so it must go before the library
        // does.
        slot.reset();
        library.reset();
    }

    // One engine block with the given parameters and keys; returns the MIDI
    // events it gave.
    std::vector<Key> Run(const std::vector<ParamSet>& params, const std::vector<Key>& keys)
    {
        EngineSlot::HostEvents events;
        for (const ParamSet& p : params) {
            const auto it = slot->idByName.find(p.name);
            EXPECT_NE(it, slot->idByName.end()) << p.name;
            // An unknown name fails the test but is skipped, so the end iterator is never
            // dereferenced.
            if (it != slot->idByName.end())
                events.parameters.push_back({static_cast<std::int32_t>(it->second), 0, p.normalized});
        }
        for (const Key& k : keys)
            events.midi.push_back({k.status, k.data1, k.data2, 0, 3, 0});
        // Cleared for each run so that the result holds this block's events alone.
        slot->midiOutput.clear();
        const std::uint64_t before = slot->engineBlocks;
        slot->ProcessHostBlock(left.data(), right.data(), slot->blockSize, events);
        // The table's expectations are per engine block, so one host call must advance the engine
        // by exactly one.
        EXPECT_EQ(slot->engineBlocks, before + 1);
        std::vector<Key> out;
        for (const KorvaneMIDIPacket& m : slot->midiOutput)
            out.push_back({m.status, m.data1, m.data2});
        return out;
    }

    std::unique_ptr<EngineLibrary> library;
    std::unique_ptr<EngineSlot> slot;
    std::vector<float> left, right;
};

std::vector<Note> NotesOf(const std::vector<Key>& events)
{
    std::vector<Note> notes;
    // Masking drops the channel: 0x93 becomes 0x90. Other messages are left out, while a note-on
    // with velocity 0 stays a note-on here and is caught by CheckNoteStream.
    for (const Key& e : events)
        if ((e.status & 0xF0) == 0x90 || (e.status & 0xF0) == 0x80)
            notes.push_back({static_cast<std::uint8_t>(e.status & 0xF0), e.data1});
    return notes;
}

}  // namespace

TEST_P(NotePathThroughTheLibrary, HostNotesPerBlockFormAWellFormedStream)
{
    const Case& c = Cases()[GetParam()];
    SCOPED_TRACE(c.name);
    // Carried through all blocks, since a note may start in one and end in another.
    // CheckNoteStream stops counting at a fault, so later failures can be its echoes.
    std::map<int, int> sounding;
    auto check = [&](const std::vector<Key>& out, const std::string& where) {
        const std::string fault = CheckNoteStream(out, sounding);
        EXPECT_TRUE(fault.empty()) << where << ": " << fault;
    };
    check(Run({}, {}), "start-up");
    check(Run(c.setup, {}), "settings");
    for (int i = 0; i < 3; ++i)
        check(Run({}, {}), "settings");
    ASSERT_EQ(SoundingCount(sounding), 0);

    for (std::size_t b = 0; b < c.blocks.size(); ++b) {
        const Block& block = c.blocks[b];
        const std::vector<Key> out = Run(block.params, block.keys);
        EXPECT_EQ(NotesOf(out), block.midi) << "block " << b << "\n  expected " << Describe(block.midi)
                                            << "\n  actual   " << Describe(NotesOf(out));
        check(out, "block " + std::to_string(b));
    }
    // Some scenarios end with keys down: "steal released only" leaves 60, 62, 64, 72, 67 and 69
    // sounding, and the panic must end all six.
    for (float panic : {1.0f, 0.0f, 0.0f})
        check(Run({{"Panic", panic}}, {}), "after the panic");
    EXPECT_EQ(SoundingCount(sounding), 0);
    EXPECT_EQ(slot->processFailures, 0u);
}

INSTANTIATE_TEST_SUITE_P(Cases, NotePathThroughTheLibrary, ::testing::Range<std::size_t>(0, Cases().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) {
                             // Test names allow no spaces or colons, so the index is used and the
                             // trace gives the scenario's name.
                             return "case" + std::to_string(info.param);
                         });

