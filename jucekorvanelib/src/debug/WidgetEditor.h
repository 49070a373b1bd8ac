#pragma once
// The widget editor: a window of its own, opened from the debug window,
// whose GUI is built with the basic stand-alone model from its own GUI file.
// It holds two panels, one shown at a time: the template catalog and the
// component and style editor; two buttons switch between them.
#include <functional>
#include <memory>
#include <string>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/SmartComponent.h"

namespace Korvane::JuceKorvaneLib {
class BasicUIBuilder;
class IPresetManager;
namespace DeclarativeUI {
class SShared;
}
} // namespace Korvane::JuceKorvaneLib

namespace Korvane::JuceKorvaneLib::Debug {

class WidgetEditor;
class WidgetEditorAdvancedPanel;
class WidgetEditorCatalogPanel;
class WidgetEditorWindow;
struct TemplateTexts;

// The base of both panels: the component of the window's GUI that holds the
// panel's controls, and the side panel hidden whenever a panel changes.
class WidgetEditorPanel : public DeclarativeUI::ISmartComponentListener
{
public:
    WidgetEditorPanel(IPresetManager* presetManager, DeclarativeUI::SmartComponent* panel, WidgetEditor& editor);
    ~WidgetEditorPanel() override = default;

    virtual void Init(DeclarativeUI::SShared& shared);
    virtual void Show(bool visible);
    // The component of the window's GUI with that title; throws when none.
    DeclarativeUI::SmartComponent* FindComponent(const std::string& title) const;

    DeclarativeUI::SmartComponent* GetPanelComponent() const { return mPanel; }
    DeclarativeUI::SmartComponent* GetSidePanel() const { return mSidePanel; }
    const std::string& GetProductName() const { return mProductName; }

protected:
    std::string mProductName;
    IPresetManager* mPresetManager = nullptr;
    DeclarativeUI::SmartComponent* mPanel = nullptr;
    WidgetEditor& mEditor;
    DeclarativeUI::SmartComponent* mSidePanel = nullptr;
};

// The root component of the window's GUI.
class WidgetEditor : public DeclarativeUI::SmartComponent, public DeclarativeUI::ISmartComponentListener
{
public:
    WidgetEditor(WidgetEditorWindow& window, IPresetManager* presetManager);
    ~WidgetEditor() override;

    // Creates the panels once every component of the window's GUI exists.
    void InitAfterAllGUILoaded() override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;

    WidgetEditorWindow& GetWindow() const { return mWindow; }
    // Shows the component and style editor with a template picked in the
    // catalog.
    void OpenTemplate(const TemplateTexts& texts);

    WidgetEditorCatalogPanel* GetCatalogPanel() const { return mCatalog.get(); }
    WidgetEditorAdvancedPanel* GetAdvancedPanel() const { return mAdvanced.get(); }
    DeclarativeUI::SmartComponent* GetTemplatesButton() const { return mTemplatesButton; }
    DeclarativeUI::SmartComponent* GetAdvancedButton() const { return mAdvancedButton; }

private:
    WidgetEditorWindow& mWindow;
    IPresetManager* mPresetManager = nullptr;
    DeclarativeUI::SmartComponent* mTemplatesButton = nullptr;
    DeclarativeUI::SmartComponent* mAdvancedButton = nullptr;
    // Destroyed in this order: the catalog, then the component and style
    // editor.
    std::unique_ptr<WidgetEditorAdvancedPanel> mAdvanced;
    std::unique_ptr<WidgetEditorCatalogPanel> mCatalog;
};

class WidgetEditorWindow : public juce::DocumentWindow
{
public:
    // With `alwaysBehind` false the window stays in front of other windows.
    WidgetEditorWindow(bool alwaysBehind, IPresetManager* presetManager);
    ~WidgetEditorWindow() override;

    // The window's own GUI file, below the resources folder.
    static std::string DefaultGuiFilePath();

    void SetCloseCallback(std::function<void()> callback) { mCloseCallback = std::move(callback); }
    void closeButtonPressed() override;
    // Puts the built content into the window.
    void AttachGUI();

    const std::string& GetGuiFilePath() const { return mGuiFilePath; }
    WidgetEditor& GetEditor() const { return *mContent; }
    // Null only while the window is being made.
    BasicUIBuilder* GetBuilder() const { return mBuilder.get(); }
    bool IsBuilt() const { return mBuilt; }

private:
    std::function<void()> mCloseCallback;
    std::string mGuiFilePath;
    IPresetManager* mPresetManager = nullptr;
    std::unique_ptr<BasicUIBuilder> mBuilder;
    // Destroyed first.
    std::unique_ptr<WidgetEditor> mContent;
    bool mBuilt = false;
};

} // namespace Korvane::JuceKorvaneLib::Debug
