/*
 * Splits a file path into its parts and emits each as UTF-8 text on its own signal. The path comes
 * either from a data parameter, read at load and at every model update, or from a slot that exists
 * only when no parameter is bound. Both ways end in Format, which normalises the separators,
 * optionally blanks a path that does not exist and then emits.
 */
#include "jucekorvanelib/actions/FilePathFormatter.h"

#include <memory>
#include <system_error>

#include "jucekorvanelib/Utils/XMLUtils.h"
#include "jucekorvanelib/actions/ActionParamList.h"
#include "basictools/CException.h"
#include "basictools/StringTools.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The UTF-8 text of a path element with forward slashes.
std::string Generic(const std::string& text)
{
    // Outside Windows a backslash is an ordinary file name character to std::filesystem, so
    // without this step "a\b.wav" would count as a single name.
    return ReplaceAll(text, "\\", "/");
}

std::string Utf8(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(reinterpret_cast<const char*>(text.data()), text.size());
}

// The char8_t string tells std::filesystem that the text is UTF-8; a plain std::string would be
// read in the platform's narrow encoding, which on Windows can garble non-ASCII names.
std::filesystem::path FromUtf8(const std::string& text)
{
    return std::filesystem::path(std::u8string(reinterpret_cast<const char8_t*>(text.data()),
                                               reinterpret_cast<const char8_t*>(text.data() + text.size())));
}

}  // namespace

ISmartComponentListener* FilePathFormatter::Create(const XmlNode* node, const std::string& title, SShared& shared)
{
    const int32_t mainId = Actions::ReadParamAttributes(node, shared, title).mainId;
    auto formatter = std::make_unique<FilePathFormatter>(title, shared.mControllerGenerator, mainId);
    const XmlNode* style = shared.GetStyle(node);
    auto text = [&](const char* name, std::string& out) {
        if (const XmlAttribute* a = FindAttribute(name, node, style))
            out = shared.ResolveText(std::string(a->value(), a->value_size()), shared.mStringConstants);
    };
    text("empty-path-file-name", formatter->mEmptyPathFileName);
    text("empty-path-parent-folder-name", formatter->mEmptyPathParentFolderName);
    formatter->mCheckIfPathExists =
        GetBoolAttribute("check-if-path-exists", node, style, true, shared.mNumericConstants);
    return formatter.release();
}

// Without a parameter the base class gets no generator and an empty id list, so there is nothing
// for it to bind.
FilePathFormatter::FilePathFormatter(const std::string& title, DeclarativeUI::IParameterControllerGenerator* generator,
                                     int paramId)
    : ISmartComponentListener(title),
      IViewControlled(paramId == -1 ? nullptr : generator,
                      paramId == -1 ? std::vector<int>{} : std::vector<int>{paramId}, nullptr),
      mParamId(paramId)
{
    RegisterSignal<void(const std::string&)>("FilePath", &mFilePath);
    RegisterSignal<void(const std::string&)>("FileNameWithExt", &mFileNameWithExt);
    RegisterSignal<void(const std::string&)>("FileName", &mFileName);
    RegisterSignal<void(const std::string&)>("ParentFolderName", &mParentFolderName);
    if (mParamId != -1) {
        DeclarativeUI::IParameterController* c = GetParameterController(mParamId);
        if (!c->IsData())
            throw CException("[FilePathFormatter] Parameter " + c->GetName() + " is not a data.",
                             "Korvane::JuceKorvaneLib::FilePathFormatter::FilePathFormatter", __LINE__);
    } else {
        RegisterSlot<void(const std::string&)>("FormatFilePath", [this](const std::string& text) {
            Format(FromUtf8(text));
        });
    }
}

void FilePathFormatter::FormatParameter()
{
    if (mParamId == -1)
        return;
    Format(FromUtf8(GetParameterController(mParamId)->GetDataAsString()));
}

void FilePathFormatter::onAllGUILoaded()
{
    FormatParameter();
}

void FilePathFormatter::UpdateViewFromModel(int)
{
    FormatParameter();
}

void FilePathFormatter::Format(const std::filesystem::path& given)
{
    // Backslashes separate folders in the paths this action receives.
    std::filesystem::path path = FromUtf8(Generic(Utf8(given)));
    if (mCheckIfPathExists) {
        std::error_code error;
        // The error_code overload reports failures without throwing, and a path that cannot be
        // checked is treated like a missing one.
        if (!std::filesystem::exists(path, error) || error)
            path.clear();
    }
    mFilePath(Utf8(path));
    const std::string name = Utf8(path.filename());
    mFileNameWithExt(name.empty() ? mEmptyPathFileName : name);
    std::string stem = name;
    // The cut is at the last dot: "kick.v2.wav" gives "kick.v2". "." and ".." are left out because
    // cutting would turn them into "" and ".".
    if (name != "." && name != "..")
        if (const auto dot = name.rfind('.'); dot != std::string::npos)
            stem = name.substr(0, dot);
    mFileName(name.empty() ? mEmptyPathFileName : stem);
    const std::filesystem::path parent = path.parent_path();
    const std::string folder = Utf8(parent.filename());
    // "/a/b/c.wav" gives "b". A bare "c.wav" has no parent path and gives the placeholder, as does
    // a blanked path.
    mParentFolderName(parent.empty() ? mEmptyPathParentFolderName : folder);
}

}  // namespace Korvane::JuceKorvaneLib
