/*
 * Turns a snapshot of step settings into a fixed-size block of MIDI-style records.
 * BuildSequenceRecords takes the step width from SequenceStepTicks, collects an on and an off
 * event for each usable note, sorts them by time and writes them out byte by byte. No state is
 * kept between calls, so equal snapshots give equal bytes.
 */
#include "SequenceExport.h"

#include <algorithm>

namespace Korvane::Quirvel {

namespace {

struct Event {
    uint32_t time;
    bool on;
    uint8_t note;
    uint8_t velocity;
};

// On the first channel.
constexpr uint8_t kNoteOn = 0x91;
constexpr uint8_t kNoteOff = 0x81;

}  // namespace

int SequenceStepTicks(int division)
{
    // "1/2D", "1/2", "1/4D", "1/2T", "1/4", "1/8D", "1/4T", "1/8", "1/16D",
    // "1/8T", "1/16", "1/32D", "1/16T", "1/32", "1/32T".
    static constexpr int kTicks[] = {2880, 1920, 1440, 1280, 960, 720, 640, 480, 360, 320, 240, 180, 160, 120, 80};
    if (division < 0 || division >= static_cast<int>(std::size(kTicks)))
        return 0;
    return kTicks[division];
}

std::vector<uint8_t> BuildSequenceRecords(const SequenceSnapshot& snapshot)
{
    const int step = SequenceStepTicks(snapshot.division);
    // At division 10 a step is 240 ticks, so a gate of 50 gives 120; a note of length 3 then lasts
    // 240 + 120 = 360 ticks.
    const int gate = std::clamp(snapshot.gatePercent, 1, 99) * step / 100;
    const int played = std::clamp(snapshot.length, 1, kSequenceSteps);
    std::vector<Event> events;
    for (int s = 0; s < played; ++s) {
        const SequenceStep& st = snapshot.steps[static_cast<std::size_t>(s)];
        if (!st.on)
            continue;
        for (const SequenceNote& n : st.notes) {
            // Pitch 128, the empty slot, fails the range test. In MIDI a note-on of velocity 0
            // means a note-off, so such notes are dropped too.
            if (n.pitch < 0 || n.pitch > 127 || n.velocity <= 0)
                continue;
            const int length = std::clamp(n.length, 1, 128);
            const uint32_t start = static_cast<uint32_t>(s * step);
            // Whole steps, then the gate when the length ends in a half.
            const uint32_t end = start + static_cast<uint32_t>((length / 2) * step + (length % 2 == 1 ? gate : 0));
            const auto note = static_cast<uint8_t>(n.pitch);
            events.push_back({start, true, note, static_cast<uint8_t>(std::min(n.velocity, 127))});
            events.push_back({end, false, note, 0});
        }
    }
    // With the offs first at a shared time, a repeated pitch is released before it starts again;
    // the other order would cut the new note at once.
    std::stable_sort(events.begin(), events.end(), [](const Event& a, const Event& b) {
        return a.time != b.time ? a.time < b.time : (!a.on && b.on);
    });
    std::vector<uint8_t> records(kSequenceExportBytes, 0);
    std::size_t at = 0;
    for (const Event& e : events) {
        // 64 steps of 6 notes with 2 events each make 768 records, which fill the block exactly.
        if (at + kSequenceRecordSize > records.size())
            break;
        for (int b = 0; b < 4; ++b)
            records[at + static_cast<std::size_t>(b)] = static_cast<uint8_t>(e.time >> (8 * b));
        records[at + 4] = e.on ? kNoteOn : kNoteOff;
        records[at + 5] = e.note;
        records[at + 6] = e.velocity;
        at += kSequenceRecordSize;
    }
    return records;
}

}  // namespace Korvane::Quirvel
