/*
 * Passes the content actions' requests on to the product controller. The services come back as the
 * controller's own references, and functions for the message thread go through its
 * PostStorageCall. The rest turns text into data parameter values and back, byte for byte, without
 * adding a terminating zero.
 */
#include "QuirvelContentHost.h"

#include "QuirvelController.h"
#include "hwstorage/CommandQueue.h"

namespace Korvane::Quirvel {

namespace {

WrapperLib::ParamValue DataValue(const std::string& text)
{
    WrapperLib::ParamValue value;
    value.SetData(text.data(), text.size());
    return value;
}

} // namespace

Hardware::CommandQueue& QuirvelContentHost::GetCommandQueue() { return mController.GetCommandQueue(); }

Hardware::IFilesystemProvider& QuirvelContentHost::GetHardwareFilesystem()
{
    return mController.GetHardwareFilesystem();
}

Hardware::StorageController& QuirvelContentHost::GetStorageController()
{
    return mController.GetStorageController();
}

void QuirvelContentHost::ScanHardwareContent() { mController.ScanHardwareContent(); }

void QuirvelContentHost::PostToMessageThread(std::function<void()> function)
{
    mController.PostStorageCall(std::move(function));
}

std::string QuirvelContentHost::GetParamText(uint32_t id)
{
    // A value that is not data, or has no bytes, reads as empty text; otherwise the size decides,
    // so zero bytes used as padding stay in the string.
    const WrapperLib::ParamValue& value = mController.GetParamInterface(id).GetValue();
    if (!value.IsData())
        return {};
    const void* bytes = nullptr;
    uint32_t size = 0;
    value.GetData(bytes, size);
    if (bytes == nullptr)
        return {};
    return std::string(static_cast<const char*>(bytes), size);
}

void QuirvelContentHost::SetParamText(int32_t source, uint32_t id, const std::string& text)
{
    WrapperLib::ParamValue value = DataValue(text);
    mController.SetParamValue(source, id, value);
}

void QuirvelContentHost::SetParamTextIfChanged(int32_t source, uint32_t id, const std::string& text)
{
    WrapperLib::ParamValue value = DataValue(text);
    mController.SetParamValueIfChanged(source, id, value);
}

} // namespace Korvane::Quirvel
