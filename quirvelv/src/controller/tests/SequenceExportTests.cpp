// The sequence records the controller answers the sequence exporter with:
// which notes of which steps become events, where their lengths end (whole
// steps, the gate for a half), the time division's step in ticks, and the
// order and encoding of the records.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "SequenceExport.h"

namespace {

using namespace Korvane::Quirvel;

struct Record {
    uint32_t time;
    int status;
    int note;
    int velocity;
    bool operator==(const Record& o) const
    {
        return time == o.time && status == o.status && note == o.note && velocity == o.velocity;
    }
};

std::ostream& operator<<(std::ostream& out, const Record& r)
{
    return out << "{" << r.time << ", " << std::hex << r.status << std::dec << ", " << r.note << ", " << r.velocity
               << "}";
}

// The records up to the first empty one.
std::vector<Record> Read(const std::vector<uint8_t>& block)
{
    std::vector<Record> records;
    for (std::size_t at = 0; at + kSequenceRecordSize <= block.size(); at += kSequenceRecordSize) {
        if (block[at + 4] == 0)
            break;
        const uint32_t time = block[at] | block[at + 1] << 8 | block[at + 2] << 16 | static_cast<uint32_t>(block[at + 3]) << 24;
        records.push_back({time, block[at + 4], block[at + 5], block[at + 6]});
    }
    return records;
}

SequenceSnapshot OneNote(int step, int pitch, int velocity, int length)
{
    SequenceSnapshot s;
    s.steps[static_cast<std::size_t>(step)].on = true;
    s.steps[static_cast<std::size_t>(step)].notes[0] = {pitch, velocity, length};
    return s;
}

TEST(SequenceExport, ANotesLengthEndsOnWholeStepsOrOnTheGate)
{
    // 1/16 steps of 240 ticks, a gate of 50 %: 120 ticks.
    const struct {
        int step, length;
        uint32_t on, off;
    } cases[] = {
        {0, 1, 0, 120},    // its own step's gate
        {0, 2, 0, 240},    // up to the next step
        {0, 3, 0, 360},    // the next step's gate
        {3, 8, 720, 1680}, // four steps from the fourth
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.length);
        const std::vector<uint8_t> block = BuildSequenceRecords(OneNote(c.step, 69, 100, c.length));
        ASSERT_EQ(block.size(), kSequenceExportBytes);
        const std::vector<Record> expected = {{c.on, 0x91, 69, 100}, {c.off, 0x81, 69, 0}};
        EXPECT_EQ(Read(block), expected);
    }
}

TEST(SequenceExport, TheTimeDivisionSetsTheStepAndTheGateItsPart)
{
    const struct {
        int division, gate;
        uint32_t step;
    } cases[] = {{0, 50, 2880}, {4, 25, 960}, {7, 99, 480}, {10, 1, 240}, {14, 50, 80}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.division);
        SequenceSnapshot s = OneNote(1, 60, 90, 1);
        s.division = c.division;
        s.gatePercent = c.gate;
        const std::vector<Record> records = Read(BuildSequenceRecords(s));
        ASSERT_EQ(records.size(), 2u);
        EXPECT_EQ(records[0].time, c.step);
        EXPECT_EQ(records[1].time, c.step + static_cast<uint32_t>(c.gate) * c.step / 100);
    }
}

TEST(SequenceExport, OnlyTheSoundingNotesOfThePlayedStepsAreEvents)
{
    SequenceSnapshot s;
    s.length = 4;
    s.steps[0] = {true, {{{64, 80, 2}, {128, 80, 2}, {67, 0, 2}}}};  // an empty slot, a silent note
    s.steps[1] = {false, {{{65, 80, 2}}}};                           // a step that is off
    s.steps[4] = {true, {{{66, 80, 2}}}};                            // past the sequence's length
    s.steps[3] = {true, {{{72, 127, 2}, {60, 50, 4}}}};
    const std::vector<Record> expected = {{0, 0x91, 64, 80},    {240, 0x81, 64, 0},  {720, 0x91, 72, 127},
                                          {720, 0x91, 60, 50},  {960, 0x81, 72, 0},  {1200, 0x81, 60, 0}};
    EXPECT_EQ(Read(BuildSequenceRecords(s)), expected);
}

TEST(SequenceExport, ATiedNoteEndsBeforeTheSamePitchStartsAgain)
{
    SequenceSnapshot s = OneNote(0, 62, 70, 2);
    s.steps[1] = {true, {{{62, 71, 1}}}};
    const std::vector<Record> expected = {
        {0, 0x91, 62, 70}, {240, 0x81, 62, 0}, {240, 0x91, 62, 71}, {360, 0x81, 62, 0}};
    EXPECT_EQ(Read(BuildSequenceRecords(s)), expected);
}

}  // namespace
