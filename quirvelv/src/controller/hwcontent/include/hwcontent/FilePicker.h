#pragma once
// "file-picker": the slot "Open" shows the system's file dialog (open, or
// save when the element's "mode" is "save"); every chosen file is emitted
// on "FilePicked" as its full path in UTF-8. The dialog is the editor's file
// chooser (IFileChooser), which tests answer.
#include <boost/signals2/signal.hpp>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/widgets/files/FileChooser.h"

namespace Korvane::JuceKorvaneLib {

namespace DeclarativeUI {
class SShared;
}

class FilePicker : public DeclarativeUI::Signals,
                   public DeclarativeUI::Slots,
                   public DeclarativeUI::ISmartComponentListener
{
public:
    using ChooserFactory =
        std::function<std::unique_ptr<IFileChooser>(const std::string& title, const std::string& filters)>;

    // Reads "win-title", "filter" and "mode" (all required); the chooser
    // comes from the factory (the editor's file chooser when none is given).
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
