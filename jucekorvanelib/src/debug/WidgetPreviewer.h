#pragma once
// The preview of one GUI component before its XML goes back into a GUI file:
// the component's text, with the texts of the predefined styles it uses put in
// place of its "predefined-style" attributes, becomes a small components
// document, built with a new product UI builder into the preview component
// and centred there.
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib {
class BasicShared;
class IPresetManager;
namespace DeclarativeUI {
class SmartComponent;
class UIBuilder;
}
} // namespace Korvane::JuceKorvaneLib

namespace Korvane::JuceKorvaneLib::Debug {

// The fixed pieces of a preview document.
inline constexpr const char* kPreviewOpening = R"(<components title="GUI" x="0" y="0" w="PW" h="PH">)";
inline constexpr const char* kPreviewClosing =
    R"(<smartcomponent title="Toolbar_bottom_BG" x="0" y="0" w="PW" h="PH" hide="1" /> </components>)";
// With nothing to preview the document holds one message: its element (left
// open, ending with a blank), its text and the element's close, in that order.
inline constexpr const char* kPreviewMessageElement =
    R"(<smartcomponent title="message" center-x="PW/2" center-y="PH/2" w="FILL" h="20" text-color="BABABA" font-size="20" )";
inline constexpr const char* kPreviewMessageText = R"(text="No widget to show")";
inline constexpr const char* kPreviewElementClose = "/>";
inline constexpr const char* kNoWidgetToShow = "No widget to show";
inline constexpr const char* kPreviewNotAvailable = "Preview not available";

using LoopVariables = std::map<std::string, std::string>;

// The bare attributes of one printed predefined-style element: without its
// element name, its "title" attribute and its "/>".
std::string StripStyleElement(const std::string& styleText);

// The attributes of the style `name` and of its parents, nearest first. A
// parent chain that comes back to a style already on it stops there; the
// names of the chain are then written to `loop` ("a -> b -> a").
std::string ComposeStyleAttributes(const std::string& name, const std::vector<std::string>& styleTexts,
                                   std::string* loop = nullptr);

// The first child element of `components` is placed at the centre of the
// preview: its first "x" and "y" after its first attribute become
// center-x="PW/2" and center-y="PH/2".
void CenterPreviewRoot(XmlDocument& document, XmlNode* components);

struct PreviewText
{
    std::string text;
    // Empty unless a style chain looped.
    std::string styleLoop;
};

// The preview document's text. `shared` (the running editor's context, may
// be null) gives the constants put in the text and resolves it.
PreviewText MakePreviewText(const std::string& componentText, const std::vector<std::string>& styleTexts,
                            const LoopVariables& loopVariables, const BasicShared* shared);

class WidgetPreviewer
{
public:
    // The preset manager makes the previews' builders and gives the running
    // editor's builder, whose constants go into the previewed text; without
    // a builder from it a preview is not available.
    WidgetPreviewer(IPresetManager* presetManager, DeclarativeUI::SmartComponent* preview);
    ~WidgetPreviewer();
    WidgetPreviewer(const WidgetPreviewer&) = delete;
    WidgetPreviewer& operator=(const WidgetPreviewer&) = delete;

    void Render(const std::string& componentText, const std::vector<std::string>& styleTexts,
                const LoopVariables& loopVariables);
    // The parsed document, or none after a parse error (shown in the preview).
    std::unique_ptr<XmlDocument> MakePreviewDocument(const std::string& componentText,
                                                     const std::vector<std::string>& styleTexts,
                                                     const LoopVariables& loopVariables);

    DeclarativeUI::UIBuilder* GetBuilder() const { return mBuilder.get(); }
    const std::string& GetProductName() const { return mProductName; }
    // The product's GUI file that previews are built against: the resources
    // folder's file named after the product.
    std::string GetProductGuiFile() const;

private:
    std::string mProductName;
    IPresetManager* mPresetManager = nullptr;
    std::unique_ptr<DeclarativeUI::UIBuilder> mBuilder;
    DeclarativeUI::SmartComponent* mPreview = nullptr;
    std::string mStyleLoop;
};

} // namespace Korvane::JuceKorvaneLib::Debug
