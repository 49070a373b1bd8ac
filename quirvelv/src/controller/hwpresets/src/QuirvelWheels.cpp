/*
 * Keeps two pairs of wheel parameters equal: a change to one of a pair is written to its partner
 * with the same source. Create resolves the four ids from an actions-file element, the constructor
 * registers the object as listener for each, and the destructor takes the registrations back.
 * OnParamChanged does the mirroring, and mMirroring makes it ignore the notification its own write
 * causes. With a null parameter manager the object only holds its ids.
 */
#include "hwpresets/QuirvelWheels.h"

#include <iterator>

#include "wrapperlib/Interfaces/IParamManager.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"

namespace Korvane {

namespace {
// Host automation and the audio engine's own changes are not mirrored.
constexpr int32_t kSourceHostAutomation = 0;
constexpr int32_t kSourceInternalAudioEngine = 3;
} // namespace

QuirvelWheels::QuirvelWheels(WrapperLib::IActionController* actions, WrapperLib::IParamManager* controller,
                             const Ids& ids, LoadingQuery isLoading)
    : IParamAction(actions),
      mParams(controller),
      mVstModWheelId(ids.vstModWheel),
      mHwModWheelId(ids.hwModWheel),
      mVstPitchWheelId(ids.vstPitchWheel),
      mHwPitchWheelId(ids.hwPitchWheel),
      mIsLoading(std::move(isLoading))
{
    if (mParams == nullptr)
        return;
    // Unregister walks the same ids in the same order and relies on a count, so the two lists must
    // change together.
    const uint32_t order[] = {mVstModWheelId, mHwModWheelId, mVstPitchWheelId, mHwPitchWheelId};
    std::size_t registered = 0;
    try
    {
        for (const uint32_t id : order)
        {
            (void)mParams->GetParamInterfaceForAction(id, *this);
            // Counted only after the call returns: if the third id throws, registered is 2 and
            // only the first two are released.
            ++registered;
        }
    }
    catch (...)
    {
        // No destructor runs for an action that was never made: the
        // parameters it already listens to are left here.
        Unregister(registered);
        throw;
    }
}

QuirvelWheels::~QuirvelWheels()
{
    Unregister(4);
}

void QuirvelWheels::Unregister(std::size_t count)
{
    if (mParams == nullptr)
        return;
    const uint32_t order[] = {mVstModWheelId, mHwModWheelId, mVstPitchWheelId, mHwPitchWheelId};
    for (std::size_t i = 0; i < count && i < std::size(order); ++i)
        mParams->UnregisterController(static_cast<int32_t>(order[i]), this);
}

std::unique_ptr<QuirvelWheels> QuirvelWheels::Create(WrapperLib::IActionController* actions,
                                                     WrapperLib::IParamManager* controller,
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
    // Resolved one after another, so the first missing or unknown name in this order ends the
    // creation.
    ids.vstModWheel = idOf("vst_modwheel_param");
    ids.hwModWheel = idOf("hw_modwheel_param");
    ids.vstPitchWheel = idOf("vst_pitchwheel_param");
    ids.hwPitchWheel = idOf("hw_pitchwheel_param");
    return std::make_unique<QuirvelWheels>(actions, controller, ids, std::move(isLoading));
}

void QuirvelWheels::OnParamChanged(uint32_t id, const WrapperLib::ParamValue& value, int32_t source)
{
    if (source == kSourceHostAutomation || source == kSourceInternalAudioEngine)
        return;
    // An empty query counts as not loading.
    if (mIsLoading && mIsLoading())
        return;
    if (mMirroring || mParams == nullptr)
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
    // SetParamValue takes a non-const reference; the copy keeps the caller's value unchanged.
    WrapperLib::ParamValue copy = value;
    try
    {
        // The manager may notify before this returns. Without the flag, vst would set hw, hw would
        // set vst, and so on without end.
        mParams->SetParamValue(source, target, copy);
    }
    catch (...)
    {
        // A flag left set would silence every later change.
        mMirroring = false;
        throw;
    }
    mMirroring = false;
}

} // namespace Korvane
