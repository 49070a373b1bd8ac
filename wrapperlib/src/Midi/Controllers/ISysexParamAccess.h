#pragma once
// What screen components bound to instrument parameters ask of the
// controller: values, value texts, defaults, encoder turns and change
// notifications. Every write is a change from the keyboard.
#include <cstdint>
#include <string>

namespace Korvane::WrapperLib {

class ISysexParamAccess
{
public:
    class Watcher
    {
    public:
        virtual ~Watcher() = default;
        virtual void ParamChanged(int32_t id, float value) = 0;
    };

    virtual ~ISysexParamAccess() = default;
    // The normalised value (0..1).
    virtual float GetValue(int32_t id) const = 0;
    virtual void SetValue(int32_t id, float value) = 0;
    virtual float GetDefaultValue(int32_t id) const = 0;
    virtual std::string GetValueText(int32_t id, float value, bool withUnit) const = 0;
    // The value as a keyboard's controller value, 0..127.
    virtual int32_t GetMidiValue(int32_t id, float value) const = 0;
    // An encoder turn of delta with its second value applied to the parameter.
    virtual void ApplyEncoderTurn(int32_t id, int32_t delta, float value) = 0;
    virtual void AddWatcher(int32_t id, Watcher* watcher) = 0;
    virtual void RemoveWatcher(int32_t id, Watcher* watcher) = 0;
};

} // namespace Korvane::WrapperLib
