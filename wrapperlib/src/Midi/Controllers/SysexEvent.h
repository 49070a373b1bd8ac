#pragma once
// A keyboard event as the screen tree receives it: a kind and its payload.
#include <cstdint>
#include <string>

namespace Korvane::WrapperLib {

struct SysexEvent
{
    enum Kind : int32_t
    {
        kScreenButton = 1,  // index, pressed
        kEncoderTurn = 2,   // delta, value
        kEncoderPush = 3,   // pressed
        kBackButton = 4,    // pressed
        kParamChange = 5,   // knob flag, name, value text, value 0-127
        kSplitPoint = 6,    // note, on
        kPartOctave = 7,    // part, value text, transpose flag, value
        kSoftConnect = 8,   // none
    };

    int32_t kind = 0;
    // Button index, encoder delta, note or part.
    int32_t index = 0;
    // Pressed, on, knob or transpose flag.
    bool pressed = false;
    // Encoder value or 0-127 value.
    float value = 0.0f;
    std::string name;
    std::string valueText;

    static SysexEvent ScreenButton(int32_t index, bool pressed) { return {kScreenButton, index, pressed, 0.0f, {}, {}}; }
    static SysexEvent EncoderTurn(int32_t delta, float value) { return {kEncoderTurn, delta, false, value, {}, {}}; }
    static SysexEvent EncoderPush(bool pressed) { return {kEncoderPush, 0, pressed, 0.0f, {}, {}}; }
    static SysexEvent BackButton(bool pressed) { return {kBackButton, 0, pressed, 0.0f, {}, {}}; }
    static SysexEvent SoftConnect() { return {kSoftConnect, 0, false, 0.0f, {}, {}}; }
};

} // namespace Korvane::WrapperLib
