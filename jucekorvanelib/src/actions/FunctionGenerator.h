#pragma once
// Writes a periodic function of time into a parameter: on every tick of its
// timer the next value of a square, ramp, exponential, sine, cosine or random
// sequence goes to the first bound parameter; an optional second parameter
// sets the period.
#include <cstdint>
#include <string>
#include <vector>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/actions/ActionUtils.h"

namespace Korvane::JuceKorvaneLib {

enum class FunctionType : int32_t
{
    Square = 0,
    Linear = 1,
    Exponential = 2,
    Sine = 3,
    Cosine = 4,
    PureSine = 5,
    PureCosine = 6,
    Random = 7,
};

struct FunctionGeneratorAttribute
{
    int32_t functionTime = 0;
    int32_t incrementTime = 0;
    int32_t maxTime = 10000;
    FunctionType functionType = FunctionType::Square;
    bool reverse = false;
    float min = 0.0f;
    float max = 1.0f;
};

class FunctionGenerator : public DeclarativeUI::IViewControlled,
                          public ISmartComponentListener,
                          public Slots,
                          public juce::Timer
{
public:
    static ISmartComponentListener* Create(const XmlNode* node, const std::string& title, SShared& shared);
    // "square", "linear", ... exactly; anything else fails.
    static FunctionType ParseFunctionType(const std::string& text);

    FunctionGenerator(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                      const std::vector<int>& paramIds, const FunctionGeneratorAttribute& attributes);
    ~FunctionGenerator() override;

    void UpdateViewFromModel(int) override {}
    void timerCallback() override;
    float ComputeNextValue(int32_t step) const;

    float GetValue() const { return mValue; }
    int32_t GetStepCount() const { return mNbSteps; }
    int32_t GetCounter() const { return mCounter; }
    int32_t GetFunctionTime() const { return mAttributes.functionTime; }
    FunctionType GetCurrentType() const { return mCurrentType; }

private:
    void UpdatePeriodFromParam();

    FunctionGeneratorAttribute mAttributes;
    std::vector<int> mParamIds;
    float mValue = 0.0f;
    int32_t mCounter = 0;
    int32_t mNbSteps = 0;
    FunctionType mCurrentType = FunctionType::Square;
};

}  // namespace Korvane::JuceKorvaneLib
