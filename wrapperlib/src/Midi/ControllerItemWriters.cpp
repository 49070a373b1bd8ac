/*
 * Turns a controller action and a parameter value into system-exclusive messages for a controller
 * keyboard's values, LEDs, colours and display. FindControllerItemWriter picks a writer by action
 * type and protocol version, and RunControllerItemWriter calls it and turns an exception into a
 * log line and a false result. A writer derives a level or text from the value, builds a message
 * body and passes it to SendFrame, which adds the framing bytes. The value and LED writers of both
 * versions share one routine each and differ only in the body function they pass in. The Build
 * functions and CenterText send nothing; they only return byte strings with the layout of display
 * texts.
 */
#include "wrapperlib/Midi/ControllerItemWriters.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <exception>
#include <sstream>
#include <stdexcept>
#include <vector>

#include "basictools/Log.h"
#include "wrapperlib/Midi/OutputMidiManager.h"

namespace Korvane::WrapperLib {

namespace {

constexpr const char* kChannel = "midi";

using Bytes = std::vector<uint8_t>;

// Keeps the low eight bits, so 0x1234 gives 0x34.
uint8_t Low(int64_t v) { return static_cast<uint8_t>(v & 0xFF); }

// F0, the maker identifier, the body, F7, sent with time stamp 0.
void SendFrame(IMidiOutputPort& port, const Bytes& body)
{
    Bytes frame;
    frame.reserve(body.size() + 5);
    frame.push_back(0xF0);
    frame.insert(frame.end(), kSysexManufacturerId.begin(), kSysexManufacturerId.end());
    frame.insert(frame.end(), body.begin(), body.end());
    frame.push_back(0xF7);
    // MidiMessage copies the bytes, so the local frame may go away after this call.
    port.SendMessageLogged(juce::MidiMessage(frame.data(), static_cast<int>(frame.size()), 0.0));
}

int64_t Clamp(int64_t v, int64_t lo, int64_t hi) { return std::min(std::max(v, lo), hi); }

int64_t Trunc(double v) { return static_cast<int64_t>(std::trunc(v)); }

// The level of a value on `steps` positions, through the action's discrete
// count when it has one.
int64_t ScaledLevel(const MidiControllerAction& a, float x, int64_t steps)
{
    // With a discrete count the level is the position itself, not spread over `steps`: count 4 and
    // x 0.5 give 2, and x 1.0 gives 4, clamped to 3. Without one, 128 steps and x 0.5 give 64, and
    // x 1.0 is clamped from 128 to 127. A negative count gives 0.
    const int32_t n = a.mDiscreteValueCount;
    if (n > 0)
        return Clamp(Trunc(static_cast<double>(n) * x), 0, n - 1);
    if (n < 0)
        return 0;
    return Clamp(Trunc(static_cast<double>(steps) * x), 0, steps - 1);
}

// A fixed on value of 0 or more wins over the value, so the level is then the same for every x.
// Only a negative one lets x decide.
int64_t Level7(const MidiControllerAction& a, float x) { return a.mOnValue >= 0 ? a.mOnValue : ScaledLevel(a, x, 128); }
int64_t Level14(const MidiControllerAction& a, float x)
{
    return a.mOnValue >= 0 ? a.mOnValue : ScaledLevel(a, x, 16384);
}
int64_t OnValue(const MidiControllerAction& a) { return a.mOnValue >= 0 ? a.mOnValue : 127; }
// The threshold is strict: exactly 0.5 is still off.
int64_t LedLevel(const MidiControllerAction& a, float x) { return x > 0.5f ? OnValue(a) : 0; }

// Maps x to an index of a list with n entries; the clamp keeps x 1.0 on the last one. With n 0 the
// upper bound would be -1 and the cast a huge index, so callers must turn away an empty list
// first.
size_t SelectedIndex(size_t n, float x)
{
    return static_cast<size_t>(Clamp(Trunc(static_cast<double>(n) * x), 0, static_cast<int64_t>(n) - 1));
}

// A negative sub-command means none and is sent as 0.
uint8_t SubPlus(const MidiControllerAction& a) { return a.mSubCommandId < 0 ? 0 : Low(a.mSubCommandId); }

std::string JoinItems(const std::vector<uint32_t>& items)
{
    std::string s;
    for (size_t i = 0; i < items.size(); ++i)
    {
        if (i > 0)
            s += ",";
        s += std::to_string(items[i]);
    }
    return s;
}

// Checks the channel before formatting, so a disabled debug log costs no stream work.
template <typename... Args>
void Debug(Args&&... args)
{
    CLog& log = CLog::GetInstance();
    if (!log.IsEnabled(kChannel, kLogDebug))
        return;
    std::ostringstream os;
    (os << ... << args);
    log.Write(kChannel, kLogDebug, os.str());
}

// The body of one message for an item and a level, per writer.
using BodyFn = Bytes (*)(const MidiControllerAction&, const OutputMidiManager&, uint8_t item, int64_t level);

// Version 1 bodies mask item and level to seven bits and use neither the action nor the manager;
// those parameters are there to fit BodyFn.
Bytes ValueV1Body(const MidiControllerAction&, const OutputMidiManager&, uint8_t item, int64_t level)
{
    return {0x02, 0x02, 0x03, static_cast<uint8_t>(item & 0x7F), static_cast<uint8_t>(level & 0x7F)};
}
Bytes LedV1Body(const MidiControllerAction&, const OutputMidiManager&, uint8_t item, int64_t level)
{
    return {0x02, 0x08, 0x03, static_cast<uint8_t>(item & 0x7F), static_cast<uint8_t>(level & 0x7F)};
}
// Values go to the patch set by GetPatchIdSetValues with the action's own sub-command, while the
// LED bodies below use the global patch id and a fixed sub-command.
Bytes ValueV2Body(const MidiControllerAction& a, const OutputMidiManager& m, uint8_t item, int64_t level)
{
    return {0x7F, 0x42, 0x02, Low(m.GetPatchIdSetValues()), SubPlus(a), item, Low(level)};
}
Bytes LedV2Body(const MidiControllerAction&, const OutputMidiManager& m, uint8_t item, int64_t level)
{
    return {0x7F, 0x42, 0x02, Low(m.GetPatchIdGlobal()), 0x10, item, Low(level)};
}
Bytes LedColorBody(const MidiControllerAction&, const OutputMidiManager& m, uint8_t item, int64_t level)
{
    return {0x7F, 0x42, 0x02, Low(m.GetPatchIdGlobal()), 0x11, item, Low(level)};
}
Bytes WideBody(const MidiControllerAction& a, const OutputMidiManager& m, uint8_t item, int64_t level)
{
    // The level is split into two seven-bit halves, high half first: 8192 goes out as 0x40 0x00
    // and 16383 as 0x7F 0x7F.
    return {0x7F, 0x42, 0x0A, Low(m.GetPatchIdSetValues()), SubPlus(a), item, Low((level >> 7) & 0x7F), Low(level & 0x7F)};
}

// A radio group: every item off, then the selected one on.
void SendRadioGroup(IMidiOutputPort& port, const MidiControllerAction& a, const OutputMidiManager& m, float x,
                    BodyFn body, const char* name, const char* offText, const char* onText)
{
    // The off pass covers the selected item too, so it has to come before the on message or it
    // would clear it again. Item 0 is an empty position: it counts in the selection but is never
    // sent. With items 5, 0, 7 an x of 0.5 picks index 1, so both real items go off and none comes
    // on; x 1.0 picks 7.
    Debug(name, ": set itemids [", JoinItems(a.mItems), "] ", offText);
    for (uint32_t item : a.mItems)
        if (item != 0)
            SendFrame(port, body(a, m, Low(item), 0));
    const uint32_t selected = a.mItems[SelectedIndex(a.mItems.size(), x)];
    if (selected == 0)
        return;
    Debug(name, ": set itemid ", selected, " ", onText, OnValue(a));
    SendFrame(port, body(a, m, Low(selected), OnValue(a)));
}

// A single item id wins over the item list, and -1 stands for no single id. The list is treated as
// a radio group, where x selects the item instead of setting a level. An action without either
// sends nothing.
void SetValueCommon(IMidiOutputPort& port, const MidiControllerAction& a, const ParamValue& v,
                    const OutputMidiManager& m, BodyFn body)
{
    const float x = v.GetFloat();
    if (a.mItemId != -1)
    {
        const int64_t level = Level7(a, x);
        // Adding 0 promotes the byte to int, so the stream prints a number and not a character.
        Debug("SetValue: itemid ", Low(a.mItemId) + 0, ", value ", level, " (float val: ", x, ")");
        SendFrame(port, body(a, m, Low(a.mItemId), level));
        return;
    }
    if (a.mItems.empty())
        return;
    if (a.mMultipleItems)
    {
        LogError(kChannel, "SetValue: mUseMultipleItems support not implemented.");
        return;
    }
    SendRadioGroup(port, a, m, x, body, "SetValue", "values to 0.", "value to ");
}

// Same choice between single id and radio group as SetValueCommon, but a single LED gets only 0 or
// the on value, and mMultipleItems is not looked at.
void SetLedCommon(IMidiOutputPort& port, const MidiControllerAction& a, const ParamValue& v,
                  const OutputMidiManager& m, BodyFn body)
{
    const float x = v.GetFloat();
    if (a.mItemId != -1)
    {
        const int64_t level = LedLevel(a, x);
        Debug("SetLed: itemid ", Low(a.mItemId) + 0, ", LED value ", level, " (float val: ", x, ")");
        SendFrame(port, body(a, m, Low(a.mItemId), level));
        return;
    }
    if (a.mItems.empty())
        return;
    SendRadioGroup(port, a, m, x, body, "SetLed", "LEDs to 0.", "LED to ");
}

// Builds the string from pointer and size, so zero bytes inside the data survive; DisplayString
// relies on them to separate its lines. A null pointer gives an empty string.
std::string ValueBytes(const ParamValue& v)
{
    const void* data = nullptr;
    uint32_t size = 0;
    v.GetData(data, size);
    return data != nullptr ? std::string(static_cast<const char*>(data), size) : std::string();
}

// The hexadecimal digits of the text before the first comma, in order.
uint32_t ReadHexColour(const std::string& text)
{
    // Characters that are not hexadecimal digits are skipped, so "#FF8000,2" gives 0xFF8000.
    // Without a comma the whole text is read.
    uint32_t value = 0;
    for (char ch : text.substr(0, text.find(',')))
    {
        const int d = ch >= '0' && ch <= '9' ? ch - '0'
                      : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10
                      : ch >= 'A' && ch <= 'F' ? ch - 'A' + 10
                                               : -1;
        if (d >= 0)
            value = (value << 4) | static_cast<uint32_t>(d);
    }
    return value;
}

// The decimal number after the comma; 0 without a comma. A text without a
// number there is a configuration fault.
int64_t ReadColourCount(const std::string& text)
{
    const size_t comma = text.find(',');
    if (comma == std::string::npos)
        return 0;
    const std::string tail = text.substr(comma + 1);
    char* end = nullptr;
    // strtol sets errno only on failure, so an old ERANGE must be cleared before the call.
    errno = 0;
    const long k = std::strtol(tail.c_str(), &end, 10);
    // An end pointer still at the start means no digits were read. Text after the number is
    // ignored. The exception ends up in RunControllerItemWriter, which logs it.
    if (end == tail.c_str() || errno == ERANGE)
        throw std::invalid_argument("LED colour '" + text + "': no number after the comma");
    return k;
}

uint8_t ColourComponent(uint32_t c)
{
    // Maps 0..255 onto 1..127, which fits a seven-bit data byte and is never 0: 0 gives 1, 128
    // gives 64 and 255 gives 127.
    return static_cast<uint8_t>(static_cast<int>(static_cast<float>(c) * 0.49411768f + 1.0f));
}

// The text of a colour action for the value; a fault without any text.
const std::string& ChosenText(const MidiControllerAction& a, float x)
{
    // The check keeps SelectedIndex from being called with an empty list. The returned reference
    // points into the action and lives only as long as it does.
    if (a.mValues.empty())
        throw std::invalid_argument("LED colour action without any value text");
    return a.mValues[SelectedIndex(a.mValues.size(), x)];
}

} // namespace

void SetValueV1(IMidiOutputPort& p, const MidiControllerAction& a, const ParamValue& v, const OutputMidiManager& m)
{
    SetValueCommon(p, a, v, m, &ValueV1Body);
}

void SetValueV2(IMidiOutputPort& p, const MidiControllerAction& a, const ParamValue& v, const OutputMidiManager& m)
{
    SetValueCommon(p, a, v, m, &ValueV2Body);
}

void SetLedV1(IMidiOutputPort& p, const MidiControllerAction& a, const ParamValue& v, const OutputMidiManager& m)
{
    SetLedCommon(p, a, v, m, &LedV1Body);
}

void SetLedV2(IMidiOutputPort& p, const MidiControllerAction& a, const ParamValue& v, const OutputMidiManager& m)
{
    SetLedCommon(p, a, v, m, &LedV2Body);
}

// A single item switches between 0 and the on value at the 0.5 threshold. A list is no radio group
// here: every nonzero item gets the on value, whatever x is.
void SetLedColor(IMidiOutputPort& p, const MidiControllerAction& a, const ParamValue& v, const OutputMidiManager& m)
{
    const float x = v.GetFloat();
    if (a.mItemId != -1)
    {
        const int64_t level = LedLevel(a, x);
        Debug("SetLedColor: itemid ", Low(a.mItemId) + 0, ", LED color", level, " (float val: ", x, ")");
        SendFrame(p, LedColorBody(a, m, Low(a.mItemId), level));
        return;
    }
    if (a.mItems.empty())
        return;
    Debug("SetLed: set itemids [", JoinItems(a.mItems), "] LEDs color to ", OnValue(a));
    for (uint32_t item : a.mItems)
        if (item != 0)
            SendFrame(p, LedColorBody(a, m, Low(item), OnValue(a)));
}

// Like SetValueCommon, but a single item is scaled to 16384 positions and its level is sent in two
// bytes.
void SetValueWide(IMidiOutputPort& p, const MidiControllerAction& a, const ParamValue& v, const OutputMidiManager& m)
{
    const float x = v.GetFloat();
    if (a.mItemId != -1)
    {
        const int64_t level = Level14(a, x);
        Debug("SetValueWide: itemid ", Low(a.mItemId) + 0, ", value ", level, " (float val: ", x, ")");
        SendFrame(p, WideBody(a, m, Low(a.mItemId), level));
        return;
    }
    if (a.mItems.empty())
        return;
    if (a.mMultipleItems)
    {
        LogError(kChannel, "SetValueWide: mUseMultipleItems support not implemented.");
        return;
    }
    SendRadioGroup(p, a, m, x, &WideBody, "SetValueWide", "values to 0.", "value to ");
}

void DisplayString(IMidiOutputPort& p, const MidiControllerAction&, const ParamValue& v, const OutputMidiManager& m)
{
    const std::string text = v.IsData() ? ValueBytes(v) : std::string();
    Debug("DisplayString: value ", text);
    if (v.IsFloat() || text.empty())
        return;
    // The two lines are cut out only to decide whether there is anything to show: up to 16
    // characters before the first zero byte, and up to 16 after it, ending at a newline. A text
    // whose two parts are both empty is not sent.
    const size_t nul = text.find('\0');
    const std::string first = text.substr(0, std::min<size_t>(nul, 16));
    std::string second;
    if (nul != std::string::npos)
    {
        const std::string rest = text.substr(nul + 1);
        second = rest.substr(0, std::min<size_t>(rest.find('\n'), 16));
    }
    if (first.empty() && second.empty())
        return;
    LogInfo(kChannel, "[DisplayString] " + text);
    Bytes body = {0x7F, 0x42, 0x04, Low(m.GetPatchIdGlobal()), 0x60};
    // The message carries the raw text with its separators, not the two cut lines. With the 5
    // header bytes the limit of 99 keeps the body within 104.
    const size_t count = std::min<size_t>(text.size(), 99);
    body.insert(body.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count));
    SendFrame(p, body);
}

