/*
 * Turns drags of files or folders over a component into a visual highlight and a drop into
 * signals. The attributes are read once into a plain struct, with a wildcard translated to a
 * regular expression, and each drag is checked against them on disk before it is accepted. The
 * look saved after the children are loaded is what the end of a drag puts back, so that step has
 * to run before the first drag. Signals exist only once somebody has registered for them, and a
 * drop skips the others.
 */
#include "jucekorvanelib/widgets/files/FileDropTarget.h"

#include <sys/stat.h>

#include <juce_gui_basics/juce_gui_basics.h>

#include "basictools/CException.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/graphics/AColour.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"
#include "jucekorvanelib/widgets/panels/OpenGLRenderedSmartComponent.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kSource = "jucekorvanelib/src/widgets/files/FileDropTarget.cpp";

enum class ItemKind { Missing, File, Folder, Special };

// stat follows symbolic links, so a link counts as what it points to and a dangling link is
// Missing. Special covers the rest, such as devices and pipes.
ItemKind KindOf(const juce::String& path)
{
    struct stat st {};
    if (::stat(path.toRawUTF8(), &st) != 0)
        return ItemKind::Missing;
    if (S_ISREG(st.st_mode))
        return ItemKind::File;
    if (S_ISDIR(st.st_mode))
        return ItemKind::Folder;
    return ItemKind::Special;
}

}  // namespace

std::string FileDropTarget::WildcardToRegex(const std::string& wildcard)
{
    // The characters that need handling; others are copied as they are. ';', '*' and '?' must stay
    // in this list, or they would never reach their own branches below. Example: "*.wav;*.aif"
    // becomes ".*\.wav|.*\.aif".
    static const std::string kSpecial = "\\^.$()[]*+?/;";
    std::string out;
    for (char c : wildcard) {
        if (kSpecial.find(c) == std::string::npos)
            out += c;
        else if (c == ';')
            out += '|';
        else if (c == '*')
            out += ".*";
        else if (c == '?')
            out += '.';
        else {
            out += '\\';
            out += c;
        }
    }
    return out;
}

FileDropTarget::Attributes FileDropTarget::ReadAttributes(const XmlNode* node, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    Attributes a;
    // An absent attribute leaves the default from Attributes alone; for a present one the current
    // value is the fallback handed to GetBoolAttribute.
    auto flag = [&](const char* name, bool& member) {
        if (FindAttribute(name, node, style) != nullptr)
            member = GetBoolAttribute(name, node, style, member, shared.mNumericConstants);
    };
    flag("accept-file", a.acceptFiles);
    flag("accept-folder", a.acceptFolders);
    flag("accept-multiple", a.acceptMultiple);
    flag("use-bg-color", a.useBackgroundColour);
    flag("use-opengl-overlay", a.useOpenGLOverlay);
    auto text = [&](const char* name) -> std::optional<std::string> {
        const XmlAttribute* attribute = FindAttribute(name, node, style);
        if (attribute == nullptr)
            return std::nullopt;
        return shared.ResolveText(DeclarativeUI::AttributeText(attribute), shared.mStringConstants);
    };
    const std::optional<std::string> wildcard = text("wildcard");
    const std::optional<std::string> regex = text("regex");
    if (wildcard && !wildcard->empty() && regex && !regex->empty())
        throw CException("filedroptarget: pattern and regex are mutually exclusive.", kSource, 152);
    // Two non-empty patterns have already been refused, so at most one has text here. An empty
    // wildcard yields to a non-empty regex; in the other cases a wildcard that is present wins,
    // and the dereference of regex below is reached only when regex is set.
    const bool fromWildcard = wildcard.has_value() && !(regex && !regex->empty() && wildcard->empty());
    if (wildcard || regex) {
        const std::string source = fromWildcard ? *wildcard : *regex;
        const std::string expression = fromWildcard ? WildcardToRegex(source) : source;
        try {
            // The pattern is compiled here, while the element is being built, so a bad one is
            // reported with its source text and not during a drag.
            a.filter.emplace(expression, std::regex::ECMAScript | std::regex::icase);
        } catch (const std::regex_error& e) {
            throw CException(std::string(fromWildcard ? "Bad wildcard in filedroptarget: " : "Bad regex in filedroptarget: ") +
                                 "\"" + source + "\" : " + e.what(),
                             kSource, fromWildcard ? 165 : 158);
        }
        a.hasFilter = true;
    }
    if (const XmlAttribute* colour = FindAttribute("fg-color-drag", node, style))
        a.dragColour = AColour::GetColourFromAttribute(colour, shared).getARGB();
    if (auto dragText = text("drag-text"))
        a.dragText = *dragText;
    return a;
}

FileDropTarget* FileDropTarget::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    return new FileDropTarget(name, ReadAttributes(node, shared));
}

FileDropTarget::FileDropTarget(const std::string& name, Attributes attributes)
    : SmartComponentOver(name), mAttributes(std::move(attributes))
{
}

FileDropTarget::~FileDropTarget() = default;

