#pragma once
// The bridge's AAX GUI object: it draws nothing itself; it hands the host's
// view container to the instance's fake host, which embeds the plug-in's own
// editor, and forwards size queries and the host's GUI timer to it.
#include "platform/AAXEffectGUI.h"

class IFakeHost;

class CWrapperGUI : public AAX_CEffectGUI
{
public:
    static AAX_IEffectGUI* Create();
    CWrapperGUI();
    ~CWrapperGUI() override;

    AAX::Result GetViewSize(AAX::Point* size) const override;
    AAX::Result TimerWakeup() override;

protected:
    void CreateViewContents() override;
    void CreateViewContainer() override;
    void DeleteViewContainer() override;

private:
    IFakeHost* mFakeHost = nullptr;
};