void DisplayStringV3(IMidiOutputPort& p, const MidiControllerAction& a, const ParamValue& v,
                     const OutputMidiManager& m)
{
    // Unlike DisplayString, this sets no length limit, masks each character to seven bits, and
    // still sends the header when the value has no bytes.
    Bytes body = {0x7F, 0x42, 0x00, static_cast<uint8_t>(m.GetPatchIdGlobal() & 0x7F),
                  static_cast<uint8_t>(a.mSubCommandId & 0x7F)};
    for (char ch : ValueBytes(v))
        body.push_back(static_cast<uint8_t>(ch) & 0x7F);
    SendFrame(p, body);
}

void SetLedColorString(IMidiOutputPort& p, const MidiControllerAction& a, const ParamValue& v,
                       const OutputMidiManager& m)
{
    if (a.mItemId == -1)
        return;
    const std::string& text = ChosenText(a, v.GetFloat());
    Debug("SetLedColorString: itemid ", Low(a.mItemId) + 0, ", LED color", text);
    Bytes body = {0x7F, 0x42, 0x04, Low(m.GetPatchIdGlobal()), 0x16, Low(a.mItemId)};
    // One byte less than in DisplayString, because the item id makes the header 6 bytes long; the
    // body again ends at 104 at most.
    const size_t count = std::min<size_t>(text.size(), 98);
    body.insert(body.end(), text.begin(), text.begin() + static_cast<std::ptrdiff_t>(count));
    SendFrame(p, body);
}

