/*
 * Opens file, folder and multi-file dialogs for a component and hands the chosen paths on. The
 * three dialogs share one launch step that picks the title, patterns and start folder; the answer
 * is written to the bound parameter as a fixed-size block, checked, and then announced through
 * signals. In the other direction, a change of the parameter's data sets the location from which
 * the next dialog starts. Dialogs answer later, so a shared flag tells their callbacks whether the
 * navigator still exists. A dialog can be opened from code, by a slot or by a click on a named
 * child.
 */
#include "jucekorvanelib/widgets/files/FileNavigator.h"

#include <algorithm>
#include <cctype>
#include <optional>

#include <juce_gui_basics/juce_gui_basics.h>

#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"
#include "platform/KnownFolders.h"

namespace Korvane::JuceKorvaneLib {

namespace {

juce::File FileOf(const std::string& utf8Path)
{
    return juce::File(juce::String::fromUTF8(utf8Path.c_str()));
}

// True for an empty string too. The unsigned char matters, since isspace is undefined for negative
// values, which UTF-8 bytes can be as plain char.
bool IsBlank(const std::string& text)
{
    for (unsigned char c : text)
        if (!std::isspace(c))
            return false;
    return true;
}

}  // namespace

FileNavigator::FileNavigator(const std::string& name, const std::string& filePatterns,
                             DeclarativeUI::IParameterControllerGenerator* generator, int paramId)
    : SmartComponent(name),
      IViewControlled(generator, paramId, this),
      ISmartComponentListener(name + "_Listener"),
      mDefaultFolder(juce::File::getSpecialLocation(juce::File::userHomeDirectory)),
      mCurrentLocation(mDefaultFolder),
      mFilePatterns(filePatterns)
{
}

// Clears the flag that pending dialog callbacks hold a share of, so a late answer is dropped, and
// unhooks from the selector so that it keeps no pointer to a deleted listener.
FileNavigator::~FileNavigator()
{
    *mAlive = false;
    if (mSelector != nullptr)
        mSelector->RemoveListener(this);
}

FileNavigator* FileNavigator::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    const DeclarativeUI::ParametersAttributes params =
        DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    // Only the node's own "param" counts, as no style is passed; without it the id is 0.
    const int paramId = FindAttribute("param", node, nullptr) != nullptr ? params.mainId : 0;
    auto own = [&](const char* attribute) -> std::optional<std::string> {
        const XmlAttribute* a = DeclarativeUI::OwnAttribute(node, attribute);
        if (a == nullptr)
            return std::nullopt;
        return shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants);
    };
    std::string patterns = own("wildcard").value_or("*");
    // A blank wildcard is treated like a missing one, so the dialog shows all files.
    if (IsBlank(patterns))
        patterns = "*";
    // Held in a unique_ptr so that an exception while the texts below are resolved does not leak
    // it.
    std::unique_ptr<FileNavigator> navigator(
        new FileNavigator(name, patterns, shared.mControllerGenerator, paramId));

    // Has to come before the "default-path" loop, whose texts may use this constant. If the folder
    // cannot be found, the constant is left as it was.
    std::string programData;
    if (Platform::GetKnownFolder(Platform::KnownFolder::ProgramData, programData))
        shared.mStringConstants["__PROGRAM_DATA__"] = programData;

    // Walks the attributes by hand because "default-path" may be given several times as a list of
    // candidates. The first that exists wins; if none does, the user's home folder from the
    // constructor remains.
    for (const XmlAttribute* a = node->first_attribute(); a != nullptr; a = a->next_attribute()) {
        if (std::string_view(a->name(), a->name_size()) != "default-path")
            continue;
        const std::string path = shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants);
        const juce::File file = FileOf(path);
        if (!path.empty() && juce::File::isAbsolutePath(file.getFullPathName()) && file.exists()) {
            navigator->SetDefaultFolder(file);
            break;
        }
    }
    // One title serves both the file and the folder dialog.
    if (auto title = own("file-navigator-title")) {
        navigator->mFileTitle = *title;
        navigator->mFolderTitle = *title;
    }
    if (auto title = own("multifile-navigator-title"))
        navigator->mMultiFileTitle = *title;
    if (auto selector = own("selector-name"))
        navigator->mSelectorName = *selector;
    return navigator.release();
}

