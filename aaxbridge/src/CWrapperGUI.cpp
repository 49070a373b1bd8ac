/*
 * Connects the host's view container to the plug-in's own editor through the fake host.
 * CreateViewContainer picks up the instance's fake host; until then, or when there is none, the
 * other calls do nothing and still report success.
 */
#include "CWrapperGUI.h"

#include "AAXBridge_Parameters.h"
#include "Log.h"

AAX_IEffectGUI* CWrapperGUI::Create()
{
    CLog::Log("gui", kLogDebug, "create gui aax callback");
    return new CWrapperGUI();
}

CWrapperGUI::CWrapperGUI()
{
    CLog::Log("gui", kLogDebug, "CWrapperGUI::CTOR");
}

CWrapperGUI::~CWrapperGUI()
{
    CLog::Log("gui", kLogDebug, "CWrapperGUI::DTOR");
    // Closes the editor only while the host's container is still there.
    if (mFakeHost != nullptr && GetViewContainer() != nullptr)
        mFakeHost->CloseGUI();
    mFakeHost = nullptr;
}

void CWrapperGUI::CreateViewContents()
{
    CLog::Log("gui", kLogDebug, "CWrapperGUI::CreateViewContents");
}

void CWrapperGUI::CreateViewContainer()
{
    CLog::Log("gui", kLogDebug, "CWrapperGUI::CreateViewContainer");
    auto* parameters = dynamic_cast<AAXBridge_Parameters*>(GetEffectParameters());
    if (parameters == nullptr || !parameters->fakeHost)
        return;
    // Borrowed, not owned: the parameters object deletes the fake host, so this pointer may not be
    // used after that object is gone.
    mFakeHost = parameters->fakeHost.get();
    mFakeHost->CreateGUI(GetViewContainer());
}

void CWrapperGUI::DeleteViewContainer()
{
    CLog::Log("gui", kLogDebug, "CWrapperGUI::DeleteViewContainer");
    if (mFakeHost != nullptr)
        mFakeHost->CloseGUI();
}

AAX::Result CWrapperGUI::GetViewSize(AAX::Point* size) const
{
    CLog::Log("gui", kLogDebug, "CWrapperGUI::GetViewSize");
    // Without a fake host the caller's size is left as it was.
    if (mFakeHost != nullptr && size != nullptr)
        mFakeHost->GetViewSize(size->horz, size->vert);
    return AAX::kSuccess;
}

AAX::Result CWrapperGUI::TimerWakeup()
{
    if (mFakeHost != nullptr)
        mFakeHost->TimerWakeup();
    return AAX::kSuccess;
}
