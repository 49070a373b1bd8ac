/*
 * Checks the delivery rules of ports and cables, and the start values and helpers of the records,
 * with small tasks built inside the tests. A pushed record enters a task's port, runs its Handle
 * and travels on through the connected cable before the push returns, so results can be checked on
 * the next line. They come back either through a sink that notes what reached it or through fields
 * written into the caller's own record.
 */
#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "staff/Facets.h"
#include "staff/Records.h"

namespace facets = Korvane::staff::facets;

namespace {

// Records every record it handles and its name.
struct Recorder : facets::ModuleBase<Recorder, note_trig_t, 1> {
    static constexpr std::string_view kName = "Recorder";
    void Handle(note_trig_t* r) override { seen.push_back(r->trigNote); }
    std::vector<int> seen;
};

// A task that does not override Handle: forwards unchanged.
struct PassThrough : facets::ModuleBase<PassThrough, note_trig_t, 1> {
    static constexpr std::string_view kName = "PassThrough";
};

// A task with two record types and two outputs; answers into the record.
struct TwoPorts : facets::ModuleBase<TwoPorts, note_trig_t, 1>, facets::ModuleBase<TwoPorts, aft_data_t, 1> {
    static constexpr std::string_view kName = "TwoPorts";
    void Handle(note_trig_t* r) override
    {
        r->velocity = 99;
        // The base has to be named: both bases have a Forward, so the plain name would be
        // ambiguous although the record types differ.
        facets::ModuleBase<TwoPorts, note_trig_t, 1>::Forward(r);
    }
    // Answers only in the record and does not forward, so a cable on this port receives nothing.
    void Handle(aft_data_t* a) override { a->value = 7; }
};

// Instances share one vector through out, which therefore shows the delivery order across targets.
// Set out before a record arrives, because Handle writes through it.
struct Tagged : facets::ModuleBase<Tagged, note_trig_t, 1> {
    static constexpr std::string_view kName = "Tagged";
    int tag = 0;
    std::vector<int>* out = nullptr;
    void Handle(note_trig_t*) override { out->push_back(tag); }
};

note_trig_t Note(int n)
{
    note_trig_t r;
    r.trigNote = static_cast<std::uint8_t>(n);
    return r;
}

}  // namespace

TEST(Facets, ConnectAcceptsPortZeroOr255OnceAndKeepsTheFirstCable)
{
    Recorder a, b;
    facets::Cable<note_trig_t, 1> first{{&a, 255}};
    facets::Cable<note_trig_t, 1> second{{&b, 255}};
    PassThrough p;
    EXPECT_FALSE(p.Connect(&first, 1));
    EXPECT_FALSE(p.Connect(&first, 254));
    // Succeeds after two refusals, so a refused port number leaves the output free.
    EXPECT_TRUE(p.Connect(&first, 255));
    EXPECT_FALSE(p.Connect(&second, 0));
    EXPECT_FALSE(p.Connect(&second, 255));
    EXPECT_EQ(p.Output(), &first);

    PassThrough q;
    EXPECT_TRUE(q.Connect(&second, 0));  // port 0 and 255 reach the same output
    EXPECT_FALSE(q.Connect(&first, 255));

    note_trig_t r = Note(42);
    facets::Push(p, &r);
    EXPECT_EQ(a.seen, std::vector<int>{42});
    EXPECT_TRUE(b.seen.empty());
}

TEST(Facets, ReceiveHandlesOnlyPort255)
{
    Recorder a;
    note_trig_t r = Note(5);
    // Port 0 is refused here although Connect accepts it; only Connect maps 255 to 0.
    for (int port : {0, 1, 7, 254})
        a.Receive(&r, static_cast<std::uint8_t>(port));
    EXPECT_TRUE(a.seen.empty());
    a.Receive(&r, 255);
    EXPECT_EQ(a.seen, std::vector<int>{5});
}

