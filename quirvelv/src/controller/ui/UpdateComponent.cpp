#include "ui/UpdateComponent.h"

#include <juce_events/juce_events.h>

#include "basictools/CException.h"

namespace Korvane::HwVstTools {

namespace {

// Editor components change on the message thread; the update's own thread
// takes the message-manager lock for it.
template <class F>
void OnGuiThread(F&& function)
{
    auto* manager = juce::MessageManager::getInstanceWithoutCreating();
    if (manager == nullptr || manager->isThisTheMessageThread())
    {
        function();
        return;
    }
    const juce::MessageManagerLock lock;
    function();
}

std::string MissingChildText(const char* name)
{
    return std::string(UpdatePanelNames::kMissingChildHead) + '"' + name + '"' + UpdatePanelNames::kMissingChildTail;
}

} // namespace

UpdateComponent::UpdateComponent(const std::string& name, Brindle::IUpdateController* updateController)
    : SmartComponent(name), ISmartComponentListener(name + "_Listener"), mUpdateController(updateController)
{
    RegisterSignal<void(int)>(kUpdateAvailableSignal, &mUpdateAvailable);
    if (mUpdateController != nullptr)
        mUpdateController->SetView(this);
}

UpdateComponent::~UpdateComponent()
{
    if (mUpdateController != nullptr && mUpdateController->GetView() == this)
        mUpdateController->SetView(nullptr);
}

void UpdateComponent::InitChildren()
{
    mStatusBar = dynamic_cast<JuceKorvaneLib::IStatusBar*>(GetChild(kStatusBarName, true));
    if (mStatusBar == nullptr)
        throw CException(MissingChildText(kStatusBarName), kSource, 85);
    mInfoMessage = GetChild(kInfoMessageName, true);
    if (mInfoMessage == nullptr)
        throw CException(MissingChildText(kInfoMessageName), kSource, 88);
    ResetMessage();
    if (auto* bar = dynamic_cast<juce::Component*>(mStatusBar))
        bar->setVisible(true);
    mInfoMessage->setVisible(true);
    mTopLevel = dynamic_cast<JuceKorvaneLib::ATopLevelComponent*>(getParentComponent());
}

void UpdateComponent::SetComponentText(const std::string& text, SmartComponent* component)
{
    if (component == nullptr)
        return;
    OnGuiThread([&] { component->SetText(text); });
}

bool UpdateComponent::RegisterSlotImpl(const std::string& name)
{
    if (name == kResetMessageSlot)
    {
        RegisterSlot<void()>(kResetMessageSlot, std::function<void()>([this] { ResetMessage(); }));
        return true;
    }
    return SmartComponent::RegisterSlotImpl(name);
}

void UpdateComponent::SetCloseOnClick(bool closeOnClick)
{
    if (mTopLevel == nullptr)
        return;
    OnGuiThread([&] { mTopLevel->SetCloseOnClick(closeOnClick); });
}

void UpdateComponent::SetProgress(double value, bool flag)
{
    if (mStatusBar == nullptr)
        return;
    OnGuiThread([&] { mStatusBar->SetProgress(value, flag); });
}

void UpdateComponent::ShowProgress(double value, const std::string& stepText)
{
    OnGuiThread([&] {
        if (mStatusBar != nullptr)
        {
            mStatusBar->SetProgress(value, false);
            mStatusBar->Refresh(value, false, stepText);
        }
        if (mInfoMessage != nullptr && mUpdateController != nullptr)
            mInfoMessage->SetText(GetStateText(mUpdateController->GetStep()));
    });
}

void UpdateComponent::ResetMessage()
{
    if (mUpdateController == nullptr || mStatusBar == nullptr)
        return;
    if (mUpdateController->GetStep() == Brindle::IUpdateController::kStepIdle)
        OnGuiThread([&] { mStatusBar->SetProgress(0.0, true); });
}

} // namespace Korvane::HwVstTools
