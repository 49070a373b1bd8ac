/*
 * Loads the XML of one component and the predefined styles it uses, lets the user edit and page
 * through them, and passes them to a previewer or back to their files. LoadComponent or SetTexts
 * fill the stored texts and sources, and RefreshFields then copies them into the widgets. Return
 * takes the edited boxes back into the stored texts and renders those, whereas Save reads the box
 * directly. mStyleTexts and mStyleSources run in parallel and mStyleIndex selects the current
 * entry in both. Init has to come before the methods that touch widgets, because the widget
 * pointers are null until then.
 */
#include "jucekorvanelib/debug/WidgetEditorAdvancedPanel.h"

#include <set>

#include "basictools/CException.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "basictools/Resources.h"
#include "jucekorvanelib/debug/GuiFileSave.h"
#include "jucekorvanelib/widgets/buttons/Button.h"
#include "jucekorvanelib/widgets/text/TextBox.h"
#include "platform/PathConversion.h"

namespace Korvane::JuceKorvaneLib::Debug {

using DeclarativeUI::SmartComponent;

namespace {

constexpr const char* kAdvancedErrorSource = "jucekorvanelib/src/debug/WidgetEditorPanel";

// A null result and a component of another type end in the same exception, so a pointer obtained
// here can be used without a further null check.
template <class T>
T* FindAs(const WidgetEditorPanel& panel, const std::string& title)
{
    auto* typed = dynamic_cast<T*>(panel.FindComponent(title));
    if (typed == nullptr)
        throw CException("Component \"" + title + "\" not found.", kAdvancedErrorSource, __LINE__);
    return typed;
}

// A null box is ignored, and empty text is set plainly instead of going through the colouring.
void ShowCode(CodeBox* box, const std::string& text)
{
    if (box == nullptr)
        return;
    if (text.empty())
        box->SetText("");
    else
        box->SetColouredCode(text);
}

} // namespace

WidgetEditorAdvancedPanel::WidgetEditorAdvancedPanel(IPresetManager* presetManager, SmartComponent* panel,
                                                     WidgetEditor& editor)
    : WidgetEditorPanel(presetManager, panel, editor)
{
}

WidgetEditorAdvancedPanel::~WidgetEditorAdvancedPanel()
{
    // The previewer works on mPreview, so it is released before anything else is taken down.
    mPreviewer.reset();
    // The pointers are still null if Init was not called, and some of them are if a look-up in
    // Init threw part-way, hence the check on each one.
    for (Button* button : {mComponentSave, mStylePrevious, mStyleNext, mStyleSave, mEraseAll})
        if (button != nullptr)
            button->RemoveListener(this);
    for (CodeBox* box : {mComponentEditor, mStyleEditor})
        if (box != nullptr)
            box->GetEditor().removeListener(this);
}

void WidgetEditorAdvancedPanel::Init(DeclarativeUI::SShared& shared)
{
    WidgetEditorPanel::Init(shared);
    mPreview = FindComponent("widget-previewer");
    mPreviewer = std::make_unique<WidgetPreviewer>(mPresetManager, mPreview);
    mComponentEditor = FindAs<CodeBox>(*this, "component-editor");
    mComponentFile = FindComponent("component-editor-filename");
    mComponentSave = FindAs<Button>(*this, "component-editor-save");
    mStyleEditor = FindAs<CodeBox>(*this, "style-editor");
    mStyleCount = FindComponent("style-editor-button-notifications");
    mStyleFile = FindComponent("style-editor-filename");
    mStylePrevious = FindAs<Button>(*this, "style-editor-previous");
    mStyleNext = FindAs<Button>(*this, "style-editor-next");
    mStyleSave = FindAs<Button>(*this, "style-editor-save");
    mEraseAll = FindAs<Button>(*this, "erase-all-button");

    mPreview->SetTextColour(juce::Colour(0xFFD3D3D3u));
    // Registration starts after the last look-up. A missing widget throws earlier, so none of
    // these boxes or buttons is then left with this panel as a listener.
    for (CodeBox* box : {mComponentEditor, mStyleEditor})
        box->GetEditor().addListener(this);
    for (Button* button : {mComponentSave, mStylePrevious, mStyleNext, mStyleSave, mEraseAll})
        button->AddListener(this);
    // Brings the panel to its empty state: paging, save and erase buttons stay hidden until
    // RefreshFields finds something for them to act on.
    EraseAll();
}

void WidgetEditorAdvancedPanel::EraseAll()
{
    ShowCode(mComponentEditor, "");
    ShowCode(mStyleEditor, "");
    mComponentFile->SetText("");
    mStyleFile->SetText("");
    // The casts give all entries one type. The list mixes SmartComponent and Button pointers, and
    // a braced list in a range-for needs a single element type.
    for (SmartComponent* c : {static_cast<SmartComponent*>(mStyleCount), static_cast<SmartComponent*>(mStylePrevious),
                              static_cast<SmartComponent*>(mStyleNext), static_cast<SmartComponent*>(mComponentSave),
                              static_cast<SmartComponent*>(mStyleSave), static_cast<SmartComponent*>(mEraseAll)})
        c->setVisible(false);
    mStyleTexts.clear();
    mComponentText.clear();
    mStyleSources.clear();
    // The index has to go back together with the lists, since it would otherwise point past the
    // end of the emptied mStyleTexts.
    mStyleIndex = 0;
    mPreview->DeleteAllChildren();
    mPreview->SetText(kNoWidgetToShow);
}

// The node in the result belongs to the parsed file handed back through document, so a caller
// keeps that document alive for as long as it reads the node.
DeclarativeUI::TitledNodeSearchResult WidgetEditorAdvancedPanel::FindInGuiFile(const std::string& title,
                                                                             const std::string& section,
                                                                             std::unique_ptr<XmlDocument>& document,
                                                                             BasicShared* shared) const
{
    // Titles written with constants match only with the editor's constants.
    DeclarativeUI::SShared none;
    return DeclarativeUI::FindTitledNodeInGuiFiles(Resources::GetInstance().GetResourcesFolder(),
                                                   mProductName + "_gui.xml", title, section, document,
                                                   shared != nullptr ? *shared : none, false, true);
}

// Styles are appended to the lists and nothing is cleared here, so a caller that wants the styles
// of this component alone empties the panel first, as EraseAll does.
void WidgetEditorAdvancedPanel::LoadComponent(const std::string& title, BasicShared* shared)
{
    std::unique_ptr<XmlDocument> document;
    const DeclarativeUI::TitledNodeSearchResult found = FindInGuiFile(title, "components", document, shared);
    // For an unknown title the source gets an empty file name. RefreshFields then does not show
    // the component's save button, and Save refuses to write.
    mComponentSource = {found.node != nullptr ? found.fileName : std::string(), found.loopValues};
    if (found.node == nullptr)
        return;
    mComponentText = XmlNodeToString(found.node);
    // The element and every element nested in it, depth first.
    std::vector<const XmlNode*> pending{found.node};
    while (!pending.empty()) {
        const XmlNode* element = pending.back();
        pending.pop_back();
        CollectStyles(element, shared);
        std::vector<const XmlNode*> children;
        for (const XmlNode* c = element->first_node(); c != nullptr; c = c->next_sibling())
            if (c->type() == rapidxml::node_element)
                children.push_back(c);
        // Children go on the stack in reverse so that the first child is popped first. For A with
        // children B and C, where B contains D, the order of visits is A, B, D, C, which is the
        // order in the XML text.
        pending.insert(pending.end(), children.rbegin(), children.rend());
    }
}

// Follows the parent chain of one element's style. If the element names "a" and that style is
// titled "a:b", "a" is stored, the name becomes "b", and "b" is looked up next; a title without a
// colon ends the chain. The set of taken names lasts for one call, so a style used by two elements
// is stored once for each of them.
void WidgetEditorAdvancedPanel::CollectStyles(const XmlNode* element, BasicShared* shared)
{
    std::string name = GetXmlStyleName(element);
    // A parent chain that comes back to a style already taken stops there.
    std::set<std::string> taken;
    while (!name.empty() && taken.insert(name).second) {
        std::unique_ptr<XmlDocument> document;
        const DeclarativeUI::TitledNodeSearchResult style =
            FindInGuiFile(name.substr(0, name.find(':')), "predefined-styles", document, shared);
        if (style.node != nullptr) {
            // Text and source are pushed together because paging and saving use the same index for
            // both lists.
            mStyleTexts.push_back(XmlNodeToString(style.node));
            mStyleSources.push_back({style.fileName, style.loopValues});
            // A style's reference is its own title ("name:parent").
            name = GetXmlStyleName(style.node);
        }
        // This also runs when the style was not found. The name is then still the element's own
        // reference, and a parent written in it is tried next.
        const auto colon = name.find(':');
        if (colon == std::string::npos)
            break;
        name = name.substr(colon + 1);
    }
}

void WidgetEditorAdvancedPanel::SetTexts(const std::string& componentText, const std::vector<std::string>& styleTexts)
{
    // An empty source marks the texts as belonging to no file, which is what keeps Save from
    // writing a template anywhere.
    SetTexts(componentText, {}, styleTexts, {});
}

// Replaces the stored texts without touching the widgets; RefreshFields has to follow before the
// new texts are seen. Entry i of styles describes entry i of styleTexts.
void WidgetEditorAdvancedPanel::SetTexts(const std::string& componentText, const Source& component,
                                         const std::vector<std::string>& styleTexts, const std::vector<Source>& styles)
{
    mComponentText = componentText;
    mComponentSource = component;
    mStyleTexts = styleTexts;
    mStyleSources = styles;
}

// This method shows widgets but hides none, so whatever an earlier component made visible stays
// until EraseAll runs. The style box gets the first style.
void WidgetEditorAdvancedPanel::RefreshFields()
{
    ShowCode(mComponentEditor, mComponentText);
    if (!mComponentSource.file.empty()) {
        mComponentFile->SetText(mComponentSource.file);
        mComponentSave->setVisible(true);
    }
    if (!mStyleTexts.empty()) {
        ShowCode(mStyleEditor, mStyleTexts.front());
        mStyleCount->SetText(std::to_string(mStyleTexts.size()));
        mStyleCount->setVisible(true);
        if (mStyleTexts.size() >= 2) {
            mStylePrevious->setVisible(true);
            mStyleNext->setVisible(true);
        }
    }
    // Tested apart from the texts: a template can have styles but no sources, and then gets paging
    // buttons without a save button.
    if (!mStyleSources.empty()) {
        mStyleFile->SetText(mStyleSources.front().file);
        mStyleSave->setVisible(true);
    }
    mEraseAll->setVisible(true);
}

// The index must be below mStyleTexts.size(), as it is not checked here. The sources are checked,
// since a template has texts without them.
void WidgetEditorAdvancedPanel::ShowStyleAtIndex()
{
    ShowCode(mStyleEditor, mStyleTexts[mStyleIndex]);
    if (mStyleIndex < mStyleSources.size())
        mStyleFile->SetText(mStyleSources[mStyleIndex].file);
}

void WidgetEditorAdvancedPanel::onSmartComponentClicked(SmartComponent* component, const juce::MouseEvent&)
{
    if (component == nullptr)
        return;
    if (component == mEraseAll) {
        EraseAll();
        if (mPanel != nullptr)
            mPanel->repaint();
    } else if (component == mStylePrevious) {
        // The index is unsigned, so stepping back from 0 would wrap to a huge value.
        if (mStyleIndex == 0)
            return;
        --mStyleIndex;
        ShowStyleAtIndex();
    } else if (component == mStyleNext) {
        // Adding 1 to the index avoids computing size() - 1, which would wrap for an empty list.
        // With three styles, index 2 gives 3 >= 3 and the click is ignored.
        if (mStyleIndex + 1 >= mStyleTexts.size())
            return;
        ++mStyleIndex;
        ShowStyleAtIndex();
    } else if (component == mComponentSave) {
        Save(true);
    } else if (component == mStyleSave) {
        Save(false);
    }
}

// Either box can send this, and both are read back. Paging shows the stored texts, so an edit to a
// style survives a page change once Return has stored it here. Showing the text again colours the
// edited version.
void WidgetEditorAdvancedPanel::textEditorReturnKeyPressed(juce::TextEditor&)
{
    // Without any style loaded there is no entry to store the box's text in.
    if (mStyleIndex < mStyleTexts.size()) {
        mStyleTexts[mStyleIndex] = mStyleEditor->GetEditor().getText().toStdString();
        ShowCode(mStyleEditor, mStyleTexts[mStyleIndex]);
    }
    mComponentText = mComponentEditor->GetEditor().getText().toStdString();
    ShowCode(mComponentEditor, mComponentText);
    RenderPreview();
}

void WidgetEditorAdvancedPanel::RenderPreview()
{
    // The loop variables come from the component's place in its file; those of the styles are not
    // passed on.
    if (mPreviewer != nullptr)
        mPreviewer->Render(mComponentText, mStyleTexts, mComponentSource.loopVariables);
}

// Writes what the box shows at this moment, including edits not yet confirmed with Return. The
// stored texts stay as they are.
SaveResult WidgetEditorAdvancedPanel::Save(bool component)
{
    std::string file;
    if (component)
        file = mComponentSource.file;
    else if (mStyleIndex < mStyleSources.size())
        file = mStyleSources[mStyleIndex].file;
    // Reached for templates, for a component that was not found and for a style index without a
    // source.
    if (file.empty())
        return {false, "No file to save into"};
    CodeBox* box = component ? mComponentEditor : mStyleEditor;
    const std::string text = box->GetEditor().getText().toStdString();
    return SaveElementIntoGuiFile(Platform::ToNativePath(Resources::GetInstance().GetResourcesFolder() + file), text);
}

} // namespace Korvane::JuceKorvaneLib::Debug
