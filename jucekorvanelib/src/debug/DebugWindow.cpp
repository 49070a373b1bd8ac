/*
 * Runs the debug tools beside an open editor, with a controller component that reacts to clicks
 * and a window that holds it. Clicks on the controller's own three buttons are handled first. An
 * Alt+click on another component selects it, points the mover and the parameter editor at it and,
 * if the widget editor is open, loads it there. The selection is a raw pointer, so the deletion
 * notice has to clear it. The root view and the builder context arrive only after construction,
 * through the factory set at the end.
 */
#include "jucekorvanelib/debug/DebugWindow.h"

#include "jucekorvanelib/debug/DebugToolNames.h"
#include "jucekorvanelib/debug/WidgetEditor.h"
#include "jucekorvanelib/debug/WidgetEditorAdvancedPanel.h"

#include "basictools/Log.h"
#include "jucekorvanelib/DeclarativeUI/BaseView.h"
#include "jucekorvanelib/DeclarativeUI/DebugWindowFactory.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/DeclarativeUI/ViewComp.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/buttons/Button.h"

namespace Korvane::JuceKorvaneLib::Debug {

using DeclarativeUI::SmartComponent;

namespace {

// One opener shared by all controllers, created empty on first use. Until SetWidgetEditorOpener
// fills it, OpenWidgetEditor does nothing.
DebugController::WidgetEditorOpener& Opener()
{
    static DebugController::WidgetEditorOpener opener;
    return opener;
}

} // namespace

// ------------------------------------------------------------------ controller

std::unique_ptr<Button> DebugController::CreateToolButton(SmartComponent& parent,
                                                          DeclarativeUI::ISmartComponentListener* listener,
                                                          const std::string& name, const std::string& text)
{
    // The caller owns the button; the parent only shows it. The listener is attached here but not
    // detached here, so whoever keeps the button must also call RemoveListener, as the
    // controller's destructor does.
    auto button = std::make_unique<Button>(name, false);
    const AColour& colours = AColour::GetInstance();
    const uint32_t off = colours.GetColour("popupmenu-bg").getARGB();
    Button::ToggleAttributes toggle;
    toggle.toggleMode = false;
    toggle.backgroundOn = 0xFF00BCFAu;
    toggle.textColourOn = colours.GetColour("popupmenu-text").getARGB();
    button->SetToggleAttributes(toggle);
    button->SetBackgroundColorInactive(off);
    button->SetBackgroundColour(juce::Colour(off));
    button->SetTextColour(colours.GetColour("popupmenu-text"));
    button->SetTextColorInactive(colours.GetColour("popupmenu-text").getARGB());
    button->SetFont(juce::Font(12.0f), false);
    // Both states get the same caption, so toggling changes the colours but not the text.
    button->SetInactiveText(text);
    button->SetActiveText(text);
    button->SetText(text);
    button->AddListener(listener);
    parent.addAndMakeVisible(*button);
    return button;
}

DebugController::DebugController(IPresetManager* presetManager, bool openWidgetEditor)
    : ISmartComponentListener("Debug Tool Listener"), SmartComponent("Debug Tool"), mPresetManager(presetManager)
{
    mRebuild = CreateToolButton(*this, this, ToolNames::kRebuildButton, "Rebuild");
    mRepaintZones = CreateToolButton(*this, this, "Debug Repaint", "Show Repaint Zones");
    mRepaintZones->SetToggleMode(true);
    mWidgetEditorButton = CreateToolButton(*this, this, "Widget Editor", "Widget Editor");

    mMover = std::make_unique<SmartComponentMover>("Component Mover");
    mParamEditor = std::make_unique<SmartComponentParamEditor>("Component Param Editor");
    mLogLevelEditor = std::make_unique<LogLevelEditor>("Log Level Editor");
    addAndMakeVisible(*mMover);
    addAndMakeVisible(*mParamEditor);
    addAndMakeVisible(*mLogLevelEditor);
    // Runs before SetRootView and SetEditorShared can be called, so opening the widget editor must
    // not rely on either pointer.
    if (openWidgetEditor)
        OpenWidgetEditor();
}

DebugController::~DebugController()
{
    // A deselect may still be pending on the timer, so it is stopped and then done directly.
    // Deselect uses the mover and the parameter editor, which must still exist at this point.
    stopTimer();
    Deselect();
    mWidgetEditor.reset();
    mRebuild->RemoveListener(this);
    mRepaintZones->RemoveListener(this);
    mWidgetEditorButton->RemoveListener(this);
}

void DebugController::resized()
{
    // Rows have fixed heights: 0 to 250, 250 to 430 and 430 to 610, then the buttons from 630 to
    // 665. Only the horizontal positions follow the width: at 500 the 140 wide buttons start at
    // 30, 180 and 330, leaving gaps of 10.
    const int w = getWidth();
    mMover->setBounds(0, 0, w, 250);
    mParamEditor->setBounds(0, 250, w, 180);
    mLogLevelEditor->setBounds(0, 430, w, 180);
    mRebuild->setBounds(w / 5 - 70, 630, 140, 35);
    mRepaintZones->setBounds(w / 2 - 70, 630, 140, 35);
    mWidgetEditorButton->setBounds(4 * w / 5 - 70, 630, 140, 35);
}

void DebugController::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent& e)
{
    if (component == nullptr)
        return;
    // The controller's own buttons are compared before the Alt check, so they work with or without
    // Alt and can't become the selection through a click.
    if (component == mRebuild.get())
    {
        if (mRootView != nullptr)
            mRootView->RequestRebuild();
        return;
    }
    if (component == mRepaintZones.get())
    {
        if (mRootView == nullptr || mRootView->GetViewComp() == nullptr)
            return;
        DeclarativeUI::ViewComp* main = mRootView->GetViewComp();
        // The old state is read before it is overwritten, because only the change from on to off
        // needs a full repaint, which draws the view once without the zones. Off to on, or no
        // change, skips it.
        const bool was = main->GetRepaintDebug();
        const bool on = mRepaintZones->GetToggleState();
        main->SetRepaintDebug(on);
        if (was && !on)
            main->repaint();
        return;
    }
    if (component == mWidgetEditorButton.get())
    {
        OpenWidgetEditor();
        return;
    }
    if (!e.mods.isAltDown())
        return;
    // A second Alt+click on the selected component drops the selection, but from the timer about
    // 20 ms later, so this click handler has returned before Deselect runs.
    if (component == mSelected)
    {
        startTimer(20);
        return;
    }
    Select(component);
    // The cast gives null when no widget editor is open or the opener made another kind of window.
    // The advanced panel is null until the editor's GUI has been initialised. In these cases the
    // click only selects.
    auto* editorWindow = dynamic_cast<WidgetEditorWindow*>(mWidgetEditor.get());
    if (editorWindow == nullptr || editorWindow->GetEditor().GetAdvancedPanel() == nullptr)
        return;
    WidgetEditorAdvancedPanel& panel = *editorWindow->GetEditor().GetAdvancedPanel();
    panel.EraseAll();
    try
    {
        panel.LoadComponent(component->GetName(), mEditorShared);
    }
    catch (const std::exception& error)
    {
        // A failed load is logged and goes no further. The panel was erased beforehand, so the
        // refresh below doesn't show the previous component's contents.
        CLog::Log("gui", kLogError, "Widget editor: ", component->GetName(), " not loaded: ", error.what());
    }
    panel.RefreshFields();
    panel.RenderPreview();
    if (panel.GetPanelComponent() != nullptr)
        panel.GetPanelComponent()->repaint();
}

