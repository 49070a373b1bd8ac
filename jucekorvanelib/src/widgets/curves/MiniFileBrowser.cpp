/*
 * Offers files from configured folders in a popup menu, together with save, delete and open
 * entries, and tells listeners which file is current. Create reads the child elements into an
 * ordered option list, InitAfterAllGUILoaded then finds the popups that the entries need, and
 * mouseDown rebuilds the menu from the options. A chosen file goes through the virtual
 * SetCurrentFile to ApplyCurrentFile, which stores the path, fires the signals and sets the text.
 * The controlled variant writes a bound data parameter instead and applies the path when
 * UpdateViewFromModel reports it. Files are written by whoever listens to SaveFile, not here.
 */
#include "jucekorvanelib/widgets/curves/MiniFileBrowser.h"

#include <algorithm>
#include <cctype>

#include <boost/filesystem.hpp>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "jucekorvanelib/DeclarativeUI/MenuRunner.h"
#include "jucekorvanelib/DeclarativeUI/ParametersAttributes.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Preset/PresetNameValidity.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/dialogs/MessagePopup.h"
#include "jucekorvanelib/dialogs/TextInputPopup.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"
#include "jucekorvanelib/widgets/text/TextBox.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = boost::filesystem;

namespace {

constexpr const char* kSource = "jucekorvanelib/src/widgets/MiniFileBrowser";

// Paths are compared as plain strings in mFileList, so they need one separator style; otherwise
// StepFile would not find the current file in the list.
std::string Slashes(std::string path)
{
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

std::string Lower(std::string text)
{
    // The character goes in as unsigned char because std::tolower is undefined for negative
    // values, which a plain char can hold for non-ASCII bytes.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

// The lower-case extension (with its dot) of a path made of the text.
std::string ExtensionOf(const std::string& text)
{
    // A pattern such as "*.WAV" gives ".wav", the form in which ScanFolder compares extensions.
    return Lower(fs::path(text).extension().string());
}

// One runner is shared by the browsers of the process. It starts empty, and OpenFileChooser then
// falls back to RunToolkitChooser.
MiniFileBrowser::FileChooserRunner& ChooserRunner()
{
    static MiniFileBrowser::FileChooserRunner runner;
    return runner;
}

// The editor's file chooser, kept alive until it answers.
void RunToolkitChooser(const std::string& title, const std::string& pattern, std::function<void(std::string)> done)
{
    LaunchFileChooser({title, pattern, {}},
                      juce::FileBrowserComponent::openMode | juce::FileBrowserComponent::canSelectFiles,
                      [done = std::move(done)](const std::vector<std::string>& paths) {
                          // An empty list or an empty first path means that nothing was chosen,
                          // and done is not called.
                          if (!paths.empty() && !paths.front().empty())
                              done(paths.front());
                      });
}

}  // namespace

// The shared pointer is kept only until InitAfterAllGUILoaded, which clears it after the popups
// have been looked up.
MiniFileBrowser::MiniFileBrowser(const std::string& name, DeclarativeUI::SShared* shared)
    : ComboboxView(name), mShared(shared)
{
    RegisterSlot<void(const std::string&)>("SetFile", [this](const std::string& text) {
        // "prev" and "next" are commands in this slot; other text is taken as a file name to look
        // for in the folders.
        if (text == "prev" || text == "next")
            StepFile(text == "next");
        else
            SetFileByName(text);
    });
    RegisterSlot<void(const std::string&)>("SetFilePath", [this](const std::string& path) {
        boost::system::error_code ec;
        // A path that does not exist leaves the current file as it is. An existing one is applied
        // directly, without passing through the virtual SetCurrentFile.
        if (fs::exists(path, ec))
            ApplyCurrentFile(path);
    });
    // Clears the announced names and the display but keeps mCurrentFile, and FilePathChanged does
    // not fire.
    RegisterSlot<void()>("ResetFileName", [this] {
        Fire(mFileNameWithExtensionChanged, {});
        Fire(mFileNameChanged, {});
        SetDisplayedName({});
    });
}

MiniFileBrowser::~MiniFileBrowser() = default;

void MiniFileBrowser::SetFileChooserRunner(FileChooserRunner runner)
{
    ChooserRunner() = std::move(runner);
}

// Turns one child element into one option. The order of the children is the order of the menu
// entries, and also the order in which SetFileByName searches the folders. mExtensions must be
// filled beforehand, since "save_as" reads it.
void MiniFileBrowser::ParseOption(const XmlNode* child, const std::string& samplesFolder, DeclarativeUI::SShared& shared)
{
    const std::string element = DeclarativeUI::NodeNameOf(child);
    auto flag = [&](const char* attribute) { return GetBoolAttribute(attribute, child, nullptr, false, shared.mNumericConstants); };
    auto text = [&](const char* attribute, const char* fallback) {
        const XmlAttribute* a = DeclarativeUI::OwnAttribute(child, attribute);
        return a != nullptr ? shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants)
                            : std::string(fallback);
    };
    Option option;
    if (element == "folder") {
        const std::string path = shared.GetRequiredAttribute("path", child, nullptr, "MiniFileBrowser");
        const fs::path base(flag("is-sample-path") ? samplesFolder : shared.mResourcesFolder);
        // An absolute path is used as it stands, while a relative one is placed under the samples
        // folder or the resources folder, depending on "is-sample-path".
        const fs::path folder = fs::path(path).is_absolute() ? fs::path(path) : base / path;
        option.kind = Option::kFolder;
        option.flags = (flag("is-read-only") ? Option::kReadOnly : 0) |
                       (flag("create-if-doesnt-exist") ? Option::kCreateIfMissing : 0) |
                       (flag("dont-show-in-list") ? Option::kHidden : 0);
        boost::system::error_code ec;
        if (!fs::exists(folder, ec)) {
            // A missing folder with the create flag is accepted but not created yet;
            // AddFolderToMenu does that when the menu first needs it.
            if ((option.flags & Option::kCreateIfMissing) == 0)
                throw CException("MiniFileBrowser : folder path " + folder.string() +
                                     " doesn't exist. Add create-if-doesnt-exist=\"1\" to this node to force creating "
                                     "the folder at runtime.",
                                 kSource, 498);
        } else if (!fs::is_directory(folder, ec)) {
            throw CException("MiniFileBrowser : folder path " + folder.string() + " is not a directory.", kSource, 501);
        }
        option.text = Slashes(folder.string());
    } else if (element == "separator") {
        option.kind = Option::kSeparator;
    } else if (element == "save") {
        option.kind = Option::kSave;
        option.text = text("text", "Save");
    } else if (element == "save_as") {
        option.kind = Option::kSaveAs;
        option.text = text("text", "Save as...");
        // With exactly one extension configured, new files get that one. With none or several the
        // choice would be ambiguous, so the element has to name it.
        option.extension = mExtensions.size() == 1
                               ? mExtensions.front()
                               : ExtensionOf(shared.GetRequiredAttribute("extension", child, nullptr, "MiniFileBrowser"));
    } else if (element == "delete") {
        option.kind = Option::kDelete;
        option.text = text("text", "Delete");
    } else if (element == "open") {
        option.kind = Option::kOpen;
        option.text = text("text", "Open...");
    } else if (element == "multiple_params" || element == "params") {
        // These children hold parameters and not menu entries, so no option is added for them.
        return;
    } else {
        throw CException("MiniFileBrowser : invalid sub-node " + element, kSource, 533);
    }
    mOptions.push_back(std::move(option));
}

MiniFileBrowser* MiniFileBrowser::Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared)
{
    const XmlNode* style = shared.GetStyle(node);
    const std::string samplesFolder = shared.mSampleFolderSource ? shared.mSampleFolderSource() : std::string();
    std::vector<std::string> extensions;
    if (const XmlAttribute* a = FindAttribute("extension", node, style)) {
        std::vector<std::string> pieces;
        SplitString(shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants), pieces, ";");
        // Empty pieces, as in "wav;;aif" or after a trailing semicolon, are dropped. An empty
        // entry in the list would stop it from meaning "no filter".
        for (const std::string& piece : pieces)
            if (!piece.empty())
                extensions.push_back(ExtensionOf(piece));
    }
    DeclarativeUI::ParametersAttributes params = DeclarativeUI::GetParametersAttributes(node, name, shared, "param");
    std::unique_ptr<MiniFileBrowser> browser;
    // With no parameter given in any form the plain browser is enough, and it keeps the current
    // file only in its own field.
    if (params.ids.empty() && params.mainId == -1 && params.mainName.empty()) {
        browser = std::make_unique<MiniFileBrowser>(name, &shared);
    } else {
        DeclarativeUI::ParamList list;
        list.generator = shared.mControllerGenerator;
        if (params.ids.empty()) {
            list.ids = {params.mainId};
            // A single main parameter takes the first role, "file-path"; the file name role then
            // has no parameter of its own.
            list.names = {MiniFileBrowserControlled::RoleNames()[0]};
        } else {
            list = DeclarativeUI::ParamList(std::move(params));
        }
        browser = std::make_unique<MiniFileBrowserControlled>(name, &shared, shared.mControllerGenerator, list);
    }
    // Has to come before the children are parsed, because ParseOption takes the "save_as"
    // extension from this list.
    browser->mExtensions = extensions;
    DeclarativeUI::ForEachMacroItem(
        node, shared, [&](const XmlNode* child) { browser->ParseOption(child, samplesFolder, shared); }, 0);
    if (const XmlAttribute* a = FindAttribute("empty-selection-text", node, style))
        browser->mEmptySelectionText = shared.ResolveText(DeclarativeUI::AttributeText(a), shared.mStringConstants);
    SetComboboxViewAttributes(*browser, node, shared);
    // The unique_ptr frees the browser if parsing a child throws; from here on the caller holds
    // the pointer.
    return browser.release();
}

