#pragma once
// The samples manager of a slot: each user sample is a pair of data
// parameters, the sample parameter (the serialized sample record that
// presets and the host state keep, relative to an indexed samples folder
// when possible) and the processor parameter (the absolute path the engine
// loads). The manager keeps the two in step, resolves records against its
// table of folders and tells its listeners the result of every apply.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "wrapperlib/actions/EngineCache.h"
#include "wrapperlib/actions/IParamAction.h"
#include "wrapperlib/actions/SampleExportHelper.h"
#include "basictools/XmlTools.h"

namespace Korvane::JuceKorvaneLib::DeclarativeUI {
class SShared;
}

namespace Korvane::WrapperLib {

// Result codes of the sample operations; 0 and 9 count as no error.
namespace SampleResult {
inline constexpr int32_t kSuccess = 0;
inline constexpr int32_t kInternalError = 1;
inline constexpr int32_t kIndexerNotFound = 2;
inline constexpr int32_t kPathNotInIndexer = 3;
inline constexpr int32_t kFolderNotFound = 4;
inline constexpr int32_t kInvalidFolder = 5;
inline constexpr int32_t kFileNotFound = 6;
inline constexpr int32_t kInvalidFileName = 7;
inline constexpr int32_t kInvalidNodeDependency = 8;
inline constexpr int32_t kEmptySample = 9;
inline constexpr int32_t kPathTooLong = 10;
inline bool IsError(int32_t code) { return code != kSuccess && code != kEmptySample; }
} // namespace SampleResult

// The text of a result code; empty for an unknown code.
std::string GetSampleResultText(int32_t code);

class SamplesManager : public IParamAction, public JuceKorvaneLib::ISamplesManager
{
public:
    using AudioSample = JuceKorvaneLib::ISamplesManager::AudioSample;

    // Longest path SetSampleFromPath and SetProcessorPath send (260 and more: code 10).
    static constexpr std::size_t kMaxSentPath = 259;
    // Longest resolved path ApplySample sends (256 and more: code 10).
    static constexpr std::size_t kMaxAppliedPath = 255;
    static constexpr std::size_t kMaxFolderPath = 260;

    // Reads a "samplesmanager" element; the root folder is the samples
    // folder of the instrument's product.
    static std::unique_ptr<SamplesManager> Create(const XmlNode* node, IActionController* controller,
                                                  JuceKorvaneLib::DeclarativeUI::SShared& context,
                                                  int32_t instrumentId);

    // Registered for its parameters once whole (with the extensions and
    // export settings of `declaration`, when given).
    SamplesManager(std::vector<uint32_t> sampleParamIds, std::vector<int32_t> processorParamIds,
                   const std::string& rootFolder, IActionController* controller, int32_t instrumentId,
                   const SamplesDeclaration* declaration = nullptr);
    ~SamplesManager() override;

    // ISamplesManager
    bool AddSamplesFolder(const std::string& path, int32_t& index) override;
    int32_t GetSampleFullPath(const AudioSample& sample, std::string& path) override;
    bool SetSamplesFolder(int32_t index, const std::string& path) override;
    int32_t ApplySample(const AudioSample& sample, uint32_t sampleParamId, bool storeSample,
                        std::string& path) override;
    int32_t SetSampleFromPath(const std::string& path, uint32_t sampleParamId, bool sendPath) override;
    int32_t SetProcessorPath(const std::string& path, uint32_t paramId) override;
    std::string GetRootFolder() override { return mRootFolder; }
    AudioSample GetAudioSample(uint32_t sampleParamId) override;
    const std::vector<uint32_t>& GetSampleParamIds() override { return mSampleParamIds; }
    const std::vector<std::string>& GetExtensions() override { return mExtensions; }
    std::string GetResultText(int32_t code) const override { return GetSampleResultText(code); }

    // Applies every sample again and tells the listeners (after preset loads).
    void ReloadSamples();
    // The user folder: takes the next free folder slot the first time, then keeps it.
    void SetUserSamplesFolder(const std::wstring& path);
    SampleExportInfo GetSampleExportInfo();

    // A folder slot's text: code 0, or 3 for an index outside the table or an empty slot.
    int32_t GetIndexedFolder(int32_t index, std::string& folder) const;
    // The indexed folder that holds a path and the path relative to it; -1
    // and the whole path when none does.
    int32_t FindContainingFolder(const std::string& path, std::string& relative) const;

    int32_t GetSourceId() const noexcept { return mSourceId; }
    int32_t GetInstrumentId() const noexcept { return mInstrumentId; }
    int32_t GetUserFolderSlot() const noexcept { return mUserFolderSlot; }

protected:
    void OnParamChanged(uint32_t id, const ParamValue& value, int32_t source) override;
    const char* GetActionName() const override { return "SamplesManager"; }

private:
    int32_t SampleIndex(uint32_t id) const;
    int32_t ProcessorIndex(uint32_t id) const;
    bool IsAcceptedExtension(const std::string& path) const;
    // Writes under the manager's source, ignoring the notifications it causes.
    void WriteParam(uint32_t id, const void* bytes, std::size_t size);
    void WriteText(uint32_t id, const std::string& text, bool withZero);
    void ReportResult(uint32_t sampleParamId, int32_t code, const std::string& path);

    int32_t mSourceId = -1;
    std::unique_ptr<FilePathIndexer> mFolders;
    std::vector<uint32_t> mSampleParamIds;
    std::vector<int32_t> mProcessorParamIds;
    std::vector<std::string> mExtensions{".wav"};
    std::vector<std::string> mExportSubfolders;
    std::vector<std::string> mIgnoredExportExtensions;
    std::vector<std::string> mIgnoredExportFolders;
    bool mFullInAppExport = false;
    std::string mRootFolder;
    int32_t mUserFolderSlot = -1;
    int32_t mInstrumentId = 0;
    bool mBusy = false;
};

} // namespace Korvane::WrapperLib
