/*
 * Converts parameter values to text and real values to clamped normalized ones, and keeps the
 * manager's list. Lookups by identifier share one linear search, GetParameterIndex, on which
 * AddParameter's duplicate test also rests.
 */
#include "AAXParameters.h"

#include <cstdio>

double AAX_CLinearTaperDelegate::RealToNormalized(double real) const
{
    // An empty range would divide by zero; 0.0 maps back to mMin.
    if (mMax == mMin)
        return 0.0;
    const double n = (real - mMin) / (mMax - mMin);
    // For a range of -10 to 30, real 10 gives 20 / 40 = 0.5, while 50 gives 1.5 and is clamped to
    // 1.0.
    return n < 0.0 ? 0.0 : (n > 1.0 ? 1.0 : n);
}

std::string AAX_CNumberDisplayDelegate::ValueToString(double real) const
{
    char text[64];
    // Two digits turn 3.14159 into "3.14"; text beyond 63 characters is cut.
    std::snprintf(text, sizeof text, "%.*f%s", mDigits, real, mSpaceAfter != 0 ? " " : "");
    return text;
}

AAX_CParameter::AAX_CParameter(std::string id, std::string name, double defaultNormalized,
                               std::unique_ptr<AAX_ITaperDelegate> taper, std::unique_ptr<AAX_IDisplayDelegate> display,
                               bool automatable)
    : mId(std::move(id)), mName(std::move(name)), mValue(defaultNormalized), mDefault(defaultNormalized),
      mTaper(std::move(taper)), mDisplay(std::move(display)), mAutomatable(automatable)
{
}

std::string AAX_CParameter::GetValueString() const
{
    // Without a taper the normalized value stands in for the real one.
    const double real = mTaper ? mTaper->NormalizedToReal(mValue) : mValue;
    return mDisplay ? mDisplay->ValueToString(real) : std::to_string(real);
}

AAX::Result AAX_CParameterManager::AddParameter(std::unique_ptr<AAX_CParameter> parameter)
{
    if (!parameter)
        return AAX::kErrorNullObject;
    // A refused parameter is destroyed with the argument, so raw pointers to it must not be used
    // after the call.
    if (GetParameterByID(parameter->Identifier()) != nullptr)
        return AAX::kErrorInvalidParameterID;
    mParameters.push_back(std::move(parameter));
    return AAX::kSuccess;
}

AAX_CParameter* AAX_CParameterManager::GetParameterByID(const std::string& id) const
{
    const int32_t index = GetParameterIndex(id);
    return index < 0 ? nullptr : mParameters[static_cast<size_t>(index)].get();
}

AAX_CParameter* AAX_CParameterManager::GetParameter(int32_t index) const
{
    if (index < 0 || index >= NumParameters())
        return nullptr;
    return mParameters[static_cast<size_t>(index)].get();
}

int32_t AAX_CParameterManager::GetParameterIndex(const std::string& id) const
{
    for (size_t i = 0; i < mParameters.size(); ++i)
        if (mParameters[i]->Identifier() == id)
            return static_cast<int32_t>(i);
    return -1;
}