// The popups are found by name among the loaded components, so this can only run once the whole
// interface exists. A configuration that could not work is reported here, not at the first click.
void MiniFileBrowser::InitAfterAllGUILoaded()
{
    ComboboxView::InitAfterAllGUILoaded();
    auto has = [this](int32_t kind) {
        return std::any_of(mOptions.begin(), mOptions.end(), [kind](const Option& o) { return o.kind == kind; });
    };
    if (mShared != nullptr) {
        if (has(Option::kSaveAs)) {
            mTextInputPopup = dynamic_cast<TextInputPopup*>(mShared->mComponents.count("TextInputPopup") != 0
                                                                ? mShared->mComponents.at("TextInputPopup")
                                                                : nullptr);
            if (mTextInputPopup == nullptr)
                throw CException("Mandatory component TextInputPopup not found", kSource, 123);
            // Save as needs a folder it may write to, so at least one folder option must lack the
            // read-only flag.
            const bool writable = std::any_of(mOptions.begin(), mOptions.end(), [](const Option& o) {
                return o.kind == Option::kFolder && (o.flags & Option::kReadOnly) == 0;
            });
            if (!writable)
                throw CException("[MiniFileBrowser] You're adding a SaveAs option but all folders are read only.",
                                 kSource, 131);
        }
        const auto it = mShared->mComponents.find("MessagePopup");
        mMessagePopup = it != mShared->mComponents.end() ? dynamic_cast<MessagePopup*>(it->second) : nullptr;
        // The message popup is mandatory only for the delete entry. Save as uses it when present,
        // to ask before replacing a file.
        if (mMessagePopup == nullptr && has(Option::kDelete))
            throw CException("Mandatory component MessagePopup not found", kSource, 141);
    }
    mShared = nullptr;
    // Fills the file list once at start, so GetFileList has content before the menu is opened.
    RescanFolders();
}

