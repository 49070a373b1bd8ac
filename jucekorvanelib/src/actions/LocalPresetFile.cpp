/*
 * Parses, checks and writes preset XML, and presents two folders as one numbered list of presets.
 * Reading goes through a fixed chain: Open gives the root node, IsValid compares the declared
 * count with the elements, and ReadRecords copies the values out, so the XML can be dropped
 * afterwards. The folder class numbers factory presets first and user presets behind them; its
 * lookups and its deletion work on that numbering, which holds until the next refresh. Failure
 * codes travel through an error reference, which the folder class binds to mLastError.
 */
#include "jucekorvanelib/actions/LocalPresetFile.h"

#include <algorithm>
#include <cstdlib>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/StringTools.h"
#include "platform/PathConversion.h"

namespace Korvane::JuceKorvaneLib {

namespace fs = std::filesystem;

namespace {

constexpr const char* kLocalPresetFileCategory = "Local Preset Manager";
constexpr const char* kLocalPresetFileSource = "jucekorvanelib/src/actions/LocalPresetFile";

// A macro rather than a function, so that __LINE__ and __func__ name the place that logs.
#define QV_LOCAL_PRESET_LOG(...) CLog::LogWithLocation(__FILE__, __LINE__, __func__, kLocalPresetFileCategory, kLogError, __VA_ARGS__)

// Accepts a null parent, so IsValid and IsFactory can take a null root: the first then reports a
// corrupted file, the second answers false.
const XmlNode* FirstChild(const XmlNode* node, const char* name)
{
    return node != nullptr ? node->first_node(name) : nullptr;
}

// Creates the folder with its parents; an existing folder is fine.
void CreateFolder(const fs::path& folder)
{
    std::error_code ec;
    fs::create_directories(folder, ec);
    // An error does not count when the folder is there after all, for instance because another
    // process made it in the meantime.
    if (ec && !fs::is_directory(folder))
        throw fs::filesystem_error("create_directories", folder, ec);
}

}  // namespace

// The code is the index into the table, so the strings must stay in the order of LocalPresetError.
// A new code needs its string at the same position and a higher upper bound in the check below.
std::string LocalPresetErrorMessage(int32_t code)
{
    static const char* const messages[] = {
        "No error.",
        "Could not load/save parameters.",
        "File not found.",
        "Could not open file.",
        "Corrupted file.",
        "Could not read file.",
        "Preset already existing. Please choose another name.",
        "Could not create file.",
        "Invalid file name.",
        "Could not write in file.",
        "Removing factory presets is not allowed.",
    };
    if (code < 0 || code > 10)
        return {};
    return messages[code];
}

// ------------------------------------------------------------------ one file

XmlNode* LocalPresetFile::Open(const std::string& path, std::unique_ptr<XmlDoc>& document, std::string& buffer,
                               int32_t& error)
{
    // The error code is left alone here: an empty path comes from a failed GetPresetPathFromIdx,
    // which has already stored the more exact reason.
    if (path.empty()) {
        QV_LOCAL_PRESET_LOG(" OpenPreset : specified path is empty.");
        return nullptr;
    }
    XmlNode* root = nullptr;
    // A parser exception and a null root end the same way, so callers have only the null result to
    // test.
    try {
        root = LoadXmlRootNode(Platform::ToNativePath(path), document, buffer);
    } catch (const std::exception&) {
        root = nullptr;
    }
    if (root == nullptr) {
        QV_LOCAL_PRESET_LOG(" Error on opening XML file (", path, ")");
        error = kLocalPresetOpen;
    }
    return root;
}

bool LocalPresetFile::IsValid(const XmlNode* root, int32_t& count, int32_t& error)
{
    const XmlNode* size = FirstChild(root, "size");
    if (size == nullptr) {
        QV_LOCAL_PRESET_LOG(" Invalid preset : no size node found.");
        error = kLocalPresetCorrupted;
        return false;
    }
    const XmlAttribute* nb = size->first_attribute("nb-params");
    if (nb == nullptr) {
        QV_LOCAL_PRESET_LOG(" Invalid preset : invalid size node format.");
        error = kLocalPresetCorrupted;
        return false;
    }
    // The value is copied with its size first because atoi needs a terminated string. Text that is
    // not a number gives 0, which passes only for a file without "param" elements.
    const int32_t n = std::atoi(std::string(nb->value(), nb->value_size()).c_str());
    int32_t params = 0;
    for (const XmlNode* p = root->first_node("param"); p != nullptr; p = p->next_sibling("param"))
        ++params;
    // A file cut short or edited by hand is caught here: nb-params="3" with two "param" elements
    // is refused, and count stays untouched.
    if (params != n) {
        QV_LOCAL_PRESET_LOG(" Invalid preset : inconsistent nb of param between size node and param nodes.");
        error = kLocalPresetCorrupted;
        return false;
    }
    count = n;
    return true;
}

bool LocalPresetFile::IsFactory(const XmlNode* root)
{
    const XmlNode* protection = FirstChild(root, "protection");
    if (protection == nullptr)
        return false;
    const XmlAttribute* flag = protection->first_attribute("flag");
    if (flag == nullptr)
        return false;
    const std::string value(flag->value(), flag->value_size());
    if (value == "Factory")
        return true;
    // An unknown flag is logged and treated as "User", so DeletePreset will accept such a file.
    if (value != "User")
        QV_LOCAL_PRESET_LOG(" Unkonwn protection flag. Set to User by default");
    return false;
}

// Needs a root that is not null; the count normally comes from IsValid. Each record owns copies of
// its text and does not depend on the document.
std::vector<LocalPresetRecord> LocalPresetFile::ReadRecords(const XmlNode* root, int32_t count)
{
    std::vector<LocalPresetRecord> records;
    int32_t rank = 0;
    for (const XmlNode* p = root->first_node("param"); p != nullptr && rank < count;
         p = p->next_sibling("param"), ++rank) {
        LocalPresetRecord record;
        const XmlAttribute* id = p->first_attribute("id");
        // Without an "id" the position in the file takes its place: the third "param" gets index
        // 2. Duplicate or out-of-range ids are kept as they are, and the caller has to deal with
        // them.
        record.index = id != nullptr ? std::atoi(std::string(id->value(), id->value_size()).c_str()) : rank;
        if (const XmlAttribute* value = p->first_attribute("value")) {
            record.value.assign(value->value(), value->value_size());
            // Tells a missing "value" attribute from an empty one, which is a legal value.
            record.hasValue = true;
        }
        records.push_back(std::move(record));
    }
    return records;
}

// The document and its buffer live only inside this call, which is enough because the records hold
// copies. The error code is dropped; callers that need it use Open and IsValid themselves.
std::optional<std::vector<LocalPresetRecord>> LocalPresetFile::ReadFile(const std::string& path)
{
    std::unique_ptr<XmlDoc> document;
    std::string buffer;
    int32_t error = 0;
    const XmlNode* root = Open(path, document, buffer, error);
    int32_t count = 0;
    if (root == nullptr || !IsValid(root, count, error))
        return std::nullopt;
    return ReadRecords(root, count);
}

bool LocalPresetFile::Write(const std::string& path, const std::vector<LocalPresetParam>& params, int32_t& error)
{
    auto document = std::make_unique<XmlDoc>();
    XmlNode* root = CreateXmlDocument(document);
    if (root == nullptr) {
        QV_LOCAL_PRESET_LOG(" Error on creating XML document.");
        error = kLocalPresetCreate;
        return false;
    }
    XmlDoc& doc = *document;
    XmlNode* protection = AppendXmlNode(doc, "protection", root);
    AppendXmlAttribute(doc, protection, "flag", "User");
    XmlNode* size = AppendXmlNode(doc, "size", root);
    // Must equal the number of "param" elements written below, or IsValid refuses the file on the
    // next load.
    AppendXmlAttribute(doc, size, "nb-params", std::to_string(params.size()));
    for (const LocalPresetParam& param : params) {
        XmlNode* p = AppendXmlNode(doc, "param", root);
        if (param.name)
            AppendXmlAttribute(doc, p, "param-name", *param.name);
        if (param.mappedValue)
            AppendXmlAttribute(doc, p, "mapped-value", *param.mappedValue);
        AppendXmlAttribute(doc, p, "id", std::to_string(param.id));
        AppendXmlAttribute(doc, p, "value", param.value);
    }
    if (!SaveXmlDocument(path, document)) {
        QV_LOCAL_PRESET_LOG(" Failed to save preset ", path);
        error = kLocalPresetCreate;
        return false;
    }
    return true;
}

bool LocalPresetFile::IsValidName(const std::string& name)
{
    // Two dots in a row are refused anywhere, so "a..b" fails while "v1.2" passes.
    if (name.empty() || name.find("..") != std::string::npos)
        return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        // Compared as unsigned, since a plain char may be signed and the bytes of UTF-8 letters
        // would then be negative and count as control characters.
        const auto u = static_cast<unsigned char>(c);
        return c == '/' || c == '\\' || u < 0x20 || u == 0x7F;
    });
}

