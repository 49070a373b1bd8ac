#pragma once
// A combobox-like file picker: it shows the name of the current file and,
// when pressed, a menu of every file its folders hold (a file named
// "Default" first in its folder) with save, save as, delete and open
// entries and separators, as its element's children order them. Choosing a
// file makes it current and announces it through named signals; "SaveFile"
// asks its owner to write a file (the browser writes nothing itself, it
// only deletes a file on confirmation). The controlled browser keeps the
// current path and the shown name in data parameters.
#include <cstdint>
#include <functional>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/IViewControlledWithParamList.h"
#include "jucekorvanelib/widgets/combobox/ComboboxView.h"

namespace Korvane::JuceKorvaneLib {

class MessagePopup;
class TextInputPopup;

class MiniFileBrowser : public ComboboxView
{
public:
    struct Option
    {
        enum Kind : int32_t { kFolder = 0, kSeparator = 1, kSave = 2, kSaveAs = 3, kDelete = 4, kOpen = 5 };
        enum Flags : int32_t { kReadOnly = 1, kCreateIfMissing = 2, kHidden = 4 };
        int32_t kind = kFolder;
        std::string text;
        std::string extension;
        int32_t flags = 0;
    };
    using StringSignal = boost::signals2::signal<void(const std::string&)>;
    // The name characters a "save as" name may hold, and their number.
    static constexpr const char* kNameCharacters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789._- (){}[]&'";
    static constexpr int kMaxNameLength = 32;
    // How the file chooser is shown: (title, pattern, what receives the
    // chosen full path, or nothing when the choice is dismissed).
    using FileChooserRunner =
        std::function<void(const std::string& title, const std::string& pattern, std::function<void(std::string)>)>;

    MiniFileBrowser(const std::string& name, DeclarativeUI::SShared* shared);
    ~MiniFileBrowser() override;

    // "mini_file_browser": a plain browser, or a controlled one when the
    // element names parameters.
    static MiniFileBrowser* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);
    // Tests and hosts without a desktop replace the toolkit's chooser.
    static void SetFileChooserRunner(FileChooserRunner runner);

    void mouseDown(const juce::MouseEvent& e) override;
    void InitAfterAllGUILoaded() override;
    bool RegisterSignalImpl(const std::string& name) override;

    virtual void Save();
    virtual void SaveAs(const std::string& extension);
    virtual void SetCurrentFile(const std::string& path);
    virtual void AskDeleteCurrentFile();
    virtual void OpenFileChooser();
    virtual void SetDisplayedName(const std::string& text);

    void ApplyCurrentFile(const std::string& path);
    void RescanFolders();
    // The validation of the "save as" name; false keeps the popup open.
    bool ConfirmSaveAs(const std::string& name, const std::string& extension);
    // Whether a comes before b in a folder's list.
    static bool IsBeforeInList(const std::string& a, const std::string& b);

    const std::vector<Option>& GetOptions() const { return mOptions; }
    const std::vector<std::string>& GetExtensions() const { return mExtensions; }
    const std::string& GetCurrentFile() const { return mCurrentFile; }
    std::vector<std::string> GetFileList() const;
    void SetEmptySelectionText(const std::string& text) { mEmptySelectionText = text; }

protected:
    // Nothing over the text: the drop-down icon is the view's own.
    void PaintOverlay(juce::Graphics&) override {}
    void Fire(std::unique_ptr<StringSignal>& signal, const std::string& text);
    DeclarativeUI::SShared* mShared = nullptr;

private:
    struct MenuBuild
    {
        juce::PopupMenu menu;
        std::map<int, std::function<void()>> actions;
        int nextId = 1;
    };
    void ParseOption(const XmlNode* child, const std::string& samplesFolder, DeclarativeUI::SShared& shared);
    void ScanFolder(const std::string& folder, MenuBuild* menu);
    void AddFolderToMenu(const Option& option, MenuBuild& menu);
    void StepFile(bool next);
    void SetFileByName(const std::string& text);
    bool CanDeleteCurrentFile() const;

    std::vector<Option> mOptions;
    std::set<std::string> mFileList;
    std::vector<std::string> mExtensions;
    TextInputPopup* mTextInputPopup = nullptr;
    MessagePopup* mMessagePopup = nullptr;
    std::string mCurrentFile;
    std::string mEmptySelectionText;
    int32_t mMaxNameLength = kMaxNameLength;
    std::unique_ptr<StringSignal> mFileNameChanged;
    std::unique_ptr<StringSignal> mFileNameWithExtensionChanged;
    std::unique_ptr<StringSignal> mFilePathChanged;
    std::unique_ptr<StringSignal> mSaveFile;
};

class MiniFileBrowserControlled : public MiniFileBrowser, public DeclarativeUI::IViewControlledWithParamList
{
public:
    // The roles of the parameter slots, in slot order.
    static const std::vector<std::string>& RoleNames();
    MiniFileBrowserControlled(const std::string& name, DeclarativeUI::SShared* shared,
                              DeclarativeUI::IParameterControllerGenerator* generator,
                              const DeclarativeUI::ParamList& params);

    void SetCurrentFile(const std::string& path) override;
    void SetDisplayedName(const std::string& text) override;
    void UpdateViewFromModel(int paramId) override;

    bool RegisterSignalImpl(const std::string& name) override { return MiniFileBrowser::RegisterSignalImpl(name); }
    bool RegisterSlotImpl(const std::string& name) override { return MiniFileBrowser::RegisterSlotImpl(name); }
    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;

    int FilePathId() const { return GetOrderedId(0); }
    int FileNameId() const { return GetOrderedId(1); }

private:
    std::string DataText(int id);
};

}  // namespace Korvane::JuceKorvaneLib
