#pragma once
// The preset record: parameter values, identity and metadata, and for a multi
// preset the identities its slots hold; with its files, queries, conversions
// between single and multi form, macro entries, fix-ups and clean-up.
#include <cstdint>
#include <filesystem>
#include <iosfwd>
#include <map>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace Korvane::JuceKorvaneLib {

class TextArchiveWriter;
class TextArchiveReader;
class PresetIssueList;

// Class version written for the records; files of versions 0 to 9 are read.
constexpr uint32_t kPresetClassVersion = 7;
constexpr uint32_t kPresetMaxReadVersion = 9;

// Folder words of the presets tree.
extern const char* const FactoryFolderName;     // "Factory"
extern const char* const UserFolderName;        // "User"
extern const char* const FactoryEditFolderName; // "FactoryEdit"
extern const char* const HardwarePresetsFolderName; // "HardwarePresets"
// Beside them: the shared folder of the browser's data root with its tag
// files, the playlists, and the working folder.
inline constexpr char SharedFolderName[] = "Shared";
inline constexpr char TagsFolderName[] = "Tags";
inline constexpr char PlaylistsFolderName[] = "Playlists";
inline constexpr char TmpFolderName[] = "tmp";
// Appended, with no blank, to the name of a preset changed since it was loaded.
inline constexpr char ModifiedPresetMarker[] = "*";

// The instrument's four macro names when nothing else names them, in macro order.
inline constexpr const char* kDefaultMacroNames[4] = {"Brightness", "Timbre", "Time", "Movement"};

// Keys of the identity's metadata map in preset files.
inline constexpr char PlaylistPresetKey[] = "PlaylistPreset";
inline constexpr char InstrumentPart1Key[] = "InstrumentPart1";
inline constexpr char InstrumentPart2Key[] = "InstrumentPart2";
inline constexpr char InstrumentPart1VariationIdxKey[] = "InstrumentPart1VariationIdx";
inline constexpr char InstrumentPart2VariationIdxKey[] = "InstrumentPart2VariationIdx";
inline constexpr char InstVersionPart1Key[] = "InstVersionPart1";
inline constexpr char InstVersionPart2Key[] = "InstVersionPart2";
inline constexpr char VTVersionFirstKey[] = "VTVersionFirst";
inline constexpr char VTVersionLastKey[] = "VTVersionLast";
// The names the two version texts had in files of earlier builds: read when
// the keys above are missing, dropped when the identity is written again.
inline constexpr char kFormerVersionFirstKey[] = "VintrixVersionFirst";
inline constexpr char kFormerVersionLastKey[] = "VintrixVersionLast";
inline constexpr char OriginalPackNameKey[] = "OriginalPackName";
inline constexpr char OriginalPresetNameKey[] = "OriginalPresetName";
inline constexpr char OriginalFactoryKey[] = "OriginalFactory";
inline constexpr char ArtistKey[] = "Artist";
inline constexpr char SubtypeKey[] = "Subtype";
inline constexpr char TypeKey[] = "Type";
inline constexpr char CharacteristicsKey[] = "Characteristics";
inline constexpr char HardwareVersionKey[] = "HardwareVersion";
inline constexpr char IsInitPresetKey[] = "IsInitPreset";
// Erased whenever an identity is written.
inline constexpr char TagsKey[] = "Tags";
// The extra integer of an identity of class version 6.
inline constexpr char SampleDurationKey[] = "SampleDuration";
// The text form of the grouped characteristics:
// "<group>,<tag>|<tag>;<group>,<tag>;" with no blanks.
inline constexpr char CharacteristicsGroupSeparator = ',';
inline constexpr char CharacteristicsTagSeparator = '|';
inline constexpr char CharacteristicsEntryTerminator = ';';

// The largest preset text read from a file or an archive member: the host
// state chunk has the same cap.
constexpr uint64_t kMaxPresetBytes = uint64_t(64) << 20;

// Read flags of ReadPresetFile / ReadPresetId.
constexpr unsigned kReadCheckFileSystem = 1; // make name and pack follow the file's name and folder
constexpr unsigned kReadNormalize = 2;       // migrate taxonomy (id) or clean up after load (whole preset)

struct PresetDataId
{
    enum Mode : int32_t
    {
        eMode_Single = 0,
        eMode_Multi = 1,
    };

