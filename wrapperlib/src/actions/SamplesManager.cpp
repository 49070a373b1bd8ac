/*
 * Turns a change of one parameter of a sample pair into the matching value of the other. A changed
 * sample parameter is read as a record, looked up in the folder table and sent as a full path to
 * the processor parameter. A changed processor path goes the other way: it is split into folder
 * slot and relative path and stored as a record. The two id lists run parallel, so a position
 * found in one names the partner in the other. Writes raise mBusy, and OnParamChanged returns at
 * once while it is up, which keeps the two directions from triggering each other.
 */
#include "wrapperlib/actions/SamplesManager.h"

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <stdexcept>
#include <system_error>

#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "wrapperlib/actions/SamplePaths.h"
#include "basictools/CException.h"
#include "basictools/Log.h"

namespace Korvane::WrapperLib {

namespace {

namespace fs = std::filesystem;
using SamplePaths::FromUtf8;
using SamplePaths::ToUtf8;
using SamplePaths::WeaklyCanonical;

constexpr const char* kSamplesManagerSource = "wrapperlib/src/actions/SamplesManager";

std::string LowerAscii(std::string text)
{
    // The lambda takes unsigned char because tolower is undefined for negative values, which the
    // bytes of non-ASCII UTF-8 text would give where char is signed.
    std::transform(text.begin(), text.end(), text.begin(),
                   [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
    return text;
}

} // namespace

// The interface's codes are these codes.
static_assert(JuceKorvaneLib::ISamplesManager::kSuccess == SampleResult::kSuccess);
static_assert(JuceKorvaneLib::ISamplesManager::kFileNotFound == SampleResult::kFileNotFound);
static_assert(JuceKorvaneLib::ISamplesManager::kEmptySample == SampleResult::kEmptySample);
static_assert(JuceKorvaneLib::ISamplesManager::kPathTooLong == SampleResult::kPathTooLong);
// The limits of the folder table are mirrored in the interface too, so changing the capacity or
// the input size on one side alone stops the build.
static_assert(JuceKorvaneLib::ISamplesManager::kRootFolderPlaces == FilePathIndexer::kCapacity);
static_assert(JuceKorvaneLib::ISamplesManager::kMaxRootFolderInput == FilePathIndexer::kMaxInputBytes);

std::string GetSampleResultText(int32_t code)
{
    // Indexed by code, so the order must follow the SampleResult constants: code 6 gives "File not
    // found on filesystem". A new code needs a text here and a new upper bound in the check below.
    static const char* const kTexts[] = {"Success",
                                         "Internal error",
                                         "Indexer not found",
                                         "Path not found in indexer",
                                         "Path doesn't exist on filesystem",
                                         "Invalid folder path format",
                                         "File not found on filesystem",
                                         "Invalid filename format",
                                         "Invalid node dependency",
                                         "Empty sample",
                                         "Path to sample file is too long"};
    if (code < 0 || code > SampleResult::kPathTooLong)
        return {};
    return kTexts[code];
}

// Builds a manager from its XML element: the product's samples folder becomes the root, the
// declared names become ids, and the constructor does the remaining checks. Throws on a null node
// or a name that resolves to no parameter.
std::unique_ptr<SamplesManager> SamplesManager::Create(const XmlNode* node, IActionController* controller,
                                                       JuceKorvaneLib::DeclarativeUI::SShared& context,
                                                       int32_t instrumentId)
{
    if (node == nullptr)
        throw CException("No samplesmanager node.", kSamplesManagerSource, __LINE__);
    // A negative instrument id is looked up as 0, because the cast to unsigned would otherwise
    // turn it into a huge number.
    const std::string product =
        JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(std::max(instrumentId, 0)), true);
    std::string root = ISamplesManager::GetSamplesFolder(product);
    // The path texts of this code use forward slashes.
    std::replace(root.begin(), root.end(), '\\', '/');

    SamplesDeclaration declaration;
    std::vector<uint32_t> sampleIds;
    std::vector<int32_t> processorIds;
    SampleExportHelper::GetAllParametersAndExtensions(
        node, context, declaration, [&](const std::string& sampleName, const std::string& processorName) {
            // The sample name is resolved before the processor name and both are pushed in the
            // same call, so entry k of one list belongs to entry k of the other.
            for (const std::string* name : {&sampleName, &processorName})
            {
                const int32_t id = context.GetParamIdFromName(*name, std::string());
                if (id == -1)
                    throw CException("[SAMPLES MANAGER] unknown parameter " + *name, kSamplesManagerSource, __LINE__);
                // Compares addresses, not texts, so the choice of list holds even if both names
                // read the same.
                if (name == &sampleName)
                    sampleIds.push_back(static_cast<uint32_t>(id));
                else
                    processorIds.push_back(id);
            }
        });

    // The declaration is a local: the constructor must copy what it needs from it and not keep the
    // pointer.
    return std::make_unique<SamplesManager>(std::move(sampleIds), std::move(processorIds), root, controller,
                                            instrumentId, &declaration);
}

// The checks, the folder table and the source id come before the registrations, so a check that
// throws leaves no half-built manager registered with the controller.
SamplesManager::SamplesManager(std::vector<uint32_t> sampleParamIds, std::vector<int32_t> processorParamIds,
                               const std::string& rootFolder, IActionController* controller, int32_t instrumentId,
                               const SamplesDeclaration* declaration)
    : IParamAction(controller)
    , mSampleParamIds(std::move(sampleParamIds))
    , mProcessorParamIds(std::move(processorParamIds))
    , mRootFolder(rootFolder)
    , mInstrumentId(instrumentId)
{
    if (JuceKorvaneLib::UsesSamples().count(instrumentId) == 0)
        throw CException("[SamplesManager] You need to add the current instrumentId to `JuceKorvaneLib::UsesSamples`",
                         kSamplesManagerSource, __LINE__);
    if (controller == nullptr)
        throw CException("[SamplesManager] Controller not initialized", kSamplesManagerSource, __LINE__);
    if (!controller->HasPresetManager())
        throw CException("[SamplesManager] Preset Manager not initialized", kSamplesManagerSource, __LINE__);
    // Later code uses an index from one list in the other without a range check and relies on this
    // test.
    if (mProcessorParamIds.size() != mSampleParamIds.size())
        throw CException("[SamplesManager] sample and processor parameters do not pair up", kSamplesManagerSource, __LINE__);
    if (declaration != nullptr)
    {
        // An element that declares no extensions keeps the default list, which holds .wav.
        if (!declaration->mExtensions.empty())
            mExtensions = declaration->mExtensions;
        mIgnoredExportExtensions = declaration->mInfo.mIgnoredExportExtensions;
        mIgnoredExportFolders = declaration->mInfo.mIgnoredExportFolders;
        mExportSubfolders = declaration->mInfo.mExportSubfolders;
        mFullInAppExport = declaration->mInfo.mFullInAppExport;
    }
    mSourceId = controller->TakeActionSourceId();

    mFolders = std::make_unique<FilePathIndexer>();
    int32_t index = -1;
    // The root goes in ahead of the user folder. The slot it gets is not kept, since mRootFolder
    // holds the text.
    AddSamplesFolder(mRootFolder, index);

    // No value means the folder cannot be asked for yet and is an error; an empty text is accepted
    // and leaves the manager without a user folder.
    const std::optional<std::wstring> userContent = controller->GetUserContentFolder();
    if (!userContent)
        throw std::runtime_error("The preset Browser Controller hasn't been created yet");
    if (!userContent->empty())
    {
        const std::string product =
            JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(std::max(instrumentId, 0)), true);
        SetUserSamplesFolder((fs::path(*userContent) / FromUtf8(product)).wstring());
    }
    // Last: a change carried to the message thread may reach the manager as
    // soon as it is registered, while its maker goes on on another thread.
    for (uint32_t id : mSampleParamIds)
        controller->RegisterForAction(id, this);
    for (int32_t id : mProcessorParamIds)
        controller->RegisterForAction(static_cast<uint32_t>(id), this);
}

SamplesManager::~SamplesManager() = default;

// Gives the position of the pair, not just a yes or no: callers use it to reach the processor id.
// -1 means the id is no sample parameter of this manager.
int32_t SamplesManager::SampleIndex(uint32_t id) const
{
    const auto it = std::find(mSampleParamIds.begin(), mSampleParamIds.end(), id);
    return it == mSampleParamIds.end() ? -1 : static_cast<int32_t>(it - mSampleParamIds.begin());
}

int32_t SamplesManager::ProcessorIndex(uint32_t id) const
{
    const auto it = std::find(mProcessorParamIds.begin(), mProcessorParamIds.end(), static_cast<int32_t>(id));
    return it == mProcessorParamIds.end() ? -1 : static_cast<int32_t>(it - mProcessorParamIds.begin());
}

bool SamplesManager::IsAcceptedExtension(const std::string& path) const
{
    // The extension keeps its dot and is lowered before the comparison, so KICK.WAV matches .wav.
    // The list itself is compared as it stands and must hold lowercase entries with the dot.
    const std::string extension = LowerAscii(ToUtf8(FromUtf8(path).extension()));
    return std::find(mExtensions.begin(), mExtensions.end(), extension) != mExtensions.end();
}

bool SamplesManager::AddSamplesFolder(const std::string& path, int32_t& index)
{
    return mFolders->GetIndex(path, index);
}

bool SamplesManager::SetSamplesFolder(int32_t index, const std::string& path)
{
    // The length counts UTF-8 bytes, so 260 bytes pass and 261 are refused. A refused call leaves
    // the slot as it was.
    if (path.size() > kMaxFolderPath || index < 0 || index >= FilePathIndexer::kCapacity)
        return false;
    if (!path.empty())
        mFolders->mPaths[static_cast<std::size_t>(index)] = FilePathIndexer::NormalizedKey(path);
    else
    {
        // The slot is emptied in place instead of being removed, so the folders behind it keep
        // their indices.
        mFolders->mPaths[static_cast<std::size_t>(index)].clear();
        mFolders->mCount = std::max(0, mFolders->mCount - 1);
    }
    return true;
}

void SamplesManager::SetUserSamplesFolder(const std::wstring& path)
{
    const std::string narrow = ToUtf8(fs::path(path));
    // The slot is remembered only when adding succeeds; after a failure it stays -1 and the next
    // call tries to add again. Once it is set, a new path overwrites the same slot and an empty
    // path clears it.
    if (mUserFolderSlot == -1)
    {
        int32_t index = -1;
        if (AddSamplesFolder(narrow, index))
            mUserFolderSlot = index;
    }
    else
        SetSamplesFolder(mUserFolderSlot, narrow);
}

int32_t SamplesManager::GetIndexedFolder(int32_t index, std::string& folder) const
{
    // On failure the caller's text is left untouched.
    if (!mFolders || index < 0 || index >= static_cast<int32_t>(mFolders->mPaths.size()) ||
        mFolders->mPaths[static_cast<std::size_t>(index)].empty())
        return SampleResult::kPathNotInIndexer;
    folder = mFolders->mPaths[static_cast<std::size_t>(index)];
    return SampleResult::kSuccess;
}

// Searches the filled folders in slot order and returns the first accepted file; the stored root
// index does not pick the folder. On failure the path holds the last candidate tried, which
// ReportResult can then name.
int32_t SamplesManager::GetSampleFullPath(const AudioSample& sample, std::string& path)
{
    path = sample.GetPath();
    if (path.empty())
        return SampleResult::kEmptySample;
    const std::string relative = path;
    std::error_code ec;
    // Root index -1 marks a path that belongs to no indexed folder. It is taken as it stands if it
    // exists, without the extension test made below.
    if (sample.mRootIndex == -1 && fs::exists(FromUtf8(relative), ec))
        return SampleResult::kSuccess;
    if (!mFolders)
        return SampleResult::kIndexerNotFound;

    int32_t code = SampleResult::kPathNotInIndexer;
    // Counts filled slots only, so a gap does not end the search early. With slots 0 and 2 filled
    // and a count of 2, slot 1 is skipped and slot 2 is still reached.
    int32_t tried = 0;
    for (int32_t i = 0; i < FilePathIndexer::kCapacity && tried < mFolders->GetCount(); ++i)
    {
        const std::string& folder = mFolders->mPaths[static_cast<std::size_t>(i)];
        if (folder.empty())
        {
            code = SampleResult::kPathNotInIndexer;
            continue;
        }
        ++tried;
        const fs::path folderPath = FromUtf8(folder);
        // When the record holds an absolute path, the / operator drops the folder and yields that
        // path itself.
        const fs::path full = folderPath / FromUtf8(relative);
        path = ToUtf8(full);
        // A later slot overwrites the code of an earlier one: file missing in slot 0 (6), then
        // folder missing in slot 1 (4), returns 4. The error_code overloads keep a failing disk
        // query from throwing; it counts as not found.
        if (!fs::exists(folderPath, ec))
            code = SampleResult::kFolderNotFound;
        else if (fs::is_regular_file(folderPath, ec))
            code = SampleResult::kInvalidFolder;
        else if (!fs::exists(full, ec))
            code = SampleResult::kFileNotFound;
        else if (!IsAcceptedExtension(path))
            code = SampleResult::kInvalidFileName;
        else
            return SampleResult::kSuccess;
    }
    return code;
}

int32_t SamplesManager::FindContainingFolder(const std::string& path, std::string& relative) const
{
    // Set first, so that the returns of -1 leave the whole path, as given, in the output.
    relative = path;
    if (!mFolders)
        return -1;
    // Path and folders are both brought to canonical form, so links and .. parts do not hide a
    // match. The file itself need not exist.
    const std::string canonical = WeaklyCanonical(path);
    for (int32_t i = 0; i < mFolders->GetCount(); ++i)
    {
        std::string folder;
        if (GetIndexedFolder(i, folder) != SampleResult::kSuccess)
        {
            KLOG("internal", kLogError, "Unable to reconstruct path ", i, " (", kSamplesManagerSource, ":", __LINE__, ")");
            continue;
        }
        std::string prefix = WeaklyCanonical(folder);
        // Drops trailing slashes so that the separator test below works, but keeps a lone /, which
        // would otherwise become empty and be skipped.
        while (prefix.size() > 1 && prefix.back() == '/')
            prefix.pop_back();
        if (prefix.empty() || canonical.compare(0, prefix.size(), prefix) != 0)
            continue;
        // The folder's text must end at a separator of the path: /a/b does
        // not hold /a/bc/x.
        if (canonical.size() > prefix.size() && canonical[prefix.size()] != '/' && prefix.back() != '/')
            continue;
        // With folder /a/b and path /a/b/kits/x.wav, start is 4, moves past the slash to 5 and
        // leaves kits/x.wav. A path equal to the folder leaves an empty text.
        std::size_t start = prefix.size();
        if (start < canonical.size() && canonical[start] == '/')
            ++start;
        relative = canonical.substr(start);
        return i;
    }
    return -1;
}

void SamplesManager::WriteParam(uint32_t id, const void* bytes, std::size_t size)
{
    ParamValue value;
    value.SetData(bytes, size);
    mBusy = true;
    mController->SetParamValue(mSourceId, id, value);
    // The flag is cleared, not put back to its earlier state. A caller that raised it itself finds
    // it down after this call.
    mBusy = false;
}

void SamplesManager::WriteText(uint32_t id, const std::string& text, bool withZero)
{
    // c_str() ends in a zero byte, so reading one byte past size() is valid: "ab" is sent as 2
    // bytes, or 3 with the zero.
    WriteParam(id, text.c_str(), text.size() + (withZero ? 1 : 0));
}

// Stores the record first and then, if asked, sends the path to the processor. With sendPath false
// the processor parameter is left alone, which suits a caller whose path already stands there.
int32_t SamplesManager::SetSampleFromPath(const std::string& path, uint32_t sampleParamId, bool sendPath)
{
    AudioSample sample;
    std::string relative;
    const int32_t folder = FindContainingFolder(path, relative);
    // Inside an indexed folder the record keeps the relative path and the slot; elsewhere it keeps
    // the path as given with root index -1.
    sample.SetPath(folder >= 0 ? relative : path);
    sample.mKind = 0;
    sample.mRootIndex = folder;

    const int32_t k = SampleIndex(sampleParamId);
    if (k >= 0)
        WriteText(sampleParamId, SerializeAudioSample(sample), false);
    if (!sendPath)
        return SampleResult::kSuccess;
    if (k < 0)
        return SampleResult::kInternalError;
    const uint32_t processor = static_cast<uint32_t>(mProcessorParamIds[static_cast<std::size_t>(k)]);
    if (path.empty())
    {
        // Zero bytes take the previous path out of the processor parameter, so it does not go on
        // naming a file the record no longer names.
        WriteParam(processor, nullptr, 0);
        return SampleResult::kEmptySample;
    }
    if (path.size() > kMaxSentPath)
    {
        WriteParam(processor, nullptr, 0);
        return SampleResult::kPathTooLong;
    }
    WriteText(processor, path, true);
    return SampleResult::kSuccess;
}

// The direction from record to processor. Pass storeSample as true when the record does not come
// from the parameter itself; it is then stored, but only after the path was resolved and sent.
int32_t SamplesManager::ApplySample(const AudioSample& sample, uint32_t sampleParamId, bool storeSample,
                                    std::string& path)
{
    path.clear();
    const int32_t k = SampleIndex(sampleParamId);
    if (k < 0)
        return SampleResult::kInternalError;
    const uint32_t processor = static_cast<uint32_t>(mProcessorParamIds[static_cast<std::size_t>(k)]);
    const int32_t code = GetSampleFullPath(sample, path);
    if (code != SampleResult::kSuccess)
    {
        // Reached for an empty sample as well as for errors, so both clear the processor
        // parameter. The path output is kept for the caller's report.
        WriteParam(processor, nullptr, 0);
        return code;
    }
    if (path.size() > kMaxAppliedPath)
    {
        WriteParam(processor, nullptr, 0);
        return SampleResult::kPathTooLong;
    }
    WriteText(processor, path, false);
    if (storeSample)
        WriteText(sampleParamId, SerializeAudioSample(sample), false);
    return SampleResult::kSuccess;
}

// Writes the processor parameter alone. As mBusy is up during the write, a notification arriving
// within it does not update the sample record. The id is that of the processor parameter, not of
// the sample.
int32_t SamplesManager::SetProcessorPath(const std::string& path, uint32_t paramId)
{
    if (path.size() > kMaxSentPath)
    {
        WriteParam(paramId, nullptr, 0);
        return SampleResult::kPathTooLong;
    }
    WriteText(paramId, path, true);
    return SampleResult::kSuccess;
}

SamplesManager::AudioSample SamplesManager::GetAudioSample(uint32_t sampleParamId)
{
    if (SampleIndex(sampleParamId) < 0)
        return {};
    const std::optional<ParamValue> value = mController->GetParamValue(sampleParamId);
    if (!value || !value->IsData())
        return {};
    const void* bytes = nullptr;
    uint32_t size = 0;
    // The pointer is used while value is still alive; the bytes are copied into a string before
    // the function returns.
    value->GetData(bytes, size);
    const char* text = static_cast<const char*>(bytes);
    // A parameter that was never written holds zero bytes: no sample, not a damaged one.
    if (bytes == nullptr || std::all_of(text, text + size, [](char c) { return c == '\0'; }))
        return {};
    // The size is passed along because the data need not end in a zero byte.
    return DeserializeAudioSample(std::string(static_cast<const char*>(bytes), size));
}

void SamplesManager::ReportResult(uint32_t sampleParamId, int32_t code, const std::string& path)
{
    // An empty sample is not logged, nor is an error without a path, but the listeners are told in
    // either case.
    if (SampleResult::IsError(code) && !path.empty())
        KLOG("preset", kLogError, "Missing sample: ", path, ": ", GetSampleResultText(code));
    NotifySampleResult(sampleParamId, code, path);
}

void SamplesManager::OnParamChanged(uint32_t id, const ParamValue& value, int32_t source)
{
    (void)value;
    (void)source;
    // Drops the notifications caused by this manager's own writes; without this, a write to one
    // parameter of a pair would start work on the other.
    if (mBusy)
        return;
    mBusy = true;
    if (SampleIndex(id) >= 0)
    {
        std::string path;
        const int32_t code = ApplySample(GetAudioSample(id), id, false, path);
        // Lowered before the report, so that a listener that changes a parameter in its callback
        // is heard and not dropped.
        mBusy = false;
        ReportResult(id, code, path);
        return;
    }
    const int32_t k = ProcessorIndex(id);
    if (k >= 0)
    {
        const uint32_t sampleId = mSampleParamIds[static_cast<std::size_t>(k)];
        const std::optional<ParamValue> current = mController->GetParamValue(id);
        std::string text = current && current->IsData() ? current->GetString() : std::string();
        // True for a relative or empty text, where the processor parameter must be written again.
        // An absolute path already stands there in its final form, so just the record may need a
        // change.
        const bool sendPath = !FromUtf8(text).is_absolute();
        if (sendPath && !text.empty())
            text = mRootFolder + "/" + text;

        std::string resolved;
        const AudioSample sample = GetAudioSample(sampleId);
        if (text.empty() && sample.GetPath().empty())
        {
            // Neither names a file (a load hands the empty path back): the
            // sample parameter keeps what it holds.
        }
        else if (GetSampleFullPath(sample, resolved) == SampleResult::kSuccess &&
                 WeaklyCanonical(resolved) == WeaklyCanonical(text))
        {
            // The sample already points at this file; a relative path
            // written by someone else is completed in place.
            if (sendPath)
            {
                // Goes out under its own source instead of mSourceId, with the closing zero
                // counted in the size. It bypasses WriteParam and relies on the mBusy raised at
                // the top of this method.
                ParamValue completed;
                completed.SetData(text.c_str(), text.size() + 1);
                mController->SetParamValue(ActionSource::kSampleProcessorPath, id, completed);
            }
        }
        else
            SetSampleFromPath(text, sampleId, sendPath);
    }
    mBusy = false;
}

void SamplesManager::ReloadSamples()
{
    for (uint32_t id : mSampleParamIds)
    {
        std::string path;
        // The stored record is the starting point and the processor path is rebuilt from it, so
        // storing it again is not needed.
        const int32_t code = ApplySample(GetAudioSample(id), id, false, path);
        ReportResult(id, code, path);
    }
}

SampleExportInfo SamplesManager::GetSampleExportInfo()
{
    SampleExportInfo info;
    for (std::size_t k = 0; k < mSampleParamIds.size(); ++k)
    {
        // Both names of a pair are added in the same pass, so the two name lists keep the pairing
        // by position.
        info.mSampleParamNames.push_back(mController->GetParamDescriptor(mSampleParamIds[k]).mName);
        info.mProcessorParamNames.push_back(
            mController->GetParamDescriptor(static_cast<uint32_t>(mProcessorParamIds[k])).mName);
    }
    info.mIgnoredExportExtensions = mIgnoredExportExtensions;
    info.mIgnoredExportFolders = mIgnoredExportFolders;
    info.mExportSubfolders = mExportSubfolders;
    // This is the root folder; the user folder is not part of the description.
    info.mSamplesFolder = mRootFolder;
    info.mFullInAppExport = mFullInAppExport;
    return info;
}

} // namespace Korvane::WrapperLib
