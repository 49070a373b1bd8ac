// Tastrel mk3 display messages byte by byte, and the list model's window:
// what a full refresh, a scroll and row changes send.
#include <functional>
#include <string>
#include <variant>
#include <vector>

#include <gtest/gtest.h>

#include "wrapperlib/Midi/Controllers/Tastrel3/TS3Format.h"

using namespace Korvane::WrapperLib;

namespace {

using Bytes = std::vector<uint8_t>;

// Each case pairs a message with its full byte string. A field is written as key, value bytes and
// a closing 0, while raw bytes follow the command with no terminator. Text bytes lose their top
// bit, so 0xC1 goes out as 0x41.
TEST(TS3Message, Serialisation)
{
    const std::string high = std::string("A") + static_cast<char>(0xC1) + "z";
    struct Case
    {
        const char* what;
        TS3Message message;
        Bytes bytes;
    };
    // Colour channels are halved and a 0 becomes 1: 0x80, 0x40, 0x20 give 64, 32, 16, and black
    // gives 1, 1, 1. A word is split into two 7-bit halves, high first: 300 = 2 * 128 + 44 gives
    // 0x02, 0x2C. A line at key 3 puts its text at 3 and its colour flag at 4; with the flag set,
    // the colour follows at the next key.
    const Case cases[] = {
        {"command byte alone", TS3Message(0x115), {0x15}},
        {"empty text", TS3Message(12).SetField(0, std::string_view()), {12, 0, 0}},
        {"bytes of 0x80 and above masked", TS3Message(12).SetField(0, std::string_view(high)),
         {12, 0, 'A', 0x41, 'z', 0}},
        {"key masked", TS3Message(1).SetField(0x85, TS3Message::Byte{0xFF}), {1, 0x05, 0x7F, 0}},
        {"black", TS3Message(0).SetField(0, TS3Message::Colour{0xFF000000u}), {0, 0, 1, 1, 1, 0}},
        {"white", TS3Message(0).SetField(0, TS3Message::Colour{0xFFFFFFFFu}), {0, 0, 127, 127, 127, 0}},
        {"alpha left out", TS3Message(0).SetField(0, TS3Message::Colour{0x00804020u}), {0, 0, 64, 32, 16, 0}},
        {"word 300", TS3Message(20).SetField(2, TS3Message::Word{300}), {20, 2, 0x02, 0x2C, 0}},
        {"keys in ascending order, a key set twice keeps the last value",
         TS3Message(21).SetField(3, TS3Message::Word{1}).SetField(0, "ab").SetField(3, TS3Message::Word{2}),
         {21, 0, 'a', 'b', 0, 3, 0, 2, 0}},
        {"raw bytes masked after the command", TS3Message(24).SetRawBytes({0x81, 0x05}), {24, 0x01, 0x05}},
        {"line without colour", TS3Message(12).SetLineFields(3, TS3Line{"Hi", 0, false}), {12, 3, 'H', 'i', 0, 4, 0, 0}},
        {"line with colour", TS3Message(12).SetLineFields(0, TS3Line{"", 0xFF000000u, true}),
         {12, 0, 0, 1, 1, 0, 2, 1, 1, 1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.message.Serialise(), c.bytes);
    }
}

// A plain list of `n` rows "r<i>" whose messages are collected.
struct List
{
    explicit List(int n, bool withIcons = false)
    {
        list.title = "Types";
        // Sending stays off while the rows are added, so a test starts with an empty record and
        // sees just the messages of its own calls.
        list.sending = false;
        for (int i = 0; i < n; ++i)
            list.AddRow({"r" + std::to_string(i), withIcons && i == 0 ? std::optional<uint8_t>(9) : std::nullopt, {}});
        list.sending = true;
        // The callback captures this object, so a List has to stay where it was built; a copy
        // would still record into the first one.
        list.send = [this](const Bytes& b) { sent.push_back(b); };
    }
    // Builds the expected row message apart from the list's own code: command 21 appends at the
    // bottom, 22 prepends at the top. Field 3 holds the cursor and is present only when `selected`
    // is given, as for the first row of a move.
    static Bytes Row(uint8_t command, int i, std::optional<uint16_t> selected)
    {
        TS3Message m(command);
        m.SetField(0, "r" + std::to_string(i));
        std::string text = "r" + std::to_string(i);
        m.SetField(0, std::string_view(text)).SetField(2, TS3Message::Byte{0});
        if (selected)
            m.SetField(3, TS3Message::Word{*selected});
        return m.Serialise();
    }
    static Bytes Title(uint16_t rows) { return TS3Message(20).SetField(0, "Types").SetField(2, TS3Message::Word{rows}).Serialise(); }
    TS3Format::ListScreen<std::monostate> list;
    std::vector<Bytes> sent;
};

// The window holds seven rows with up to three above the cursor. With 20 rows, cursor 4 shows rows
// 1 to 7 and cursor 6 shows rows 3 to 9, so moving from 4 to 6 sends rows 8 and 9.
TEST(TS3ListScreen, WindowMovesSendOnlyWhatEntersIt)
{
    struct Case
    {
        const char* what;
        int rows;
        uint64_t from;
        uint64_t to;
        std::vector<Bytes> sent;
    };
    const Case cases[] = {
        {"down past row 3 appends the row entering at the bottom", 20, 3, 4, {List::Row(21, 7, 4)}},
        {"back up prepends the row entering at the top", 20, 4, 3, {List::Row(22, 0, 3)}},
        {"inside the window only the highlight moves", 5, 1, 2, {TS3Message(21).SetField(3, TS3Message::Word{2}).Serialise()}},
        {"two rows down append two rows, the first with the cursor", 20, 4, 6, {List::Row(21, 8, 6), List::Row(21, 9, std::nullopt)}},
        {"two rows up prepend two rows, nearest first", 20, 6, 4, {List::Row(22, 2, 4), List::Row(22, 1, std::nullopt)}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        List l(c.rows);
        // Writing the member directly places the starting window without sending, so the record
        // holds the messages of SetCursor alone.
        l.list.cursor = c.from;
        l.list.SetCursor(c.to);
        EXPECT_EQ(l.sent, c.sent);
        EXPECT_EQ(l.list.cursor, c.to);
    }
}

TEST(TS3ListScreen, FullRefreshSendsTheTitleAndTheWindowWithTheCursor)
{
    // a jump of seven rows or more
    List l(20);
    l.list.cursor = 2;
    // Cursor 2 shows rows 0 to 6 and cursor 12 shows rows 9 to 15. The two windows share no row,
    // so the list is sent anew, and each row carries the cursor.
    l.list.SetCursor(12);
    std::vector<Bytes> expected{List::Title(20)};
    for (int i = 9; i < 16; ++i)
        expected.push_back(List::Row(21, i, 12));
    EXPECT_EQ(l.sent, expected);
    // The range is half open: row 16 is the first one not shown.
    EXPECT_EQ(l.list.VisibleRange(), (std::pair<uint64_t, uint64_t>{9, 16}));

    // the cursor is kept on the last row
    l.sent.clear();
    l.list.SetCursor(99);
    EXPECT_EQ(l.list.cursor, 19u);

    // no rows: the title alone, with a row count of 0
    List empty(0);
    empty.list.FullRefresh();
    EXPECT_EQ(empty.sent, std::vector<Bytes>{List::Title(0)});

    // rows with icons use the title command 40
    List icons(1, true);
    icons.list.FullRefresh();
    ASSERT_EQ(icons.sent.size(), 2u);
    EXPECT_EQ(icons.sent[0][0], 40);
    // Field 1 carries the icon 9 and is absent from rows without one. Field 3 is the cursor word
    // 0, two zero bytes and then the terminator, hence the three zeros at the end.
    EXPECT_EQ(icons.sent[1], (Bytes{21, 0, 'r', '0', 0, 1, 9, 0, 2, 0, 0, 3, 0, 0, 0}));
}

TEST(TS3ListScreen, RowsAddedWhileNotSendingSendNothing)
{
    List l(3);
    l.list.sending = false;
    l.list.AddRow({"r3", std::nullopt, {}});
    l.list.ClearRows();
    EXPECT_TRUE(l.sent.empty());
    l.list.sending = true;
    // The first row added with sending on brings the title too, with the new row count of 1, then
    // the row itself with the cursor on it.
    l.list.AddRow({"r0", std::nullopt, {}});
    EXPECT_EQ(l.sent, (std::vector<Bytes>{List::Title(1), List::Row(21, 0, 0)}));
    // a row beyond the window is not sent
    for (int i = 1; i < 7; ++i)
        l.list.AddRow({"r" + std::to_string(i), std::nullopt, {}});
    // Rows 0 to 6 now fill the window around cursor 0, so the next row lands at index 7, just
    // below it.
    l.sent.clear();
    l.list.AddRow({"r7", std::nullopt, {}});
    EXPECT_TRUE(l.sent.empty());
}

}  // namespace
