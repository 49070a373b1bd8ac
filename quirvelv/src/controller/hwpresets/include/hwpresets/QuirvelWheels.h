#pragma once
// Mirrors the modulation wheel and the pitch wheel between the plug-in's own
// wheel parameters and the wheel parameters bound to the hardware, in both
// directions (actions-file element "quirvel_wheels").
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>

#include "wrapperlib/actions/IParamAction.h"
#include "jucekorvanelib/Utils/BasicShared.h"

namespace Korvane::WrapperLib {
class IParamManager;
}
namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class SShared;
}

namespace Korvane {

// A parameter action of the actions file: a failure while mirroring is
// logged by the action's base and never reaches the caller of the change.
class QuirvelWheels : public WrapperLib::IParamAction
{
public:
    struct Ids
    {
        uint32_t vstModWheel;
        uint32_t hwModWheel;
        uint32_t vstPitchWheel;
        uint32_t hwPitchWheel;
    };
    // True while the controller loads a preset (or is otherwise in its
    // loading state); changes are not mirrored then.
    using LoadingQuery = std::function<bool()>;

    // Registers as user of the four parameters (in the order of Ids) when a
    // controller is given; an id without a parameter throws the controller's
    // std::out_of_range "ParamInterface <id> not found", and the parameters
    // registered before it are left again. `actions` is the action host the
    // action belongs to.
    QuirvelWheels(WrapperLib::IActionController* actions, WrapperLib::IParamManager* controller, const Ids& ids,
                  LoadingQuery isLoading);
    // Unregisters from the four parameters.
    ~QuirvelWheels() override;
    QuirvelWheels(const QuirvelWheels&) = delete;
    QuirvelWheels& operator=(const QuirvelWheels&) = delete;

    static constexpr const char* kElementName = "quirvel_wheels";

    // From the element's four required attributes "vst_modwheel_param",
    // "hw_modwheel_param", "vst_pitchwheel_param", "hw_pitchwheel_param",
    // each a parameter name turned into its id by the reading context.
    // Missing attributes and unknown names throw the context's errors.
    static std::unique_ptr<QuirvelWheels> Create(WrapperLib::IActionController* actions,
                                                 WrapperLib::IParamManager* controller,
                                                 const JuceKorvaneLib::XmlNode& node,
                                                 const JuceKorvaneLib::DeclarativeUI::SShared& shared,
                                                 LoadingQuery isLoading);

    Ids GetIds() const { return {mVstModWheelId, mHwModWheelId, mVstPitchWheelId, mHwPitchWheelId}; }

protected:
    void OnParamChanged(uint32_t id, const WrapperLib::ParamValue& value, int32_t source) override;
    const char* GetActionName() const override { return kElementName; }

private:
    void Unregister(std::size_t count);

    // The controller as its parameter manager (the base's controller is the
    // action host).
    WrapperLib::IParamManager* mParams;
    uint32_t mVstModWheelId;
    uint32_t mHwModWheelId;
    uint32_t mVstPitchWheelId;
    uint32_t mHwPitchWheelId;
    LoadingQuery mIsLoading;
    bool mMirroring = false;
};

} // namespace Korvane
