/*
 * Turns a sound file named through the Input slot into a file under the samples folder, leaving
 * the format work to ConvertFile. ConvertIntoOutputFolder runs the steps in order: make the
 * folder, build the target name, ask before overwriting, convert to a partial file, rename it and
 * call done with the target. Exceptions from these steps end in ReportError, which feeds the Error
 * signal and the popup. The steps share mSoundFile, which ConvertInPlace closes on success and on
 * failure.
 */
#include "hwcontent/ConverterBase.h"

#include <boost/algorithm/string/replace.hpp>

#include <stdexcept>
#include <system_error>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "basictools/Log.h"

namespace Korvane::Quirvel {

namespace fs = std::filesystem;
using JuceKorvaneLib::DeclarativeUI::SShared;

namespace {

constexpr size_t kStemBytes = 9;
constexpr const char* kUserPrefix = "USR ";

// The stem of a file name: what stands before its last '.', also when that
// '.' is the first character (".wav" has an empty stem).
std::string StemOf(const fs::path& path)
{
    const std::string name = path.filename().string();
    const size_t dot = name.rfind('.');
    return dot == std::string::npos ? name : name.substr(0, dot);
}

// The name with its extension (from the last '.') replaced.
std::string ReplaceExtension(const std::string& name, const std::string& extension)
{
    const size_t dot = name.rfind('.');
    return (dot == std::string::npos ? name : name.substr(0, dot)) + extension;
}

} // namespace

fs::path PartialOutputPath(const fs::path& target)
{
    fs::path partial = target;
    // operator+= adds to the file name without a separator: "USR Kick.raw" becomes "USR
    // Kick.raw.part" in the same folder, so the later rename stays within one directory.
    partial += ".part";
    return partial;
}

ConverterSettings ConverterBase::ReadSettings(const XmlNode* node, const std::string& name, SShared& shared)
{
    ConverterSettings settings;
    settings.name = name;
    settings.outputFolder = shared.GetRequiredAttribute("output-folder", node, nullptr, "Output Folder");
    const std::string param = shared.GetRequiredAttribute("paramid", node, nullptr, "Param ID");
    settings.paramId = static_cast<uint32_t>(shared.GetParamIdFromName(param, name));
    return settings;
}

ConverterBase::ConverterBase(IContentHost& host, Lookup popupLookup, const ConverterSettings& settings,
                             std::optional<fs::path> samplesFolder)
    : ISmartComponentListener(settings.name),
      MessagePopupMixin(std::move(popupLookup)),
      mController(host),
      mParamId(settings.paramId)
{
    if (!samplesFolder)
        throw std::runtime_error("Cannot find samples folder");
    mSamplesFolder = *samplesFolder;
    mOutputFolder = mSamplesFolder / settings.outputFolder;
}

ConverterBase::~ConverterBase() = default;

bool ConverterBase::RegisterSignalImpl(const std::string& name)
{
    if (name == "Output")
    {
        // Created on request, so a signal that was not registered stays null; SignalOutput and
        // SignalError test the pointer before they emit.
        mOutputSignal = std::make_unique<TextSignal>();
        RegisterSignal("Output", mOutputSignal.get());
        return true;
    }
    if (name == "Error")
    {
        mErrorSignal = std::make_unique<TextSignal>();
        RegisterSignal("Error", mErrorSignal.get());
        return true;
    }
    return false;
}

bool ConverterBase::RegisterSlotImpl(const std::string& name)
{
    if (name != "Input")
        return false;
    RegisterSlot<void(const std::string&)>("Input", [this](const std::string& path) { DoConversion(path); });
    return true;
}

void ConverterBase::EnsureOutputFolder()
{
    std::error_code ec;
    const fs::file_status status = fs::status(mOutputFolder, ec);
    if (status.type() == fs::file_type::not_found)
    {
        fs::create_directories(mOutputFolder);
        return;
    }
    if (!fs::is_directory(status))
        throw std::runtime_error("The output folder exists, but is not a directory");
}

fs::path ConverterBase::MakeOutputPath(const fs::path& input, const std::string& extension) const
{
    const std::string stem = StemOf(input);
    // "LongKickDrum.wav" gives "USR LongKickD" before the extension; a stem of up to nine bytes is
    // not cut. Inputs that agree in their first nine bytes get the same target, which
    // ConfirmOverwrite then asks about.
    const std::string name = kUserPrefix + stem.substr(0, std::min(stem.size(), kStemBytes));
    return mOutputFolder / ReplaceExtension(name, extension);
}

void ConverterBase::OpenInput(const fs::path& path)
{
    std::error_code ec;
    if (fs::status(path, ec).type() == fs::file_type::not_found)
        throw std::runtime_error("File does not exist");
    if (!mSoundFile.open(path.wstring().c_str()) || mSoundFile.handle == nullptr || mSoundFile.info.frames == 0)
        throw std::runtime_error("Invalid file");
}

void ConverterBase::ConfirmOverwrite(const fs::path& target, std::function<void()> continuation)
{
    std::error_code ec;
    // symlink_status does not follow links, so a link whose destination is gone still counts as an
    // existing target and is asked about.
    if (fs::symlink_status(target, ec).type() == fs::file_type::not_found)
    {
        continuation();
        return;
    }
    IContentPopup& popup = GetMessagePopup();
    popup.Reset(PopupKind::Warning);
    popup.SetTitle("Target file already exists");
    std::string message = "The target file '%1%' already exists. Do you want to overwrite it?";
    boost::algorithm::replace_first(message, "%1%", StemOf(target));
    popup.SetMessage(message);
    popup.SetButton(1, "Overwrite", [this, continuation] {
        // Closed before the conversion, not after it: an error it reports
        // shows in this same popup and must stay up.
        GetMessagePopup().Close();
        // When the button is pressed, ConvertIntoOutputFolder may have returned and its catch no
        // longer applies, so errors from the continuation are caught here.
        try
        {
            continuation();
        }
        catch (const std::exception& e)
        {
            ReportError(e, "DoConversion");
        }
        return false;
    });
    popup.SetButton(2, "Cancel", [] { return true; });
    popup.Show();
}

void ConverterBase::ConvertIntoOutputFolder(const fs::path& input, const std::string& extension, const Done& done)
{
    try
    {
        EnsureOutputFolder();
        const fs::path target = MakeOutputPath(input, extension);
        // The paths and done are captured by value because the answer to the popup can come after
        // this method has returned. done runs after the rename, so a conversion that threw does
        // not call it.
        ConfirmOverwrite(target, [this, input, target, done] {
            ConvertInPlace(input, target);
            done(target);
        });
    }
    catch (const std::exception& e)
    {
        ReportError(e, "DoConversion");
    }
}

void ConverterBase::ConvertInPlace(const fs::path& input, const fs::path& target)
{
    // Written beside the target and renamed over it when complete, so the
    // previous file stays whole until a new one replaces it.
    const fs::path partial = PartialOutputPath(target);
    try
    {
        ConvertFile(input, partial);
        // Closed before the rename, as some platforms refuse to rename a file that is still open.
        mSoundFile.close();
        fs::rename(partial, target);
    }
    catch (...)
    {
        mSoundFile.close();
        std::error_code ec;
        // The error code overload keeps a failed removal from throwing and replacing the exception
        // that is rethrown below.
        fs::remove(partial, ec);
        throw;
    }
}

void ConverterBase::ReportError(const std::exception& e, const char* function)
{
    if (LogsFailedConversion())
        ::CLog::LogWithLocation(__FILE__, __LINE__, function, "gui", kLogError, e.what());
    SignalError(e.what());
}

void ConverterBase::SignalOutput(const fs::path& output)
{
    // Worked out from the text of the two paths without touching the disk, and written with
    // forward slashes: a target in the output folder User becomes "User/USR Kick.raw".
    const std::string relative = output.lexically_relative(mSamplesFolder).generic_string();
    if (mOutputSignal)
        (*mOutputSignal)(relative);
    ::CLog::LogWithLocation(__FILE__, __LINE__, "SignalOutput", "internal", kLogWarning,
                            "Setting param to path: ", relative);
    mController.SetParamTextIfChanged(kConverterChangeSource, mParamId, relative);
}

void ConverterBase::SignalError(const std::string& message)
{
    ::CLog::LogWithLocation(__FILE__, __LINE__, "SignalError", "gui", kLogError, "Sample conversion error: ",
                            message);
    if (mErrorSignal)
        (*mErrorSignal)(message);
    // The signal has gone out by now, so listeners hear of the error even if the popup throws;
    // that exception is logged and goes no further.
    try
    {
        IContentPopup& popup = GetMessagePopup();
        popup.Reset(PopupKind::Error);
        popup.SetTitle("Import error");
        popup.SetMessage("There was an error during import: " + message);
        popup.Show();
    }
    catch (const std::exception& e)
    {
        KLOG("gui", kLogError, "Cannot show the import error: ", e.what());
    }
}

} // namespace Korvane::Quirvel
