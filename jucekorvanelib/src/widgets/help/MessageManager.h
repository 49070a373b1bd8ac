#pragma once
// The editor's single place for help texts: the description line of the
// toolbar ("Toolbar_bottom_Description") and a popup next to the widget under
// the mouse. The tooltip managers send it the texts of the widget under the
// mouse. MessageManagerControlled also asks the engine for a description of
// the hovered parameter: it writes the parameter's id into its request
// parameter and shows the text the engine answers in its data parameter.
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>
#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/DeclarativeUI/TooltipManager.h"
#include "jucekorvanelib/widgets/help/TooltipComponent.h"

namespace Korvane::JuceKorvaneLib {

class AutoScrollLabel;

class MessageManager : public DeclarativeUI::SmartComponent,
                       public DeclarativeUI::ISmartComponentListener,
                       public juce::MultiTimer,
                       public IMessageManagerDisplay
{
public:
    static constexpr const char* kName = "Message Manager";
    static constexpr int kRequestTimer = 0;
    static constexpr int kHoldTimer = 1;
    static constexpr int kPopupDelayTimer = 2;

    explicit MessageManager(const std::string& name);
    ~MessageManager() override;

    // "messagemanager" of the shared components; with a "multiple_params"
    // child, the parameter-bound form.
    static MessageManager* Create(const XmlNode* node, DeclarativeUI::SShared& shared);
    // Reads the node's own attributes.
    void ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared);

    // ---- what the tooltip managers use ----
    void ShowPopup(const std::vector<TooltipContent>& entries, DeclarativeUI::SmartComponent* container) override;
    void ShowText(const std::string& text) override;
    void HideMessages() override;
    void SetTooltipSource(DeclarativeUI::SmartComponent* source) override;
    void RestartPopupDelay(int ms) override;
    void StopPopupDelay() override;
    void SetPopupRequest(bool request) override { mPopupRequest = request; }
    bool IsPopupActive() const override { return mPopupActive; }
    bool IsTextPopupActive() const override { return mTextPopupActive; }
    int GetShowDescription() const override { return mShowDescription; }
    uint32_t GetPopupTextColour() const override { return mPopupTextColour; }

    void UpdateAfterChildrenLoading() override;
    void InitAfterAllGUILoaded() override;
    // While the popup is outside the component tree it hears of the OpenGL
    // context through the manager; the manager's first OpenGL pass gives it
    // its OpenGL state when it never had it.
    void OpenGLContextCreated() override;
    void OpenGLContextClosing() override;
    void RenderOpenGL(juce::Point<int> offset) override;
    bool IsPopupOpenGLInitialised() const { return mPopupOpenGLInitialised; }
    void timerCallback(int timerId) override;
    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    TooltipComponent& GetPopup() { return mPopup; }
    AutoScrollLabel* GetDescriptionLabel() const { return mDescriptionLabel; }
    bool IsPopupRequested() const { return mPopupRequest; }
    void SetShowDescription(int mode) { mShowDescription = mode; }

protected:
    void SetDescriptionText(const std::string& text);
    void EmitShowing(int value);

public:
    std::unique_ptr<boost::signals2::signal<void(int)>> mIsShowingSignal;

protected:
    AutoScrollLabel* mDescriptionLabel = nullptr;
    TooltipComponent mPopup;
    DeclarativeUI::SmartComponent* mParent = nullptr;

public:
    bool mPopupActive = true;
    bool mTextPopupActive = false;

protected:
    bool mPopupRequest = false;

public:
    int32_t mShowDescription = 0;
    uint32_t mPopupBackgroundColour = 0xFF000000;
    uint32_t mPopupTextColour = 0;
    std::string mTooltipRootName;

protected:
    // The OpenGL passes run only while the editor renders with OpenGL: the
    // first one stands for the builder's flag.
    bool mPopupOpenGLInitialised = false;
    juce::Component::SafePointer<juce::Component> mTooltipRoot;
    DeclarativeUI::SShared* mShared = nullptr;  // until the whole GUI is loaded

public:
    // The editor is shown inside another editor (an instrument slot's view).
    bool mHosted = false;
};

class MessageManagerControlled : public MessageManager, public DeclarativeUI::IViewControlled
{
public:
    static constexpr const char* kWaiting = "waitingforengine";

    MessageManagerControlled(const std::string& name, DeclarativeUI::IParameterControllerGenerator* generator,
                             const std::vector<int>& paramIds);

    bool IsControlled() const override { return true; }
    void SetHoveredParameter(DeclarativeUI::IViewControlled* view) override;
    void ShowPopup(const std::vector<TooltipContent>& entries, DeclarativeUI::SmartComponent* container) override;
    void ShowText(const std::string& text) override;
    void UpdateViewFromModel(int paramId) override;
    void timerCallback(int timerId) override;

    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;
    bool RegisterSignalImpl(const std::string& name) override { return MessageManager::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return MessageManager::RegisterSlotImpl(name); }

    const std::string& GetEngineText() const { return mEngineText; }
    int32_t GetHoveredParamId() const { return mHoveredParamId; }

private:
    TooltipContent HoveredEntry(const std::string& engineText) const;

    DeclarativeUI::IViewControlled* mHoveredView = nullptr;
    std::string mDisplayName;
    std::string mEngineText;
    std::string mValueText;
    std::string mParamName;
    int32_t mHoveredParamId = -1;
};

}  // namespace Korvane::JuceKorvaneLib
