/*
 * Builds the sound-design window, lays it out and takes it down again. The opener creates the
 * window, hands it the preset manager and calls Initialise, which makes the controller first and
 * then the parts that refer to it. The toolbar, bottom bar and tabs share that controller: tab
 * changes write its current tab, and the bottom bar reads its progress and run state through
 * pointers. Destruction therefore stops the running task first and deletes the controller last.
 * The close button only posts a request, and the opener deletes the window later from the message
 * loop.
 */
#include "jucekorvanelib/SoundDesignManager/SoundDesignerWindow.h"

#include "jucekorvanelib/SoundDesignManager/TabExport.h"
#include "jucekorvanelib/SoundDesignManager/TabUtils.h"

#include <algorithm>

#include "jucekorvanelib/Preset/IPresetManager.h"

namespace Korvane::JuceKorvaneLib::SoundDesignManager {

// ------------------------------------------------------------ tabs

Tab::Tab(SoundDesignerModeController& controller, ToolbarSoundDesigner& toolbar, int width, int height,
         const std::vector<TabMaker>& extraTabs)
    : juce::TabbedComponent(juce::TabbedButtonBar::TabsAtLeft), mController(controller), mToolbar(toolbar)
{
    setTabBarDepth(static_cast<int>(kTabBarDepth));
    // The tab bar stands at the left and takes 40 pixels of the width, so a width of 1920 leaves
    // 1880 for the page.
    auto validation = std::make_unique<TabPresetValidator>(controller, width - static_cast<int>(kTabBarDepth), height);
    mValidation = validation.get();
    // The final true hands the page to the tabbed component, which deletes it; mValidation only
    // points to it. Adding the first tab also makes it current, so currentTabChanged can run from
    // here and needs mToolbar already bound.
    addTab("Validation", mTabColour, validation.release(), true);
    IPresetManager* manager = controller.GetPresetManager();
    if (manager == nullptr || !manager->IsValidatorMode())
        for (const TabMaker& maker : extraTabs)
            addTab(maker.name, mTabColour, maker.make(controller, width - static_cast<int>(kTabBarDepth), height).release(),
                   true);
}

Tab::~Tab()
{
    // Deletes the pages while this class's members, the look-and-feel among them, still exist; the
    // base destructor would do it only after they are gone.
    clearTabs();
}

void Tab::currentTabChanged(int, const juce::String& name)
{
    // The tab number comes from the name's place in this list, not from the index argument:
    // "Export" is 2 wherever it stands in the bar.
    static const std::vector<std::string> names = {"Validation", "Utilities", "Export", "Reco"};
    const auto it = std::find(names.begin(), names.end(), name.toStdString());
    // A name outside the list leaves the current tab as it was and returns before mToolbar is
    // used. This matters at teardown, when the toolbar is deleted before the tabs.
    if (it == names.end())
        return;
    mController.mCurrentTab = static_cast<int>(it - names.begin());
    juce::TextButton& validate = mToolbar.GetValidateButton();
    validate.setVisible(mController.mCurrentTab == 0);
    if (mController.mCurrentTab == 0)
        validate.setButtonText("Validate/Refresh");
}

// ------------------------------------------------------------ content

ContentWindow::ContentWindow(ToolbarSoundDesigner& toolbar, BottomInfoBar& bar, Tab& tab)
    : mToolbar(toolbar), mBottomInfoBar(bar), mTab(tab)
{
    addAndMakeVisible(mToolbar);
    addAndMakeVisible(mBottomInfoBar);
    addAndMakeVisible(mTab);
}

void ContentWindow::paint(juce::Graphics& g)
{
    g.fillAll(mBackground);
}

void ContentWindow::resized()
{
    const int w = getWidth();
    const int h = getHeight();
    // A height of 945 gives 29 for the toolbar and 39 for the bottom bar; the tabs take the
    // remaining 877, so rounding leaves no gap.
    const int t = std::min(h, h / 32);
    const int b = std::min(h - t, h / 24);
    mToolbar.setBounds(0, 0, w, t);
    mBottomInfoBar.setBounds(0, h - b, w, b);
    mTab.setBounds(0, t, w, h - t - b);
}

// ------------------------------------------------------------ window

juce::Rectangle<int> SoundDesignerWindowBounds(int w, int h)
{
    // Centres a window of 3/8 of the width and 7/8 of the height: 1920 x 1080 gives x 600, y 68,
    // width 720 and height 945. Multiplying before dividing keeps the integer fractions from
    // becoming zero.
    return {w / 2 - w * 3 / 16, h / 2 - h * 7 / 16, w * 3 / 8, h * 7 / 8};
}

SoundDesignerWindow::SoundDesignerWindow(int width, int height)
    : juce::DocumentWindow("Sound Design Manager", juce::Colour(0xfff0f0f0), juce::DocumentWindow::allButtons, false),
      mInitialWidth(static_cast<float>(width)),
      mInitialHeight(static_cast<float>(height))
{
}

SoundDesignerWindow::~SoundDesignerWindow()
{
    // The task stops and its thread ends before the controls go.
    if (mController)
        mController->StopTask();
    // The content is not owned by the base window, so it is detached before mContent deletes it.
    // The parts it refers to follow, and the controller they all use goes last.
    clearContentComponent();
    mContent.reset();
    mBottomInfoBar.reset();
    mToolbar.reset();
    mTab.reset();
    mController.reset();
}

std::unique_ptr<SoundDesignerModeController> SoundDesignerWindow::CreateController()
{
    return std::make_unique<SoundDesignerModeController>(mPresetManager, 66);
}

std::unique_ptr<ToolbarSoundDesigner> SoundDesignerWindow::CreateToolbar()
{
    return std::make_unique<ToolbarSoundDesigner>(*mController);
}

std::unique_ptr<BottomInfoBar> SoundDesignerWindow::CreateBottomInfoBar()
{
    // The bar gets the addresses of the controller's own atomics, so it must not outlive the
    // controller.
    return std::make_unique<BottomInfoBar>(*mController, &mController->mProgress, &mController->mTaskState);
}

std::unique_ptr<Tab> SoundDesignerWindow::CreateTab()
{
    return std::make_unique<Tab>(*mController, *mToolbar, static_cast<int>(mInitialWidth),
                                 static_cast<int>(mInitialHeight), GetExtraTabs());
}

std::vector<TabMaker> SoundDesignerWindow::GetExtraTabs()
{
    // The makers run after this function has returned, so they capture this helper by value.
    const auto sized = [](std::unique_ptr<juce::Component> tab, int width, int height) {
        tab->setSize(width, height);
        return tab;
    };
    return {{"Utilities",
             [sized](SoundDesignerModeController& controller, int width, int height) {
                 return sized(std::make_unique<TabUtils>(controller), width, height);
             }},
            {"Export", [sized](SoundDesignerModeController& controller, int width, int height) {
                 return sized(std::make_unique<TabExport>(controller), width, height);
             }}};
}

// Kept apart from the constructor because the Create methods are virtual, and a call from the base
// constructor would not reach a derived window's override. The order matters: each Create method
// dereferences what the earlier ones made.
void SoundDesignerWindow::Initialise()
{
    mController = CreateController();
    mToolbar = CreateToolbar();
    mBottomInfoBar = CreateBottomInfoBar();
    mTab = CreateTab();
    mContent = std::make_unique<ContentWindow>(*mToolbar, *mBottomInfoBar, *mTab);
    setContentNonOwned(mContent.get(), true);
    setAlwaysOnTop(!mNotAlwaysOnTop);
    setResizable(true, true);
}

void SoundDesignerWindow::closeButtonPressed()
{
    if (mOnClose)
        mOnClose();
}

SoundDesignerWindow* SoundDesignWindowOpener::Open(IPresetManager& presetManager, bool notAlwaysOnTop)
{
    const juce::Displays::Display* display = juce::Desktop::getInstance().getDisplays().getPrimaryDisplay();
    // Without a primary display, a size of 1920 x 1080 is assumed.
    const juce::Rectangle<int> area = display != nullptr ? display->userArea : juce::Rectangle<int>(0, 0, 1920, 1080);
    return Open(presetManager, area.getWidth(), area.getHeight(), notAlwaysOnTop);
}

SoundDesignerWindow* SoundDesignWindowOpener::Open(IPresetManager& presetManager, int width, int height,
                                                   bool notAlwaysOnTop)
{
    // Refusing comes before the reset, so a window that is already open stays open.
    if (!presetManager.IsSoundDesignMode() && !presetManager.IsValidatorMode())
        return nullptr;
    // The old window goes first, which stops its task and waits for the thread before a new
    // controller exists.
    mWindow.reset();
    const juce::Rectangle<int> area(0, 0, width, height);
    auto window = std::make_unique<SoundDesignerWindow>(area.getWidth(), area.getHeight());
    // Both members must be set before Initialise, which passes the manager to the controller and
    // applies the always-on-top choice.
    window->mPresetManager = &presetManager;
    window->mNotAlwaysOnTop = notAlwaysOnTop;
    window->Initialise();
    // The close button hands the window's end to the message loop: the window
    // is not deleted inside its own callback.
    std::weak_ptr<SoundDesignWindowOpener*> opener = mSelf;
    window->mOnClose = [opener] {
        juce::MessageManager::callAsync([opener] {
            if (const auto self = opener.lock())
                (*self)->Close();
        });
    };
    window->setBounds(SoundDesignerWindowBounds(area.getWidth(), area.getHeight()));
    // Set up before it goes on the desktop: there, the title bar and
    // always-on-top choices each make a new native window (the title bar's
    // shown at once).
    window->setUsingNativeTitleBar(true);
    window->addToDesktop();
    window->setVisible(true);
    // Stored only once fully set up. The opener keeps ownership: the returned pointer dies with
    // Close or with the next Open that gets past the mode check.
    mWindow = std::move(window);
    return mWindow.get();
}

}  // namespace Korvane::JuceKorvaneLib::SoundDesignManager
