/*
 * TS3Message gathers typed fields by key and turns them into bytes; ListScreen uses it to describe
 * its title and rows and hands the result to `send`. Moving the cursor sends just the rows that
 * come into view, or a full refresh after a long jump. To fill a list, turn `sending` off, add the
 * rows, turn it on again and refresh, otherwise each row added inside the window redraws the whole
 * list.
 */
#pragma once
// What a Tastrel mk3 display receives: one message per screen element, a
// command byte followed by numbered typed fields, every byte after the
// command below 0x80 so that it travels inside a system-exclusive message;
// and the model of its scrolling lists with their seven-row window.
#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "basictools/Log.h"

namespace Korvane::WrapperLib {

// One display line of a screen: its text and, when set, its colour.
struct TS3Line
{
    std::string text;
    uint32_t colour = 0;
    // Keeps a colour value of 0 distinct from no colour at all.
    bool hasColour = false;
};

class TS3Message
{
public:
    enum Kind : uint8_t
    {
        kByte = 1,
        kWord = 2,
        kColour = 3,
        kText = 4,
    };
    struct Field
    {
        Kind kind = kByte;
        // Holds the byte, the word or the ARGB colour, depending on `kind`; it is unused for text.
        uint32_t number = 0;
        // A view: the text must outlive the serialisation.
        std::string_view text;
    };
    // These separate types select the SetField overload, and with it how many bytes the value
    // takes in the message.
    struct Byte { uint8_t value; };
    struct Word { uint16_t value; };
    struct Colour { uint32_t argb; };

    explicit TS3Message(uint16_t command) : mCommand(command) {}

    TS3Message& SetField(uint8_t key, Byte value) { return Set(key, {kByte, value.value, {}}); }
    TS3Message& SetField(uint8_t key, Word value) { return Set(key, {kWord, value.value, {}}); }
    TS3Message& SetField(uint8_t key, Colour value) { return Set(key, {kColour, value.argb, {}}); }
    TS3Message& SetField(uint8_t key, std::string_view text) { return Set(key, {kText, 0, text}); }
    // Keys k (text), k + 1 (1 with a colour, else 0) and, with a colour, k + 2.
    TS3Message& SetLineFields(uint8_t key, const TS3Line& line);
    // The bytes are placed between the command and the fields, cut to seven bits each.
    TS3Message& SetRawBytes(std::vector<uint8_t> bytes)
    {
        mRaw = std::move(bytes);
        return *this;
    }

    std::vector<uint8_t> Serialise() const;
    // One 7-bit channel byte of a colour (0 gives 1, 255 gives 127).
    static uint8_t ColourChannel(uint8_t channel);

private:
    TS3Message& Set(uint8_t key, Field field)
    {
        // Setting a key again replaces its value. The map sorts by key, so TitleMsg may set field
        // 2 before field 1 and still send 1 first.
        mFields[key] = field;
        return *this;
    }
    uint16_t mCommand;
    std::vector<uint8_t> mRaw;
    std::map<uint8_t, Field> mFields;
};

namespace TS3Format {

template <class T>
struct ListRow
{
    std::string text;
    // Without one, the row shows the list's sideIcon, if that is set.
    std::optional<uint8_t> icon;
    T action{};
};

// The rows, cursor and visible window of a scrolling list and the list
// messages: T is std::monostate for plain lists, std::function<bool()>
// for lists whose rows carry an action.
template <class T>
class ListScreen
{
public:
    using Row = ListRow<T>;
    using Bytes = std::vector<uint8_t>;
    static constexpr uint64_t kWindowRows = 7;
    static constexpr uint16_t kTitle = 20;
    static constexpr uint16_t kTitleWithIcons = 40;
    static constexpr uint16_t kAppend = 21;
    static constexpr uint16_t kPrepend = 22;

    std::string title;
    std::optional<uint8_t> titleIcon;
    std::optional<uint8_t> sideIcon;
    std::vector<Row> rows;
    // Holds back full refreshes only; a cursor move within reach of the window still sends its
    // messages.
    bool sending = true;
    bool rowsHaveIcons = false;
    std::optional<uint64_t> markedRow;
    // An index into `rows`. Assigning it directly sends nothing and raises no signal, and the
    // value must stay below the row count.
    uint64_t cursor = 0;
    std::function<void(const Bytes&)> send;
    // Carries the old and the new cursor, after the display messages have gone out.
    boost::signals2::signal<void(uint64_t, uint64_t)> selectionChanged;

    // [start, end) of the rows on the display for a cursor.
    std::pair<uint64_t, uint64_t> WindowFor(uint64_t c) const
    {
        const uint64_t n = rows.size();
        // The cursor sits in the middle row except near the ends. With 20 rows, cursor 2 gives [0,
        // 7), cursor 10 gives [7, 14) and cursor 19 gives [13, 20). The test on `end` in the next
        // line keeps the unsigned subtraction from wrapping in short lists.
        const uint64_t end = std::min<uint64_t>(n, c < 4 ? kWindowRows : c + 4);
        const uint64_t start = end < 8 ? 0 : end - kWindowRows;
        return {start, end};
    }
    std::pair<uint64_t, uint64_t> VisibleRange() const { return WindowFor(cursor); }