void SetLedColorStringV3(IMidiOutputPort& p, const MidiControllerAction& a, const ParamValue& v,
                         const OutputMidiManager& m)
{
    if (a.mItemId == -1)
        return;
    const std::string& text = ChosenText(a, v.GetFloat());
    Debug("SetLedColorString: itemid ", Low(a.mItemId) + 0, ", LED color", text);
    // Both parts are parsed before anything is sent, so a malformed text throws without leaving a
    // partial message on the port.
    const uint32_t rgb = ReadHexColour(text);
    const int64_t k = ReadColourCount(text);
    SendFrame(p, {0x7F, 0x42, 0x00, Low(m.GetPatchIdGlobal()), 0x03, Low(a.mItemId), ColourComponent((rgb >> 16) & 0xFF),
                  ColourComponent((rgb >> 8) & 0xFF), ColourComponent(rgb & 0xFF), Low(k)});
}

// The value plays no part; the message is made from the action's ids alone.
void Connect(IMidiOutputPort& p, const MidiControllerAction& a, const ParamValue&, const OutputMidiManager& m)
{
    SendFrame(p, {0x7F, 0x42, 0x00, Low(m.GetPatchIdGlobal()), Low(a.mSubCommandId), Low(a.mItemId)});
}

void SetProperty(IMidiOutputPort& p, const MidiControllerAction& a, const ParamValue& v, const OutputMidiManager& m)
{
    const float x = v.GetFloat();
    // The level comes straight from ScaledLevel, so a fixed on value in the action has no effect
    // here.
    auto send = [&](int64_t item) {
        SendFrame(p, {0x7F, 0x42, 0x00, Low(m.GetPatchIdSetValues()), Low(a.mSubCommandId), Low(item), a.mIndex,
                      Low(ScaledLevel(a, x, 128)), 0x00});
    };
    if (a.mItemId != -1)
    {
        send(a.mItemId);
        return;
    }
    if (a.mItems.empty())
        return;
    // The reverse of SetValueCommon: a list is accepted only with mMultipleItems set, and then
    // each item, 0 included, gets the same level.
    if (!a.mMultipleItems)
    {
        LogError(kChannel, "SetProperty: Group ids classic behavior not implemented.");
        return;
    }
    for (uint32_t item : a.mItems)
        send(item);
}

