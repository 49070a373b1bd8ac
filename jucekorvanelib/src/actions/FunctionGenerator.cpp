/*
 * Drives a parameter with a waveform from a juce::Timer. Create reads and checks the XML
 * attributes, and the constructor derives the step count from period and increment before it
 * starts the timer. From then on timerCallback moves mCounter through the steps up to mNbSteps,
 * asks ComputeNextValue for the value of the step and writes it to the first parameter. With a
 * second parameter bound, period, step count and waveform are worked out again on each tick.
 */
#include "jucekorvanelib/actions/FunctionGenerator.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "jucekorvanelib/actions/ActionParamList.h"
#include "basictools/CException.h"
#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kFunctionGeneratorSource = "jucekorvanelib/src/actions/FunctionGenerator";
constexpr float kTwoPi = 6.2831855f;

std::string Required(const XmlNode* node, const char* name)
{
    auto value = Actions::OwnValue(node, name);
    if (!value)
        throw CException(std::string("Attribute (") + name + ") required not defined", kFunctionGeneratorSource, __LINE__);
    return *value;
}

}  // namespace

FunctionType FunctionGenerator::ParseFunctionType(const std::string& text)
{
    static const std::pair<const char*, FunctionType> kTypes[] = {
        {"square", FunctionType::Square},       {"linear", FunctionType::Linear},
        {"exponential", FunctionType::Exponential}, {"sine", FunctionType::Sine},
        {"cosine", FunctionType::Cosine},       {"pure-sine", FunctionType::PureSine},
        {"pure-cosine", FunctionType::PureCosine}, {"random", FunctionType::Random},
    };
    for (const auto& [name, type] : kTypes)
        if (text == name)
            return type;
    throw CException("Invalid function type : " + text, kFunctionGeneratorSource, __LINE__);
}

ISmartComponentListener* FunctionGenerator::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    FunctionGeneratorAttribute a;
    a.incrementTime = Actions::PlainInt(Required(node, "increment-time"));
    // More than two increments must fit into the period, judged by integer halving: a function
    // time of 1000 accepts an increment of 499 and refuses 500. With one parameter this also keeps
    // mNbSteps at 2 or more, so ComputeNextValue has a non-zero divisor.
    a.functionTime = Actions::PlainInt(Required(node, "function-time"));
    // The timer ticks every increment: it must be a positive time.
    if (a.incrementTime >= a.functionTime / 2 || a.incrementTime <= 0)
        throw CException("Invalid increment time for this action", kFunctionGeneratorSource, __LINE__);
    a.functionType = ParseFunctionType(Required(node, "function-type"));
    if (const XmlAttribute* reverse = node->first_attribute("reverse"))
        a.reverse = GetXmlBoolAttribute(reverse, std::string_view(node->name(), node->name_size()));
    if (auto maxTime = Actions::OwnValue(node, "max-time"))
        a.maxTime = Actions::PlainInt(*maxTime);
    // max-val is looked up only when min-val is given, and is then required. Without min-val the
    // default range 0 to 1 stays.
    if (auto minText = Actions::OwnValue(node, "min-val")) {
        const float lo = std::strtof(minText->c_str(), nullptr);
        const float hi = std::strtof(Required(node, "max-val").c_str(), nullptr);
        if (hi < lo)
            throw CException("Invalid range : min is higher than max", kFunctionGeneratorSource, __LINE__);
        // The order was checked on the values as given; the limits come after it, so -0.5 and 1.5
        // become 0 and 1.
        a.min = std::max(lo, 0.0f);
        a.max = std::min(hi, 1.0f);
    }
    const std::vector<int> ids = Actions::ReadParamAttributes(node, shared, title).List();
    // The values go to the first parameter: there must be one.
    if (ids.empty())
        throw CException("[FunctionGenerator] No parameter attached to the function " + title, kFunctionGeneratorSource, __LINE__);
    // The caller takes over the raw pointer. The constructor can still throw, for instance on a
    // third parameter.
    return new FunctionGenerator(title, shared.mControllerGenerator, ids, a);
}

FunctionGenerator::FunctionGenerator(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                     const std::vector<int>& paramIds, const FunctionGeneratorAttribute& attributes)
    : IViewControlled(generator, paramIds, nullptr),
      ISmartComponentListener(title),
      mAttributes(attributes),
      mParamIds(paramIds)
{
    if (mParamIds.size() > 2)
        throw CException("Too many parameters attached to this function, only 2 parameters can be used", kFunctionGeneratorSource,
                         __LINE__);
    if (mAttributes.incrementTime <= 0)
        throw CException("Invalid increment time for this action", kFunctionGeneratorSource, __LINE__);
    // Replaces the configured function time, so it has to run before the step count is derived
    // from it.
    if (mParamIds.size() == 2)
        UpdatePeriodFromParam();
    // The start value also sets the phase of a square, whose first tick flips it: without reverse
    // it starts at min and first writes max.
    mValue = mAttributes.reverse ? mAttributes.max : mAttributes.min;
    // Only whole steps count: 1000 over 300 gives 3.
    mNbSteps = static_cast<int32_t>(std::floor(static_cast<double>(mAttributes.functionTime) / mAttributes.incrementTime));
    mCurrentType = mAttributes.functionType;
    // Started last, once the fields that timerCallback reads are set.
    startTimer(mAttributes.incrementTime);
}

