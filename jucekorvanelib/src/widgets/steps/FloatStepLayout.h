#pragma once
// The parameter layout of a sequencer that keeps each step's notes in float
// parameters: per step and note slot a pitch, a length and a velocity, one
// on/off per step, then the track length and the on/off of the sequencer.
#include <cstddef>
#include <string>
#include <vector>

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class IParameterController;
}

namespace Korvane::JuceKorvaneLib {

struct FloatStepLayout
{
    int steps = 0;
    int slots = 0;
    std::size_t pitch = 3;
    std::size_t length = 0;
    std::size_t velocity = 0;
    std::size_t stepState = 0;
    std::size_t trackLength = 0;
    std::size_t onOff = 0;

    FloatStepLayout() = default;
    FloatStepLayout(int steps, int slots);
    // steps x (3 slots + 1) + 5 names: "IsRunning", "PositionPointerCurrentStep",
    // "PositionPointerInStep", "Pitch_S<i>_I<j>", "Length_S<i>_I<j>",
    // "Velocity_S<i>_I<j>", "StepState_S<i>", "TrackLength", "OnOff".
    std::vector<std::string> Names() const;
    std::size_t Count() const { return onOff + 1; }
    std::size_t Pitch(int step, int slot) const { return pitch + Slot(step, slot); }
    std::size_t Length(int step, int slot) const { return length + Slot(step, slot); }
    std::size_t Velocity(int step, int slot) const { return velocity + Slot(step, slot); }
    std::size_t StepState(int step) const { return stepState + static_cast<std::size_t>(step); }
    std::size_t Slot(int step, int slot) const
    {
        return static_cast<std::size_t>(step) * static_cast<std::size_t>(slots) + static_cast<std::size_t>(slot);
    }

    // Length values: half steps store n = 2 L - 1 ((n + 1) / 2 steps); whole
    // steps store n = L - 1 (n + 1 steps). Both directions are exact inverses
    // on their own grid of lengths.
    static int LengthToValueIndex(float length, bool halfSteps);
    static float ValueIndexToLength(int index, bool halfSteps);
};

// The integer value of a parameter: its value index when it has discrete
// values (`IParameterController::GetValueIndex`), else the normalized value
// times `scale`, rounded.
int IntegerValueOf(const DeclarativeUI::IParameterController& controller, int scale);

}  // namespace Korvane::JuceKorvaneLib