void FileNavigator::SetTitles(const std::string& file, const std::string& multiFile)
{
    mFileTitle = file;
    mFolderTitle = file;
    mMultiFileTitle = multiFile;
}

juce::File FileNavigator::GetStartLocation() const
{
    return mUseDefaultPath ? mDefaultFolder : mCurrentLocation;
}

void FileNavigator::UpdateAfterChildrenLoading()
{
    if (mSelectorName.empty())
        return;
    // A missing selector child is tolerated: mSelector stays null and clicks open nothing.
    mSelector = GetChild(mSelectorName, false);
    if (mSelector != nullptr)
        mSelector->AddListener(this);
}

void FileNavigator::onSmartComponentClicked(DeclarativeUI::SmartComponent* component)
{
    if (component != nullptr && component == mSelector)
        OpenFileDialog(true);
}

void FileNavigator::UpdateViewFromModel(int paramId)
{
    if (paramId == -1)
        return;
    DeclarativeUI::IParameterController* controller = GetParameterController(paramId);
    if (controller == nullptr || !controller->IsData())
        return;
    const DeclarativeUI::DataView data = controller->GetData();
    if (data.data == nullptr || data.size <= 0)
        return;
    const auto* chars = reinterpret_cast<const char*>(data.data);
    std::size_t length = 0;
    // The scan stops at the first zero byte or at the end of the data, so a block without a
    // terminator is not read past its size.
    while (length < static_cast<std::size_t>(data.size) && chars[length] != '\0')
        ++length;
    // An empty path keeps the previous location, so a cleared parameter does not move the start
    // folder.
    if (length == 0)
        return;
    mCurrentLocation = FileOf(std::string(chars, length));
}

// Makes a zero-filled block of constant size. At most kPathBlockSize - 1 bytes are copied, so at
// least one zero always ends the text, and a longer path is cut. Writing the full size each time
// also wipes the tail of a longer path stored before: "/ab" is 3 bytes followed by zeros only.
std::vector<uint8_t> FileNavigator::PathBlock(const std::string& utf8Path)
{
    std::vector<uint8_t> block(kPathBlockSize, 0);
    const std::size_t length = std::min(utf8Path.size(), kPathBlockSize - 1);
    std::copy_n(utf8Path.begin(), length, block.begin());
    return block;
}

void FileNavigator::StorePath(const std::string& utf8Path)
{
    if (!IsBound())
        return;
    const std::vector<uint8_t> block = PathBlock(utf8Path);
    // The view points into the local block, which lives only until this method returns.
    SetParamData(GetParamIdFromIdx(0), DeclarativeUI::DataView{block.data(), static_cast<int32_t>(block.size())}, true);
}

void FileNavigator::Fire(const std::unique_ptr<StringSignal>& signal, const std::string& text)
{
    if (signal != nullptr)
        (*signal)(text);
}

void FileNavigator::Launch(const std::string& title, int flags,
                           std::function<void(const std::vector<std::string>&)> done)
{
    FileChooserRequest request;
    request.title = title;
    request.filters = mFilePatterns;
    const juce::File start = GetStartLocation();
    // The dialog starts in a folder, so a location that is a file is replaced by its parent:
    // "/a/kick.wav" starts in "/a".
    request.start = (start.existsAsFile() ? start.getParentDirectory() : start).getFullPathName().toStdString();
    // The callbacks passed in capture this, so the flag must be tested before done runs. It is
    // captured as a shared pointer and outlives the navigator; if the navigator is gone, done is
    // not called at all.
    LaunchFileChooser(request, flags, [alive = mAlive, done = std::move(done)](const std::vector<std::string>& paths) {
        if (*alive)
            done(paths);
    });
}

void FileNavigator::OpenFileDialog(bool notify, std::function<void(bool)> done)
{
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles;
    Launch(mFileTitle, flags, [this, notify, done = std::move(done)](const std::vector<std::string>& paths) {
        // A cancelled dialog gives no paths. The test comes first because AcceptSingle reads
        // paths.front(); the parameter then stays unchanged and done still hears false.
        const bool accepted = !paths.empty() && AcceptSingle(paths, false, notify);
        if (done)
            done(accepted);
    });
}

