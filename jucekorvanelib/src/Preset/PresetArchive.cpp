// Field order, class versions and version rules of the records in a text
// archive.
#include <cerrno>
#include <clocale>
#include <cmath>
#include <cstdlib>
#include <istream>
#include <locale.h>
#include <ostream>
#include <stdexcept>

#include "basictools/StringTools.h"
#include "jucekorvanelib/Preset/PresetData.h"
#include "jucekorvanelib/Preset/TextArchive.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// SaveFilesToImport passes this both in the list header and in the preamble of each file.
// LoadFilesToImport does not look at it, so a changed layout needs a version test there too.
constexpr uint32_t kFileToImportVersion = 1;

// What a collection of each kind may hold, and the fewest bytes of text one
// element takes ("0 " for an empty string, "0 0 0 0 " for the smallest
// identity): a count is refused before anything is allocated for it.
constexpr uint64_t kMaxIdsPerList = 256;    // child identities of one record
// With kMaxIdsPerList this bounds the nested identities accepted from one record: 64 lists of 256
// make 16384.
constexpr uint64_t kMaxNestedLists = 64;    // lists of child identities
constexpr uint64_t kMinStringBytes = 2;
// Two elements of 2 bytes each. It also serves the name and float pairs of mParameters, since a
// number takes at least one digit and a separator.
constexpr uint64_t kMinPairBytes = 4;
// This is the version 0 identity, the shortest layout PresetDataId::Load knows: three empty
// strings and a bool, 4 * 2 = 8 bytes.
constexpr uint64_t kMinIdBytes = 8;
constexpr uint64_t kMinNumberBytes = 2;

// A record of a later version cannot be read in part: the fields carry no names, so one unknown
// field would shift every value after it. The load is given up instead.
[[noreturn]] void ThrowTooHigh(const char* type, uint32_t version)
{
    throw std::runtime_error(std::string(type) + " version " + std::to_string(version) +
                             " is too high. Can't read preset.");
}

// The order of preamble, count and elements is the format itself. LoadStrings must take them back
// in the same order.
void SaveStrings(TextArchiveWriter& ar, const std::vector<std::string>& values)
{
    ar.WritePreamble(ArchiveClass::VectorOfString, 0);
    ar.WriteCollectionHeader(values.size(), 0);
    for (const std::string& v : values)
        ar.WriteString(v);
}

std::vector<std::string> LoadStrings(TextArchiveReader& ar)
{
    ar.ReadPreamble(ArchiveClass::VectorOfString);
    const uint64_t count = ar.ReadCollectionHeader(nullptr, TextArchiveReader::kMaxCollectionItems, kMinStringBytes);
    // The vector grows with the strings really read; nothing is reserved from the count in the
    // text.
    std::vector<std::string> values;
    for (uint64_t i = 0; i < count; ++i)
        values.push_back(ar.ReadString());
    return values;
}

// std::map iterates in key order, so equal maps are written in the same order whatever the order
// they were filled in.
void SaveStringMap(TextArchiveWriter& ar, const std::map<std::string, std::string>& map)
{
    ar.WritePreamble(ArchiveClass::MapStringString, 0);
    ar.WriteCollectionHeader(map.size(), 0);
    for (const auto& [key, value] : map)
    {
        ar.WritePreamble(ArchiveClass::PairStringString, 0);
        ar.WriteString(key);
        ar.WriteString(value);
    }
}

void LoadStringMap(TextArchiveReader& ar, std::map<std::string, std::string>& map)
{
    ar.ReadPreamble(ArchiveClass::MapStringString);
    const uint64_t count = ar.ReadCollectionHeader(nullptr, TextArchiveReader::kMaxCollectionItems, kMinPairBytes);
    // Entries held before the load go, so the map ends up with the archive's content alone.
    map.clear();
    for (uint64_t i = 0; i < count; ++i)
    {
        ar.ReadPreamble(ArchiveClass::PairStringString);
        // Key and value are read in two statements because the order in which function arguments
        // are evaluated is not fixed. Reading both inside the emplace call could swap them.
        std::string key = ar.ReadString();
        std::string value = ar.ReadString();
        map.emplace(std::move(key), std::move(value)); // the first of equal keys wins
    }
}

