#pragma once
// The base of every controller-side parameter action: a parameter listener
// that keeps its controller. A notification never lets an exception out: a
// failure inside an action is logged and the change stays as it stands,
// since the caller may be serving the host's automation.
#include <cstdint>
#include <string>

#include "wrapperlib/Params/IParamListener.h"
#include "wrapperlib/actions/IActionController.h"

namespace Korvane::WrapperLib {

class IParamAction : public IParamListener
{
public:
    explicit IParamAction(IActionController* controller) : mController(controller) {}
    ~IParamAction() override = default;

    void ParamChangedNotification(uint32_t id, const ParamValue& value, int32_t source) final;

    IActionController* GetController() const noexcept { return mController; }

protected:
    // The action's reaction to a change of a parameter it registered for.
    virtual void OnParamChanged(uint32_t id, const ParamValue& value, int32_t source) = 0;
    // The name used in the log line of a failed reaction.
    virtual const char* GetActionName() const { return "ParamAction"; }

    IActionController* mController;
};

// Helpers shared by the actions.
namespace ActionUtils {

// Item index of a normalized value for n items: trunc(n * v) in 0 .. n - 1, 0 without items.
uint32_t ItemIndex(float value, uint64_t itemCount) noexcept;
// Normalized value of an item: j / (n - 1), 0 for a single item.
float ItemToNormalized(uint64_t index, uint64_t itemCount) noexcept;
uint64_t ItemCount(const ParamDescriptor& descriptor) noexcept;
// Data size of a data parameter (its default value's size).
uint64_t DataSize(const ParamDescriptor& descriptor) noexcept;
// Host-visible parameter ids are >= 0 as signed integers.
inline bool IsVstParamId(uint32_t id) noexcept { return static_cast<int32_t>(id) >= 0; }
// Sets a float value through the controller.
bool SetFloat(IActionController& controller, int32_t source, uint32_t id, float value);

} // namespace ActionUtils

} // namespace Korvane::WrapperLib