// Creates a signal the first time its name is asked for, so signals that nobody uses stay null and
// Fire skips them. Names not known here go to the base class.
bool MiniFileBrowser::RegisterSignalImpl(const std::string& name)
{
    std::unique_ptr<StringSignal>* member = nullptr;
    if (name == "FileNameChanged")
        member = &mFileNameChanged;
    else if (name == "FileNameWithExtensionChanged")
        member = &mFileNameWithExtensionChanged;
    else if (name == "FilePathChanged")
        member = &mFilePathChanged;
    else if (name == "SaveFile")
        member = &mSaveFile;
    if (member == nullptr)
        return ComboboxView::RegisterSignalImpl(name);
    // A repeated request keeps the existing signal and its connections and still returns true.
    if (*member == nullptr) {
        *member = std::make_unique<StringSignal>();
        RegisterSignal<void(const std::string&)>(name, member->get());
    }
    return true;
}

void MiniFileBrowser::Fire(std::unique_ptr<StringSignal>& signal, const std::string& text)
{
    if (signal != nullptr)
        (*signal)(text);
}

// Puts files whose stem is exactly "Default" first and orders the rest by their full path. The
// comparison is by bytes, so "Z.wav" comes before "a.wav".
bool MiniFileBrowser::IsBeforeInList(const std::string& a, const std::string& b)
{
    const bool aDefault = fs::path(a).stem().string() == "Default";
    const bool bDefault = fs::path(b).stem().string() == "Default";
    if (aDefault != bDefault)
        return aDefault;
    return a < b;
}

