/*
 * Builds the widget editor window from its GUI file and switches between its catalog and its
 * component and style editor. The window creates the root component first and then a builder
 * around it, and the build fills the component table in which the buttons and panels are looked up
 * by title. InitAfterAllGUILoaded turns these into two panel objects and starts listening to the
 * buttons. From then on a button click or a picked template shows one panel and hides the other.
 * Panels reach the table through the window's builder, so the builder has to outlive them.
 */
#include "jucekorvanelib/debug/WidgetEditor.h"

#include <filesystem>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/StringTools.h"
#include "basictools/SystemTools.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilder.h"
#include "jucekorvanelib/basics/BasicModel.h"
#include "jucekorvanelib/debug/WidgetEditorAdvancedPanel.h"
#include "jucekorvanelib/debug/WidgetEditorCatalogPanel.h"
#include "jucekorvanelib/widgets/buttons/ButtonRegistration.h"
#include "jucekorvanelib/widgets/layout/LayoutRegistration.h"
#include "jucekorvanelib/widgets/text/TextRegistration.h"

namespace Korvane::JuceKorvaneLib::Debug {

using DeclarativeUI::SmartComponent;

namespace {

constexpr const char* kEditorSource = "jucekorvanelib/src/debug/WidgetEditor";
constexpr const char* kPanelSource = "jucekorvanelib/src/debug/WidgetEditorPanel";


std::string NotFound(const std::string& title)
{
    return "Component \"" + title + "\" not found.";
}

} // namespace

// ------------------------------------------------------------------ panel

WidgetEditorPanel::WidgetEditorPanel(IPresetManager* presetManager, SmartComponent* panel, WidgetEditor& editor)
    : ISmartComponentListener("Widget Editor Catalog Listener"),
      mProductName(ProductNameFromModulePath(GetDyLibFullPath())),
      mPresetManager(presetManager),
      mPanel(panel),
      mEditor(editor)
{
}

void WidgetEditorPanel::Init(DeclarativeUI::SShared&)
{
    // Throws when the GUI has no component of this title, which also ends the initialisation of
    // the editor that called it.
    mSidePanel = FindComponent("side-panel");
}

void WidgetEditorPanel::Show(bool visible)
{
    // The side panel is hidden whether this panel is being shown or hidden, so no switch leaves it
    // open.
    if (mSidePanel != nullptr)
        mSidePanel->setVisible(false);
    if (mPanel != nullptr)
        mPanel->setVisible(visible);
}

SmartComponent* WidgetEditorPanel::FindComponent(const std::string& title) const
{
    BasicUIBuilder* builder = mEditor.GetWindow().GetBuilder();
    if (builder != nullptr) {
        const auto& components = builder->GetShared().mComponents;
        // A title stored with a null pointer counts as not found, so callers never receive null.
        if (auto it = components.find(title); it != components.end() && it->second != nullptr)
            return it->second;
    }
    throw CException(NotFound(title), kPanelSource, __LINE__);
}

// ------------------------------------------------------------------ editor

WidgetEditor::WidgetEditor(WidgetEditorWindow& window, IPresetManager* presetManager)
    : SmartComponent("Widget Editor Panel"),
      ISmartComponentListener("Widget Editor Panel Listener"),
      mWindow(window),
      mPresetManager(presetManager)
{
}

WidgetEditor::~WidgetEditor()
{
    // The panels go first, while the builder they search through still exists. The buttons are
    // null if initialisation stopped early, and then there is no listener to remove.
    mCatalog.reset();
    mAdvanced.reset();
    if (mTemplatesButton != nullptr)
        mTemplatesButton->RemoveListener(this);
    if (mAdvancedButton != nullptr)
        mAdvancedButton->RemoveListener(this);
}

void WidgetEditor::InitAfterAllGUILoaded()
{
    BasicUIBuilder* builder = mWindow.GetBuilder();
    if (builder == nullptr)
        return;
    DeclarativeUI::SShared& shared = builder->GetShared();
    auto lookUp = [&shared](const char* title) {
        auto it = shared.mComponents.find(title);
        if (it == shared.mComponents.end() || it->second == nullptr)
            throw CException(NotFound(title), kEditorSource, __LINE__);
        return it->second;
    };
    // All four titles are resolved before anything is created or stored. If one is missing, the
    // exception leaves both panels and both button pointers null, a state that the click handler,
    // OpenTemplate and the destructor all accept.
    SmartComponent* templatesButton = lookUp("open-templates-panel-button");
    SmartComponent* advancedButton = lookUp("open-advanced-editor-panel-button");
    SmartComponent* advancedPanel = lookUp("advanced-editor-panel");
    SmartComponent* catalogPanel = lookUp("catalog-panel");

    mAdvanced = std::make_unique<WidgetEditorAdvancedPanel>(mPresetManager, advancedPanel, *this);
    mAdvanced->Init(shared);
    mCatalog = std::make_unique<WidgetEditorCatalogPanel>(mPresetManager, catalogPanel, *this);
    mCatalog->Init(shared);

    mTemplatesButton = templatesButton;
    mAdvancedButton = advancedButton;
    mTemplatesButton->AddListener(this);
    mAdvancedButton->AddListener(this);

    // The catalog is the panel seen first.
    mCatalog->Show(true);
    mAdvanced->Show(false);
}

void WidgetEditor::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr || mCatalog == nullptr || mAdvanced == nullptr)
        return;
    if (component == mTemplatesButton) {
        mCatalog->Show(true);
        mAdvanced->Show(false);
    } else if (component == mAdvancedButton) {
        mAdvanced->Show(true);
        mCatalog->Show(false);
    }
}