// The list is not const because PresetDataId::Save brings each identity's metadata up to date
// before writing it.
void SaveIds(TextArchiveWriter& ar, std::vector<PresetDataId>& ids)
{
    ar.WritePreamble(ArchiveClass::VectorOfPresetDataId, 0);
    // The header names the same class version that each identity passes for its own preamble in
    // PresetDataId::Save.
    ar.WriteCollectionHeader(ids.size(), kPresetClassVersion);
    for (PresetDataId& id : ids)
        id.Save(ar);
}

void LoadIds(TextArchiveReader& ar, std::vector<PresetDataId>& ids)
{
    ar.ReadPreamble(ArchiveClass::VectorOfPresetDataId);
    const uint64_t count = ar.ReadCollectionHeader(nullptr, kMaxIdsPerList, kMinIdBytes);
    ids.clear();
    for (uint64_t i = 0; i < count; ++i)
    {
        // The identity is loaded in place at the back of the list. If Load throws, the exception
        // leaves with the list partly filled.
        ids.emplace_back();
        ids.back().Load(ar);
    }
}

// std::stof rules in the C locale: leading white space skipped, the longest
// numeric prefix taken; no prefix or a value outside the float range fails.
bool ConvertLikeStof(const std::string& text, float& out)
{
    // Created once and kept for the life of the process. Under a host locale with a decimal comma,
    // plain strtof would stop at the point and read "0.5" as 0.
    static locale_t cLocale = newlocale(LC_ALL_MASK, "C", static_cast<locale_t>(0));
    const char* begin = text.c_str();
    char* end = nullptr;
    // strtof_l sets errno on a range error but does not clear it, so an ERANGE left by an earlier
    // call would reject a good number.
    errno = 0;
    const float v = strtof_l(begin, &end, cLocale);
    // "abc" fails because nothing was consumed and "1e50" because it exceeds a float, while
    // "12abc" gives 12. On failure out keeps its value.
    if (end == begin || errno == ERANGE)
        return false;
    out = v;
    return true;
}

// std::stoi throws on text without leading digits and on a value outside int. Nothing in
// TakeMetadata catches it, so a bad number in the metadata ends the load.
int ToInt(const std::string& text) { return std::stoi(text, nullptr, 10); }

} // namespace

// ------------------------------------------------------------ characteristics

std::string FormatCharacteristics(const std::map<std::string, std::vector<std::string>>& characteristics)
{
    // Each group gives its name, the group separator, its values joined by the tag separator, and
    // the terminator. A group without values is still written and comes back from
    // ParseCharacteristics with an empty list. Names are not escaped, so they must not contain one
    // of the three separators.
    std::string text;
    for (const auto& [group, values] : characteristics)
    {
        text += group;
        text += CharacteristicsGroupSeparator;
        for (size_t i = 0; i < values.size(); ++i)
        {
            if (i)
                text += CharacteristicsTagSeparator;
            text += values[i];
        }
        text += CharacteristicsEntryTerminator;
    }
    return text;
}