    std::string mName;
    std::string mPack;
    int32_t mInstrumentId = 0;
    std::string mSoundDesigner;
    std::string mLegacyType = "Unknown";
    std::string mDefaultType = "Custom";
    std::vector<std::string> mTags;
    bool mIsFactory = false;
    bool mIsFavorite = false;
    std::string mComment;
    uint64_t mLastSaveTime = 0;
    std::string mInstrumentVersion;
    int32_t mVariationIndex = -1;
    uint8_t mExtraByte1 = 0;
    uint8_t mExtraByte2 = 0;
    uint8_t mExtraByte3 = 0;
    int32_t mMode = 0;
    bool mExtraFlag = false;
    std::string mExtraText;
    bool mTransientFlag1 = false;
    bool mTransientFlag2 = false;
    std::vector<int32_t> mProductIds;
    std::string mExtraStoredText;
    std::map<std::string, std::string> mMetadata;
    int32_t mPlaylistPreset = 0;
    int32_t mHardwareVersion = -1;
    int32_t mIsInitPreset = -1;
    std::string mOriginalPackName;
    std::string mOriginalPresetName;
    bool mOriginalFactory = false;
    int32_t mInstrumentPart1 = 0;
    int32_t mInstrumentPart2 = 0;
    int32_t mInstrumentPart1VariationIdx = -1;
    int32_t mInstrumentPart2VariationIdx = -1;
    std::string mVintrixVersionFirst;
    std::string mVintrixVersionLast;
    std::string mInstVersionPart1;
    std::string mInstVersionPart2;
    std::string mArtist;
    std::string mSubtype;
    std::string mType;
    std::map<std::string, std::vector<std::string>> mCharacteristics;

    PresetDataId() = default;
    // Pack, name, type and sound designer; every other member as by default.
    PresetDataId(std::string pack, std::string name, std::string type, std::string soundDesigner)
        : mName(std::move(name)), mPack(std::move(pack)), mSoundDesigner(std::move(soundDesigner)),
          mType(std::move(type))
    {
    }
    PresetDataId(const PresetDataId&) = default;
    PresetDataId& operator=(const PresetDataId&) = default;
    PresetDataId(PresetDataId&&) noexcept = default;
    PresetDataId& operator=(PresetDataId&&) noexcept = default;

    // Compares the user-visible identity only (see the .cpp for the list).
    bool operator==(const PresetDataId& other) const;
    bool operator!=(const PresetDataId& other) const { return !(*this == other); }

    std::string ToString() const;
    // The edit lock: set by the preset manager when it turns the edited
    // single preset into a multi preset that has no file yet (run time only,
    // never stored in files). Its information cannot be edited nor the
    // preset deleted.
    bool IsEditLocked() const { return mTransientFlag1; }
    // <display name with version>/<Factory|User>/<pack>/<name>
    std::filesystem::path GetBrowserPath() const;
    nlohmann::json ToJson() const;
    bool IsDualPartMulti() const;

    // Taxonomy: older free type and flat tags into the current vocabulary.
    bool MigrateTaxonomy();
    bool FilterCharacteristics();
    bool FixTypeFromSubtype();

    // Metadata entries refreshed from / taken into the keyed members.
    void RefreshMetadata();
    void TakeMetadata();

    void Save(TextArchiveWriter& ar);
    void Load(TextArchiveReader& ar);
};

// The characteristics as one text ("group,v1|v2;group2,v;") and back.
std::string FormatCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics);
std::map<std::string, std::vector<std::string>> ParseCharacteristics(const std::string& text);

// Favourite flag of a factory preset, kept in a companion file.
struct PresetDataFactoryModified
{
    bool mIsFavorite = false;
    void Save(TextArchiveWriter& ar) const;
    void Load(TextArchiveReader& ar);
};

// A file carried inside an import or export stream.
struct FileToImport
{
    std::wstring mPath;
    std::string mContent;
};

struct FileToExport
{
    std::filesystem::path mDiskPath;
    std::filesystem::path mArchivePath;
    std::filesystem::path mOtherPath;
};

void SaveFilesToImport(TextArchiveWriter& ar, const std::vector<FileToImport>& files);
void LoadFilesToImport(TextArchiveReader& ar, std::vector<FileToImport>& files);

class PresetData
{
public:
    std::map<std::string, float> mParameters;
    std::map<std::string, std::string> mDataParameters;
    PresetDataId mId;
    std::vector<PresetDataId> mChildren;
    std::vector<std::vector<PresetDataId>> mNestedChildren;

    PresetData() = default;
    PresetData(const PresetData&) = default;
    PresetData& operator=(const PresetData&) = default;
    PresetData(PresetData&&) noexcept = default;
    PresetData& operator=(PresetData&&) noexcept = default;

    // ---- archive ----
    // Writes this record (non-finite parameter values become 0 in the record).
    void Save(TextArchiveWriter& ar);
    void Load(TextArchiveReader& ar);

    // ---- files ----
    static bool ReadPresetFile(const std::filesystem::path& path, PresetData& out, unsigned flags);
    static bool ReadPresetId(const std::filesystem::path& path, PresetDataId& out, unsigned flags);
    static bool WritePresetFile(const std::filesystem::path& path, const PresetData& data);
    static void CheckPresetDataAgainstFileSystem(const std::filesystem::path& path, PresetDataId& id);
    bool SaveToFileFromFullPath(const std::string& fullPath) const;
    bool SaveToFile(const std::string& presetsRoot) const;

