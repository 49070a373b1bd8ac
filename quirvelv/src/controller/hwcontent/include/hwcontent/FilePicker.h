#pragma once
// "file-picker": the slot "Open" shows the system's file dialog (open, or
// save when the element's "mode" is "save"); every chosen file is emitted
// on "FilePicked" as its full path in UTF-8. The dialog sits behind a small
// interface so that tests choose the files.
#include <boost/signals2/signal.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "jucekorvanelib/Utils/XMLUtils.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class SShared;
}

// An asynchronous file dialog.
class IFileChooser
{
public:
    virtual ~IFileChooser() = default;
    // flags: JUCE's FileBrowserComponent flags. done gets the chosen full
    // paths (none when cancelled).
    virtual void Launch(int flags, std::function<void(const std::vector<std::string>&)> done) = 0;
};

// JUCE's FileChooser, native dialog, no initial file.
std::unique_ptr<IFileChooser> MakeJuceFileChooser(const std::string& title, const std::string& filters);

class FilePicker : public DeclarativeUI::Signals,
                   public DeclarativeUI::Slots,
                   public DeclarativeUI::ISmartComponentListener
{
public:
    using ChooserFactory =
        std::function<std::unique_ptr<IFileChooser>(const std::string& title, const std::string& filters)>;

    // Reads "win-title", "filter" and "mode" (all required); the chooser
    // comes from the factory (JUCE's when none is given).
    static std::unique_ptr<FilePicker> Create(const XmlNode* node, const std::string& name,
                                              DeclarativeUI::SShared& shared, ChooserFactory factory = {});

    FilePicker(std::string name, std::unique_ptr<IFileChooser> chooser, bool saveMode);
    ~FilePicker() override;

    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    void Open();
    bool IsSaveMode() const { return mSaveMode; }

private:
    std::unique_ptr<IFileChooser> mFileChooser;
    bool mSaveMode;
    std::unique_ptr<boost::signals2::signal<void(const std::string&)>> mFilePickedSignal;
    std::shared_ptr<bool> mAlive = std::make_shared<bool>(true);
};

} // namespace Korvane::JuceKorvaneLib