void WidgetEditor::OpenTemplate(const TemplateTexts& texts)
{
    if (mCatalog == nullptr || mAdvanced == nullptr)
        return;
    mAdvanced->Show(true);
    mCatalog->Show(false);
    // No file of an earlier component stays attached to a template.
    mAdvanced->EraseAll();
    // Follows the same sequence as loading a picked component from the debug window: erase, fill,
    // refresh the fields, render the preview.
    mAdvanced->SetTexts(texts.component, texts.styles);
    mAdvanced->RefreshFields();
    mAdvanced->RenderPreview();
}

// ------------------------------------------------------------------ window

std::string WidgetEditorWindow::DefaultGuiFilePath()
{
    // The folder is joined without a separator, so it must already end with one.
    return Resources::GetInstance().GetResourcesFolder() + "gui_xml\\gui-widget-editor-generated.xml";
}

WidgetEditorWindow::WidgetEditorWindow(bool alwaysBehind, IPresetManager* presetManager)
    : juce::DocumentWindow("Widget Editor", juce::Colour::fromString("FF1b1b20"), juce::DocumentWindow::allButtons,
                           true),
      mGuiFilePath(DefaultGuiFilePath()),
      mPresetManager(presetManager)
{
    setAlwaysOnTop(!alwaysBehind);
    mContent = std::make_unique<WidgetEditor>(*this, presetManager);
    // The builder must be stored before the build starts: InitAfterAllGUILoaded returns without
    // making panels while GetBuilder() is null. The element kinds are registered before the build
    // as well, so that the GUI file can use them.
    mBuilder = std::make_unique<BasicUIBuilder>(mContent.get());
    RegisterButtonElements(mBuilder->GetElementRegistry());
    RegisterTextElements(mBuilder->GetElementRegistry());
    RegisterLayoutElements(mBuilder->GetElementRegistry());

    const bool isGuiXmlOK = mBuilder->BuildUIFromXML(mGuiFilePath, nullptr);
    // Holds the line number of the condition just below, for the log. Keep the two lines adjacent,
    // or the logged number will point elsewhere.
    const int checkLine = __LINE__ + 1;
    if (isGuiXmlOK) {
        mBuilt = true;
        AttachGUI();
        centreWithSize(getWidth(), getHeight());
        return;
    }
    // A failed build doesn't throw. The window stays alive without content and IsBuilt() stays
    // false, so the caller has to ask; GetEditor() still works, but its panels may be null.
    CLog::Log("gui", kLogError, "Condition failed  => ", "isGuiXmlOK");
    CLog::Log("gui", kLogError, "in file : ", std::filesystem::path(__FILE__).filename().string(), ":", checkLine);
    CLog::Log("gui", kLogError, "Build ui failed for file ", mGuiFilePath);
}

WidgetEditorWindow::~WidgetEditorWindow()
{
    // The window drops its pointer to the content before the content dies, and the content goes
    // before the builder because its panels and button listeners are released in its destructor.
    clearContentComponent();
    mContent.reset();
    mBuilder.reset();
}

void WidgetEditorWindow::AttachGUI()
{
    // The window first fits itself around the size the GUI file gives the
    // content; the content then takes the window's whole size, and the window
    // fits itself around that in turn.
    mContent->setVisible(true);
    setContentNonOwned(mContent.get(), true);
    mContent->setBounds(0, 0, getWidth(), getHeight());
}

// Without a callback the close button does nothing; the window never closes itself.
void WidgetEditorWindow::closeButtonPressed()
{
    // The callback may delete this window: it runs from a copy.
    if (auto callback = mCloseCallback)
        callback();
}

} // namespace Korvane::JuceKorvaneLib::Debug