// ------------------------------------------------------------------ the folder

LocalPresetFolder::LocalPresetFolder()
    : mRemover([](const fs::path& path, std::error_code& ec) { return fs::remove(path, ec); })
{
}

// Set the extension and the subfolder option before this call, because the lists are filled at its
// end with the values then in force.
void LocalPresetFolder::SetPresetFolder(const std::string& baseFolder, const std::string& path, bool shared,
                                        const std::string& productFolder)
{
    if (path.empty())
        throw CException("Local Preset Manager : The preset path is empty.", kLocalPresetFileSource, __LINE__);
    const fs::path relative(Platform::ToNativePath(path));
    if (shared)
        mPresetFolder = fs::path(Platform::ToNativePath(Resources::GetInstance().GetSharedFolder())) / productFolder /
                        relative;
    else
        mPresetFolder = fs::path(Platform::ToNativePath(GetDirectory(baseFolder))) / "resources" / relative;
    CreateFolder(mPresetFolder);
    CreateFolder(mPresetFolder / "Factory");
    CreateFolder(mPresetFolder / "User");
    RefreshPresetLists();
}

void LocalPresetFolder::ScanPresetFolder(const fs::path& folder, std::vector<std::string>& list,
                                         const std::string& prefix) const
{
    std::error_code ec;
    // The extension is stored without its dot and compared with case: for "xml", "Warm.xml"
    // matches and "Warm.XML" does not.
    const std::string wanted = "." + mExtension;
    // The error_code overloads keep the scan from throwing. A folder that cannot be read ends the
    // loop and leaves the entries found so far.
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        if (!it->is_regular_file(ec))
            continue;
        const fs::path& file = it->path();
        if (file.extension().string() != wanted)
            continue;
        std::string entry = prefix.empty() ? file.stem().string() : (fs::path(prefix) / file.stem()).string();
        // Joining prefix and stem gives a backslash on Windows, while GetPresetNameFromIdx looks
        // for "/".
        std::replace(entry.begin(), entry.end(), '\\', '/');
        list.push_back(std::move(entry));
    }
}

