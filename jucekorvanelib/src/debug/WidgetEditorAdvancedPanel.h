#pragma once
// The widget editor's component and style editor: the XML of one component
// and of each predefined style it uses, each in a code box; Return shows the
// edits in the live preview, the paging buttons go through the styles, and
// the save buttons write the component or the current style back into the
// GUI file it came from.
#include <memory>
#include <string>
#include <vector>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/debug/WidgetEditor.h"
#include "jucekorvanelib/debug/WidgetPreviewer.h"

namespace Korvane::JuceKorvaneLib {
class Button;
class CodeBox;
} // namespace Korvane::JuceKorvaneLib

namespace Korvane::JuceKorvaneLib::Debug {

struct SaveResult;

class WidgetEditorAdvancedPanel : public WidgetEditorPanel, public juce::TextEditor::Listener
{
public:
    // Where a text came from: its GUI file, relative to the resources
    // folder, and the loop variables at its place. Empty for a template.
    struct Source
    {
        std::string file;
        LoopVariables loopVariables;
    };

    WidgetEditorAdvancedPanel(IPresetManager* presetManager, DeclarativeUI::SmartComponent* panel,
                              WidgetEditor& editor);
    ~WidgetEditorAdvancedPanel() override;

    void Init(DeclarativeUI::SShared& shared) override;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component, const juce::MouseEvent& e) override;
    void textEditorReturnKeyPressed(juce::TextEditor& editor) override;

    void EraseAll();
    // Loads the component of that title from the product's GUI file (and the
    // files it includes), with every predefined style that it and its
    // nested elements use; `shared` (the running editor's, may be null)
    // resolves the titles.
    void LoadComponent(const std::string& title, BasicShared* shared);
    void RefreshFields();
    // Loads texts that come from no file (a template).
    void SetTexts(const std::string& componentText, const std::vector<std::string>& styleTexts);
    // Loads texts with the files they came from (one source per style).
    void SetTexts(const std::string& componentText, const Source& component, const std::vector<std::string>& styleTexts,
                  const std::vector<Source>& styles);
    // Writes the shown component (or the current style) into its file.
    SaveResult Save(bool component);
    void RenderPreview();

    WidgetPreviewer* GetPreviewer() const { return mPreviewer.get(); }
    const std::string& GetComponentText() const { return mComponentText; }
    const std::vector<std::string>& GetStyleTexts() const { return mStyleTexts; }
    const Source& GetComponentSource() const { return mComponentSource; }
    std::size_t GetStyleIndex() const { return mStyleIndex; }
    CodeBox* GetComponentEditor() const { return mComponentEditor; }
    CodeBox* GetStyleEditor() const { return mStyleEditor; }

private:
    void ShowStyleAtIndex();
    void CollectStyles(const XmlNode* element, BasicShared* shared);
    // The element of that title in a section of the product's GUI file (or of
    // a file it includes, in a loop or not).
    DeclarativeUI::TitledNodeSearchResult FindInGuiFile(const std::string& title, const std::string& section,
                                                        std::unique_ptr<XmlDocument>& document,
                                                        BasicShared* shared) const;

    DeclarativeUI::SmartComponent* mPreview = nullptr;
    CodeBox* mComponentEditor = nullptr;
    DeclarativeUI::SmartComponent* mComponentFile = nullptr;
    Button* mComponentSave = nullptr;
    CodeBox* mStyleEditor = nullptr;
    DeclarativeUI::SmartComponent* mStyleCount = nullptr;
    DeclarativeUI::SmartComponent* mStyleFile = nullptr;
    Button* mStylePrevious = nullptr;
    Button* mStyleNext = nullptr;
    Button* mStyleSave = nullptr;
    Button* mEraseAll = nullptr;

    Source mComponentSource;
    std::vector<Source> mStyleSources;
    std::string mComponentText;
    std::vector<std::string> mStyleTexts;
    std::size_t mStyleIndex = 0;
    std::unique_ptr<WidgetPreviewer> mPreviewer;
};

} // namespace Korvane::JuceKorvaneLib::Debug
