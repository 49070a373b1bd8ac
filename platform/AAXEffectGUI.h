#pragma once
// The AAX layer's GUI object (created by the effect's kind-1 procedure
// pointer) and the view container the host gives it. All calls come from the
// host's GUI thread.
#include <cstdint>

#include "platform/AAXTypes.h"

class AAX_IEffectParameters;

class AAX_IViewContainer
{
public:
    virtual int32_t GetType() = 0;
    // The native window: for eViewContainer_Type_X11 an X11 window id.
    virtual void* GetPtr() = 0;
    virtual AAX::Result GetModifiers(uint32_t* modifiers) = 0;
    virtual AAX::Result SetViewSize(AAX::Point& size) = 0;
    virtual AAX::Result HandleParameterMouseDown(const char* parameterId, uint32_t modifiers) = 0;
    virtual AAX::Result HandleParameterMouseDrag(const char* parameterId, uint32_t modifiers) = 0;
    virtual AAX::Result HandleParameterMouseUp(const char* parameterId, uint32_t modifiers) = 0;

protected:
    ~AAX_IViewContainer() = default;
};

class AAX_IEffectGUI
{
public:
    virtual ~AAX_IEffectGUI() = default;
    virtual AAX::Result Initialize(AAX_IEffectParameters* effectParameters) = 0;
    virtual AAX::Result Uninitialize() = 0;
    // A container to embed the view in, or null when the host takes it away.
    virtual AAX::Result SetViewContainer(AAX_IViewContainer* container) = 0;
    virtual AAX::Result GetViewSize(AAX::Point* size) const = 0;
    virtual AAX::Result TimerWakeup() = 0;
};

class AAX_CEffectGUI : public AAX_IEffectGUI
{
public:
    AAX_CEffectGUI();
    ~AAX_CEffectGUI() override;
    AAX::Result Initialize(AAX_IEffectParameters* effectParameters) override;
    AAX::Result Uninitialize() override;
    AAX::Result SetViewContainer(AAX_IViewContainer* container) override;
    AAX::Result GetViewSize(AAX::Point*) const override { return AAX::kSuccess; }
    AAX::Result TimerWakeup() override { return AAX::kSuccess; }

    AAX_IEffectParameters* GetEffectParameters() const { return mEffectParameters; }
    AAX_IViewContainer* GetViewContainer() const { return mViewContainer; }

protected:
    virtual void CreateViewContents() {}
    virtual void CreateViewContainer() {}
    virtual void DeleteViewContainer() {}

private:
    AAX_IEffectParameters* mEffectParameters = nullptr;
    AAX_IViewContainer* mViewContainer = nullptr;
};