std::vector<std::string> MiniFileBrowser::GetFileList() const
{
    return {mFileList.begin(), mFileList.end()};
}

// Lists the matching files directly inside the folder, without going into subfolders. The files
// always go into mFileList; with a menu, each one also gets an item and an action under the same
// id.
void MiniFileBrowser::ScanFolder(const std::string& folder, MenuBuild* menu)
{
    boost::system::error_code ec;
    if (!fs::is_directory(folder, ec))
        return;
    std::vector<std::string> files;
    // The error-code forms keep an unreadable folder from throwing: the loop ends at the first
    // error and the files found so far are used.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        boost::system::error_code sec;
        if (!fs::is_regular_file(it->status(sec)))
            continue;
        const std::string extension = Lower(it->path().extension().string());
        // An empty extension list lets files of any type through.
        if (!mExtensions.empty() && std::find(mExtensions.begin(), mExtensions.end(), extension) == mExtensions.end())
            continue;
        files.push_back(Slashes(it->path().string()));
    }
    std::sort(files.begin(), files.end(), IsBeforeInList);
    for (const std::string& file : files) {
        mFileList.insert(file);
        if (menu == nullptr)
            continue;
        const int id = menu->nextId++;
        menu->menu.addItem(id, juce::String::fromUTF8(fs::path(file).stem().string().c_str()));
        // The path is captured by value, because the files vector is gone by the time the action
        // runs.
        menu->actions[id] = [this, file] { SetCurrentFile(file); };
    }
}

// Hidden folders are included here, unlike in the menu, so stepping with "prev" and "next" also
// reaches their files.
void MiniFileBrowser::RescanFolders()
{
    mFileList.clear();
    for (const Option& o : mOptions)
        if (o.kind == Option::kFolder)
            ScanFolder(o.text, nullptr);
}

void MiniFileBrowser::AddFolderToMenu(const Option& option, MenuBuild& menu)
{
    boost::system::error_code ec;
    const bool exists = fs::exists(option.text, ec);
    if (exists && fs::is_directory(option.text, ec)) {
        ScanFolder(option.text, &menu);
        return;
    }
    // create_directories returns true only when it really made a directory, so a failure falls
    // through to the log line. The new folder is scanned like an existing one.
    if (!exists && (option.flags & Option::kCreateIfMissing) != 0 && fs::create_directories(option.text, ec)) {
        ScanFolder(option.text, &menu);
        return;
    }
    KLOG("gui", kLogError, "[MiniFileBroswer] Trying to read in an invalid path ", option.text);
}

// Deleting is offered only for a file that lies directly in a folder not marked read-only. A file
// picked through the chooser from somewhere else does not qualify.
bool MiniFileBrowser::CanDeleteCurrentFile() const
{
    if (mCurrentFile.empty())
        return false;
    const fs::path parent = fs::path(mCurrentFile).parent_path();
    for (const Option& o : mOptions) {
        if (o.kind != Option::kFolder || (o.flags & Option::kReadOnly) != 0)
            continue;
        boost::system::error_code ec;
        // Compares the directories themselves and not their spelling, so a symbolic link or a
        // relative form still matches. An error, for example because one of them no longer exists,
        // counts as no match.
        if (fs::equivalent(parent, o.text, ec) && !ec)
            return true;
    }
    return false;
}

