/*
 * Converts presets between the plug-in's named parameters, normalised to 0..1, and the unit's
 * fixed-size binary record, and saves or loads such records as raw files. Initialize has to
 * succeed before a full preset can be written, because that direction walks the id-to-name map
 * built there; reading a record asks the host for each id instead. Full and metadata-only
 * conversions share the same two header routines, one for each direction. A pending sample path,
 * when set, is used up by the next header that stores a valid sample reference.
 */
#include "hwpresets/QuirvelPresetHwVstConverter.h"

#include <algorithm>
#include <cmath>
#include <exception>
#include <fstream>
#include <system_error>

#include "wrapperlib/Params/ParamDescriptor.h"
#include "jucekorvanelib/Preset/PresetTaxonomy.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "hwpresets/AudioSampleRecord.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "wrapperlib/KorvaneProcessor/Description/ParamDataInit.h"

namespace Korvane::Quirvel {

using JuceKorvaneLib::PresetData;
using Preset::Data;

namespace {

// The one answer of RemoteToLocalId that is treated here as "unknown id"; after any other answer
// localId is used.
constexpr int32_t kNoSuchHardwareId = 2;
constexpr uint32_t kGenUnisonOnId = 0x10BB;
constexpr uint32_t kSeqAutomDestIds[] = {0x5006, 0x5007, 0x5008, 0x5009};
constexpr uint32_t kFirstModStateId = 0x8004; // ModState_S0, then every sixth id
constexpr int32_t kModStateCount = 64;
constexpr int32_t kProductInstrumentId = 66;
constexpr std::size_t kMaxAuthorLength = 13;
constexpr std::size_t kMaxNameLength = Preset::kTextFieldSize - 1; // the unit's names: 13 bytes and a NUL
// The oscillator type decides which content path goes into the header: 15 takes the wavetable, 16
// to 23 the sample, and lower types neither.
constexpr uint32_t kWavetableOscType = 15;
constexpr uint32_t kFirstSampleOscType = 16;
constexpr uint32_t kLastOscType = 23;

// Groups in the order the map is built and a record is read.
constexpr std::pair<uint32_t, uint32_t> kGroupOrder[] = {{0x1000, 224}, {0x3000, 132}, {0x2000, 31}, {0x5000, 35},
                                                         {0x6000, 1536}, {0x4000, 54}, {0x8000, 384}};

const char* const kExportFailedText =
    "Raw preset export failed, please retry. If it fails again, please reboot your device.";

// The unit's sample records under the description's names as well (see
// AudioSampleRecord.h); a record the unit's preset lacks is not kept from
// before either.
void CopySampleRecordsToParams(PresetData& preset)
{
    auto& texts = preset.mDataParameters;
    for (const auto& [unitName, paramName] : {std::pair{kOsc1WavetableObject, kOsc1WavetableParam},
                                              std::pair{kOsc1SampleObject, kOsc1SampleParam}})
    {
        if (const auto it = texts.find(unitName); it != texts.end())
            texts[paramName] = it->second;
        else
            texts.erase(paramName);
    }
}

// Truncates onto 24 steps: 0.65 gives 15.6 and so type 15, while 1.0 gives 24 and is clamped to
// 23.
uint32_t OscTypeOf(float value) { return static_cast<uint32_t>(std::clamp(static_cast<int32_t>(value * 24.f), 0, 23)); }

} // namespace

QuirvelPresetHwVstConverter::QuirvelPresetHwVstConverter(HwVstTools::HwVstController* controller, IHwPresetHost& host,
                                                         std::vector<AuthorAbbreviation> authors)
    : IPresetHwVstConverter(controller), mHost(host), mAuthors(std::move(authors))
{
}

// Does nothing once it has succeeded; after a failure it can be called again.
void QuirvelPresetHwVstConverter::Initialize()
{
    if (mInitialised)
        return;
    bool complete = true;
    // AddGroup stands left of && so that it runs for every group even after one has failed, and
    // each failing group logs its first unknown id.
    for (const auto& [base, count] : kGroupOrder)
        complete = AddGroup(base, count) && complete;
    if (complete)
        mInitialised = true;
    else
        mParamNames.clear(); // never partly filled: the next call starts again
}

// Covers consecutive ids: base 0x2000 with count 31 means 0x2000 to 0x201E. It stops at the first
// unknown id and leaves the names already added for Initialize to clear. An id whose descriptor
// has no name is still entered, with an empty name that the writing loops skip.
bool QuirvelPresetHwVstConverter::AddGroup(uint32_t base, uint32_t count)
{
    for (uint32_t id = base; id < base + count; ++id)
    {
        uint32_t localId = 0;
        if (mHost.RemoteToLocalId(id, localId) == kNoSuchHardwareId)
        {
            KLOG("param", kLogError, "Parameter not found for hw param ", id);
            return false;
        }
        mParamNames.emplace(id, mHost.DescriptorOf(localId).mName);
    }
    return true;
}

// Falls back from the preset's own value to the descriptor's default, found by searching the map
// for the name, and then to 0. Before Initialize has succeeded the map is empty, so a missing
// parameter gives 0.
float QuirvelPresetHwVstConverter::ValueOrDefault(const PresetData& preset, const std::string& name)
{
    if (const auto it = preset.mParameters.find(name); it != preset.mParameters.end())
        return it->second;
    for (const auto& [id, mapped] : mParamNames)
    {
        uint32_t localId = 0;
        if (mapped == name && mHost.RemoteToLocalId(id, localId) != kNoSuchHardwareId)
            return mHost.DescriptorOf(localId).mDefaultValue.GetFloat();
    }
    return 0.f;
}

// Appends one whole record to out without clearing it. Each return of false comes before that, so
// a failed conversion leaves out as it was.
bool QuirvelPresetHwVstConverter::ConvertPresetFromSDKToData(const PresetData& preset, std::vector<uint8_t>& out)
{
    Data record;
    // The version conversion and the forced modulation states below change this copy, never the
    // caller's preset.
    PresetData copy = preset;
    // The conversion answers whether it changed the preset; a preset already
    // current answers false and is sent as it is. Only a conversion that
    // cannot be done (it throws) stops the store.
    try
    {
        mHost.ConvertPreset(copy);
    }
    catch (const std::exception& e)
    {
        KLOG_LOC("preset", kLogError, "Cannot convert preset from SDK to HW: cannot convert preset version (",
                 e.what(), ")");
        return false;
    }
    if (!mInitialised)
    {
        KLOG_LOC("preset", kLogError, "Cannot convert preset from SDK to HW: hardware parameters not bound");
        return false;
    }

    // An automated sequencer needs every step's modulation state on.
    for (const uint32_t id : kSeqAutomDestIds)
    {
        // The normalised value picks one of 48 destinations, 0 meaning none: 0.02 gives 0.96 and
        // so 0, while 0.03 gives 1.44 and so 1.
        const int32_t destination = std::clamp(static_cast<int32_t>(ValueOrDefault(copy, mParamNames.at(id)) * 48.f), 0, 47);
        if (destination == 0)
            continue;
        // With a step of six the 64 ids run from 0x8004 to 0x817E, which stays inside the 0x8000
        // group of 384 ids, so at() finds them all. One automated destination is enough, hence the
        // break afterwards.
        for (int32_t n = 0; n < kModStateCount; ++n)
            if (const std::string& name = mParamNames.at(kFirstModStateId + 6u * static_cast<uint32_t>(n)); !name.empty())
                copy.mParameters[name] = 1.f;
        break;
    }

    for (const auto& [id, name] : mParamNames)
    {
        if (name.empty())
            continue;
        uint32_t localId = 0;
        mHost.RemoteToLocalId(id, localId);
        const WrapperLib::ParamDescriptor& descriptor = mHost.DescriptorOf(localId);
        const auto it = copy.mParameters.find(name);
        // A parameter the preset lacks is written with its default, so the unit gets a defined
        // value for it.
        const float x = it != copy.mParameters.end() ? it->second : descriptor.mDefaultValue.GetFloat();
        try
        {
            record.SetParam(id, HwVstTools::ParamConverter::NormalizedToHardware(x, mHost.NormalizationTypeOf(id),
                                                                                 mHost.RangeOf(localId)));
        }
        catch (const CException& e)
        {
            // One value that cannot be converted does not stop the transfer: the record keeps what
            // it already held for that id.
            KLOG("preset", kLogError, "Cannot convert ", name, " for the hardware: ", e.what());
        }
    }

    // Comes before the header bytes set below, because it replaces the whole header with that of a
    // new record.
    SetQRVMetadataFromSDKPreset(copy, OscTypeOf(ValueOrDefault(copy, "Osc1_Type")), record);
    Preset::UpgradePresetData(record);
    if (!copy.mParameters.empty())
    {
        record.bytes[Preset::kVersionOffset] = Preset::kCurrentVersion;
        record.bytes[Preset::kMarkerOffset] = Preset::kPresetMarker;
        const uint32_t word = record.GetUInt32(Preset::kInfoWordOffset);
        // Bits 0 to 8 are kept, the factory flag 0x100 among them, and the record size goes in
        // from bit 9 up. With a size of 2, a word of 0x100 would become 0x500.
        record.SetUInt32(Preset::kInfoWordOffset, (word & 0x1FFu) | (static_cast<uint32_t>(Preset::kRecordSize) << 9));
    }
    // Must stay the last change to the record: WriteRawPresetFile computes the checksum again and
    // refuses a record whose byte differs.
    record.bytes[Preset::kInfoWordOffset] = Preset::ComputePresetChecksum(record);
    out.insert(out.end(), record.bytes.begin(), record.bytes.end());
    return true;
}

// Uses the first record's worth of bytes and ignores the rest. The early returns leave preset
// untouched, but when the version conversion throws, preset has already been filled from the
// record, so its contents must not be used after false.
bool QuirvelPresetHwVstConverter::ConvertPresetFromDataToSDK(const std::vector<uint8_t>& data, PresetData& preset)
{
    if (data.empty())
        return false;
    if (data.size() < Preset::kRecordSize)
    {
        KLOG_LOC("comm", kLogError, "Data size too small for a Preset::Data (expected ", Preset::kRecordSize, ", got ",
                 data.size(), ")");
        return false;
    }
    Data record;
    std::copy_n(data.begin(), Preset::kRecordSize, record.bytes.begin());
    // Taken before the upgrade so that the messages below name the format the record arrived in.
    const uint8_t storedVersion = record.Version();
    // An empty slot (all zero bytes, version 0 included) reads as a preset
    // without parameters, whatever its format byte says.
    if (!Preset::UpgradePresetData(record) && record.HoldsPreset())
    {
        // A preset in a format this plug-in cannot read: the instance keeps its preset.
        KLOG_LOC("comm", kLogError, "Cannot read preset record of format version ", static_cast<int>(storedVersion));
        mHost.ShowMessageAsync(kTransferErrorTitle, "The preset cannot be read: its format (version " +
                                                        std::to_string(storedVersion) +
                                                        ") is not supported by this version of the plug-in.");
        return false;
    }
    if (record.HoldsPreset())
    {
        KLOG("comm", kLogDebug, "[PresetConverter] Parsing preset ",
             record.GetText(Preset::kNameOffset, Preset::kTextFieldSize));
        for (const auto& [base, count] : kGroupOrder)
        {
            (void)count;
            // A base listed in kGroupOrder has to be one that FindParamGroup knows, since its
            // result is dereferenced at once.
            ReadParamGroup(record, *Preset::FindParamGroup(base), preset);
        }
        // Both names carry the same value; should Mod_Wheel be missing, operator[] creates it and
        // both become 0.
        preset.mParameters["VST3_CtrlModWheel"] = preset.mParameters["Mod_Wheel"];
        // The revision read from the header is the format the record was
        // stored in: the upgrade leaves the version byte alone.
        SetSDKPresetMetadataFromQRVMetadata(record, preset);
    }
    try
    {
        // Runs for an empty slot as well, on the preset as the caller passed it.
        mHost.ConvertPreset(preset);
    }
    catch (const std::exception& e)
    {
        KLOG_LOC("comm", kLogError, "Cannot convert preset from HW to SDK: cannot convert preset version (", e.what(),
                 ")");
        return false;
    }
    // After the conversion, which may move a wavetable reference.
    CopySampleRecordsToParams(preset);
    return true;
}

// Skips unknown ids, nameless parameters and values that cannot be converted; for those, preset
// keeps whatever it held before.
void QuirvelPresetHwVstConverter::ReadParamGroup(const Data& record, const Preset::ParamGroup& group,
                                                 PresetData& preset)
{
    for (uint32_t i = 0; i < group.count; ++i)
    {
        const uint32_t id = group.baseId + i;
        uint32_t localId = 0;
        if (mHost.RemoteToLocalId(id, localId) == kNoSuchHardwareId)
            continue;
        int32_t raw = record.GetParam(id);
        // This parameter is read as 0 whatever the record holds.
        if (id == kGenUnisonOnId)
            raw = 0;
        const WrapperLib::ParamDescriptor& descriptor = mHost.DescriptorOf(localId);
        if (descriptor.mName.empty())
            continue; // a hardware id without plug-in parameter
        float x = 0.f;
        try
        {
            x = HwVstTools::ParamConverter::HardwareToNormalized(static_cast<int16_t>(raw), mHost.NormalizationTypeOf(id),
                                                                 mHost.RangeOf(localId));
        }
        catch (const CException& e)
        {
            KLOG("comm", kLogError, "Cannot convert hw param ", id, ": ", e.what());
            continue;
        }
        // Written as a negation so that NaN, which fails both comparisons, is caught too.
        // Out-of-range values are not clamped to the nearer end: 1.2 becomes 0, not 1.
        if (!(x >= 0.f && x <= 1.f))
            x = 0.f;
        // A parameter that also belongs to the preferences file is left out, so loading a preset
        // does not bring in a value for it.
        if (descriptor.HasFlag(WrapperLib::SavedInPreset) && !descriptor.HasFlag(WrapperLib::SavedInPrefFile))
            preset.mParameters[descriptor.mName] = x;
        KLOG("midi", kLogNotice, "[PresetConverter] ", localId, " / Name : ", descriptor.mName, " / Value : ", raw,
             " / Normalized : ", x);
    }
}

// Fills the header only; parameter bytes after it stay as they are. The category, author and
// factory flag are mapped back by SetSDKPresetMetadataFromQRVMetadata.
void QuirvelPresetHwVstConverter::SetQRVMetadataFromSDKPreset(const PresetData& preset, uint32_t oscType, Data& record)
{
    const Data fresh;
    std::copy_n(fresh.bytes.begin(), Preset::kHeaderSize, record.bytes.begin());

    const JuceKorvaneLib::PresetDataId& id = preset.mId;
    // The name is cut to the unit's 13 bytes, as a rename on the unit cuts
    // it: written whole, a name of 14 bytes or more would keep no terminator
    // and the record's validation would replace it by "Error", losing it.
    record.SetText(Preset::kNameOffset, Preset::kTextFieldSize, CutUtf8(id.mName, kMaxNameLength));
    record.SetText(Preset::kPackOffset, Preset::kPackSize, id.mPack);
    std::string author = id.mSoundDesigner;
    // Up to 13 bytes are stored unchanged. A longer name is replaced by its listed short name,
    // which the reading side can turn back into the full one, or else by its first 13 bytes.
    if (author.size() > kMaxAuthorLength)
    {
        const auto it = std::find_if(mAuthors.begin(), mAuthors.end(),
                                     [&](const AuthorAbbreviation& a) { return a.fullName == author; });
        author = it != mAuthors.end() ? it->shortName.substr(0, kMaxAuthorLength) : author.substr(0, kMaxAuthorLength);
    }
    record.SetText(Preset::kAuthorOffset, Preset::kTextFieldSize, author);

    const auto& texts = preset.mDataParameters;
    const auto wavetable = texts.find(kOsc1WavetableObject);
    const auto sample = texts.find(kOsc1SampleObject);
    // When the type calls for no content, or the matching entry is missing, the path field keeps
    // what the new header gave it.
    if (oscType == kWavetableOscType && wavetable != texts.end())
        SetSamplePathInMetadata(wavetable->second, record);
    else if (oscType >= kFirstSampleOscType && oscType <= kLastOscType && sample != texts.end())
        SetSamplePathInMetadata(sample->second, record);

    record.bytes[Preset::kVersionOffset] = Preset::kCurrentVersion;
    record.bytes[Preset::kCategoryOffset] = Preset::CategoryCodeFromType(id.mType);
    const uint32_t word = record.GetUInt32(Preset::kInfoWordOffset);
    // Only bit 0x100 changes: 0x0FF becomes 0x1FF for a factory preset, and 0x1FF becomes 0x0FF
    // for any other.
    record.SetUInt32(Preset::kInfoWordOffset, id.mIsFactory ? (word | 0x100u) : (word & ~0x100u));
}

// Stores the unit's path for the referenced content, or empties the field when the reference is
// blank, invalid or of no known kind. Nothing is reported to the caller, so the rest of the preset
// is still sent.
void QuirvelPresetHwVstConverter::SetSamplePathInMetadata(const std::string& sampleObject, Data& record)
{
    const std::string path = DeserializeAudioSample(sampleObject).path;
    // Optional because building the path may throw; it then stays empty and the code falls through
    // to clearing the field.
    std::optional<Hardware::LocalPath> local;
    try
    {
        local.emplace(std::filesystem::path(path));
    }
    catch (const std::exception& e)
    {
        KLOG("comm", kLogError, "Preset has invalid local path, cannot transfer sample: ", path, ": ", e.what());
    }
    if (!path.empty() && local && local->GetKind())
    {
        std::string text;
        if (mPendingSamplePath)
        {
            // The pending path takes precedence over the one derived from the preset and serves
            // one record only, whichever conversion comes first. It is not used up when the
            // preset's own reference is invalid.
            text = mPendingSamplePath->ToString();
            mPendingSamplePath.reset();
        }
        else if (const auto remote = local->ToRemotePath())
        {
            text = remote->ToString();
        }
        record.SetText(Preset::kContentPathOffset, Preset::kContentPathSize, text);
        return;
    }
    if (local && !local->GetPath().empty())
        KLOG("comm", kLogError, "Preset has invalid local path, cannot transfer sample: ", local->ToString());
    // A zero in the first byte is enough to make the text read as empty.
    record.bytes[Preset::kContentPathOffset] = 0;
}

// Fills the preset's identity from the header. The pack stored in the record is not read: a preset
// from the unit gets the pack "User". A content path that cannot be resolved is logged and leaves
// the other metadata in place.
void QuirvelPresetHwVstConverter::SetSDKPresetMetadataFromQRVMetadata(const Data& record, PresetData& preset)
{
    JuceKorvaneLib::PresetDataId& id = preset.mId;
    if (record.HoldsPreset())
        id.mName = record.GetText(Preset::kNameOffset, Preset::kTextFieldSize);
    const std::string author = record.GetText(Preset::kAuthorOffset, Preset::kTextFieldSize);
    // An author without a list entry is taken over as stored, so a name that was cut on writing
    // stays cut.
    const auto it = std::find_if(mAuthors.begin(), mAuthors.end(),
                                 [&](const AuthorAbbreviation& a) { return a.shortName == author; });
    id.mSoundDesigner = it != mAuthors.end() ? it->fullName : author;
    id.mType = Preset::CategoryTextFromCode(record.Category());
    const std::string subtype = JuceKorvaneLib::GetDefaultSubtype(id.mType);
    // A type without a default subtype serves as its own subtype, so the subtype is empty only
    // when the type is.
    id.mSubtype = subtype.empty() ? id.mType : subtype;
    id.mIsFactory = record.IsFactory();
    id.mInstrumentId = kProductInstrumentId;
    if (const auto version = mHost.CurrentInstrumentVersion())
        id.mInstrumentVersion = *version;
    // Normalised like the other parameters by dividing the version byte by 255: version 51 is
    // stored as 0.2.
    preset.mParameters["Quirvel_Preset_Revision"] = static_cast<float>(record.Version()) / 255.f;
    id.mPack = "User";

    std::string text = record.GetText(Preset::kContentPathOffset, Preset::kContentPathSize);
    if (text.empty())
        return;
    // Drops one leading slash so that the path is relative: "/a/b.raw" becomes "a/b.raw".
    if (text.front() == '/')
        text.erase(0, 1);
    try
    {
        const Hardware::RemotePath remote{std::filesystem::path(text)};
        const auto local = remote.ToLocalPath();
        if (!local)
        {
            KLOG("hwvst.comm", kLogError, "Sample path not recognized: ", text);
            return;
        }
        // Any kind other than a wavetable is stored under the sample entry.
        const bool wavetable = local->GetKind() == Hardware::ContentKind::Wavetable;
        JuceKorvaneLib::ISamplesManager::AudioSample sample;
        sample.SetPath(local->GetPath().generic_string());
        preset.mDataParameters[wavetable ? kOsc1WavetableObject : kOsc1SampleObject] =
            WrapperLib::SerializeAudioSampleReference(sample.GetPath(), 0);
    }
    catch (const std::exception& e)
    {
        KLOG("hwvst.comm", kLogError, "Sample path not recognized: ", text, ": ", e.what());
    }
}

// Writes exactly one record, ignoring bytes beyond it. Returns nothing to the caller: a checksum
// mismatch shows a message, while a short record or a failed write or rename goes to the log.
void QuirvelPresetHwVstConverter::WriteRawPresetFile(const std::vector<uint8_t>& data, std::wstring path)
{
    if (data.empty())
        return;
    if (data.size() < Preset::kRecordSize)
    {
        KLOG("comm", kLogError, "Raw preset export: record of ", data.size(), " bytes not written");
        return;
    }
    Data record;
    std::copy_n(data.begin(), Preset::kRecordSize, record.bytes.begin());
    if (Preset::ComputePresetChecksum(record) != record.bytes[Preset::kInfoWordOffset])
    {
        mHost.ShowMessageAsync(kTransferErrorTitle, kExportFailedText);
        return;
    }
    // Written beside its final name and renamed into place, so that the
    // final name never holds a partly written dump.
    const std::filesystem::path target(path);
    std::filesystem::path partial = target;
    // Appends to the full name, so "x.bin" is written as "x.bin.part" in the same folder, which
    // lets the rename stay within one file system.
    partial += L".part";
    {
        std::ofstream file(partial, std::ios::binary | std::ios::trunc);
        if (!file)
            return;
        file.write(reinterpret_cast<const char*>(record.bytes.data()), static_cast<std::streamsize>(Preset::kRecordSize));
        // Closing before the test flushes the buffer, so an error such as a full disk still shows
        // in the stream state. It also releases the file, which Windows needs before it can be
        // renamed.
        file.close();
        if (!file)
        {
            std::error_code ignored;
            std::filesystem::remove(partial, ignored);
            KLOG("comm", kLogError, "Raw preset export: cannot write ", partial.string());
            return;
        }
    }
    std::error_code ec;
    // An existing target is replaced, so exporting again to the same name works.
    std::filesystem::rename(partial, target, ec);
    if (ec)
    {
        std::filesystem::remove(partial, ec);
        KLOG("comm", kLogError, "Raw preset export: cannot replace ", target.string());
    }
}

// Appends either one full-size block or nothing at all. An empty file gives a block of zeros,
// which ConvertPresetFromDataToSDK takes for an empty slot.
void QuirvelPresetHwVstConverter::ReadRawPresetFile(std::vector<uint8_t>& out, std::wstring path)
{
    const std::filesystem::path file(path);
    std::error_code ec;
    // On some platforms a directory opens as a stream and only the read fails, which would append
    // a block of zeros.
    if (std::filesystem::is_directory(file, ec))
        return;
    std::ifstream in(file, std::ios::binary);
    if (!in.is_open())
        return;
    // The block is one record: the file's first record's worth of bytes, a
    // shorter file filled up with zero bytes. Bytes past the record are ignored.
    std::vector<uint8_t> block(Preset::kRecordSize, 0);
    in.read(reinterpret_cast<char*>(block.data()), static_cast<std::streamsize>(block.size()));
    out.insert(out.end(), block.begin(), block.end());
}

// Appends a full-size record, not just the header; its parameters keep the values of a new Data.
// The oscillator type needs the map from Initialize when the preset does not hold it; without
// either it counts as 0 and no content path is written.
void QuirvelPresetHwVstConverter::ConvertMetadataFromSDKToData(const PresetData& preset, std::vector<uint8_t>& out)
{
    Data record;
    SetQRVMetadataFromSDKPreset(preset, OscTypeOf(ValueOrDefault(preset, "Osc1_Type")), record);
    out.insert(out.end(), record.bytes.begin(), record.bytes.end());
}

void QuirvelPresetHwVstConverter::ConvertMetadataFromDataToSDK(const std::vector<uint8_t>& header, PresetData& preset)
{
    // The header alone is enough here; a longer block is accepted and its remaining bytes are
    // ignored.
    if (header.size() < Preset::kHeaderSize)
    {
        KLOG("comm", kLogError, "Preset metadata of ", header.size(), " bytes ignored");
        return;
    }
    Data record;
    // Clears whatever a new Data starts with, so that only the given header decides whether the
    // record holds a preset.
    std::fill(record.bytes.begin(), record.bytes.end(), uint8_t{0});
    std::copy_n(header.begin(), Preset::kHeaderSize, record.bytes.begin());
    // The header of an empty slot leaves preset as it was.
    if (record.HoldsPreset())
    {
        SetSDKPresetMetadataFromQRVMetadata(record, preset);
        CopySampleRecordsToParams(preset);
    }
}

} // namespace Korvane::Quirvel
