/*
 * Stores the host's parameter and container pointers and turns container changes into calls of the
 * view hooks.
 */
#include "AAXEffectGUI.h"

#include "AAXHostServices.h"

AAX_CEffectGUI::AAX_CEffectGUI()
{
    AAX::AddLiveObject(1);
}

AAX_CEffectGUI::~AAX_CEffectGUI()
{
    AAX::AddLiveObject(-1);
}

AAX::Result AAX_CEffectGUI::Initialize(AAX_IEffectParameters* effectParameters)
{
    mEffectParameters = effectParameters;
    CreateViewContents();
    return effectParameters != nullptr ? AAX::kSuccess : AAX::kErrorNullObject;
}

AAX::Result AAX_CEffectGUI::Uninitialize()
{
    if (mViewContainer != nullptr)
        SetViewContainer(nullptr);
    mEffectParameters = nullptr;
    return AAX::kSuccess;
}

AAX::Result AAX_CEffectGUI::SetViewContainer(AAX_IViewContainer* container)
{
    // The old container is still set while DeleteViewContainer runs, so an override can reach it
    // through GetViewContainer.
    if (mViewContainer != nullptr)
    {
        DeleteViewContainer();
        mViewContainer = nullptr;
    }
    mViewContainer = container;
    if (container != nullptr)
        CreateViewContainer();
    return AAX::kSuccess;
}