void FileDropTarget::UpdateAfterChildrenLoading()
{
    ADrawable& d = GetCurrentDrawable();
    // The choice between background and foreground must match the one in SetHighlight; otherwise
    // the end of a drag would write the saved colour to the wrong place.
    mSavedColour = mAttributes.useBackgroundColour ? d.GetBackground().GetColour() : d.GetForeground().GetColour();
    mSavedText = GetText();
    // The null check keeps a second call from adding another overlay.
    if (!mAttributes.useOpenGLOverlay || mOverlay != nullptr)
        return;
    auto overlay = std::make_unique<OpenGLRenderedSmartComponent>(GetComponentName() + "_OpenGLOverlay");
    overlay->setBounds(getLocalBounds());
    ADrawable& od = overlay->GetCurrentDrawable();
    if (mAttributes.useBackgroundColour)
        od.SetBackgroundColour(juce::Colour(mAttributes.dragColour));
    else
        od.GetForeground().SetColour(juce::Colour(mAttributes.dragColour));
    overlay->SetText(mAttributes.dragText);
    addChildComponent(overlay.get());
    overlay->AttachToParentRenderContext();
    overlay->setVisible(false);
    mOverlay = overlay.get();
    // Ownership passes to the smart children here; mOverlay stays behind as a plain pointer. Until
    // the release, the unique_ptr frees the overlay if a step above throws.
    AddSmartChild(overlay.release());
}

bool FileDropTarget::AcceptsItem(const juce::String& path) const
{
    const ItemKind kind = KindOf(path);
    if (kind == ItemKind::Missing || kind == ItemKind::Special)
        return false;
    if (kind == ItemKind::File && !mAttributes.acceptFiles)
        return false;
    if (kind == ItemKind::Folder && !mAttributes.acceptFolders)
        return false;
    // The filter applies to files only; an accepted folder passes whatever its name. regex_match
    // must cover the full path, so "*.wav" matches "/a/kick.wav" while "kick.wav" alone does not.
    // The path is tested as the toolkit gives it, before its slashes are converted.
    if (kind == ItemKind::File && mAttributes.filter)
        return std::regex_match(path.toStdString(), *mAttributes.filter);
    return true;
}

bool FileDropTarget::isInterestedInFileDrag(const juce::StringArray& files)
{
    if (isCurrentlyBlockedByAnotherModalComponent())
        return false;
    if (!mAttributes.acceptFiles && !mAttributes.acceptFolders)
        return false;
    if (!mAttributes.acceptMultiple && files.size() > 1)
        return false;
    // One unacceptable item refuses the whole drag. Each item costs a stat call, as AcceptsItem
    // looks at the disk.
    for (const juce::String& path : files)
        if (!AcceptsItem(path))
            return false;
    return true;
}

void FileDropTarget::SetHighlight(juce::Colour colour, const std::string& text)
{
    ADrawable& d = GetCurrentDrawable();
    if (mAttributes.useBackgroundColour)
        d.SetBackgroundColour(colour);
    else
        d.GetForeground().SetColour(colour);
    SetText(text);
    repaint();
}

void FileDropTarget::fileDragEnter(const juce::StringArray&, int, int)
{
    // With an overlay the component's own colour and text are left untouched, so leaving the drag
    // only has to hide the overlay again.
    if (mOverlay != nullptr) {
        mOverlay->setVisible(true);
        return;
    }
    SetHighlight(juce::Colour(mAttributes.dragColour), mAttributes.dragText);
}

void FileDropTarget::fileDragExit(const juce::StringArray&)
{
    if (mOverlay != nullptr) {
        mOverlay->setVisible(false);
        return;
    }
    SetHighlight(mSavedColour, mSavedText);
}

void FileDropTarget::filesDropped(const juce::StringArray& files, int x, int y)
{
    // The toolkit may not call fileDragExit after a drop, so the highlight is removed here, before
    // a handler runs.
    fileDragExit(files);
    std::string joined;
    for (int i = 0; i < files.size(); ++i) {
        const std::string path = ForwardSlashes(files[i].toStdString());
        if (mFileDropped)
            (*mFileDropped)(path);
        if (mFileDroppedCoords)
            (*mFileDroppedCoords)(path, x, y);
        // The separator goes between the paths and not after the last: "/a.wav" and "/b.wav" give
        // "/a.wav;/b.wav".
        joined += (i == 0 ? "" : ";") + path;
    }
    if (mFileDroppedVoid)
        (*mFileDroppedVoid)();
    if (mMultipleFilesDropped)
        (*mMultipleFilesDropped)(joined);
}

// Creates a signal on the first request for its name and registers it with the base class. Later
// requests find it in place and just return true, so existing connections are kept. Names not
// known here go to the base class.
bool FileDropTarget::RegisterSignalImpl(const std::string& name)
{
    if (name == "FileDropped" || name == "MultipleFilesDropped") {
        auto& member = name == "FileDropped" ? mFileDropped : mMultipleFilesDropped;
        if (member == nullptr) {
            member = std::make_unique<StringSignal>();
            RegisterSignal<void(const std::string&)>(name, member.get());
        }
        return true;
    }
    if (name == "FileDroppedCoords") {
        if (mFileDroppedCoords == nullptr) {
            mFileDroppedCoords = std::make_unique<CoordsSignal>();
            RegisterSignal<void(const std::string&, int, int)>(name, mFileDroppedCoords.get());
        }
        return true;
    }
    if (name == "FileDroppedVoid") {
        if (mFileDroppedVoid == nullptr) {
            mFileDroppedVoid = std::make_unique<VoidSignal>();
            RegisterSignal<void()>(name, mFileDroppedVoid.get());
        }
        return true;
    }
    return SmartComponentOver::RegisterSignalImpl(name);
}

}  // namespace Korvane::JuceKorvaneLib
