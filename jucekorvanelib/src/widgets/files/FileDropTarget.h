#pragma once
// "filedroptarget": an area that accepts files or folders dragged from the
// file manager. While an acceptable drag hovers it shows the drag colour
// ("fg-color-drag", as background with "use-bg-color", else as foreground)
// and the "drag-text", or shows an OpenGL overlay ("use-opengl-overlay");
// a drop emits, per item, "FileDropped" (path) and "FileDroppedCoords"
// (path, x, y), then "FileDroppedVoid" and "MultipleFilesDropped" (the
// paths joined by ";"). "wildcard" (patterns separated by ";", "*" and "?"
// as usual) or "regex" filter the files over their whole path, ignoring
// letter case; "accept-file", "accept-folder" and "accept-multiple" say what
// may be dropped. Paths are reported with forward slashes.
#include <cstdint>
#include <memory>
#include <optional>
#include <regex>
#include <string>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/MouseGroups.h"

namespace Korvane::JuceKorvaneLib {

class OpenGLRenderedSmartComponent;

class FileDropTarget : public DeclarativeUI::SmartComponentOver, public juce::FileDragAndDropTarget
{
public:
    struct Attributes
    {
        bool acceptFiles = true;
        bool acceptFolders = false;
        bool acceptMultiple = false;
        bool useBackgroundColour = false;
        bool useOpenGLOverlay = false;
        std::optional<std::regex> filter;
        bool hasFilter = false;
        uint32_t dragColour = 0;
        std::string dragText;
    };

    // Throws CException for a wildcard and a regex both given, and for a
    // pattern that does not compile.
    static Attributes ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared);
    // The regular expression a wildcard stands for.
    static std::string WildcardToRegex(const std::string& wildcard);
    static FileDropTarget* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    FileDropTarget(const std::string& name, Attributes attributes);
    ~FileDropTarget() override;

    void UpdateAfterChildrenLoading() override;
    void PaintContent(juce::Graphics& g) override { SmartComponent::PaintContent(g); }

    bool isInterestedInFileDrag(const juce::StringArray& files) override;
    void fileDragEnter(const juce::StringArray& files, int x, int y) override;
    void fileDragExit(const juce::StringArray& files) override;
    void filesDropped(const juce::StringArray& files, int x, int y) override;

    bool RegisterSignalImpl(const std::string& name) override;

    const Attributes& GetAttributes() const { return mAttributes; }
    OpenGLRenderedSmartComponent* GetOverlay() const { return mOverlay; }
    // Whether one item passes the kind and filter rules.
    bool AcceptsItem(const juce::String& path) const;

private:
    using StringSignal = boost::signals2::signal<void(const std::string&)>;
    using CoordsSignal = boost::signals2::signal<void(const std::string&, int, int)>;
    using VoidSignal = boost::signals2::signal<void()>;

    void SetHighlight(juce::Colour colour, const std::string& text);

    Attributes mAttributes;
    juce::Colour mSavedColour;
    std::string mSavedText;
    OpenGLRenderedSmartComponent* mOverlay = nullptr;
    std::unique_ptr<StringSignal> mFileDropped;
    std::unique_ptr<CoordsSignal> mFileDroppedCoords;
    std::unique_ptr<VoidSignal> mFileDroppedVoid;
    std::unique_ptr<StringSignal> mMultipleFilesDropped;
};

}  // namespace Korvane::JuceKorvaneLib
