#pragma once
// The live parameter objects of a slot: the current value of one parameter,
// its names and items, and the delivery of its changes to the listeners
// through the controller's notifier. VstParam (the host-visible kind) and
// InternalParam both derive from BaseParameter.
#include <cstdint>
#include <string>
#include <vector>

#include "wrapperlib/Params/ParamValue.h"

namespace Korvane::WrapperLib {

class ParameterNotifier;

// When SetValue tells the listeners.
enum NotifyMode : int32_t
{
    kNotifyNever = 0,
    kNotifyAlways = 1,
    kNotifyIfChanged = 2,
};

// Item index of a normalized value for `count` items: the integer part of
// count * value, limited to 0 .. count - 1 (0 when there are no items). The
// normalized range is cut into `count` equal parts; 1.0 selects the last item.
uint64_t ItemIndexFromNormalized(uint64_t count, float value) noexcept;

// What every part of the plug-in may read of a parameter.
class ParamInterface
{
public:
    virtual ~ParamInterface() = default;
    virtual const ParamValue& GetValue() const = 0;
    virtual const std::string& GetName() const = 0;
    virtual int32_t GetId() const = 0;
    virtual float GetDefaultValue() const = 0;
    virtual bool IsDiscrete() const = 0;
    virtual uint64_t GetItemCount() const = 0;
};

class BaseParameter : public ParamInterface
{
public:
    // `itemNames` is not owned; null stands for the shared empty list.
    // `notifier` is not owned and may be null (nobody is told then).
    BaseParameter(int32_t id, std::string name, bool discrete, const std::vector<std::string>* itemNames,
                  std::string unit, float defaultValue, ParameterNotifier* notifier);
    BaseParameter(const BaseParameter&) = default;
    BaseParameter(BaseParameter&&) = default;
    BaseParameter& operator=(const BaseParameter&) = default;
    BaseParameter& operator=(BaseParameter&&) = default;
    ~BaseParameter() override = default;

    const ParamValue& GetValue() const override { return mValue; }
    const std::string& GetName() const override { return mName; }
    int32_t GetId() const override { return mId; }
    float GetDefaultValue() const override { return mDefaultNormValue; }
    bool IsDiscrete() const override { return mIsDiscrete; }
    uint64_t GetItemCount() const override { return mItemNames->size(); }

    virtual void SetName(const std::string& name) { mName = name; }
    virtual void SetDefaultValue(float value) { mDefaultNormValue = value; }
    // Tells the listeners of this parameter's id.
    virtual void NotifyListeners(const ParamValue& value, int32_t source);
    // Runs after every stored value, with the stored value and the source.
    virtual void OnValueSet(const ParamValue& value, int32_t source) = 0;
    // Keeps a value that came from the hardware unit, without touching the
    // parameter's value or its listeners.
    virtual void SetHardwareValue(const ParamValue& value) { mHardwareValue = value; }

    // Stores the value and, depending on the mode, tells the listeners.
    // The change stays pending (IsChanged) until the listeners hear of it:
    // a mode-0 change is announced by the next mode-2 call even when that
    // call repeats the value. Message thread (or the loader's own slot set).
    void SetValue(ParamValue value, int32_t source, int32_t notifyMode);
    // Sets the value of a freshly built parameter; nothing else happens.
    void InitValue(const ParamValue& value) { mValue = value; }

    bool IsChanged() const noexcept { return mChanged; }
    void SetChanged(bool changed) noexcept { mChanged = changed; }
    const std::string& GetUnit() const noexcept { return mUnit; }
    void SetUnit(const std::string& unit) { mUnit = unit; }
    const std::vector<std::string>& GetItemNames() const noexcept { return *mItemNames; }
    ParameterNotifier* GetNotifier() const noexcept { return mNotifier; }
    const ParamValue& GetHardwareValue() const noexcept { return mHardwareValue; }

protected:
    ParamValue mValue;
    std::string mName;
    std::string mUnit;
    const std::vector<std::string>* mItemNames;
    ParameterNotifier* mNotifier;
    int32_t mId;
    float mDefaultNormValue;
    bool mIsDiscrete;
    bool mChanged = false;
    ParamValue mHardwareValue;
};

// A parameter that the host does not see.
class InternalParam : public BaseParameter
{
public:
    using BaseParameter::BaseParameter;
    void OnValueSet(const ParamValue&, int32_t) override {}
};

} // namespace Korvane::WrapperLib