void LocalPresetFolder::ScanList(const fs::path& folder, std::vector<std::string>& list, bool defaultFirst) const
{
    std::error_code ec;
    if (!fs::exists(folder, ec))
        return;
    ScanPresetFolder(folder, list, {});
    std::sort(list.begin(), list.end());
    if (defaultFirst) {
        // The rotation moves one entry and keeps the order of the rest: A, B, Default, E becomes
        // Default, A, B, E.
        const auto it = std::find(list.begin(), list.end(), "Default");
        if (it != list.end())
            std::rotate(list.begin(), it, it + 1);
    }
    if (!mShowSubfolders)
        return;
    // Entries from subfolders, one level deep, are sorted on their own behind the top-level ones,
    // so "Default" keeps its first place.
    const std::size_t start = list.size();
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_directory(ec))
            ScanPresetFolder(it->path(), list, it->path().filename().string());
    std::sort(list.begin() + static_cast<std::ptrdiff_t>(start), list.end());
}

// Clears first because the scans append. Indexes obtained earlier may name another preset
// afterwards.
void LocalPresetFolder::RefreshPresetLists()
{
    mFactoryNames.clear();
    mUserNames.clear();
    ScanList(mPresetFolder / "Factory", mFactoryNames, true);
    ScanList(mPresetFolder / "User", mUserNames, false);
}