void SoftConnect(IMidiOutputPort& p, const MidiControllerAction& a, const ParamValue& v, const OutputMidiManager& m)
{
    // The value is sent as a whole number, not scaled: 3.7 goes out as 3.
    SendFrame(p, {0x7F, 0x42, 0x00, Low(m.GetPatchIdGlobal()), Low(a.mSubCommandId), Low(Trunc(v.GetFloat()))});
}

// Rows are action types and columns are versions 1 to 3. Type 8 with version 3 gives
// SetLedColorStringV3. A null entry means the pair has no writer, and RunControllerItemWriter
// accepts that null and returns false.
ControllerItemWriter FindControllerItemWriter(size_t type, int32_t version)
{
    static const ControllerItemWriter kTable[12][3] = {
        {&SetValueV1, &SetValueV2, nullptr},
        {&SetLedV1, &SetLedV2, nullptr},
        {nullptr, &SetLedColor, nullptr},
        {nullptr, &DisplayString, &DisplayStringV3},
        {nullptr, nullptr, nullptr},
        {nullptr, nullptr, nullptr},
        {nullptr, nullptr, nullptr},
        {nullptr, &SetValueWide, nullptr},
        {nullptr, &SetLedColorString, &SetLedColorStringV3},
        {nullptr, nullptr, &Connect},
        {nullptr, nullptr, &SetProperty},
        {nullptr, nullptr, &SoftConnect},
    };
    if (type >= 12 || version < 1 || version > 3)
        return nullptr;
    return kTable[type][version - 1];
}