TEST(Facets, SendReachesTargetsInOrderAndSendToOnlyValidIndexes)
{
    std::vector<int> order;
    Tagged t[3];
    for (int i = 0; i < 3; ++i) {
        t[i].tag = i;
        t[i].out = &order;
    }
    // The table order 2, 0, 1 differs from the array order, so the check can tell them apart.
    facets::Cable<note_trig_t, 3> cable{{&t[2], 255}, {&t[0], 255}, {&t[1], 255}};
    note_trig_t r = Note(1);
    cable.Send(&r);
    EXPECT_EQ(order, (std::vector<int>{2, 0, 1}));

    order.clear();
    // Index 1 holds t[0], hence the single tag 0; index 3 is the first one past the table.
    for (std::size_t index : {std::size_t{1}, std::size_t{3}, std::size_t{4}, std::size_t{100}})
        cable.SendTo(&r, index);
    EXPECT_EQ(order, std::vector<int>{0});
}

TEST(Facets, UnhandledPortForwardsUnchangedOrDropsWithoutCable)
{
    Recorder sink;
    facets::Cable<note_trig_t, 1> cable{{&sink, 255}};
    PassThrough connected, loose;
    ASSERT_TRUE(connected.Connect(&cable, 255));

    note_trig_t r = Note(77);
    r.velocity = 12;
    r.extraCount = 3;
    facets::Push(connected, &r);
    facets::Push(loose, &r);  // no cable: dropped, no crash
    EXPECT_EQ(sink.seen, std::vector<int>{77});
    EXPECT_EQ(r.velocity, 12);
    EXPECT_EQ(r.extraCount, 3);
}

TEST(Facets, TaskWithTwoRecordTypesHasTwoOutputsAndAnswersInPlace)
{
    TwoPorts task;
    Recorder sink;
    facets::Cable<note_trig_t, 1> notes{{&sink, 255}};
    EXPECT_TRUE(static_cast<facets::IModuleBase<note_trig_t>&>(task).Connect(&notes, 255));
    // The aftertouch port is a separate sub-object with its own free output.
    facets::Cable<aft_data_t, 1> aft;
    EXPECT_TRUE(static_cast<facets::IModuleBase<aft_data_t>&>(task).Connect(&aft, 0));

    note_trig_t r = Note(3);
    facets::Push(task, &r);
    EXPECT_EQ(r.velocity, 99);
    EXPECT_EQ(sink.seen, std::vector<int>{3});
    aft_data_t a;
    // The record's pointer type selects the aftertouch port.
    facets::Push(task, &a);
    EXPECT_EQ(a.value, 7);
    EXPECT_EQ(static_cast<facets::IModuleBase<aft_data_t>&>(task).GetName(), "TwoPorts");
}

TEST(Records, StartImagesAndHelpers)
{
    note_trig_t r;
    EXPECT_EQ(r.type, 0);
    EXPECT_EQ(r.trigNote, 128);
    EXPECT_EQ(r.pressureKey, 128);
    EXPECT_EQ(r.extraCount, 0);
    for (const note_extra_t& e : r.extraNotes) {
        EXPECT_EQ(e.note, 128);
        EXPECT_EQ(e.velocity, 0);
        EXPECT_EQ(e.flags, 0);
    }
    for (int i = 0; i < 16; ++i)
        EXPECT_TRUE(r.AddExtra(static_cast<std::uint8_t>(i), 1, 1));
    EXPECT_FALSE(r.AddExtra(100, 1, 1));
    EXPECT_EQ(r.extraCount, 16);
    r.extraCount = 40;  // a corrupt count never reaches past the table
    EXPECT_EQ(r.ExtraInUse(), 16);
    // A negative count reads as 0, so AddExtra would start again at the first slot.
    r.extraCount = -3;
    EXPECT_EQ(r.ExtraInUse(), 0);

    struct P {
        std::uint8_t in;
        std::int16_t out;
    };
    // The term q / 64 adds 1 from 64 upwards: 64 gives 16512 + 1 = 16513, and 127 gives 32766 + 1
    // = 32767, the full 16-bit maximum. The cast to int prints a failing input as a number instead
    // of a character.
    for (P c : {P{0, 0}, P{1, 258}, P{64, 64 * 258 + 1}, P{127, 32767}})
        EXPECT_EQ(aft_data_t::FromPressure7(c.in), c.out) << int(c.in);
}