// Builds the menu anew on each press, so files added or removed since the last time are taken into
// account. Items and actions share an id from one counter, and the id returned by the menu selects
// the action.
void MiniFileBrowser::mouseDown(const juce::MouseEvent& e)
{
    mFileList.clear();
    MenuBuild build;
    for (const Option& o : mOptions) {
        auto item = [&](std::function<void()> action) {
            const int id = build.nextId++;
            build.menu.addItem(id, juce::String::fromUTF8(o.text.c_str()));
            build.actions[id] = std::move(action);
        };
        switch (o.kind) {
        case Option::kFolder:
            // A hidden folder is skipped here but still serves as a place to save, to delete from
            // and to search by name.
            if ((o.flags & Option::kHidden) == 0)
                AddFolderToMenu(o, build);
            break;
        case Option::kSeparator:
            build.menu.addSeparator();
            break;
        case Option::kSave:
            // Saving needs a current file to save to, so the entry is left out while there is
            // none.
            if (!mCurrentFile.empty())
                item([this] { Save(); });
            break;
        case Option::kSaveAs:
            item([this, extension = o.extension] { SaveAs(extension); });
            break;
        case Option::kDelete:
            if (CanDeleteCurrentFile())
                item([this] { AskDeleteCurrentFile(); });
            break;
        case Option::kOpen:
            item([this] { OpenFileChooser(); });
            break;
        default:
            break;
        }
    }
    juce::PopupMenu::Options options = juce::PopupMenu::Options().withTargetComponent(this);
    // The look and feel of the nearest ancestor that has one (else the default).
    build.menu.setLookAndFeel(&getLookAndFeel());
    const int chosen = DeclarativeUI::RunPopupMenu(build.menu, options);
    // The menu took the release: the press ends as the pointer leaving.
    mouseExit(e);
    // A result without an entry in the map, as when no item was chosen, runs nothing.
    if (const auto it = build.actions.find(chosen); it != build.actions.end())
        it->second();
}

// For "/kits/Kick.wav" the signals carry the full path, then "Kick.wav", then "Kick", and the
// display shows "Kick". An empty path clears the selection and sends empty texts. The field is set
// first, so a listener that asks the browser for its file gets the new one.
void MiniFileBrowser::ApplyCurrentFile(const std::string& path)
{
    mCurrentFile = Slashes(path);
    const fs::path p(mCurrentFile);
    Fire(mFilePathChanged, mCurrentFile);
    Fire(mFileNameWithExtensionChanged, mCurrentFile.empty() ? std::string() : p.filename().string());
    Fire(mFileNameChanged, mCurrentFile.empty() ? std::string() : p.stem().string());
    SetDisplayedName(mCurrentFile.empty() ? std::string() : p.stem().string());
}

// The virtual step between a user's choice and ApplyCurrentFile, which the controlled browser
// overrides to go through its parameter.
void MiniFileBrowser::SetCurrentFile(const std::string& path)
{
    ApplyCurrentFile(path);
}

void MiniFileBrowser::SetDisplayedName(const std::string& text)
{
    SetDisplayedText(text.empty() ? mEmptySelectionText : text);
}

void MiniFileBrowser::Save()
{
    Fire(mSaveFile, mCurrentFile);
}

void MiniFileBrowser::SaveAs(const std::string& extension)
{
    if (mTextInputPopup == nullptr)
        return;
    TextInputPopup& popup = *mTextInputPopup;
    popup.SetTitleText("Save As");
    popup.SetMessageText({});
    if (TextBox* entry = popup.GetTextEntry()) {
        entry->SetInputRestrictions(mMaxNameLength, kNameCharacters);
        entry->SetTextBoxText(mCurrentFile.empty() ? std::string() : fs::path(mCurrentFile).stem().string());
    }
    // The popup is a shared component, so its callbacks, text and title are set again before each
    // opening. What another user of it left there would otherwise still apply.
    popup.SetCancelCallback({});
    popup.SetTextCallback([this, extension](const std::string& name) { return ConfirmSaveAs(name, extension); });
    popup.OpenComponent();
}

