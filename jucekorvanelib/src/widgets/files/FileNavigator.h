#pragma once
// "file_navigator": picks a file, several files or a folder with the system's
// file dialog. The chosen path goes into a data parameter of 256 bytes (the
// UTF-8 path, zero-filled) and out through the signals "FileChanged",
// "MultiFileChanged", "FolderChanged" (paths with forward slashes) and
// "FileChangedVoid". Buttons of the description open the dialogs through the
// slots "OpenFileBrowser", "OpenMultiFileBrowser" and "OpenFolderBrowser", or
// through a child named by "selector-name"; "UseDefaultPath" makes the
// dialogs start in the first existing "default-path" instead of where the
// parameter's path points.
//
// A path longer than the block (more than 255 bytes) reaches the parameter
// cut to its first 255 bytes; the signals carry the whole path.
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <boost/signals2/signal.hpp>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/IViewControlled.h"

namespace Korvane::JuceKorvaneLib {

class FileNavigator : public DeclarativeUI::SmartComponent,
                      public DeclarativeUI::IViewControlled,
                      public DeclarativeUI::ISmartComponentListener
{
public:
    // The size of the path block of the bound parameter.
    static constexpr std::size_t kPathBlockSize = 256;
    static constexpr const char* kDefaultFileTitle = "Please select a file to load...";
    static constexpr const char* kDefaultMultiFileTitle = "Please select one or multiple files to load...";
    static constexpr const char* kDefaultFolderTitle = "Please select a folder to load...";

    FileNavigator(const std::string& name, const std::string& filePatterns,
                  DeclarativeUI::IParameterControllerGenerator* generator, int paramId);
    ~FileNavigator() override;

    // "file_navigator": "param", "wildcard", "default-path" (several),
    // "file-navigator-title", "multifile-navigator-title", "selector-name".
    static FileNavigator* Create(const XmlNode* node, const std::string& name, DeclarativeUI::SShared& shared);

    // Each opens its dialog; `done` (optional) hears whether a choice was
    // accepted once the dialog has answered. Signals only with notify.
    virtual void OpenFileDialog(bool notify, std::function<void(bool)> done = {});
    virtual void OpenMultiFileDialog(bool notify, std::function<void(bool)> done = {});
    virtual void OpenFolderDialog(bool notify, std::function<void(bool)> done = {});

    void UpdateAfterChildrenLoading() override;
    void UpdateViewFromModel(int paramId) override;
    using DeclarativeUI::ISmartComponentListener::onSmartComponentClicked;
    void onSmartComponentClicked(DeclarativeUI::SmartComponent* component) override;

    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;
    using IViewControlled::RegisterSignalImpl;
    using IViewControlled::RegisterSlotImpl;

    // The block a path is stored as: its first kPathBlockSize - 1 bytes,
    // zero-filled to kPathBlockSize.
    static std::vector<uint8_t> PathBlock(const std::string& utf8Path);

    void SetDefaultFolder(const juce::File& folder) { mDefaultFolder = folder; }
    void SetTitles(const std::string& file, const std::string& multiFile);
    void SetSelectorName(const std::string& name) { mSelectorName = name; }
    void SetUseDefaultPath(bool use) { mUseDefaultPath = use; }

    const juce::File& GetDefaultFolder() const { return mDefaultFolder; }
    const juce::File& GetCurrentLocation() const { return mCurrentLocation; }
    const std::string& GetFilePatterns() const { return mFilePatterns; }
    const std::string& GetLastChosenPath() const { return mLastChosenPath; }
    bool GetUseDefaultPath() const { return mUseDefaultPath; }
    // Where the next dialog starts.
    juce::File GetStartLocation() const;

private:
    using StringSignal = boost::signals2::signal<void(const std::string&)>;
    using VoidSignal = boost::signals2::signal<void()>;

    void Launch(const std::string& title, int flags, std::function<void(const std::vector<std::string>&)> done);
    bool AcceptSingle(const std::vector<std::string>& paths, bool wantFolder, bool notify);
    bool AcceptMultiple(const std::vector<std::string>& paths, bool notify);
    // The bound parameter takes the path's block (a longer path is cut).
    void StorePath(const std::string& utf8Path);
    bool IsBound() const { return GetParamIdFromIdx(0) != -1; }
    static void Fire(const std::unique_ptr<StringSignal>& signal, const std::string& text);

    SmartComponent* mSelector = nullptr;
    std::string mSelectorName;
    std::string mFileTitle = kDefaultFileTitle;
    std::string mMultiFileTitle = kDefaultMultiFileTitle;
    std::string mFolderTitle = kDefaultFolderTitle;
    juce::File mDefaultFolder;
    juce::File mCurrentLocation;
    std::string mFilePatterns;
    std::string mLastChosenPath;
    bool mUseDefaultPath = false;
    std::unique_ptr<StringSignal> mFileChanged;
    std::unique_ptr<StringSignal> mMultiFileChanged;
    std::unique_ptr<StringSignal> mFolderChanged;
    std::unique_ptr<VoidSignal> mFileChangedVoid;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

}  // namespace Korvane::JuceKorvaneLib
