#pragma once
// The interface of a slot's samples manager as the editor's sample widgets
// and the preset code see it, the sample record that presets and the host
// state keep, its text form (a portable binary archive) and the samples
// folder of a product.
#include <array>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace Korvane::JuceKorvaneLib {

// Instrument ids whose instruments use user samples.
const std::set<int32_t>& UsesSamples();

class ISamplesManager
{
public:
    // What the sample operations answer; the manager logs each with its text.
    enum ResultCode : int32_t
    {
        kSuccess = 0,
        kInternalError = 1,
        kIndexerNotFound = 2,
        kPathNotInIndexer = 3,
        kFolderNotFound = 4,
        kInvalidFolder = 5,
        kFileNotFound = 6,
        kInvalidFileName = 7,
        kInvalidNodeDependency = 8,
        kEmptySample = 9,
        kPathTooLong = 10,
    };
    // Places of root folders a manager keeps, and the longest folder text
    // FindOrAddRootFolder takes.
    static constexpr int32_t kRootFolderPlaces = 16;
    static constexpr std::size_t kMaxRootFolderInput = 258;

    // One sample: the file's path (UTF-8, at most 255 bytes, zero-filled
    // after the text), its length, its kind (-1 in the empty record) and the
    // index of the root folder the path is relative to (-1: not relative).
    struct AudioSample
    {
        static constexpr std::size_t kPathBytes = 256;
        static constexpr std::size_t kMaxPathLength = kPathBytes - 1;

        std::array<char, kPathBytes> mPath{};
        uint64_t mPathLength = 0;
        int32_t mKind = -1;
        int32_t mRootIndex = -1;

        // Stores the text up to its first zero byte, cut to 255 bytes.
        void SetPath(const std::string& path);
        std::string GetPath() const { return std::string(mPath.data(), static_cast<std::size_t>(mPathLength)); }
        bool operator==(const AudioSample& other) const = default;
    };

    class IListener
    {
    public:
        virtual ~IListener() = default;
        // The result of applying the sample of a sample parameter.
        virtual void SampleChanged(uint32_t sampleParamId, int32_t code, const std::string& path) = 0;
        // The manager is going away.
        virtual void SamplesManagerDeleted(ISamplesManager* manager) = 0;
        // Another manager stands for the slot's samples now: forget the previous
        // one and listen to the replacement.
        virtual void SamplesManagerReplaced(ISamplesManager* previous, ISamplesManager* replacement)
        {
            (void)previous, (void)replacement;
        }
    };

    ISamplesManager() = default;
    ISamplesManager(const ISamplesManager&) = delete;
    ISamplesManager& operator=(const ISamplesManager&) = delete;
    // Tells every listener that the manager is going away.
    virtual ~ISamplesManager();

    void AddListener(IListener* listener) { mListeners.insert(listener); }
    void RemoveListener(IListener* listener) { mListeners.erase(listener); }

    virtual bool AddSamplesFolder(const std::string& path, int32_t& index) = 0;
    virtual int32_t GetSampleFullPath(const AudioSample& sample, std::string& path) = 0;
    virtual bool SetSamplesFolder(int32_t index, const std::string& path) = 0;
    virtual int32_t ApplySample(const AudioSample& sample, uint32_t sampleParamId, bool storeSample,
                                std::string& path) = 0;
    virtual int32_t SetSampleFromPath(const std::string& path, uint32_t sampleParamId, bool sendPath) = 0;
    virtual int32_t SetProcessorPath(const std::string& path, uint32_t paramId) = 0;
    virtual std::string GetRootFolder() = 0;
    virtual AudioSample GetAudioSample(uint32_t sampleParamId) = 0;
    virtual const std::vector<uint32_t>& GetSampleParamIds() = 0;
    virtual const std::vector<std::string>& GetExtensions() = 0;
    // The names the sample browsers call, over the operations above.
    // FindOrAddRootFolder: true and the place of that folder (a new one takes
    // the first free of the 16 places); false and -1 for a text longer than
    // 258 characters or when every place is taken.
    bool FindOrAddRootFolder(const std::string& path, int32_t& index)
    {
        index = -1;
        if (path.size() > kMaxRootFolderInput)
            return false;
        if (!AddSamplesFolder(path, index))
        {
            index = -1;
            return false;
        }
        return true;
    }
    int32_t ResolveSample(const AudioSample& sample, std::string& fullPath) { return GetSampleFullPath(sample, fullPath); }
    std::string GetSampleRootFolder() { return GetRootFolder(); }
    const std::vector<std::string>& GetSampleExtensions() { return GetExtensions(); }
    bool SetRootFolder(int32_t index, const std::string& path) { return SetSamplesFolder(index, path); }
    int32_t SetEnginePath(const std::string& path, uint32_t enginePathParamId)
    {
        return SetProcessorPath(path, enginePathParamId);
    }
    AudioSample GetSample(uint32_t sampleParamId) { return GetAudioSample(sampleParamId); }
    // Tells every listener that the replacement stands for this manager's
    // samples from now on (before this one goes).
    void HandOverTo(ISamplesManager& replacement);
    // Tells every listener, for each sample parameter in order, where its
    // current sample resolves to and with which result (a new view learns
    // the state of the samples without applying them again).
    void AnnounceCurrentSamples();

    // The text of a result code of the operations above.
    virtual std::string GetResultText(int32_t code) const { return "result " + std::to_string(code); }

    // The record's text form; an empty text reads as the empty record. A
    // text that cannot be read to its end is logged under "parameters" and
    // keeps what was read before the failure, the other fields empty. A
    // record of no sample with root index 0 (the form this product wrote
    // before) reads as the empty record.
    static std::string SerializeAudioSample(const AudioSample& sample);
    static AudioSample DeserializeAudioSample(const std::string& text);

    // The samples folder of a product, created when missing: the
    // development tree's "data/sample/<name>" when it exists, else
    // "<name>" in the "sample" folder beside the resources when that folder
    // exists, else "Korvane/Samples/<name>" in the program-data folder;
    // empty when no such folder can be made.
    static std::string GetSamplesFolder(const std::string& productName);

protected:
    // Calls every listener (a copy of the set: a listener may leave meanwhile).
    void NotifySampleResult(uint32_t sampleParamId, int32_t code, const std::string& path);

    std::set<IListener*> mListeners;
};

} // namespace Korvane::JuceKorvaneLib