    // ---- queries ----
    // A data parameter's first four bytes as a little-endian integer (missing
    // bytes read as 0); -1 when the preset lacks the parameter.
    int32_t GetDataParamInt(const std::string& name) const;
    // Name length, name validity and characters of the preset name and of its
    // file name as found on disk.
    void CheckPresetFileName(PresetIssueList& issues, const std::string& fileName) const;
    // Recomputes the stored variation index of slot 0, 1 or 2 from its
    // variation parameter; false when that parameter is missing.
    bool UpdateSlotVariationIndex(int slot);
    // True when the stored index of the slot agrees with its parameter.
    bool CheckSlotVariationIndex(int slot) const;
    bool operator!=(const PresetData& other) const;
    bool operator==(const PresetData& other) const { return !(*this != other); }
    std::pair<int32_t, int32_t> GetEffectiveInstrument() const;
    int32_t GetMainInstrument() const;
    int32_t GetSlotInstrumentId(unsigned slot) const;
    std::vector<int32_t> GetInstrumentList() const;
    int32_t GetSlotVariationIndex(unsigned slot) const;
    std::string GetSlotVersion(unsigned slot) const;
    std::tuple<int32_t, int32_t, int32_t> GetSlotVersionNumbers(unsigned slot) const;
    bool UpdateVariationIndex();
    bool UpdatePartInfo();
    static PresetDataId GetSlotId(const PresetData& preset, unsigned& slot);

    // ---- single and multi conversion ----
    bool ConvertPresetToVintrixSlot(unsigned slot, int mode);
    bool SetHostEffectSelectors();
    bool ConvertVintrixSlotToPluginSingle(unsigned slot, bool keepNameAndPack);
    bool ReplaceVintrixSlotWithPluginSingle(const PresetData& single, unsigned slot);
    bool RemoveSlot(unsigned slot);
    bool RemoveParameters(const std::vector<std::string>& parameterNames, const std::vector<std::string>& dataNames);
    bool ConvertPresetChildXToChildY(int x, int y);
    static PresetData MakePresetToSave(const PresetDataId& newId, const PresetData& current, unsigned slot,
                                       int32_t instrument);

    // ---- macros and mappings ----
    bool RemoveMacrosParameters(int slot, std::optional<int> macroIndex = std::nullopt);
    bool SetMacroNames(std::optional<int> macroIndex, const std::string (&names)[4]);
    bool NormalizeMacroNames();
    bool RemoveMacroMappings();
    bool RemoveReservedStateEntries();
    void MoveMappedParamsToInternal(uint32_t first, uint32_t last);
    void RenumberInternalMacroTargets(const std::string& prefix, const std::string& macro,
                                      const std::vector<uint32_t>& targets, int32_t base);
    void ShiftMacroTargets(const std::string& prefix, const std::string& macro,
                           const std::vector<uint32_t>& thresholds, const std::vector<uint32_t>& shifts);

    // ---- fix-ups and clean-up ----
    bool ApplySlotFixups(int slot);
    bool SanitizeAfterLoad();
};

// The top object under which a preset file is read when only its identity is
// wanted (class version 0): it reads the record's preamble, the legacy prefix
// of a version 0 file and the identity into the preset, and stops there.
struct PresetDataParseHelper
{
    static constexpr uint32_t kClassVersion = 0;
    PresetData& mData;
    void Load(TextArchiveReader& ar);
};

// root / ("Factory" | "User") / pack / name
std::filesystem::path GetPresetFilePath(const PresetDataId& id, const std::filesystem::path& root, bool factory);

// One PresetData as a whole text archive on a caller's stream; errors are
// thrown (ArchiveError, std::runtime_error, std::invalid_argument...).
void WritePresetArchive(std::ostream& os, PresetData& data);
void ReadPresetArchive(PresetData& data, std::istream& is);

// Factory-edit companions (".info") of a preset file.
std::filesystem::path GetFactoryEditInfoPath(const std::filesystem::path& presetPath);
bool ReadFactoryEditInfo(const std::filesystem::path& path, PresetDataId& id);
bool WriteFactoryEditInfo(const std::filesystem::path& path, const PresetDataId& id);

// A name that becomes one path component: not empty, not "." or "..", no
// '/' or '\', no NUL.
bool IsSafePathComponent(const std::string& name);

// Channel variations of an effect product.
// The variation a plug-in of the product starts with: "Stereo" for an effect
// that comes in variations, else empty.
std::string InitialProductVariation(int32_t productId);
// A change of the product's "Variations" parameter to a normalised value:
// only a product with variations takes it, into the preset's variation index
// and the variation's name. False, with nothing changed, for any other.
bool ApplyProductVariationChange(int32_t productId, double value, PresetData& preset, std::string& variation);

// Version texts.
bool VersionAStrictlyGreaterThanVersionB(const std::string& a, const std::string& b);
bool IsVersionLower(const std::string& a, const std::string& b);
bool IsVersionLowerOrEqual(const std::string& a, const std::string& b);
void SetVintrixVersions(int32_t productId, PresetDataId& id, bool setLast);

} // namespace Korvane::JuceKorvaneLib
