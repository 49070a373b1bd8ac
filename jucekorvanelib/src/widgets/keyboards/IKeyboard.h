#pragma once
// What every on-screen keyboard of the widget library answers: the velocity
// of a press at a height of a key, and which notes are black.
namespace Korvane::JuceKorvaneLib {

class IKeyboard
{
public:
    virtual ~IKeyboard() = default;
    // The velocity (1..127) of a press `y` pixels down a key `height` pixels
    // high; `plain` switches the rule of the black keys off.
    virtual int ComputeVelocity(bool black, bool plain, int y, int height) = 0;

    // Pitch classes 1, 3, 6, 8 and 10 (C sharp, D sharp, F sharp, G sharp, A sharp).
    static bool IsBlackNote(int note)
    {
        const int pc = ((note % 12) + 12) % 12;
        return pc == 1 || pc == 3 || pc == 6 || pc == 8 || pc == 10;
    }
    static bool IsWhiteNote(int note) { return !IsBlackNote(note); }
};

}  // namespace Korvane::JuceKorvaneLib