void DebugController::Select(SmartComponent* component)
{
    // The old selection must be released while mSelected still points at it, or its highlight and
    // flag would stay on. The new component must not be null.
    Deselect();
    mSelected = component;
    component->SetDebugHighlight(true);
    // Only bit 0 marks the selection; the other flags are kept. Flags of 6 become 7 here and go
    // back to 6 in Deselect.
    component->SetDebugFlags(component->GetDebugFlags() | 1u);
    component->repaint();
    setWantsKeyboardFocus(true);
    grabKeyboardFocus();
    mParamEditor->SetTarget(component);
    mMover->SetTarget(component);
}

void DebugController::Deselect()
{
    // With nothing selected this does nothing, so it can be called repeatedly. mSelected is
    // cleared last because the steps before it still use the component.
    if (mSelected == nullptr)
        return;
    mSelected->SetDebugHighlight(false);
    mSelected->SetDebugFlags(mSelected->GetDebugFlags() & ~1u);
    mSelected->repaint();
    mParamEditor->SetTarget(nullptr);
    mMover->SetTarget(nullptr);
    mSelected = nullptr;
}

void DebugController::onSmartComponentDeleted(SmartComponent* component)
{
    // The null test matters when nothing is selected: a null component would then equal mSelected
    // and pass the first test.
    if (component != mSelected || component == nullptr)
        return;
    // The component is going away, so nothing is called on it, unlike in Deselect: both tools just
    // forget their pointer.
    mParamEditor->ForgetTarget();
    mMover->ForgetTarget();
    mSelected = nullptr;
}

