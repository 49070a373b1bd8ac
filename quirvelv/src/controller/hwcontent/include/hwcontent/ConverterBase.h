#pragma once
// The common part of the GUI actions that turn a user's audio file into a
// content file of the unit ("sample-converter", "wavetable-converter"): the
// slot "Input" takes the source path, the output goes to a folder under the
// product's samples folder as "USR " + at most nine bytes of the source's
// stem, an existing output is only replaced after the user agreed, and
// success sets a parameter to the output's path (signal "Output") while a
// failure is shown in the message popup (signal "Error").
//
// The output is written beside its final name and renamed into place once
// complete: a conversion that fails, or a "Cancel" on the overwrite
// question, leaves the previous file and the parameter as they were.
#include <boost/signals2/signal.hpp>

#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "jucekorvanelib/DeclarativeUI/ISmartComponentListener.h"
#include "jucekorvanelib/DeclarativeUI/Signals.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "hwcontent/ContentHost.h"
#include "sndfile_wrapper/SndfileWrapper.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class SShared;
}

namespace Korvane::Quirvel {

// What a converter element of a GUI description gives.
struct ConverterSettings
{
    std::string name;         // the listener's name
    uint32_t paramId = 0;     // from "paramid"
    std::string outputFolder; // "output-folder", under the samples folder
};

class ConverterBase : public JuceKorvaneLib::DeclarativeUI::Signals,
                      public JuceKorvaneLib::DeclarativeUI::Slots,
                      public JuceKorvaneLib::DeclarativeUI::ISmartComponentListener,
                      public MessagePopupMixin
{
public:
    using TextSignal = boost::signals2::signal<void(const std::string&)>;

    // Reads "output-folder" and "paramid" of a converter element; a missing
    // one raises the context's "Attribute (...) required not defined" error
    // under the label "Output Folder" or "Param ID".
    static ConverterSettings ReadSettings(const XmlNode* node, const std::string& name,
                                          JuceKorvaneLib::DeclarativeUI::SShared& shared);

    // samplesFolder: the product's samples folder; when none is given (and
    // none exists) a std::runtime_error "Cannot find samples folder".
    ConverterBase(IContentHost& host, Lookup popupLookup, const ConverterSettings& settings,
                  std::optional<std::filesystem::path> samplesFolder);
    ~ConverterBase() override;

    bool RegisterSignalImpl(const std::string& name) override;
    bool RegisterSlotImpl(const std::string& name) override;

    // What a conversion hands the converted file to.
    using Done = std::function<void(const std::filesystem::path& output)>;
    // The "Input" slot: converts the file at path (UTF-8 text).
    virtual void DoConversion(const std::string& path) = 0;

    const std::filesystem::path& GetOutputFolder() const { return mOutputFolder; }
    const std::filesystem::path& GetSamplesFolder() const { return mSamplesFolder; }

protected:
    // Creates the output folder when missing; std::runtime_error when the
    // path exists and is not a folder.
    void EnsureOutputFolder();
    // The output folder / ("USR " + first nine bytes of the input's stem),
    // its extension replaced by extension.
    std::filesystem::path MakeOutputPath(const std::filesystem::path& input, const std::string& extension) const;
    // Runs the continuation at once when target does not exist, else after
    // the user chose "Overwrite"; "Cancel" changes nothing.
    void ConfirmOverwrite(const std::filesystem::path& target, std::function<void()> continuation);
    // The whole conversion of one "Input" into a file with the extension:
    // folder, target name, overwrite question, conversion into a temporary
    // file renamed onto the target, then done with the target. Errors end in
    // SignalError.
    void ConvertIntoOutputFolder(const std::filesystem::path& input, const std::string& extension, const Done& done);
    // Opens the input in mSoundFile; "File does not exist" when it is
    // absent, "Invalid file" when the library cannot read it or it is empty.
    void OpenInput(const std::filesystem::path& path);
    // Reads input and writes the converted content to output.
    virtual void ConvertFile(const std::filesystem::path& input, const std::filesystem::path& output) = 0;
    void SignalOutput(const std::filesystem::path& output);
    void SignalError(const std::string& message);
    // Whether a failed conversion is also logged under "gui" before it is
    // signalled; SignalError logs it in any case.
    virtual bool LogsFailedConversion() const { return true; }

    Korvane::SndfileWrapper mSoundFile;

private:
    void ConvertInPlace(const std::filesystem::path& input, const std::filesystem::path& target);
    void ReportError(const std::exception& e, const char* function);

    IContentHost& mController;
    std::unique_ptr<TextSignal> mOutputSignal;
    std::unique_ptr<TextSignal> mErrorSignal;
    std::filesystem::path mOutputFolder;
    std::filesystem::path mSamplesFolder;
    uint32_t mParamId;
};

// Where a converter writes before renaming: beside the target, so that the
// rename stays inside one folder.
std::filesystem::path PartialOutputPath(const std::filesystem::path& target);

} // namespace Korvane::Quirvel