std::string LocalPresetFolder::GetPresetPathFromIdx(uint32_t index)
{
    const std::size_t factory = mFactoryNames.size();
    if (index >= GetPresetCount()) {
        QV_LOCAL_PRESET_LOG(" Preset idx out of bounds.");
        mLastError = kLocalPresetFileNotFound;
        return {};
    }
    // With 3 factory and 2 user presets, index 2 is the last factory preset and index 3 is user
    // entry 0.
    const bool isFactory = index < factory;
    const std::string& entry = isFactory ? mFactoryNames[index] : mUserNames[index - factory];
    const fs::path path = mPresetFolder / (isFactory ? "Factory" : "User") / (entry + "." + mExtension);
    std::error_code ec;
    // The lists are a snapshot, so the file may have gone since the last scan.
    if (!fs::is_regular_file(path, ec)) {
        mLastError = kLocalPresetCorrupted;
        return {};
    }
    return path.string();
}

std::string LocalPresetFolder::GetPresetNameFromIdx(uint32_t index)
{
    if (index >= GetPresetCount()) {
        QV_LOCAL_PRESET_LOG(" Preset idx out of bounds.");
        mLastError = kLocalPresetFileNotFound;
        return {};
    }
    const std::size_t factory = mFactoryNames.size();
    const std::string& entry = index < factory ? mFactoryNames[index] : mUserNames[index - factory];
    // Cuts the folder off for display: "Pads/Warm" gives "Warm".
    const std::size_t slash = entry.find('/');
    if (mShowSubfolders && slash != std::string::npos)
        return entry.substr(slash + 1);
    return entry;
}

XmlNode* LocalPresetFolder::OpenPreset(const std::string& path, std::unique_ptr<XmlDoc>& document,
                                       std::string& buffer)
{
    return LocalPresetFile::Open(path, document, buffer, mLastError);
}

bool LocalPresetFolder::IsPresetValid(const XmlNode* root, int32_t& count)
{
    return LocalPresetFile::IsValid(root, count, mLastError);
}

bool LocalPresetFolder::DeletePreset(uint32_t index)
{
    mLastError = kLocalPresetNoError;
    const std::string path = GetPresetPathFromIdx(index);
    if (path.empty())
        return false;
    std::unique_ptr<XmlDoc> document;
    std::string buffer;
    // A preset that cannot be read cannot show that it is not protected.
    const XmlNode* root = OpenPreset(path, document, buffer);
    if (root == nullptr)
        return false;
    // Protection is read from the file's own flag, not from the folder it lies in.
    if (IsFactory(root)) {
        mLastError = kLocalPresetFactoryDelete;
        return false;
    }
    std::error_code ec;
    const bool removed = mRemover(fs::path(path), ec);
    // Success needs all three: the remover's result, no error code, and the file really gone.
    if (!removed || ec || fs::exists(path)) {
        QV_LOCAL_PRESET_LOG(" Failed to remove preset ", path, ec ? " : " + ec.message() : std::string());
        return false;
    }
    // Closes the gap in the numbering; presets behind the deleted one move down by one.
    RefreshPresetLists();
    return true;
}

std::string LocalPresetFolder::PrepareUserPresetPath(const std::string& name)
{
    if (!LocalPresetFile::IsValidName(name)) {
        mLastError = kLocalPresetInvalidName;
        return {};
    }
    const fs::path folder = mPresetFolder / "User";
    // Made again on each call, since the folder may have been removed after SetPresetFolder; a
    // failure throws.
    CreateFolder(folder);
    // The extension is appended as text, so a name with a dot such as "v1.2" stays whole.
    return (folder / (name + "." + mExtension)).string();
}

}  // namespace Korvane::JuceKorvaneLib