// Returns false when the name is rejected. It returns true once the save was done or handed to the
// replace question, where the Ok button completes it.
bool MiniFileBrowser::ConfirmSaveAs(const std::string& name, const std::string& extension)
{
    if (name.empty() || GetNameValidity(name) != NameValidity::Valid ||
        CheckFileNameCharacters(name) != kFileNameCharactersValid)
        return false;
    std::string target;
    // The loop does not stop at the first match, so the last writable folder in the option order
    // receives the file.
    for (const Option& o : mOptions)
        if (o.kind == Option::kFolder && (o.flags & Option::kReadOnly) == 0)
            target = o.text;
    // The extension already has its dot, so it is simply appended: "Pad" and ".wav" in "/user"
    // give "/user/Pad.wav".
    const std::string file = Slashes((fs::path(target) / (name + extension)).string());
    boost::system::error_code ec;
    if (fs::exists(file, ec) && mMessagePopup != nullptr) {
        mMessagePopup->Reset(IMessagePopup::Save);
        mMessagePopup->SetTitleText("Save As");
        mMessagePopup->SetMessageText("File '" + name + "' already exists. Do you want to replace it?");
        // The callback runs after this method has returned, so it keeps its own copy of the path.
        mMessagePopup->SetupButton(0, "Ok", [this, file] {
            Fire(mSaveFile, file);
            SetCurrentFile(file);
            return true;
        }, true);
        mMessagePopup->SetupButton(1, "Cancel", [] { return true; }, true);
        mMessagePopup->OpenComponent();
        return true;
    }
    // SaveFile fires before the file becomes current, so its listeners have run by the time the
    // new path is announced.
    Fire(mSaveFile, file);
    SetCurrentFile(file);
    return true;
}

void MiniFileBrowser::AskDeleteCurrentFile()
{
    if (mMessagePopup == nullptr)
        return;
    mMessagePopup->Reset(IMessagePopup::Delete);
    mMessagePopup->SetMessageText("Are you sure you want to remove this file?");
    mMessagePopup->SetupButton(0, "Ok", [this] {
        boost::system::error_code ec;
        // remove returns false without an error when the file was already gone, and sets ec when
        // it could not be removed; both cases are logged.
        if (!fs::remove(mCurrentFile, ec) || ec)
            KLOG("MiniFileBrowser", kLogError, "Failed to remove file", mCurrentFile, "Error code:", ec.message());
        ApplyCurrentFile({});
        return true;
    }, true);
    mMessagePopup->SetupButton(1, "Cancel", [] { return true; }, true);
    mMessagePopup->OpenComponent();
}

void MiniFileBrowser::OpenFileChooser()
{
    std::string pattern;
    for (const std::string& extension : mExtensions)
        pattern += (pattern.empty() ? "*" : ";*") + extension;
    if (pattern.empty())
        pattern = "*";
    // The chooser may answer after the browser has been deleted. The SafePointer is null by then,
    // and the answer is dropped.
    juce::Component::SafePointer<MiniFileBrowser> self(this);
    auto done = [self](std::string path) {
        if (self != nullptr && !path.empty())
            self->SetCurrentFile(Slashes(path));
    };
    if (ChooserRunner())
        ChooserRunner()("Find a file", pattern, done);
    else
        RunToolkitChooser("Find a file", pattern, done);
}

// Moves through the files of the configured folders and wraps at both ends: with a, b and c, next
// from c is a and previous from a is c.
void MiniFileBrowser::StepFile(bool next)
{
    // The menu clears the list and refills it from the visible folders only, so it is rebuilt from
    // all folder options before stepping.
    RescanFolders();
    if (mFileList.size() < 2)
        return;
    const auto it = mFileList.find(mCurrentFile);
    std::string chosen;
    // A current file outside the list, or none at all, starts at the first file for next and at
    // the last for previous.
    if (it == mFileList.end()) {
        chosen = next ? *mFileList.begin() : *mFileList.rbegin();
    } else if (next) {
        const auto after = std::next(it);
        chosen = after == mFileList.end() ? *mFileList.begin() : *after;
    } else {
        chosen = it == mFileList.begin() ? *mFileList.rbegin() : *std::prev(it);
    }
    SetCurrentFile(chosen);
}

