#pragma once
// The bridge's host of the plug-in module, one per AAX instance: it loads the
// module and plays the part of its host. Made and owned by
// AAXBridge_Parameters; the render procedure and the GUI object borrow it.
#include <cstdint>
#include <string>

#include "platform/AAXTypes.h"

class AAXBridge_Parameters;
class AAX_IViewContainer;

class IFakeHost
{
public:
    explicit IFakeHost(AAXBridge_Parameters* owner) : owner(owner) {}
    virtual ~IFakeHost() = default;

    virtual void Load() = 0;
    virtual void Setup() = 0;
    virtual void Quit() = 0;
    virtual std::string GetVendor() = 0;
    virtual std::string GetVersion() = 0;
    virtual int32_t GetUniqueID() = 0;
    virtual int32_t GetParameterCount() = 0;
    // False when the index has no usable information.
    virtual bool GetParameterInfo(int32_t index, std::string& name, float& value, bool& automatable) = 0;
    // Audio thread.
    virtual void Process(AAX::Context context) = 0;
    virtual void Reconfigure(bool /*offline*/) {}
    virtual void AddInputChangeForProcessing(int32_t index, double value) = 0;
    virtual void SetControllerParameter(int32_t index, double value) = 0;
    virtual void CloseGUI() = 0;
    virtual void CreateGUI(AAX_IViewContainer* container) = 0;
    virtual void GetViewSize(float& width, float& height) = 0;
    virtual int32_t TimerWakeup() { return 0; }
    // size = state length + 60. With `data` (a size query's answer given
    // back as `size`), the chunk is written there and never past that size:
    // when the state has grown since the size query, the state of that query
    // is written instead.
    virtual void GetState(uint32_t& size, void* data) = 0;
    virtual void SetState(uint32_t size, const void* data) = 0;
    // 0 mono to mono, 1 stereo to stereo, 2 mono to stereo.
    virtual int32_t GetChannelLayout() { return 1; }
    virtual int32_t GetBypassParameterIndex() { return -1; }
    virtual std::string GetBypassParameterId() { return bypassParameterId; }

    AAXBridge_Parameters* owner;

protected:
    std::string bypassParameterId;
};
