/*
 * Collects the sample files that a preset refers to for export, and on import places them in the
 * samples folder and adapts the preset's records to their new paths. ReadSampleExportInfo walks a
 * product's actions XML to its samplesmanager node and yields the parameter names, filters and
 * folder that the other methods work from. Import takes two steps: ImportPresetSamples settles
 * where each sample goes and makes the path of an entry to be written absolute, then
 * WriteImportedSamples writes the absolute entries and removes them. The second step has to follow
 * before the next preset's first step, which refuses absolute entries. No state is kept between
 * calls besides the preset and the entry list.
 */
#include "wrapperlib/actions/SampleExportHelper.h"

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <sstream>
#include <system_error>

#include "jucekorvanelib/DeclarativeUI/ContentDigest.h"
#include "jucekorvanelib/DeclarativeUI/SShared.h"
#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "jucekorvanelib/Midi/ISamplesManager.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "wrapperlib/actions/ActionFileParsingHelper.h"
#include "wrapperlib/actions/ActionReading.h"
#include "wrapperlib/actions/SamplePaths.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"
#include "basictools/StringTools.h"

namespace Korvane::WrapperLib {

namespace {

namespace fs = std::filesystem;
using JuceKorvaneLib::FileToExport;
using JuceKorvaneLib::FileToImport;
using JuceKorvaneLib::ISamplesManager;
using JuceKorvaneLib::PresetData;
using JuceKorvaneLib::DeclarativeUI::SShared;
using SamplePaths::FromUtf8;
using SamplePaths::ToUtf8;

constexpr const char* kSampleExportHelperSource = "wrapperlib/src/actions/SampleExportHelper";
// Upper bound of the search for a free name in ImportPresetSamples, so that a crowded folder
// cannot keep it running without end.
constexpr int kMaxUniqueNames = 10000;

std::vector<std::string> SplitItems(const std::string& text)
{
    std::vector<std::string> items;
    SplitString(text, items, ";", false);
    return items;
}

// The preset's value of a sample slot and its record; none when the preset
// has no value for the slot or its record names no file.
std::string* FindSample(PresetData& preset, const std::string& prefix, const std::string& name,
                        ISamplesManager::AudioSample& record)
{
    const auto it = preset.mDataParameters.find(prefix + name);
    if (it == preset.mDataParameters.end())
        return nullptr;
    record = ISamplesManager::DeserializeAudioSample(it->second);
    // The pointer leads into the preset's own map, so StoreRecord changes the preset through it.
    // It stays valid only as long as that element is not removed.
    return record.mPathLength == 0 ? nullptr : &it->second;
}

void StoreRecord(std::string& value, ISamplesManager::AudioSample& record, const fs::path& path)
{
    // The path is kept as UTF-8 text in the record, and the whole record is serialized again
    // because the preset holds only the serialized form.
    record.SetPath(ToUtf8(path));
    record.mKind = 0;
    value = ISamplesManager::SerializeAudioSample(record);
}

std::string FirstElement(const fs::path& path)
{
    // Gives User for User/Bass/kick.wav. An empty path has no first element to dereference, hence
    // the test.
    return path.empty() ? std::string() : ToUtf8(*path.begin());
}

bool Contains(const std::vector<std::string>& items, const std::string& text)
{
    // The match is exact and case-sensitive: an ignored extension has to be listed with its dot,
    // as path.extension() returns it.
    return std::find(items.begin(), items.end(), text) != items.end();
}

std::string SubfolderOf(const SampleExportInfo& info, std::size_t slot)
{
    // A slot without an entry in the list counts as having no subfolder.
    return slot < info.mExportSubfolders.size() ? info.mExportSubfolders[slot] : std::string();
}

// An entry's path in lexically normal form, backslashes read as separators.
fs::path NormalEntryPath(const std::string& text)
{
    // On platforms where a backslash is an ordinary character, a path like User\Bass\kick.wav
    // would otherwise be a single file name. Both sides of a comparison have to pass through here
    // to match.
    std::string slashed = text;
    std::replace(slashed.begin(), slashed.end(), '\\', '/');
    return FromUtf8(slashed).lexically_normal();
}

// A relative path that stays inside the folder it is relative to.
bool StaysInside(const fs::path& relative)
{
    // A root name alone, such as a drive letter, is refused as well: joined to the samples folder
    // it could replace that folder instead of extending it.
    if (relative.empty() || relative.has_root_name() || relative.has_root_directory() || relative.is_absolute())
        return false;
    // Normalizing first moves any climbing to the front: a/../b becomes b and passes, a/../../b
    // becomes ../b and is refused. The test is purely textual and does not see links on disk.
    const fs::path normal = relative.lexically_normal();
    return !normal.empty() && FirstElement(normal) != "..";
}

// The file already holds exactly these bytes (size, then digest).
bool SameContent(const fs::path& file, const std::string& content)
{
    std::istringstream in(content);
    return JuceKorvaneLib::DeclarativeUI::FileContentEquals(file.wstring(), in, static_cast<int64_t>(content.size()));
}

// The "rootnode" of an actions file: the top element of that name, or the
// child of that name of the top element (the form of included files).
const XmlNode* LoadRootnode(const std::string& path, std::unique_ptr<XmlDoc>& document, std::string& text)
{
    // The returned node belongs to the document and may point into the text, so the caller has to
    // keep both alive while it uses the node.
    if (!LoadXmlDocument(path, document, text))
        return nullptr;
    const XmlNode* top = document->first_node();
    // Declarations and comments may stand before the first element.
    while (top != nullptr && top->type() != rapidxml::node_element)
        top = top->next_sibling();
    if (top == nullptr)
        return nullptr;
    if (ActionReading::NodeName(top) == "rootnode")
        return top;
    return top->first_node("rootnode");
}

// A reader of actions files that only walks constants and includes.
class InfoReader : public ActionFileParsingHelper
{
protected:
    void SetEngineCache(std::unique_ptr<EngineCache>) override {}
    void SetPolyLimiter(std::unique_ptr<PolyLimiter>, uint32_t) override {}
    void OnSamplesManagerCreated() override {}
    int32_t GetInstrumentId() override { return 0; }
    IActionController* GetController() override { return nullptr; }
    std::unique_ptr<IParamAction> CreateSpecificAction(const XmlNode*, SShared&) override { return nullptr; }
};

std::optional<SampleExportInfo> WalkActions(const XmlNode* rootnode, SShared& context, InfoReader& reader,
                                            const std::string& samplesFolder)
{
    std::optional<SampleExportInfo> found;
    JuceKorvaneLib::DeclarativeUI::ForEachMacroItem(
        rootnode, context,
        [&](const XmlNode* child) {
            const std::string name = ActionReading::NodeName(child);
            // Includes are followed only until one yields a result. An include without a
            // samplesmanager leaves the result empty, and the next include is tried.
            if (name == "xmlfile_actions" && !found)
            {
                const std::string filename =
                    context.GetRequiredAttribute("filename", child, nullptr, std::string_view());
                std::string folder;
                // A missing include is only logged and the walk goes on, whereas an include
                // without a rootnode throws and ends the whole read.
                if (!Resources::GetInstance().FindFile(filename, folder))
                {
                    KLOG("description", kLogError, "[XML] Could not get file: ", filename);
                    return;
                }
                std::unique_ptr<XmlDoc> document;
                std::string text;
                const XmlNode* included = LoadRootnode(folder + filename, document, text);
                if (included == nullptr)
                    throw CException("Node (rootnode) required not defined ", kSampleExportHelperSource, __LINE__);
                // The included file's constants join the shared context before its nodes are
                // walked, since those nodes may refer to them.
                reader.ParseActionConstants(included, context, fs::path(folder + filename).parent_path().string());
                found = WalkActions(included, context, reader, samplesFolder);
            }
            else if (name == "samplesmanager")
            {
                SamplesDeclaration declaration;
                // The empty converter leaves the parameter names as the XML gives them. Only the
                // info part of the declaration is kept; its extensions are dropped.
                SampleExportHelper::GetAllParametersAndExtensions(child, context, declaration,
                                                                  [](const std::string&, const std::string&) {});
                declaration.mInfo.mSamplesFolder = samplesFolder;
                // A samplesmanager node replaces an earlier result, so one that follows an include
                // in the same file takes precedence over the include's.
                found = std::move(declaration.mInfo);
            }
        },
        JuceKorvaneLib::DeclarativeUI::kMacroNumericValues | JuceKorvaneLib::DeclarativeUI::kMacroNoReplacement);
    return found;
}

} // namespace

void SampleExportHelper::GetAllParametersAndExtensions(const XmlNode* node, SShared& context, SamplesDeclaration& out,
                                                       const ParamConverter& converter)
{
    if (node == nullptr)
        throw CException("No samplesmanager node.", kSampleExportHelperSource, __LINE__);
    // Extensions may name string constants and are resolved through the context, while the two
    // ignore lists below are taken literally.
    if (const XmlAttribute* a = node->first_attribute("extension"))
        for (const std::string& item : SplitItems(std::string(a->value(), a->value_size())))
            out.mExtensions.push_back(context.ResolveText(item, context.mStringConstants));
    if (const XmlAttribute* a = node->first_attribute("ignore-export-ext"))
        out.mInfo.mIgnoredExportExtensions = SplitItems(std::string(a->value(), a->value_size()));
    if (const XmlAttribute* a = node->first_attribute("ignore-export-folders"))
        out.mInfo.mIgnoredExportFolders = SplitItems(std::string(a->value(), a->value_size()));
    // Text that does not begin with a number reads as 0 and leaves the option off.
    if (const XmlAttribute* a = node->first_attribute("full-inapp-export"))
        out.mInfo.mFullInAppExport = std::atoi(std::string(a->value(), a->value_size()).c_str()) > 0;

    JuceKorvaneLib::DeclarativeUI::ForEachMacroItem(
        node, context,
        [&](const XmlNode* child) {
            const std::string name = ActionReading::NodeName(child);
            if (name != "sample")
                throw CException("[SAMPLES MANAGER] unknown tag name " + name, kSampleExportHelperSource, __LINE__);
            std::string sampleParam;
            std::string processorParam;
            if (!ActionReading::OptionalText(context, child, "param", sampleParam) ||
                !ActionReading::OptionalText(context, child, "processor_param", processorParam))
                throw CException("[SAMPLES MANAGER] missing param id for sample and/or processor path " + name,
                                 kSampleExportHelperSource, __LINE__);
            std::string subfolder;
            ActionReading::OptionalText(context, child, "export-subfolder", subfolder);
            // The converter runs before anything of this sample is stored, so if it throws, the
            // lists keep equal lengths.
            converter(sampleParam, processorParam);
            // The three lists grow together: index i means the same sample in each, and
            // PrepareSampleExport and ImportPresetSamples look up the subfolder by that index.
            out.mInfo.mSampleParamNames.push_back(sampleParam);
            out.mInfo.mProcessorParamNames.push_back(processorParam);
            out.mInfo.mExportSubfolders.push_back(subfolder);
        },
        0);
}

std::optional<SampleExportInfo> SampleExportHelper::ReadSampleExportInfo(int32_t instrumentId)
{
    // A negative instrument id is looked up as 0. An empty product name ends the read below
    // without a result.
    const std::string product =
        JuceKorvaneLib::GetProductDisplayName(static_cast<uint32_t>(std::max(instrumentId, 0)), true);
    const std::string filename = product + "_actions.xml";
    std::string folder;
    if (product.empty() || !Resources::GetInstance().FindFile(filename, folder))
        return std::nullopt;
    const std::string path = folder + filename;
    // Failures while reading are logged and give the same empty result as a missing file, so a
    // caller cannot tell the two apart.
    try
    {
        std::unique_ptr<XmlDoc> document;
        std::string text;
        const XmlNode* rootnode = LoadRootnode(path, document, text);
        if (rootnode == nullptr)
            return std::nullopt;
        SShared context;
        InfoReader reader;
        // Constants come first, because the walk resolves attributes and includes with them.
        reader.ParseActionConstants(rootnode, context, fs::path(path).parent_path().string());
        std::string samplesFolder = ISamplesManager::GetSamplesFolder(product);
        std::replace(samplesFolder.begin(), samplesFolder.end(), '\\', '/');
        return WalkActions(rootnode, context, reader, samplesFolder);
    }
    catch (const std::exception& e)
    {
        KLOG("description", kLogError, "[XML] Error on parse file ", path, " : ", e.what());
    }
    catch (...)
    {
        KLOG("description", kLogError, "[XML] Error on parse file ", path);
    }
    return std::nullopt;
}

void SampleExportHelper::PrepareSampleExport(PresetData& preset, std::vector<FileToExport>& entries,
                                             const SampleExportInfo& info, const std::string& prefix, bool inApp)
{
    const std::string& bank = preset.mId.mPack;
    const fs::path samplesFolder = FromUtf8(info.mSamplesFolder);
    for (std::size_t i = 0; i < info.mSampleParamNames.size(); ++i)
    {
        ISamplesManager::AudioSample record;
        std::string* value = FindSample(preset, prefix, info.mSampleParamNames[i], record);
        if (value == nullptr)
            continue;
        const std::string u = record.GetPath();
        const fs::path path = FromUtf8(u);
        // For an export within the application, a sample of the preset's own factory bank, or any
        // sample when full export is set, passes both ignore filters.
        const bool exempt =
            inApp && (info.mFullInAppExport || u.find("Factory/" + bank) != std::string::npos);
        // A skipped sample keeps its record, so the exported preset still refers to the original
        // path.
        if (!exempt && Contains(info.mIgnoredExportExtensions, ToUtf8(path.extension())))
            continue;
        FileToExport entry;
        if (path.is_absolute())
            entry.mDiskPath = path;
        else
        {
            // The folder filter is a plain substring search in the record's path and applies only
            // to relative paths.
            if (!exempt && std::any_of(info.mIgnoredExportFolders.begin(), info.mIgnoredExportFolders.end(),
                                       [&](const std::string& f) { return u.find(f) != std::string::npos; }))
                continue;
            entry.mDiskPath = samplesFolder / path;
            entry.mOtherPath = samplesFolder;
        }
        // Factory samples keep their relative path in the archive. Any other goes to the bank's
        // user folder: with bank Bass and subfolder Kits, /tmp/kick.wav becomes
        // User/Kits/Bass/kick.wav.
        if (!path.is_absolute() && FirstElement(path) == "Factory")
            entry.mArchivePath = path;
        else
        {
            fs::path destination = "User";
            if (const std::string sub = SubfolderOf(info, i); !sub.empty())
                destination /= FromUtf8(sub);
            entry.mArchivePath = destination / FromUtf8(bank) / path.filename();
        }
        // The record has to name the archive path, because ImportPresetSamples finds an entry by
        // comparing the two.
        StoreRecord(*value, record, entry.mArchivePath);
        entries.push_back(std::move(entry));
    }
}

void SampleExportHelper::PrepareSamplesForHardware(PresetData& preset, std::vector<FileToExport>& entries,
                                                   const SampleExportInfo& info, const std::string& prefix)
{
    const fs::path root = FromUtf8(info.mSamplesFolder).lexically_normal();
    for (const std::string& name : info.mSampleParamNames)
    {
        ISamplesManager::AudioSample record;
        std::string* value = FindSample(preset, prefix, name, record);
        if (value == nullptr)
            continue;
        const std::string u = record.GetPath();
        const fs::path path = FromUtf8(u);
        if (Contains(info.mIgnoredExportExtensions, ToUtf8(path.extension())))
            continue;
        FileToExport entry;
        entry.mOtherPath = root;
        // Only an absolute path is moved, to User, the bank and the file name, with its record
        // rewritten. A relative path already fits below the samples folder, so its record stays as
        // it is. Neither the ignored folders nor the export subfolders are applied here.
        if (path.is_absolute())
        {
            entry.mDiskPath = path;
            entry.mArchivePath = fs::path("User") / FromUtf8(preset.mId.mPack) / path.filename();
            StoreRecord(*value, record, entry.mArchivePath);
        }
        else
        {
            entry.mDiskPath = root / path;
            entry.mArchivePath = path;
        }
        // Several slots, or several presets sharing the list, may use the same file. It is listed
        // once, but each record has already been adapted by then.
        const bool known = std::any_of(entries.begin(), entries.end(), [&](const FileToExport& e) {
            return e.mDiskPath == entry.mDiskPath && e.mArchivePath == entry.mArchivePath &&
                   e.mOtherPath == entry.mOtherPath;
        });
        if (!known)
            entries.push_back(std::move(entry));
    }
}

void SampleExportHelper::ImportPresetSamples(PresetData& preset, std::vector<FileToImport>& entries,
                                             const SampleExportInfo& info, const std::string& prefix)
{
    const fs::path folder = FromUtf8(info.mSamplesFolder);
    // Entries that would be written outside the samples folder are refused
    // before anything refers to them: the presets that name them keep their
    // reference and nothing is written.
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [](const FileToImport& entry) {
                                     const fs::path path = NormalEntryPath(ToUtf8(fs::path(entry.mPath)));
                                     if (StaysInside(path))
                                         return false;
                                     KLOG("preset", kLogError, "[Import] Sample refused, outside the samples folder: ",
                                          ToUtf8(fs::path(entry.mPath)));
                                     return true;
                                 }),
                  entries.end());

    for (std::size_t i = 0; i < info.mSampleParamNames.size(); ++i)
    {
        ISamplesManager::AudioSample record;
        std::string* value = FindSample(preset, prefix, info.mSampleParamNames[i], record);
        if (value == nullptr)
            continue;
        const fs::path b = NormalEntryPath(record.GetPath());
        if (b.empty())
            continue;
        // A record without a matching entry is left alone; the sample did not come with the
        // import.
        const auto match = std::find_if(entries.begin(), entries.end(), [&](const FileToImport& entry) {
            return NormalEntryPath(ToUtf8(fs::path(entry.mPath))) == b;
        });
        if (match == entries.end())
            continue;
        FileToImport& r = *match;
        fs::path relative = NormalEntryPath(ToUtf8(fs::path(r.mPath)));
        fs::path h = folder / relative;
        const bool factory = FirstElement(relative) == "Factory";
        std::error_code ec;

        // The error code form does not throw; a path that cannot be checked counts as missing.
        if (!fs::exists(h, ec))
        {
            if (factory)
            {
                // A missing factory sample is written at its own path and the record stays
                // unchanged. The absolute path marks the entry for WriteImportedSamples.
                r.mPath = h.wstring();
                continue;
            }
            fs::path g = preset.mId.mIsFactory ? "Factory" : "User";
            if (const std::string sub = SubfolderOf(info, i); !sub.empty())
                g /= FromUtf8(sub);
            // Other missing samples move to the imported preset's bank: for a user preset of bank
            // Bass without a subfolder, User/Old/kick.wav becomes User/Bass/kick.wav. If that is
            // the path it already has, the record needs no change.
            g = (g / FromUtf8(preset.mId.mPack) / relative.filename()).lexically_normal();
            if (g == relative)
            {
                r.mPath = h.wstring();
                continue;
            }
            // The bank folder comes from the imported preset: a name that
            // climbs out of the samples folder is refused.
            if (!StaysInside(g))
            {
                KLOG("preset", kLogError, "[Import] Sample refused, outside the samples folder: ", ToUtf8(g));
                entries.erase(match);
                continue;
            }
            h = folder / g;
            // The record follows the move at once, so it is right whether the file is new or one
            // already in the bank folder is used.
            StoreRecord(*value, record, g);
            if (!fs::exists(h, ec))
            {
                r.mPath = h.wstring();
                continue;
            }
            // The bank folder already has a file of this name. From here on, relative and h again
            // describe the same file, which the numbering below relies on.
            relative = g;
            r.mPath = g.wstring();
        }

        if (fs::is_regular_file(h, ec))
        {
            const std::string extension = ToUtf8(h.extension());
            // The existing file is kept and the entry dropped when it is a factory sample, holds
            // the same bytes or has one of these extensions. For those extensions the content may
            // differ and the file on disk still wins.
            if (factory || SameContent(h, r.mContent) || extension == ".wav" || extension == ".kvra" ||
                extension == ".kvrx" || extension == ".sfz")
            {
                entries.erase(match);
                continue;
            }
        }

        // The name is taken by something else, so numbered names are tried from 1. The search
        // stops at the first free name or at a copy with identical content, which spares a second
        // copy when the same preset is imported again.
        int n = 1;
        bool identical = false;
        for (; n <= kMaxUniqueNames; ++n)
        {
            const fs::path candidate = MakeUniqueFileName(h, n);
            if (!fs::exists(candidate, ec))
                break;
            if (fs::is_regular_file(candidate, ec) && SameContent(candidate, r.mContent))
            {
                identical = true;
                break;
            }
        }
        if (n > kMaxUniqueNames)
        {
            KLOG("preset", kLogError, "[Import] No free name for the sample ", ToUtf8(h));
            entries.erase(match);
            continue;
        }
        // The number was found with the full path and is applied to the relative one, so the
        // record and the file on disk get the same name.
        const fs::path unique = MakeUniqueFileName(relative, n);
        StoreRecord(*value, record, unique);
        if (identical)
            entries.erase(match);
        else
            r.mPath = (folder / unique).wstring();
    }
}

