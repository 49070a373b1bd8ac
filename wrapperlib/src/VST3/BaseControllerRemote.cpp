// The controller's side of the remote console: it makes the console when the
// standalone application asks for one and releases it before the controller
// goes away. On Linux the application's messages reach the controller as
// VST3 connection-point messages "StandaloneHostData" (attribute "key": the
// message type, "data": its bytes).
#include <cstring>

#include "wrapperlib/Remote/RemoteController.h"
#include "wrapperlib/VST3/BaseController.h"
#include "wrapperlib/VST3/ControllerConsoleHost.h"
#include "pluginterfaces/vst/ivstmessage.h"

namespace Korvane::WrapperLib {

namespace {
constexpr const char* kHostDataMessage = "StandaloneHostData";
} // namespace

void RemoteControllerDeleter::operator()(RemoteController* console) const { delete console; }

// The console library knows the controller only through its host interface;
// the adapter that gives it this controller lives here.
RemoteController::RemoteController(BaseController& controller, const std::string& serverName)
    : RemoteController(std::make_unique<ControllerConsoleHost>(controller), serverName)
{
}

std::unique_ptr<RemoteController> BaseController::CreateRemoteController()
{
    return std::make_unique<RemoteController>(*this, RemoteController::kServerName);
}

void BaseController::CreateStandaloneRemoteController()
{
    if (mTerminating.load())
        return;
    // The old console leaves first: both listen under the same name.
    mRemoteController.reset();
    mRemoteController.reset(CreateRemoteController().release());
}

void BaseController::ReleaseRemoteController() { mRemoteController.reset(); }

Steinberg::tresult PLUGIN_API BaseController::notify(Steinberg::Vst::IMessage* message)
{
    if (message == nullptr || message->getMessageID() == nullptr ||
        std::strcmp(message->getMessageID(), kHostDataMessage) != 0)
        return SingleComponentEffect::notify(message);
    Steinberg::Vst::IAttributeList* attributes = message->getAttributes();
    Steinberg::int64 key = 0;
    if (attributes == nullptr || attributes->getInt("key", key) != Steinberg::kResultOk)
        return Steinberg::kInvalidArgument;
    const void* data = nullptr;
    Steinberg::uint32 size = 0;
    if (attributes->getBinary("data", data, size) != Steinberg::kResultOk || size == 0)
        data = nullptr;
    OnStandaloneMessage(static_cast<int32_t>(key), data);
    return Steinberg::kResultOk;
}

} // namespace Korvane::WrapperLib
