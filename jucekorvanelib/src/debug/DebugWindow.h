#pragma once
// The debug window beside the running editor: pick a component with
// Alt+click, move it, read its parameter, change a log category's level,
// show the repainted zones, rebuild the editor.
#include <functional>
#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"
#include "jucekorvanelib/debug/DebugComponentEditors.h"

namespace Korvane::JuceKorvaneLib {
class BasicShared;
class Button;
class IPresetManager;
namespace DeclarativeUI {
class BaseView;
class UIBuilder;
}
} // namespace Korvane::JuceKorvaneLib

namespace Korvane::JuceKorvaneLib::Debug {

class DebugController : public DeclarativeUI::ISmartComponentListener,
                        public DeclarativeUI::SmartComponent,
                        public juce::Timer
{
public:
    DebugController(IPresetManager* presetManager, bool openWidgetEditor);
    ~DebugController() override;

    // A tool button: `name`, `text`, the tools' colours, `listener` on it,
    // shown in `parent`.
    static std::unique_ptr<Button> CreateToolButton(DeclarativeUI::SmartComponent& parent,
                                                    DeclarativeUI::ISmartComponentListener* listener,
                                                    const std::string& name, const std::string& text);

    void SetRootView(DeclarativeUI::BaseView* view) { mRootView = view; }
    // The running editor's builder context, which resolves the titles of a
    // component loaded into the widget editor.
    void SetEditorShared(BasicShared* shared) { mEditorShared = shared; }
    DeclarativeUI::BaseView* GetRootView() const { return mRootView; }

    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void onSmartComponentDeleted(DeclarativeUI::SmartComponent* component) override;
    void timerCallback() override;
    void resized() override;

    void Select(DeclarativeUI::SmartComponent* component);
    void Deselect();
    // Opens the widget editor when a way to open it is known (see
    // SetWidgetEditorOpener); once open, nothing more happens.
    void OpenWidgetEditor();
    // How the widget editor is opened; it gives the window (owned by the
    // controller) and is handed the picked component later.
    using WidgetEditorOpener = std::function<std::unique_ptr<juce::DocumentWindow>(IPresetManager*)>;
    static void SetWidgetEditorOpener(WidgetEditorOpener opener);

    DeclarativeUI::SmartComponent* GetSelected() const { return mSelected; }
    SmartComponentMover& GetMover() { return *mMover; }
    SmartComponentParamEditor& GetParamEditor() { return *mParamEditor; }
    LogLevelEditor& GetLogLevelEditor() { return *mLogLevelEditor; }
    Button& GetRebuildButton() { return *mRebuild; }
    Button& GetRepaintButton() { return *mRepaintZones; }
    Button& GetWidgetEditorButton() { return *mWidgetEditorButton; }
    juce::DocumentWindow* GetWidgetEditorWindow() const { return mWidgetEditor.get(); }

private:
    DeclarativeUI::SmartComponent* mSelected = nullptr;
    DeclarativeUI::BaseView* mRootView = nullptr;
    std::unique_ptr<SmartComponentMover> mMover;
    std::unique_ptr<SmartComponentParamEditor> mParamEditor;
    std::unique_ptr<LogLevelEditor> mLogLevelEditor;
    std::unique_ptr<Button> mRebuild;
    std::unique_ptr<Button> mRepaintZones;
    std::unique_ptr<Button> mWidgetEditorButton;
    std::unique_ptr<juce::DocumentWindow> mWidgetEditor;
    IPresetManager* mPresetManager = nullptr;
    BasicShared* mEditorShared = nullptr;
};

class DebugWindow : public juce::DocumentWindow
{
public:
    DebugWindow(IPresetManager* presetManager, bool openWidgetEditor);
    ~DebugWindow() override;

    void SetCloseCallback(std::function<void()> callback) { mCloseCallback = std::move(callback); }
    void closeButtonPressed() override;
    DebugController& GetController() { return *mController; }

private:
    std::function<void()> mCloseCallback;
    // Destroyed first (before the window's other parts).
    std::unique_ptr<DebugController> mController;
};

// Lets the UI builder open this debug window (call once, before the first
// editor opens; the product does it with its element registrations).
void InstallDebugWindow();

} // namespace Korvane::JuceKorvaneLib::Debug
