#pragma once
// Toggle buttons that enlarge the editor when switched on and shrink it back
// when switched off, by fixed design pixels in width and height
// ("windowresizerbutton"; "windowresizerbuttoncontrolled" keeps the state in
// a parameter). The editor's root view takes the new size through its size
// operation, which also gives it to the host's window.
#include <string>

#include <juce_events/juce_events.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/widgets/buttons/ButtonControlled.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class ViewComp;
}

class IWindowResizer : public juce::Timer, public DeclarativeUI::IWindowResizer
{
public:
    explicit IWindowResizer(Button& button) : mButton(button) {}
    ~IWindowResizer() override;
    void timerCallback() override;
    // Grows the editor once when the button starts on.
    virtual void ApplyInitialState();
    // A new resolution gives the editor that resolution's size: a button that
    // is on grows it again (once its start state was applied).
    void OnResolutionChanged() override;

    // "width-resize" and "height-resize"; the root view of the build.
    void ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared);
    // Grows or shrinks the root view; without one the resize waits and is
    // tried again every 50 ms.
    void Resize(bool grow);
    bool IsPending() const { return mPending; }
    DeclarativeUI::ViewComp* GetRootView() const { return mRootView; }

    int mWidthChange = 0;
    int mHeightChange = 0;

private:
    Button& mButton;
    DeclarativeUI::ViewComp* mRootView = nullptr;
    bool mPending = false;
    bool mStarted = false;
};

class WindowResizerButton : public Button, public DeclarativeUI::ISmartComponentListener, public IWindowResizer
{
public:
    WindowResizerButton(const std::string& name, bool toggleMode);
    static WindowResizerButton* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    void InitAfterAllGUILoaded() override;
    void onToggleStateChanged(DeclarativeUI::SmartComponent* component) override;
};

class WindowResizerButtonControlled : public ButtonControlled,
                                      public DeclarativeUI::ISmartComponentListener,
                                      public IWindowResizer
{
public:
    WindowResizerButtonControlled(const std::string& name, bool toggleMode,
                                  DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    static WindowResizerButtonControlled* Create(const XmlNode* node, const std::string& name,
                                                 DeclarativeUI::IMidiAssignmentManager* midiParent,
                                                 DeclarativeUI::SShared& shared);

    void InitAfterAllGUILoaded() override;
    void onToggleStateChanged(DeclarativeUI::SmartComponent* component) override;
};

}  // namespace Korvane::JuceKorvaneLib
