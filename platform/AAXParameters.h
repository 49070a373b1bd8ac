/*
 * Text is made on demand: GetValueString sends the stored value through the taper, then through
 * the display delegate. Each parameter owns its two delegates and the manager owns the parameters,
 * so the pointers it hands out are borrowed. Nothing here locks or notifies, so callers must keep
 * threads apart and announce changes themselves.
 */
#pragma once
// The AAX layer's parameters: one parameter with its taper and display
// delegates, and the parameter manager that owns them. A parameter keeps its
// value normalized (0 to 1); the taper maps it to the real value the display
// delegate writes as text.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "platform/AAXTypes.h"

// The two directions need not be exact inverses: the binary taper turns 0.7 into 1.0, and
// converting back gives 1.0, not 0.7.
class AAX_ITaperDelegate
{
public:
    // Virtual because a parameter deletes its taper through a pointer to this base.
    virtual ~AAX_ITaperDelegate() = default;
    virtual double NormalizedToReal(double normalized) const = 0;
    virtual double RealToNormalized(double real) const = 0;
};

class AAX_IDisplayDelegate
{
public:
    virtual ~AAX_IDisplayDelegate() = default;
    virtual std::string ValueToString(double real) const = 0;
};

// Off below one half, on from there.
class AAX_CBinaryTaperDelegate final : public AAX_ITaperDelegate
{
public:
    double NormalizedToReal(double normalized) const override { return normalized >= 0.5 ? 1.0 : 0.0; }
    double RealToNormalized(double real) const override { return real >= 0.5 ? 1.0 : 0.0; }
};

class AAX_CLinearTaperDelegate final : public AAX_ITaperDelegate
{
public:
    AAX_CLinearTaperDelegate(double minimum, double maximum) : mMin(minimum), mMax(maximum) {}
    // Unlike RealToNormalized this does not clamp: with a range of 0 to 10, 1.2 gives 12.
    double NormalizedToReal(double normalized) const override { return mMin + normalized * (mMax - mMin); }
    double RealToNormalized(double real) const override;

private:
    double mMin;
    double mMax;
};

class AAX_CBinaryDisplayDelegate final : public AAX_IDisplayDelegate
{
public:
    AAX_CBinaryDisplayDelegate(std::string off, std::string on) : mOff(std::move(off)), mOn(std::move(on)) {}
    // Expects a real value; the binary taper supplies exactly 0.0 or 1.0, well clear of the
    // threshold.
    std::string ValueToString(double real) const override { return real >= 0.5 ? mOn : mOff; }

private:
    std::string mOff;
    std::string mOn;
};

class AAX_CNumberDisplayDelegate final : public AAX_IDisplayDelegate
{
public:
    AAX_CNumberDisplayDelegate(int32_t digits, int32_t spaceAfter) : mDigits(digits), mSpaceAfter(spaceAfter) {}
    std::string ValueToString(double real) const override;

private:
    int32_t mDigits;
    // Used as a flag, not a width: any non-zero value adds a single space.
    int32_t mSpaceAfter;
};

enum class AAX_EParameterType : int32_t
{
    Discrete = 0,
    Continuous = 1,
};

class AAX_CParameter
{
public:
    // The default also becomes the starting value. Either delegate may be null, since
    // GetValueString has a fallback for both.
    AAX_CParameter(std::string id, std::string name, double defaultNormalized, std::unique_ptr<AAX_ITaperDelegate> taper,
                   std::unique_ptr<AAX_IDisplayDelegate> display, bool automatable);

    const std::string& Identifier() const { return mId; }
    const std::string& Name() const { return mName; }
    void SetName(const std::string& name) { mName = name; }
    bool Automatable() const { return mAutomatable; }
    double GetNormalizedValue() const { return mValue; }
    // Stores the value as given; keeping it within 0 to 1 is up to the caller.
    void SetNormalizedValue(double value) { mValue = value; }
    double GetDefaultNormalizedValue() const { return mDefault; }
    int32_t GetNumberOfSteps() const { return mSteps; }
    // Only records the count: the stored value is not rounded to a step.
    void SetNumberOfSteps(int32_t steps) { mSteps = steps; }
    AAX_EParameterType GetType() const { return mType; }
    void SetType(AAX_EParameterType type) { mType = type; }
    std::string GetValueString() const;

private:
    std::string mId;
    std::string mName;
    double mValue;
    double mDefault;
    std::unique_ptr<AAX_ITaperDelegate> mTaper;
    std::unique_ptr<AAX_IDisplayDelegate> mDisplay;
    bool mAutomatable;
    // The step count and the type are independent, so making a parameter discrete leaves 128 steps
    // until SetNumberOfSteps is called.
    int32_t mSteps = 128;
    AAX_EParameterType mType = AAX_EParameterType::Continuous;
};

class AAX_CParameterManager
{
public:
    // Takes ownership; a second parameter of the same identifier is refused.
    AAX::Result AddParameter(std::unique_ptr<AAX_CParameter> parameter);
    // Null for an unknown identifier, as GetParameter is for an index out of range.
    AAX_CParameter* GetParameterByID(const std::string& id) const;
    AAX_CParameter* GetParameter(int32_t index) const;
    int32_t GetParameterIndex(const std::string& id) const;
    int32_t NumParameters() const { return static_cast<int32_t>(mParameters.size()); }

private:
    // Insertion order is the index order. Holding pointers keeps each parameter's address stable
    // when the vector grows.
    std::vector<std::unique_ptr<AAX_CParameter>> mParameters;
};