    Bytes TitleMsg() const
    {
        KLOG("controllers", kLogDebug, "List title ", title, sideIcon ? " with side icon" : "");
        TS3Message m(rowsHaveIcons || sideIcon ? kTitleWithIcons : kTitle);
        m.SetField(0, title).SetField(2, TS3Message::Word{static_cast<uint16_t>(rows.size())});
        if (titleIcon)
            m.SetField(1, TS3Message::Byte{*titleIcon});
        return m.Serialise();
    }
    Bytes AppendMsg(uint64_t index, const Row& row, std::optional<uint16_t> selected) const
    {
        return RowMsg(kAppend, index, row, selected);
    }
    Bytes PrependMsg(uint64_t index, const Row& row, std::optional<uint16_t> selected) const
    {
        return RowMsg(kPrepend, index, row, selected);
    }

    void FullRefresh()
    {
        if (!sending)
            return;
        // The title goes first with the row count, then the visible rows, each naming the cursor
        // as the selected row.
        const auto [start, end] = VisibleRange();
        KLOG("controllers", kLogDebug, "Visible range [", start, ", ", end, "[");
        Send(TitleMsg());
        for (uint64_t i = start; i < end; ++i)
            Send(AppendMsg(i, rows[i], static_cast<uint16_t>(cursor)));
    }

    void ScrollMsg(uint64_t oldCursor, uint64_t newCursor)
    {
        if (oldCursor == newCursor)
            return;
        const uint64_t distance = oldCursor > newCursor ? oldCursor - newCursor : newCursor - oldCursor;
        // After a jump this long the old and new windows may share no row, so everything is sent
        // again.
        if (distance >= kWindowRows) {
            FullRefresh();
            return;
        }
        const auto [oldStart, oldEnd] = WindowFor(oldCursor);
        const auto [newStart, newEnd] = WindowFor(newCursor);
        const auto selected = static_cast<uint16_t>(newCursor);
        if (newCursor < oldCursor) {
            if (oldStart != newStart && oldStart > 0) {
                bool first = true;
                // Runs downwards because each row goes on top of the one before. From cursor 10 to
                // 8 in 20 rows the start moves from 7 to 5, so row 6 is sent, then row 5.
                // Decrementing inside the test lets the unsigned counter reach row 0.
                for (uint64_t j = oldStart; j-- > newStart;) {
                    Send(PrependMsg(j, rows[j], first ? std::optional<uint16_t>(selected) : std::nullopt));
                    first = false;
                }
                return;
            }
        } else if (oldEnd < newEnd) {
            bool first = true;
            // From cursor 10 to 12 in 20 rows the end moves from 14 to 16, so rows 14 and 15 are
            // sent. The first one carries the new selection.
            for (uint64_t i = oldEnd; i < newEnd; ++i) {
                Send(AppendMsg(i, rows[i], first ? std::optional<uint16_t>(selected) : std::nullopt));
                first = false;
            }
            return;
        }
        // The window has not moved, as from cursor 1 to 3, so a message with only the selection
        // moves the highlight.
        Send(TS3Message(kAppend).SetField(3, TS3Message::Word{selected}).Serialise());
    }

    void SetCursor(uint64_t index)
    {
        if (index == cursor || rows.empty())
            return;
        const uint64_t old = cursor;
        // An index past the end lands on the last row.
        cursor = std::min<uint64_t>(index, rows.size() - 1);
        ScrollMsg(old, cursor);
        selectionChanged(old, cursor);
    }

    void AddRow(Row row)
    {
        // One row with an icon is enough to switch the title to the command for lists with icons.
        if (row.icon)
            rowsHaveIcons = true;
        rows.push_back(std::move(row));
        const uint64_t index = rows.size() - 1;
        const auto [start, end] = VisibleRange();
        if (index >= start && index < end && sending)
            FullRefresh();
    }

    void ClearRows()
    {
        rows.clear();
        // Reset before the refresh so that the cursor never points into the removed rows. No
        // selectionChanged is raised, and sideIcon keeps its value.
        cursor = 0;
        rowsHaveIcons = false;
        FullRefresh();
    }

private:
    Bytes RowMsg(uint16_t command, uint64_t index, const Row& row, std::optional<uint16_t> selected) const
    {
        KLOG("controllers", kLogDebug, "List row ", index, " ", row.text);
        TS3Message m(command);
        m.SetField(0, row.text);
        // Sent as 0 too, so an unmarked row says so explicitly.
        m.SetField(2, TS3Message::Byte{static_cast<uint8_t>(markedRow && *markedRow == index ? 1 : 0)});
        if (row.icon)
            m.SetField(1, TS3Message::Byte{*row.icon});
        else if (sideIcon)
            m.SetField(1, TS3Message::Byte{*sideIcon});
        if (selected)
            m.SetField(3, TS3Message::Word{*selected});
        return m.Serialise();
    }
    void Send(const Bytes& bytes) const
    {
        if (send)
            send(bytes);
    }
};

}  // namespace TS3Format

} // namespace Korvane::WrapperLib
