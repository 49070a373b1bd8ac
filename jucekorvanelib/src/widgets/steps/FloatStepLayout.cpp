/*
 * Maps steps and note slots to positions in one flat parameter list and converts note lengths to
 * and from value indices.
 */
#include "jucekorvanelib/widgets/steps/FloatStepLayout.h"

#include <algorithm>
#include <cmath>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr int kLengthValues = 127;  // the highest value index of a length
}

FloatStepLayout::FloatStepLayout(int s, int n) : steps(std::max(s, 0)), slots(std::max(n, 0))
{
    // Each block starts where the last one ends. For 2 steps and 3 slots a block is 6: pitch 3,
    // length 9, velocity 15, stepState 21, trackLength 23, onOff 24.
    const std::size_t block = static_cast<std::size_t>(steps) * static_cast<std::size_t>(slots);
    pitch = 3;
    length = pitch + block;
    velocity = length + block;
    stepState = velocity + block;
    trackLength = stepState + static_cast<std::size_t>(steps);
    onOff = trackLength + 1;
}

std::vector<std::string> FloatStepLayout::Names() const
{
    // The order must match the offsets set in the constructor, slots running fastest.
    std::vector<std::string> names = {"IsRunning", "PositionPointerCurrentStep", "PositionPointerInStep"};
    names.reserve(Count());
    for (const char* prefix : {"Pitch_S", "Length_S", "Velocity_S"})
        for (int i = 0; i < steps; ++i)
            for (int j = 0; j < slots; ++j)
                names.push_back(prefix + std::to_string(i) + "_I" + std::to_string(j));
    for (int i = 0; i < steps; ++i)
        names.push_back("StepState_S" + std::to_string(i));
    names.push_back("TrackLength");
    names.push_back("OnOff");
    return names;
}

int FloatStepLayout::LengthToValueIndex(float length, bool halfSteps)
{
    // In half steps 1.5 gives 2 * 1.5 - 1 = 2; in whole steps 2.4 rounds to 2 and gives 1. Shorter
    // or longer lengths end at 0 or kLengthValues.
    const int index = halfSteps ? static_cast<int>(2.0f * length - 1.0f) : static_cast<int>(std::round(length)) - 1;
    return std::clamp(index, 0, kLengthValues);
}

float FloatStepLayout::ValueIndexToLength(int index, bool halfSteps)
{
    return halfSteps ? static_cast<float>(index + 1) * 0.5f : static_cast<float>(index + 1);
}

int IntegerValueOf(const DeclarativeUI::IParameterController& controller, int scale)
{
    const int n = controller.GetNbValues();
    const float v = controller.GetValue();
    if (n > 1)
        return controller.GetValueIndex();
    return static_cast<int>(std::lround(v * static_cast<float>(scale)));
}

}  // namespace Korvane::JuceKorvaneLib