FunctionGenerator::~FunctionGenerator()
{
    // Ticks end while the members that timerCallback uses still exist.
    stopTimer();
}

// Overwrites mAttributes.functionTime, so callers must derive mNbSteps again afterwards.
void FunctionGenerator::UpdatePeriodFromParam()
{
    const DeclarativeUI::IParameterController* controller = GetParameterController(mParamIds[1]);
    // A parameter without a controller counts as value 0.
    const float v = controller != nullptr ? controller->GetValue() : 0.0f;
    const auto t = static_cast<int32_t>(v - 1.0f);
    mAttributes.functionTime = (mAttributes.incrementTime - t) * (mAttributes.maxTime - mAttributes.incrementTime);
}

void FunctionGenerator::timerCallback()
{
    // The second parameter may have moved since the last tick. mCounter is kept: at step 60, a
    // drop from 100 to 40 steps makes the test below begin a new cycle at once.
    if (mParamIds.size() == 2) {
        UpdatePeriodFromParam();
        mNbSteps =
            static_cast<int32_t>(std::floor(static_cast<double>(mAttributes.functionTime) / mAttributes.incrementTime));
        // A step count of 0 would divide by zero in the curves, while Square does not use the step
        // count at all.
        mCurrentType = mNbSteps < 2 ? FunctionType::Square : mAttributes.functionType;
    }
    const float lo = mAttributes.min;
    const float hi = mAttributes.max;
    // For ramps, sine and cosine the reset tick writes the value of step 0 and leaves the counter
    // at 1. With 100 steps, each later cycle thus takes 101 ticks: this one and steps 1 to 100.
    if (mCounter > mNbSteps) {
        mCounter = 0;
        switch (mCurrentType) {
        case FunctionType::Square:
            mValue = mValue == lo ? hi : lo;
            break;
        case FunctionType::Sine:
            mValue = lo + (hi - lo) * 0.5f;
            break;
        case FunctionType::Cosine:
            mValue = hi;
            break;
        default:
            mValue = mAttributes.reverse ? hi : lo;
            break;
        }
    } else {
        mValue = ComputeNextValue(mCounter);
    }
    ++mCounter;
    SetParamValue(mParamIds[0], mValue, true);
}

float FunctionGenerator::ComputeNextValue(int32_t step) const
{
    const float lo = mAttributes.min;
    const float hi = mAttributes.max;
    const float t = static_cast<float>(step);
    const float n = static_cast<float>(mNbSteps);
    switch (mCurrentType) {
    case FunctionType::Square:
        // Works from the last value, not from the step. Anything other than lo counts as high, so
        // a value left over from a curve goes to lo first.
        return mValue != lo ? lo : hi;
    case FunctionType::Linear: {
        // With a range of 0.2 to 0.8, step 25 of 100 gives f = 0.15, so 0.35 rising or 0.65
        // reversed.
        const float f = t / n * (hi - lo);
        return mAttributes.reverse ? hi - f : lo + f;
    }
    case FunctionType::Exponential: {
        // The curve ends close to its target without reaching it: at the last step e is about
        // 0.0067, so a rise from 0 to 1 ends near 0.993.
        const float e = std::exp(-5.0f * t / n);
        const float y = mAttributes.reverse ? e * (hi - lo) + lo : (1.0f - e) * (hi - lo) + lo;
        return std::clamp(y, lo, hi);
    }
    case FunctionType::Sine:
        // Scaled to swing between lo and hi around their middle: for 0.2 and 0.8 a quarter period
        // gives (0.6 + 1.0) * 0.5 = 0.8.
        return (std::sin(kTwoPi * t / n) * (hi - lo) + (hi + lo)) * 0.5f;
    case FunctionType::Cosine:
        return (std::cos(kTwoPi * t / n) * (hi - lo) + (hi + lo)) * 0.5f;
    case FunctionType::PureSine:
        // Has no offset, so the range gives only the amplitude: 0.2 and 0.8 swing between -0.6 and
        // 0.6.
        return std::sin(kTwoPi * t / n) * (hi - lo);
    case FunctionType::PureCosine:
        return std::cos(kTwoPi * t / n) * (hi - lo);
    case FunctionType::Random:
        // nextFloat stays below 1, so the factor covers lo up to just under hi.
        return lo + (hi - lo) * juce::Random::getSystemRandom().nextFloat();
    }
    return mValue;
}

}  // namespace Korvane::JuceKorvaneLib