void FileNavigator::OpenFolderDialog(bool notify, std::function<void(bool)> done)
{
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectDirectories;
    Launch(mFolderTitle, flags, [this, notify, done = std::move(done)](const std::vector<std::string>& paths) {
        const bool accepted = !paths.empty() && AcceptSingle(paths, true, notify);
        if (done)
            done(accepted);
    });
}

void FileNavigator::OpenMultiFileDialog(bool notify, std::function<void(bool)> done)
{
    const int flags = juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles |
                      juce::FileBrowserComponent::canSelectMultipleItems;
    Launch(mMultiFileTitle, flags, [this, notify, done = std::move(done)](const std::vector<std::string>& paths) {
        const bool accepted = !paths.empty() && AcceptMultiple(paths, notify);
        if (done)
            done(accepted);
    });
}

// Needs at least one path and uses only the first. The path is stored before it is checked, so the
// parameter receives it even when the result is false; an empty path thereby clears the parameter
// as well as mLastChosenPath.
bool FileNavigator::AcceptSingle(const std::vector<std::string>& paths, bool wantFolder, bool notify)
{
    const std::string path = ForwardSlashes(paths.front());
    StorePath(path);
    if (path.empty()) {
        mLastChosenPath.clear();
        return false;
    }
    const juce::File file = FileOf(path);
    // Refuses a path that does not exist or is of the other kind, such as a folder when a file was
    // asked for.
    if (!file.exists() || file.isDirectory() != wantFolder)
        return false;
    mLastChosenPath = path;
    if (notify) {
        Fire(wantFolder ? mFolderChanged : mFileChanged, path);
        if (mFileChangedVoid)
            (*mFileChangedVoid)();
    }
    return true;
}

bool FileNavigator::AcceptMultiple(const std::vector<std::string>& paths, bool notify)
{
    // The parameter holds a single path, so only the first of the selection is stored; the full
    // list travels in the signal.
    StorePath(ForwardSlashes(paths.front()));
    std::string joined;
    for (const std::string& path : paths) {
        // One folder in the selection refuses all of it, and no signal is sent.
        if (FileOf(path).isDirectory())
            return false;
        // Each path ends with ";", the last one too: "/a.wav" and "/b.wav" give "/a.wav;/b.wav;".
        joined += ForwardSlashes(path) + ";";
    }
    if (notify) {
        Fire(mMultiFileChanged, joined);
        if (mFileChangedVoid)
            (*mFileChangedVoid)();
    }
    return true;
}

bool FileNavigator::RegisterSignalImpl(const std::string& name)
{
    // The three signals with a path share one type, so the name only selects the member and the
    // creation below is written once.
    std::unique_ptr<StringSignal>* member = nullptr;
    if (name == "FileChanged")
        member = &mFileChanged;
    else if (name == "MultiFileChanged")
        member = &mMultiFileChanged;
    else if (name == "FolderChanged")
        member = &mFolderChanged;
    if (member != nullptr) {
        if (*member == nullptr) {
            *member = std::make_unique<StringSignal>();
            RegisterSignal<void(const std::string&)>(name, member->get());
        }
        return true;
    }
    if (name == "FileChangedVoid") {
        if (mFileChangedVoid == nullptr) {
            mFileChangedVoid = std::make_unique<VoidSignal>();
            RegisterSignal<void()>(name, mFileChangedVoid.get());
        }
        return true;
    }
    return SmartComponent::RegisterSignalImpl(name);
}

// The slots open their dialogs with notify set, so an accepted choice also fires the signals.
// UseDefaultPath takes a number: 1 starts dialogs in the default folder, 0 or less in the current
// location.
bool FileNavigator::RegisterSlotImpl(const std::string& name)
{
    if (name == "OpenFileBrowser")
        RegisterSlot<void()>(name, [this] { OpenFileDialog(true); });
    else if (name == "OpenMultiFileBrowser")
        RegisterSlot<void()>(name, [this] { OpenMultiFileDialog(true); });
    else if (name == "OpenFolderBrowser")
        RegisterSlot<void()>(name, [this] { OpenFolderDialog(true); });
    else if (name == "UseDefaultPath")
        RegisterSlot<void(int)>(name, [this](int v) { SetUseDefaultPath(v > 0); });
    else
        return SmartComponent::RegisterSlotImpl(name);
    return true;
}

}  // namespace Korvane::JuceKorvaneLib