// True means the writer returned without an exception, not that a message went out: an action with
// no items also gives true.
bool RunControllerItemWriter(ControllerItemWriter writer, IMidiOutputPort& port, const MidiControllerAction& action,
                             const ParamValue& value, const OutputMidiManager& manager) noexcept
{
    if (writer == nullptr)
        return false;
    try
    {
        writer(port, action, value, manager);
        return true;
    }
    catch (const std::exception& e)
    {
        // Building or writing the log line can throw as well, and an exception leaving this
        // noexcept function would end the process, so logging has its own try block.
        try
        {
            LogError(kChannel, std::string("controller item not sent: ") + e.what());
        }
        catch (...)
        {
        }
    }
    catch (...)
    {
        try
        {
            LogError(kChannel, "controller item not sent: unknown error");
        }
        catch (...)
        {
        }
    }
    return false;
}

std::string BuildDisplayLinesPayload(const std::map<int, std::string>& lines)
{
    std::string out;
    for (const auto& [number, text] : lines)
    {
        out += static_cast<char>(Low(number));
        out += (number == 1 || number == 2) ? text.substr(0, 16) : text;
        out += '\0';
    }
    return out;
}

// After the leading byte, each button adds three zero-terminated fields tagged from 16 * k: second
// code, label, first code. Button 1 uses tags 0x10, 0x11 and 0x12, button 4 uses 0x40 to 0x42. The
// second code comes before the first.
std::string BuildScreenButtonsPayload(const std::array<ScreenButton, 4>& buttons)
{
    std::string out(1, '\x03');
    for (int k = 1; k <= 4; ++k)
    {
        const ScreenButton& b = buttons[static_cast<size_t>(k - 1)];
        const char t = static_cast<char>(16 * k);
        out += t;
        out += static_cast<char>(Low(b.secondCode));
        out += '\0';
        out += static_cast<char>(t + 1);
        out += b.label;
        out += '\0';
        out += static_cast<char>(t + 2);
        out += static_cast<char>(Low(b.firstCode));
        out += '\0';
    }
    return out;
}

std::string BuildTitledTextPayload(uint8_t code, const std::string& text)
{
    // A character list keeps the zero byte in the middle; a plain string literal would end there.
    std::string out = {'\x01', '\x01', static_cast<char>(code), '\0', '\x02'};
    out += text;
    out += '\0';
    return out;
}

// Cuts or pads the text to exactly `width` bytes, and an odd space goes to the right: "Tempo" in
// 16 gets 5 spaces before and 6 after. A width of 0 or less gives an empty string.
std::string CenterText(const std::string& text, int width)
{
    if (width <= 0)
        return {};
    const std::string cut = text.substr(0, static_cast<size_t>(width));
    const int d = width - static_cast<int>(cut.size());
    std::string out(static_cast<size_t>(d / 2), ' ');
    out += cut;
    out.append(static_cast<size_t>(d / 2 + d % 2), ' ');
    return out;
}

} // namespace Korvane::WrapperLib
