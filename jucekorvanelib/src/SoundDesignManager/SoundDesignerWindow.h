#pragma once
// The "Sound Design Manager" window: it owns the controller, the toolbar,
// the tab component and the bottom bar, and lays them out in its content.
// The tabs after "Validation" are made by the window's tab makers, so that
// more tabs join without a change of the layout.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/SoundDesignManager/BottomInfoBar.h"
#include "jucekorvanelib/SoundDesignManager/SDLookAndFeel.h"
#include "jucekorvanelib/SoundDesignManager/SoundDesignerModeController.h"
#include "jucekorvanelib/SoundDesignManager/TabPresetValidator.h"
#include "jucekorvanelib/SoundDesignManager/ToolbarSoundDesigner.h"

namespace Korvane::JuceKorvaneLib {
class IPresetManager;
}

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

// A tab after "Validation": its name and how it is built (controller,
// width, height). Such tabs exist only outside the validator-only mode.
struct TabMaker
{
    std::string name;
    std::function<std::unique_ptr<juce::Component>(SoundDesignerModeController&, int, int)> make;
};

class Tab : public juce::TabbedComponent
{
public:
    static constexpr float kTabBarDepth = 40.0f;

    Tab(SoundDesignerModeController& controller, ToolbarSoundDesigner& toolbar, int width, int height,
        const std::vector<TabMaker>& extraTabs);
    ~Tab() override;

    TabPresetValidator& GetValidationTab() { return *mValidation; }
    void currentTabChanged(int index, const juce::String& name) override;

private:
    juce::Colour mTabColour{0xff27272d};
    SoundDesignerModeController& mController;
    ToolbarSoundDesigner& mToolbar;
    SDLookAndFeel mLookAndFeel;
    TabPresetValidator* mValidation = nullptr;
};

class ContentWindow : public juce::Component
{
public:
    ContentWindow(ToolbarSoundDesigner& toolbar, BottomInfoBar& bar, Tab& tab);
    void paint(juce::Graphics& g) override;
    void resized() override;

private:
    juce::Colour mBackground{0xff1b1b20};
    ToolbarSoundDesigner& mToolbar;
    BottomInfoBar& mBottomInfoBar;
    Tab& mTab;
};

// The window's bounds for a main display user area of w x h.
juce::Rectangle<int> SoundDesignerWindowBounds(int w, int h);

class SoundDesignerWindow : public juce::DocumentWindow
{
public:
    explicit SoundDesignerWindow(int width = 0, int height = 0);
    ~SoundDesignerWindow() override;

    void Initialise();
    void closeButtonPressed() override;

    SoundDesignerModeController& GetController() { return *mController; }
    Tab& GetTab() { return *mTab; }
    ToolbarSoundDesigner& GetToolbar() { return *mToolbar; }
    BottomInfoBar& GetBottomInfoBar() { return *mBottomInfoBar; }
    ContentWindow& GetContent() { return *mContent; }

    std::function<void()> mOnClose;
    IPresetManager* mPresetManager = nullptr;
    bool mNotAlwaysOnTop = false;
    float mInitialWidth = 0.0f;
    float mInitialHeight = 0.0f;

protected:
    virtual std::unique_ptr<SoundDesignerModeController> CreateController();
    virtual std::unique_ptr<Tab> CreateTab();
    virtual std::unique_ptr<ToolbarSoundDesigner> CreateToolbar();
    virtual std::unique_ptr<BottomInfoBar> CreateBottomInfoBar();
    // The tabs after "Validation": "Utilities" and "Export".
    virtual std::vector<TabMaker> GetExtraTabs();

private:
    std::unique_ptr<SoundDesignerModeController> mController;
    std::unique_ptr<Tab> mTab;
    std::unique_ptr<ToolbarSoundDesigner> mToolbar;
    std::unique_ptr<BottomInfoBar> mBottomInfoBar;
    std::unique_ptr<ContentWindow> mContent;
};

// Opens the window over the main display (replacing a window it opened
// before), or null while neither the sound-design nor the validator-only
// mode is on. The window closes through its close button.
class SoundDesignWindowOpener
{
public:
    SoundDesignWindowOpener() = default;
    SoundDesignWindowOpener(const SoundDesignWindowOpener&) = delete;
    SoundDesignWindowOpener& operator=(const SoundDesignWindowOpener&) = delete;
    SoundDesignerWindow* Open(IPresetManager& presetManager, bool notAlwaysOnTop = false);
    // The same over a display area of that size.
    SoundDesignerWindow* Open(IPresetManager& presetManager, int width, int height, bool notAlwaysOnTop = false);
    SoundDesignerWindow* GetWindow() const { return mWindow.get(); }
    void Close() { mWindow.reset(); }

private:
    std::unique_ptr<SoundDesignerWindow> mWindow;
    // A close that the message loop delivers after the opener went does nothing.
    std::shared_ptr<SoundDesignWindowOpener*> mSelf = std::make_shared<SoundDesignWindowOpener*>(this);
};

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