void MiniFileBrowser::SetFileByName(const std::string& text)
{
    for (const Option& o : mOptions) {
        if (o.kind != Option::kFolder)
            continue;
        // The text is joined to the folder as it is, so it has to include the extension. The first
        // folder that holds it wins, and without a match the current file stays.
        const fs::path candidate = fs::path(o.text) / text;
        boost::system::error_code ec;
        if (fs::exists(candidate, ec)) {
            SetCurrentFile(Slashes(candidate.string()));
            return;
        }
    }
}

// ---- the controlled browser ----

const std::vector<std::string>& MiniFileBrowserControlled::RoleNames()
{
    // The order matters: Create gives a single parameter the role at index 0.
    static const std::vector<std::string> names{"file-path", "file-name"};
    return names;
}

MiniFileBrowserControlled::MiniFileBrowserControlled(const std::string& name, DeclarativeUI::SShared* shared,
                                                     DeclarativeUI::IParameterControllerGenerator* generator,
                                                     const DeclarativeUI::ParamList& params)
    : MiniFileBrowser(name, shared),
      IViewControlledWithParamList(generator, this, params.WithParamNames(RoleNames()), 2)
{
    // An id of -1 means that the role has no parameter. Paths and names are stored as blocks of
    // text, which is why a bound parameter must be of the data kind.
    if (FilePathId() != -1 && !IsParamData(FilePathId()))
        throw CException("MiniFileBrowser : file path param must be a data.", kSource, 411);
    if (FileNameId() != -1 && !IsParamData(FileNameId()))
        throw CException("MiniFileBrowser : file name param must be a data.", kSource, 413);
}

std::string MiniFileBrowserControlled::DataText(int id)
{
    const DeclarativeUI::DataView data = GetParameterController(id)->GetData();
    if (data.data == nullptr || data.size <= 0)
        return {};
    std::string text(reinterpret_cast<const char*>(data.data), static_cast<std::size_t>(data.size));
    // The text ends at the first zero byte or at the block's size, whichever comes first, so the
    // block needs no terminator. Four bytes 'a', 'b', 0, 0 give "ab".
    if (const auto end = text.find('\0'); end != std::string::npos)
        text.resize(end);
    return text;
}

void MiniFileBrowserControlled::SetCurrentFile(const std::string& path)
{
    if (FilePathId() != -1)
        SetParamDataFromString(FilePathId(), path, true);
    else
        MiniFileBrowser::SetCurrentFile(path);
}

// Reached from ApplyCurrentFile through the virtual call, so applying a path also stores its stem
// in the file name parameter when there is one.
void MiniFileBrowserControlled::SetDisplayedName(const std::string& text)
{
    if (FileNameId() != -1)
        SetParamDataFromString(FileNameId(), text, true);
    else
        MiniFileBrowser::SetDisplayedName(text);
}

// Uses ApplyCurrentFile and the base display instead of the overrides above, which would write the
// reported value straight back to its own parameter. The tests for -1 keep a role without a
// parameter from matching.
void MiniFileBrowserControlled::UpdateViewFromModel(int paramId)
{
    if (paramId == FilePathId() && paramId != -1) {
        ApplyCurrentFile(DataText(paramId));
    } else if (paramId == FileNameId() && paramId != -1) {
        // The base's display: an empty name shows the empty-selection text.
        MiniFileBrowser::SetDisplayedName(DataText(paramId));
    }
}

namespace {
// The controlled browser's role list is built when the module loads.
[[maybe_unused]] const bool kMiniFileBrowserNamesBuilt = (MiniFileBrowserControlled::RoleNames(), true);
}  // namespace

}  // namespace Korvane::JuceKorvaneLib
