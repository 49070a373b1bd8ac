#include "jucekorvanelib/Midi/ISamplesManager.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "jucekorvanelib/Midi/PortableBinaryArchive.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"

namespace Korvane::JuceKorvaneLib {

namespace {
constexpr const char* kRecordClass = "ISamplesManager::AudioSample";
constexpr const char* kReadError = "[AudioSample]: Unable to deserialize audio sample data";
} // namespace

const std::set<int32_t>& UsesSamples()
{
    static const std::set<int32_t> ids = {static_cast<int32_t>(kOwnProductId)};
    return ids;
}

void ISamplesManager::AudioSample::SetPath(const std::string& path)
{
    mPath.fill('\0');
    const std::size_t length = std::min(std::strlen(path.c_str()), kMaxPathLength);
    std::memcpy(mPath.data(), path.data(), length);
    mPathLength = length;
}

ISamplesManager::~ISamplesManager()
{
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        listener->SamplesManagerDeleted(this);
}

void ISamplesManager::HandOverTo(ISamplesManager& replacement)
{
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->SamplesManagerReplaced(this, &replacement);
}

void ISamplesManager::AnnounceCurrentSamples()
{
    const std::vector<uint32_t> ids = GetSampleParamIds();
    for (const uint32_t id : ids)
    {
        std::string path;
        const int32_t code = GetSampleFullPath(GetAudioSample(id), path);
        NotifySampleResult(id, code, path);
    }
}

void ISamplesManager::NotifySampleResult(uint32_t sampleParamId, int32_t code, const std::string& path)
{
    const std::set<IListener*> listeners = mListeners;
    for (IListener* listener : listeners)
        if (mListeners.count(listener) != 0)
            listener->SampleChanged(sampleParamId, code, path);
}

std::string ISamplesManager::SerializeAudioSample(const AudioSample& sample)
{
    std::string text;
    PortableBinaryOArchive archive(text);
    archive.BeginClass(kRecordClass, 0);
    archive.SaveBytes(sample.mPath.data(), sample.mPath.size());
    archive.SaveInteger(static_cast<int64_t>(sample.mPathLength));
    archive.SaveInteger(sample.mKind);
    archive.SaveInteger(sample.mRootIndex);
    return text;
}

ISamplesManager::AudioSample ISamplesManager::DeserializeAudioSample(const std::string& text)
{
    // Nothing, or a text that starts with a zero byte, holds no sample.
    AudioSample sample;
    if (text.empty() || text.front() == '\0')
        return sample;
    // The fields are read in order; a failure keeps those read before it.
    try
    {
        PortableBinaryIArchive archive(text);
        archive.BeginClass(kRecordClass, 0);
        std::array<char, AudioSample::kPathBytes> path{};
        archive.LoadBytes(path.data(), path.size());
        // 256 bytes without a terminating zero are no path: a reader of the
        // text would run past them.
        if (std::find(path.begin(), path.end(), '\0') == path.end())
            throw std::length_error("path without its terminating zero in 256 bytes");
        sample.mPath = path;
        const auto length = static_cast<uint64_t>(archive.LoadInteger(8));
        // A length that is not the text's would have a reader trusting it
        // read past the text.
        if (length > AudioSample::kMaxPathLength || path[length] != '\0')
            throw std::length_error("path length " + std::to_string(length) + " beyond the path's end");
        sample.mPathLength = length;
        sample.mKind = static_cast<int32_t>(archive.LoadInteger(4));
        sample.mRootIndex = static_cast<int32_t>(archive.LoadInteger(4));
        // "No sample" as this product wrote it before, with root index 0.
        if (sample.mPathLength == 0 && sample.mPath[0] == '\0' && sample.mKind == -1 && sample.mRootIndex == 0)
            sample.mRootIndex = -1;
    }
    catch (const PortableArchiveError& e)
    {
        KLOG("parameters", kLogError, kReadError, ", boost exception: ", e.what());
    }
    catch (const std::exception& e)
    {
        KLOG("parameters", kLogError, kReadError, " with error : ", e.what());
    }
    catch (...)
    {
        KLOG("parameters", kLogError, kReadError);
    }
    return sample;
}

std::string ISamplesManager::GetSamplesFolder(const std::string& productName)
{
    Resources& resources = Resources::GetInstance();
    // An empty name asks for the folder that holds every product's samples
    // folder (where the store installs a pack's "<product>/..." samples).
    const auto below = [&](std::string root) {
        while (productName.empty() && root.size() > 1 && (root.back() == '/' || root.back() == '\\'))
            root.pop_back();
        return productName.empty() ? root : root + "/" + productName;
    };
    const auto isFolder = [](const std::string& path) {
        std::error_code ec;
        return !path.empty() && std::filesystem::is_directory(std::filesystem::path(path), ec);
    };
    const auto exists = [](const std::string& path) {
        std::error_code ec;
        return std::filesystem::exists(std::filesystem::path(path), ec);
    };
    // A development tree's own samples come first.
    if (const std::string development = resources.GetDevelopmentSamplesFolder(); !development.empty())
        if (const std::string folder = below(development); exists(folder))
            return folder;
    // An install with a "sample" folder beside its resources keeps every
    // product's samples there, made when missing, whatever the program-data
    // folder holds. Any other install keeps them in the program-data folder:
    // the install's own folders are only read.
    const std::string beside = resources.GetSampleFolderBesideResources();
    const std::string programData = resources.GetProgramDataSamplesFolder();
    if (!isFolder(beside) && programData.empty())
    {
        KLOG("description", kLogError, "[CONF] No samples folder for the product \"", productName, "\"");
        return {};
    }
    const std::string folder = below(isFolder(beside) ? beside : programData);
    if (!exists(folder))
    {
        KLOG("description", kLogInfo, "[CONF] Samples folder doesn't exist, creating it: ", folder);
        std::error_code ec;
        std::filesystem::create_directories(std::filesystem::path(folder), ec);
        if (ec)
            KLOG("description", kLogError, "[CONF] Cannot create the samples folder ", folder, ": ", ec.message());
    }
    return folder;
}

} // namespace Korvane::JuceKorvaneLib
