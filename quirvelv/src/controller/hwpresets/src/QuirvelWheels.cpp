#include "hwpresets/QuirvelWheels.h"

#include "wrapperlib/Params/ParameterDescriptors.h"
#include "wrapperlib/Interfaces/IParamManager.h"
#include "basictools/CException.h"

namespace Korvane {

namespace {
// Host automation and the audio engine's own changes are not mirrored.
constexpr int32_t kSourceHostAutomation = 0;
constexpr int32_t kSourceInternalAudioEngine = 3;
} // namespace

QuirvelWheels::QuirvelWheels(WrapperLib::IParamManager* controller, const Ids& ids, LoadingQuery isLoading)
    : mController(controller), mIds(ids), mIsLoading(std::move(isLoading))
{
    if (mController == nullptr)
        return;
    for (const uint32_t id : {mIds.vstModWheel, mIds.hwModWheel, mIds.vstPitchWheel, mIds.hwPitchWheel})
        mController->RegisterController(static_cast<int32_t>(id), this);
}

QuirvelWheels::~QuirvelWheels()
{
    if (mController == nullptr)
        return;
    for (const uint32_t id : {mIds.vstModWheel, mIds.hwModWheel, mIds.vstPitchWheel, mIds.hwPitchWheel})
        mController->UnregisterController(static_cast<int32_t>(id), this);
}

std::unique_ptr<QuirvelWheels> QuirvelWheels::Create(WrapperLib::IParamManager* controller,
                                                     const JuceKorvaneLib::XmlNode& node,
                                                     const JuceKorvaneLib::BasicShared& shared, int32_t instrumentId,
                                                     LoadingQuery isLoading)
{
    const auto idOf = [&](std::string_view attribute) {
        const std::string name = shared.GetRequiredAttribute(attribute, &node, nullptr, "quirvel_wheels");
        const auto id = WrapperLib::InstrumentParamDescArray::Get().GetParamIdFromName(instrumentId, name);
        if (!id)
            throw CException("[QuirvelWheels] Parameter not found: " + name, "Korvane::QuirvelWheels::Create",
                             __LINE__);
        return *id;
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
    if (id == mIds.vstModWheel)
        target = mIds.hwModWheel;
    else if (id == mIds.hwModWheel)
        target = mIds.vstModWheel;
    else if (id == mIds.vstPitchWheel)
        target = mIds.hwPitchWheel;
    else if (id == mIds.hwPitchWheel)
        target = mIds.vstPitchWheel;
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
