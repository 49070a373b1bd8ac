#include "hwpresets/QuirvelWheels.h"

#include "wrapperlib/Interfaces/IParamManager.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"

namespace Korvane {

namespace {
// Host automation and the audio engine's own changes are not mirrored.
constexpr int32_t kSourceHostAutomation = 0;
constexpr int32_t kSourceInternalAudioEngine = 3;
} // namespace

QuirvelWheels::QuirvelWheels(WrapperLib::IParamManager* controller, const Ids& ids, LoadingQuery isLoading)
    : mController(controller),
      mVstModWheelId(ids.vstModWheel),
      mHwModWheelId(ids.hwModWheel),
      mVstPitchWheelId(ids.vstPitchWheel),
      mHwPitchWheelId(ids.hwPitchWheel),
      mIsLoading(std::move(isLoading))
{
    if (mController == nullptr)
        return;
    for (const uint32_t id : {mVstModWheelId, mHwModWheelId, mVstPitchWheelId, mHwPitchWheelId})
        mController->RegisterController(static_cast<int32_t>(id), this);
}

QuirvelWheels::~QuirvelWheels()
{
    if (mController == nullptr)
        return;
    for (const uint32_t id : {mVstModWheelId, mHwModWheelId, mVstPitchWheelId, mHwPitchWheelId})
        mController->UnregisterController(static_cast<int32_t>(id), this);
}

std::unique_ptr<QuirvelWheels> QuirvelWheels::Create(WrapperLib::IParamManager* controller,
                                                     const JuceKorvaneLib::XmlNode& node,
                                                     const JuceKorvaneLib::DeclarativeUI::SShared& shared,
                                                     LoadingQuery isLoading)
{
    // The names resolve as every name of the actions file does: in the
    // instrument of the slot being read.
    const auto idOf = [&](std::string_view attribute) {
        const std::string name = shared.GetRequiredAttribute(attribute, &node, nullptr, kElementName);
        return static_cast<uint32_t>(shared.GetParamIdFromName(name, kElementName));
    };
    Ids ids{};
    ids.vstModWheel = idOf("vst_modwheel_param");
    ids.hwModWheel = idOf("hw_modwheel_param");
    ids.vstPitchWheel = idOf("vst_pitchwheel_param");
    ids.hwPitchWheel = idOf("hw_pitchwheel_param");
    return std::make_unique<QuirvelWheels>(controller, ids, std::move(isLoading));
}

void QuirvelWheels::ParamChangedNotification(uint32_t id, const WrapperLib::ParamValue& value, int32_t source)
{
    if (source == kSourceHostAutomation || source == kSourceInternalAudioEngine)
        return;
    if (mIsLoading && mIsLoading())
        return;
    if (mMirroring || mController == nullptr)
        return; // our own change coming back
    uint32_t target = 0;
    if (id == mVstModWheelId)
        target = mHwModWheelId;
    else if (id == mHwModWheelId)
        target = mVstModWheelId;
    else if (id == mVstPitchWheelId)
        target = mHwPitchWheelId;
    else if (id == mHwPitchWheelId)
        target = mVstPitchWheelId;
    else
        return;
    mMirroring = true;
    WrapperLib::ParamValue copy = value;
    try
    {
        mController->SetParamValue(source, target, copy);
    }
    catch (...)
    {
        mMirroring = false;
        throw;
    }
    mMirroring = false;
}

} // namespace Korvane