namespace {
// Empty pieces are dropped: split at ';', the text "a;;b;" gives "a" and "b". The terminator after
// the last entry therefore adds no empty entry.
std::vector<std::string> SplitNonEmpty(const std::string& text, char separator)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The end of the text counts as a separator. When start equals the size, one more pass finds
    // an empty piece and moves start past the end, which stops the loop; an empty text takes just
    // that pass.
    while (start <= text.size())
    {
        size_t end = text.find(separator, start);
        if (end == std::string::npos)
            end = text.size();
        if (end > start)
            parts.push_back(text.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}
} // namespace

std::map<std::string, std::vector<std::string>> ParseCharacteristics(const std::string& text)
{
    std::map<std::string, std::vector<std::string>> result;
    for (const std::string& piece : SplitNonEmpty(text, CharacteristicsEntryTerminator))
    {
        // The first part is the group and the second its tags; anything after a further group
        // separator is ignored.
        const std::vector<std::string> parts = SplitNonEmpty(piece, CharacteristicsGroupSeparator);
        if (parts.empty())
            continue;
        std::vector<std::string> values;
        if (parts.size() > 1)
            values = SplitNonEmpty(parts[1], CharacteristicsTagSeparator);
        result.emplace(parts[0], std::move(values)); // a group named twice keeps its first values
    }
    return result;
}

// ------------------------------------------------------------------ identity

void PresetDataId::RefreshMetadata()
{
    // Brings the map in line with the fields before a save. A field at its "unset" value loses its
    // key, so a missing key means the default, and these tests must match the defaults in
    // TakeMetadata. Keys not named here, such as SampleDurationKey, stay as they were.
    auto& m = mMetadata;
    auto setOrErase = [&m](const char* key, bool present, const std::string& value) {
        if (present)
            m[key] = value;
        else
            m.erase(key);
    };
    // The tags are written from mTags as a list of their own in Save, so the map carries no copy.
    m.erase(TagsKey);
    setOrErase(PlaylistPresetKey, mPlaylistPreset > 0, std::to_string(mPlaylistPreset));
    setOrErase(InstrumentPart1Key, mInstrumentPart1 != 0, std::to_string(mInstrumentPart1));
    // The version text follows the instrument, not its own content: with instrument 0 it is
    // dropped even when set, and with an instrument it is stored even when empty.
    setOrErase(InstVersionPart1Key, mInstrumentPart1 != 0, mInstVersionPart1);
    setOrErase(InstrumentPart2Key, mInstrumentPart2 != 0, std::to_string(mInstrumentPart2));
    setOrErase(InstVersionPart2Key, mInstrumentPart2 != 0, mInstVersionPart2);
    // Here -1 is the unset value because 0 is a real index: 0 is stored as "0" and -1 removes the
    // key.
    setOrErase(InstrumentPart1VariationIdxKey, mInstrumentPart1VariationIdx != -1,
               std::to_string(mInstrumentPart1VariationIdx));
    setOrErase(InstrumentPart2VariationIdxKey, mInstrumentPart2VariationIdx != -1,
               std::to_string(mInstrumentPart2VariationIdx));
    // TakeMetadata has already moved these texts into the fields, so saving an older file rewrites
    // them under the present keys.
    m.erase(kFormerVersionFirstKey);
    m.erase(kFormerVersionLastKey);
    setOrErase(VTVersionFirstKey, !mVintrixVersionFirst.empty(), mVintrixVersionFirst);
    setOrErase(VTVersionLastKey, !mVintrixVersionLast.empty(), mVintrixVersionLast);
    setOrErase(OriginalPackNameKey, !mOriginalPackName.empty(), mOriginalPackName);
    setOrErase(OriginalPresetNameKey, !mOriginalPresetName.empty(), mOriginalPresetName);
    setOrErase(OriginalFactoryKey, mOriginalFactory, "1");
    setOrErase(ArtistKey, !mArtist.empty(), mArtist);
    setOrErase(SubtypeKey, !mSubtype.empty(), mSubtype);
    setOrErase(TypeKey, !mType.empty(), mType);
    setOrErase(CharacteristicsKey, !mCharacteristics.empty(), FormatCharacteristics(mCharacteristics));
    setOrErase(HardwareVersionKey, mHardwareVersion != -1, std::to_string(mHardwareVersion));
    setOrErase(IsInitPresetKey, mIsInitPreset != -1, std::to_string(mIsInitPreset));
}

void PresetDataId::TakeMetadata()
{
    // A pointer rather than a string keeps a missing key apart from an empty value. It points into
    // mMetadata and holds only while that entry stays.
    auto text = [this](const char* key) -> const std::string* {
        auto it = mMetadata.find(key);
        return it == mMetadata.end() ? nullptr : &it->second;
    };
    auto integer = [&](const char* key, int32_t absent) {
        const std::string* t = text(key);
        return t ? ToInt(*t) : absent;
    };
    auto string = [&](const char* key) {
        const std::string* t = text(key);
        return t ? *t : std::string();
    };
    mPlaylistPreset = integer(PlaylistPresetKey, 0);
    mInstrumentPart1 = integer(InstrumentPart1Key, 0);
    mInstrumentPart2 = integer(InstrumentPart2Key, 0);
    mInstrumentPart1VariationIdx = integer(InstrumentPart1VariationIdxKey, -1);
    mInstrumentPart2VariationIdx = integer(InstrumentPart2VariationIdxKey, -1);
    mInstVersionPart1 = string(InstVersionPart1Key);
    mInstVersionPart2 = string(InstVersionPart2Key);
    // Files of earlier builds keep the two version texts under their former keys.
    auto version = [&](const char* key, const char* formerKey) {
        // The former key is tried only when the present one is missing; a present key with an
        // empty text wins.
        const std::string* t = text(key);
        if (t == nullptr)
            t = text(formerKey);
        return t ? *t : std::string();
    };
    mVintrixVersionFirst = version(VTVersionFirstKey, kFormerVersionFirstKey);
    mVintrixVersionLast = version(VTVersionLastKey, kFormerVersionLastKey);
    mOriginalPackName = string(OriginalPackNameKey);
    mOriginalPresetName = string(OriginalPresetNameKey);
    mOriginalFactory = integer(OriginalFactoryKey, 0) > 0;
    mArtist = string(ArtistKey);
    mSubtype = string(SubtypeKey);
    mType = string(TypeKey);
    const std::string* characteristics = text(CharacteristicsKey);
    mCharacteristics = characteristics ? ParseCharacteristics(*characteristics)
                                       : std::map<std::string, std::vector<std::string>>();
    mHardwareVersion = integer(HardwareVersionKey, -1);
    mIsInitPreset = integer(IsInitPresetKey, -1);
}

void PresetDataId::Save(TextArchiveWriter& ar)
{
    // The fields below follow the order in which Load reads them. The layout ends with the
    // metadata map, as Load expects for version 7; a field added here needs a higher class version
    // and a matching test in Load.
    ar.WritePreamble(ArchiveClass::PresetDataId, kPresetClassVersion);
    ar.WriteString(mName);
    ar.WriteString(mPack);
    ar.WriteI32(mInstrumentId);
    ar.WriteString(mSoundDesigner);
    ar.WriteString(mLegacyType);
    SaveStrings(ar, mTags);
    ar.WriteBool(mIsFactory);
    ar.WriteBool(mIsFavorite);
    ar.WriteString(mComment);
    ar.WriteU64(mLastSaveTime);
    ar.WriteString(mInstrumentVersion);
    ar.WriteU8(mExtraByte1);
    ar.WriteU8(mExtraByte2);
    ar.WriteU8(mExtraByte3);
    ar.WriteI32(mMode);
    ar.WriteI32(mVariationIndex);
    // a vector of int32 has no preamble
    ar.WriteCollectionHeader(mProductIds.size(), 0);
    for (int32_t id : mProductIds)
        ar.WriteI32(id);
    ar.WriteString(mExtraStoredText);
    // Must run before the map is written, or fields changed since the last load would be saved
    // with their old metadata.
    RefreshMetadata();
    SaveStringMap(ar, mMetadata);
}

void PresetDataId::Load(TextArchiveReader& ar)
{
    const uint32_t version = ar.ReadPreamble(ArchiveClass::PresetDataId);
    // The version is checked before the identity is reset, so a refused record leaves the former
    // content in place.
    if (version > kPresetMaxReadVersion)
        ThrowTooHigh("PresetDataId", version);
    *this = PresetDataId();
    // Version 0 has a layout of its own with three strings and a flag. It stores no pack, so the
    // pack is derived from the factory flag.
    if (version == 0)
    {
        mName = ar.ReadString();
        mSoundDesigner = ar.ReadString();
        mLegacyType = ar.ReadString();
        mIsFactory = ar.ReadBool();
        mPack = mIsFactory ? FactoryFolderName : UserFolderName;
        return;
    }
    mName = ar.ReadString();
    mPack = ar.ReadString();
    mInstrumentId = ar.ReadI32();
    mSoundDesigner = ar.ReadString();
    mLegacyType = ar.ReadString();
    mTags = LoadStrings(ar);
    mIsFactory = ar.ReadBool();
    mIsFavorite = ar.ReadBool();
    mComment = ar.ReadString();
    mLastSaveTime = ar.ReadU64();
    mInstrumentVersion = ar.ReadString();
    // Later versions append fields, so each test takes what its version added and an older record
    // keeps the defaults. Version 3 added nothing here; it brought the nested lists that
    // PresetData::Load reads.
    if (version >= 2)
    {
        mExtraByte1 = ar.ReadU8();
        mExtraByte2 = ar.ReadU8();
        mExtraByte3 = ar.ReadU8();
        mMode = ar.ReadI32();
    }
    if (version >= 4)
        mVariationIndex = ar.ReadI32();
    if (version >= 5)
    {
        const uint64_t count = ar.ReadCollectionHeader(nullptr, TextArchiveReader::kMaxCollectionItems, kMinNumberBytes);
        for (uint64_t i = 0; i < count; ++i)
            mProductIds.push_back(ar.ReadI32());
        mExtraStoredText = ar.ReadString();
    }
    // Version 6 alone has the duration as a field of its own; later versions read no such field.
    // It moves into the map as text, 48000 as "48000", and 0 leaves no entry.
    if (version == 6)
    {
        const uint64_t duration = ar.ReadU64();
        if (duration != 0)
            mMetadata.emplace(SampleDurationKey, std::to_string(duration));
    }
    if (version >= 7)
    {
        LoadStringMap(ar, mMetadata);
        TakeMetadata();
    }
    if (version >= 8)
    {
        (void)LoadStrings(ar);
        // The list before this is read and dropped just to get past it. Version 9 then has one
        // more number, which replaces the playlist value TakeMetadata took from the map.
        if (version == 9)
            mPlaylistPreset = ar.ReadI32();
    }
}

// ------------------------------------------------------------ small records

void PresetDataFactoryModified::Save(TextArchiveWriter& ar) const
{
    ar.WritePreamble(ArchiveClass::PresetDataFactoryModified, kPresetClassVersion);
    ar.WriteBool(mIsFavorite);
}

void PresetDataFactoryModified::Load(TextArchiveReader& ar)
{
    // The version is not looked at: the record is read as a single flag whatever version the
    // preamble gives.
    ar.ReadPreamble(ArchiveClass::PresetDataFactoryModified);
    mIsFavorite = ar.ReadBool();
}

void SaveFilesToImport(TextArchiveWriter& ar, const std::vector<FileToImport>& files)
{
    ar.WritePreamble(ArchiveClass::VectorOfFileToImport, 0);
    ar.WriteCollectionHeader(files.size(), kFileToImportVersion);
    for (const FileToImport& f : files)
    {
        ar.WritePreamble(ArchiveClass::FileToImport, kFileToImportVersion);
        // The path is changed in a copy, as the caller's list is const. "Packs\\a.bin" is stored
        // as "Packs/a.bin", and loading keeps the forward slashes.
        std::wstring path = f.mPath;
        for (wchar_t& c : path)
            if (c == L'\\')
                c = L'/';
        ar.WriteString(WideToUtf8(path));
        ar.WriteString(f.mContent);
    }
}

void LoadFilesToImport(TextArchiveReader& ar, std::vector<FileToImport>& files)
{
    ar.ReadPreamble(ArchiveClass::VectorOfFileToImport);
    const uint64_t count = ar.ReadCollectionHeader(nullptr, TextArchiveReader::kMaxCollectionItems, 2 * kMinStringBytes);
    // Files are added to whatever the caller's list already holds; unlike LoadIds and
    // LoadStringMap, this does not clear it first.
    for (uint64_t i = 0; i < count; ++i)
    {
        ar.ReadPreamble(ArchiveClass::FileToImport);
        FileToImport f;
        f.mPath = Utf8ToWide(ar.ReadString());
        f.mContent = ar.ReadString();
        files.push_back(std::move(f));
    }
}

// ------------------------------------------------------------------ record

void PresetData::Save(TextArchiveWriter& ar)
{
    ar.WritePreamble(ArchiveClass::PresetData, kPresetClassVersion);
    mId.Save(ar);
    SaveIds(ar, mChildren);
    ar.WritePreamble(ArchiveClass::VectorOfVectorOfPresetDataId, 0);
    ar.WriteCollectionHeader(mNestedChildren.size(), 0);
    for (std::vector<PresetDataId>& nested : mNestedChildren)
        SaveIds(ar, nested);
    // NaN and infinity become 0 in the record itself, not just in the text, so memory and archive
    // agree after a save. This is one reason Save is not const.
    for (auto& [name, value] : mParameters)
        if (!std::isfinite(value))
            value = 0.f;
    ar.WritePreamble(ArchiveClass::MapStringFloat, 0);
    ar.WriteCollectionHeader(mParameters.size(), 0);
    for (const auto& [name, value] : mParameters)
    {
        ar.WritePreamble(ArchiveClass::PairStringFloat, 0);
        ar.WriteString(name);
        ar.WriteFloat(value);
    }
    SaveStringMap(ar, mDataParameters);
}

namespace {
// Version check and the legacy prefix; returns the class version.
uint32_t LoadRecordStart(TextArchiveReader& ar, PresetData& data)
{
    const uint32_t version = ar.ReadPreamble(ArchiveClass::PresetData);
    if (version > kPresetMaxReadVersion)
        ThrowTooHigh("PresetData", version);
    // Version 0 puts three bytes, a mode and an unused flag ahead of the identity. They wait in
    // locals because PresetDataId::Load resets the whole identity and would wipe values stored
    // there earlier.
    uint8_t b1 = 0, b2 = 0, b3 = 0;
    int32_t mode = 0;
    if (version == 0)
    {
        b1 = ar.ReadU8();
        b2 = ar.ReadU8();
        b3 = ar.ReadU8();
        mode = ar.ReadI32();
        (void)ar.ReadBool();
    }
    data.mId.Load(ar);
    if (version == 0)
    {
        // The first two bytes are stored crosswise: the first belongs in mExtraByte2 and the
        // second in mExtraByte1.
        data.mId.mExtraByte2 = b1;
        data.mId.mExtraByte1 = b2;
        data.mId.mExtraByte3 = b3;
        // Modes of 2 and above fold into 1, so 3 becomes 1; lower values are kept.
        data.mId.mMode = mode >= 2 ? 1 : mode;
    }
    return version;
}
} // namespace

void PresetDataParseHelper::Load(TextArchiveReader& ar)
{
    // Stops after the identity, which spares reading children and parameters when just the
    // identity is wanted. The reader is left in the middle of the record.
    LoadRecordStart(ar, mData);
}

void PresetData::Load(TextArchiveReader& ar)
{
    const uint32_t version = LoadRecordStart(ar, *this);
    LoadIds(ar, mChildren);
    // Cleared outside the version test, so a reused record does not keep nested lists that an
    // older archive cannot contain.
    mNestedChildren.clear();
    if (version >= 3)
    {
        ar.ReadPreamble(ArchiveClass::VectorOfVectorOfPresetDataId);
        const uint64_t count = ar.ReadCollectionHeader(nullptr, kMaxNestedLists, 1);
        for (uint64_t i = 0; i < count; ++i)
        {
            mNestedChildren.emplace_back();
            LoadIds(ar, mNestedChildren.back());
        }
    }
    ar.ReadPreamble(ArchiveClass::MapStringFloat);
    const uint64_t count = ar.ReadCollectionHeader(nullptr, TextArchiveReader::kMaxCollectionItems, kMinPairBytes);
    mParameters.clear();
    for (uint64_t i = 0; i < count; ++i)
    {
        ar.ReadPreamble(ArchiveClass::PairStringFloat);
        std::string name = ar.ReadString();
        const float value = ar.ReadFloat();
        mParameters.emplace(std::move(name), value);
    }
    LoadStringMap(ar, mDataParameters);
    // Version 0 kept numbers as text among the data parameters. Those that convert move to
    // mParameters: "0.75" moves as 0.75, "Saw" stays text.
    if (version == 0)
    {
        for (auto it = mDataParameters.begin(); it != mDataParameters.end();)
        {
            float value = 0.f;
            if (ConvertLikeStof(it->second, value))
            {
                // Assignment replaces a float already loaded under that name, whereas the emplace
                // above keeps the first one.
                mParameters[it->first] = value;
                // erase returns the next element, so the iterator is advanced by hand only when
                // nothing was removed.
                it = mDataParameters.erase(it);
            }
            else
                ++it;
        }
    }
}

void WritePresetArchive(std::ostream& os, PresetData& data)
{
    TextArchiveWriter ar(os);
    data.Save(ar);
    ar.Finish();
}

void ReadPresetArchive(PresetData& data, std::istream& is)
{
    TextArchiveReader ar(is);
    // PresetData::Load does not reset all fields itself, so the record starts from defaults here.
    // If loading throws, data holds what was read so far, not its former content.
    data = PresetData();
    data.Load(ar);
}

} // namespace Korvane::JuceKorvaneLib