bool SampleExportHelper::WriteImportedSamples(std::vector<FileToImport>& entries, const SampleExportInfo& info)
{
    const fs::path folder = FromUtf8(info.mSamplesFolder).lexically_normal();
    bool written = true;
    auto write = [&folder](const FileToImport& entry) {
        const fs::path target = fs::path(entry.mPath).lexically_normal();
        // The target is checked again as text, since the entries come from the caller and may have
        // changed since ImportPresetSamples.
        if (folder.empty() || !StaysInside(target.lexically_relative(folder)))
            return false;
        std::error_code ec;
        // The error code is not read: if the folder could not be made, canonical fails on it below
        // and the entry is refused.
        fs::create_directories(target.parent_path(), ec);
        // A link inside the samples folder must not lead the write elsewhere.
        std::error_code e1, e2, e3;
        // Canonical paths have their links resolved, so this compares the real places. The target
        // itself must not be a link either, because opening it would write to the file it points
        // to.
        const fs::path realFolder = fs::canonical(folder, e1);
        const fs::path realParent = fs::canonical(target.parent_path(), e2);
        if (e1 || e2 || !(realParent == realFolder || StaysInside(realParent.lexically_relative(realFolder))) ||
            fs::is_symlink(fs::symlink_status(target, e3)))
            return false;
        std::ofstream out(target, std::ios::binary | std::ios::trunc);
        out.write(entry.mContent.data(), static_cast<std::streamsize>(entry.mContent.size()));
        // Closing flushes the last bytes, so a full disk shows up in the state tested next.
        out.close();
        return !out.fail();
    };
    entries.erase(std::remove_if(entries.begin(), entries.end(),
                                 [&](const FileToImport& entry) {
                                     // An entry that is still relative was not settled by
                                     // ImportPresetSamples; it stays in the list and is not
                                     // written.
                                     if (!fs::path(entry.mPath).is_absolute())
                                         return false;
                                     if (!write(entry))
                                     {
                                         KLOG("preset", kLogError, "[Import] Could not write the sample ",
                                              ToUtf8(fs::path(entry.mPath)));
                                         // One failure makes the result false, but the remaining
                                         // entries are still written. The failed entry is removed
                                         // like the others and is not tried again.
                                         written = false;
                                     }
                                     return true;
                                 }),
                  entries.end());
    return written;
}

fs::path SampleExportHelper::MakeUniqueFileName(const fs::path& path, int n)
{
    // With n = 2, User/Bass/kick.kit becomes User/Bass/kick_2.kit. Only the last extension is
    // split off, so a.b.kit becomes a.b_2.kit.
    fs::path name = path.stem();
    name += "_" + std::to_string(n);
    name += path.extension();
    return path.parent_path() / name;
}

} // namespace Korvane::WrapperLib