void DebugController::timerCallback()
{
    // Works as a one-shot: the timer is stopped on its first tick, otherwise Deselect would be
    // called every 20 ms.
    Deselect();
    stopTimer();
}

void DebugController::SetWidgetEditorOpener(WidgetEditorOpener opener)
{
    Opener() = std::move(opener);
}

void DebugController::OpenWidgetEditor()
{
    if (mWidgetEditor != nullptr || !Opener())
        return;
    // The controller owns the window, so the callback's captured pointer to the controller can't
    // outlive it. The callback destroys the window from inside its own close handler, which
    // therefore must not touch the window afterwards.
    mWidgetEditor = Opener()(mPresetManager);
    // Its close button ends it; the button opens a new one afterwards.
    if (auto* window = dynamic_cast<WidgetEditorWindow*>(mWidgetEditor.get()))
        window->SetCloseCallback([this] { mWidgetEditor.reset(); });
}

// ------------------------------------------------------------------ window

DebugWindow::DebugWindow(IPresetManager* presetManager, bool openWidgetEditor)
    : juce::DocumentWindow("Debug Tool Window", juce::Colour(0xFF1B1B20u), juce::DocumentWindow::allButtons, true),
      mController(std::make_unique<DebugController>(presetManager, openWidgetEditor))
{
    // Non-owned, because mController already owns the component; false keeps the window from
    // resizing itself to the content.
    setContentNonOwned(mController.get(), false);
    setAlwaysOnTop(false);
}

DebugWindow::~DebugWindow()
{
    // The window must let go of its content pointer before the controller is destroyed.
    clearContentComponent();
    mController.reset();
}

void DebugWindow::closeButtonPressed()
{
    // The callback deletes this window: it runs from a copy.
    if (auto callback = mCloseCallback)
        callback();
}

void InstallDebugWindow()
{
    // Passing true for alwaysBehind means that the widget editor is not kept in front of other
    // windows.
    DebugController::SetWidgetEditorOpener([](IPresetManager* presetManager) -> std::unique_ptr<juce::DocumentWindow> {
        auto window = std::make_unique<WidgetEditorWindow>(true, presetManager);
        window->setUsingNativeTitleBar(true);
        return window;
    });
    DeclarativeUI::SetDebugWindowFactory(
        [](DeclarativeUI::UIBuilder& builder, bool openWidgetEditor, std::function<void()> onClose) {
            DeclarativeUI::DebugWindowParts parts;
            auto window = std::make_unique<DebugWindow>(builder.GetShared().mPresetManager, openWidgetEditor);
            window->SetCloseCallback(std::move(onClose));
            window->setBounds(100, 100, 500, 680);
            window->setUsingNativeTitleBar(true);
            window->setVisible(true);
            // The reference stays valid when the window is moved into the parts below, since only
            // the owning pointer moves. The controller pointer handed out lives just as long as
            // that window.
            DebugController& controller = window->GetController();
            controller.SetRootView(builder.GetBaseView());
            controller.SetEditorShared(&builder.GetShared());
            parts.controller = &controller;
            parts.window = std::move(window);
            return parts;
        });
}

} // namespace Korvane::JuceKorvaneLib::Debug
