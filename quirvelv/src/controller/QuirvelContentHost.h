/*
 * Adapts the product controller to the interface that the content actions work with, so they need
 * not know the controller class. It holds a reference and no state of its own.
 */
#pragma once
// The product controller as the host of the content actions.
#include "hwcontent/ContentHost.h"

namespace Korvane::Quirvel {

class QuirvelController;

class QuirvelContentHost : public IContentHost
{
public:
    explicit QuirvelContentHost(QuirvelController& controller) : mController(controller) {}

    Hardware::CommandQueue& GetCommandQueue() override;
    Hardware::IFilesystemProvider& GetHardwareFilesystem() override;
    Hardware::StorageController& GetStorageController() override;
    void ScanHardwareContent() override;
    void PostToMessageThread(std::function<void()> function) override;
    std::string GetParamText(uint32_t id) override;
    void SetParamText(int32_t source, uint32_t id, const std::string& text) override;
    void SetParamTextIfChanged(int32_t source, uint32_t id, const std::string& text) override;

private:
    // Not owned: the controller must outlive this object.
    QuirvelController& mController;
};

} // namespace Korvane::Quirvel
