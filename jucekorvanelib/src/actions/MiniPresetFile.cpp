// The mini preset file operations of MiniPresetManager: which entries are
// written, the value text of each parameter kind and its reading, capture
// and apply of a state, and the files themselves with their error codes.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <limits>
#include <system_error>

#include <juce_core/juce_core.h>

#include "jucekorvanelib/DeclarativeUI/UIBuilderUtils.h"
#include "basictools/math/mapping/MappingTools.h"
#include "jucekorvanelib/actions/MiniPresetManager.h"
#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "platform/PathConversion.h"

namespace Korvane::JuceKorvaneLib {

namespace {

// The file operations are the manager's: their log lines name its source.
constexpr const char* kManagerSource = "jucekorvanelib/src/actions/MiniPresetManager.cpp";

// Goes into the instrument_version element of each saved file; LoadFile and LoadRootNode do not
// compare it, so a file with another version loads the same way.
constexpr const char* kVersion = "5.0.0.6875";
// The longest path a path parameter takes.
constexpr std::size_t kMaxPathBytes = 256;

// Six decimals, so 0.5 becomes "0.500000" and a value nearer to zero than 0.0000005 is written as
// zero. The largest float takes 39 digits before the point, so 64 characters hold any finite
// value.
std::string Printed(float value)
{
    char text[64];
    std::snprintf(text, sizeof text, "%f", static_cast<double>(value));
    return text;
}

// Without a mapping the normalized value serves as the plain one. NormalizedOf keeps the same
// convention the other way round, so a value written with PlainOf must be read back with it.
float PlainOf(const DeclarativeUI::IParameterController& c, float normalized)
{
    const MappingTools::MappingHolder* mapping = c.GetMapping();
    return mapping != nullptr ? mapping->ToPlain(normalized) : normalized;
}

float NormalizedOf(const DeclarativeUI::IParameterController& c, float plain)
{
    const MappingTools::MappingHolder* mapping = c.GetMapping();
    return mapping != nullptr ? mapping->ToNormalized(plain) : plain;
}

// The value text a discrete parameter shows now.
std::string DiscreteText(const DeclarativeUI::IParameterController& c)
{
    const std::vector<std::string>& texts = c.GetItemList();
    const int32_t index = c.GetValueIndex();
    // An index outside the list gives an empty text instead of reading past the end; in IsSaved
    // that matches a condition only if the condition lists an empty text.
    return index >= 0 && static_cast<std::size_t>(index) < texts.size() ? texts[static_cast<std::size_t>(index)]
                                                                        : std::string();
}

// A path that names its root: "/...", "\..." or a drive letter.
bool IsAbsolutePath(const std::string& path)
{
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) || (path.size() > 1 && path[1] == ':');
}

}  // namespace

// Conditions are joined by "and", the values inside one condition by "or": with two conditions,
// both controllers must show one of their listed texts. The result depends on the current state,
// so the set of written entries can differ from one save to the next.
bool MiniPresetManager::IsSaved(const MiniPresetParam& entry)
{
    for (const SaveCondition& condition : entry.conditions) {
        const std::string current = DiscreteText(*condition.controller);
        if (std::find(condition.values.begin(), condition.values.end(), current) == condition.values.end())
            return false;
    }
    const DeclarativeUI::IParameterController& c = *entry.controller;
    if (c.IsData())
        return true;
    // An entry left out here is absent from the file. LoadRootNode gets its value back by
    // resetting resetable parameters to their defaults before it reads.
    if (c.SkipsDefaultOnSave())
        return c.GetValue() != c.GetDefaultValue();
    return true;
}

// The text made here is what ReadAndNotifyValue parses, so both must test the parameter kinds in
// the same order and change together.
std::string MiniPresetManager::GetValueText(const MiniPresetParam& entry)
{
    const DeclarativeUI::IParameterController& c = *entry.controller;
    // A sample path is data as well, so this case has to come before the general one, or the path
    // would be written as Base64.
    if (c.IsData() && c.IsSamplePath()) {
        std::string path = c.GetDataAsString();
        // With the folder "C:/Samples/", the path "C:/Samples/kick.wav" is written as "kick.wav";
        // a path elsewhere stays whole. The folder has to end with its separator: otherwise the
        // rest would start with "/" and be taken for an absolute path on reading.
        if (!mSampleFolder.empty() && path.compare(0, mSampleFolder.size(), mSampleFolder) == 0)
            path.erase(0, mSampleFolder.size());
        return path;
    }
    if (c.IsData()) {
        const DeclarativeUI::DataView data = c.GetData();
        if (data.data == nullptr || data.size <= 0)
            return {};
        return juce::Base64::toBase64(data.data, static_cast<std::size_t>(data.size)).toStdString();
    }
    if (c.IsDiscrete())
        return DiscreteText(c);
    return Printed(PlainOf(c, c.GetValue()));
}

// Finds the parameter by key (the first one if a key occurs twice), turns the text back into its
// kind of value and sets it. On a failure the parameter keeps its value and the code is returned.
int32_t MiniPresetManager::ReadAndNotifyValue(const std::string& key, const std::string& text)
{
    const auto it = std::find_if(mParams.begin(), mParams.end(), [&](const MiniPresetParam& p) { return p.key == key; });
    // A key this manager does not have is ignored and counts as success, so a preset with extra
    // entries still loads.
    if (it == mParams.end())
        return kOk;
    const MiniPresetParam& entry = *it;
    const DeclarativeUI::IParameterController& c = *entry.controller;
    if (c.IsData() && c.IsSamplePath()) {
        std::string path = ReplaceAll(text, "\\", "/");
        // An empty path stays empty; joined with the folder it would name the folder itself.
        if (!path.empty() && !IsAbsolutePath(path))
            path = mSampleFolder + path;
        // The limit is the smaller of 256 and the parameter's own data size when it has one: with
        // a size of 100, a path of 100 bytes passes and one of 101 fails.
        std::size_t room = kMaxPathBytes;
        if (c.GetDataSize() > 0)
            room = std::min(room, static_cast<std::size_t>(c.GetDataSize()));
        // Cutting would leave a different path (possibly a broken UTF-8
        // character): the entry fails and the parameter keeps its path.
        if (path.size() > room) {
            CLog::LogWithLocation(kManagerSource, __LINE__, "ReadAndNotifyValue", "MiniPresetManager", kLogError,
                                  " path too long for key ", key);
            return kContentCorrupted;
        }
        SetParamDataFromString(entry.paramId, path, false);
        return kOk;
    }
    if (c.IsData()) {
        // The size is only a first allocation; a negative one is raised to 0, as the cast would
        // turn it into a huge number.
        juce::MemoryOutputStream decoded(static_cast<std::size_t>(std::max(c.GetDataSize(), 0)));
        if (!juce::Base64::convertFromBase64(decoded, juce::String(text))) {
            CLog::LogWithLocation(kManagerSource, __LINE__, "ReadAndNotifyValue", "MiniPresetManager", kLogError,
                                  " cannot decode data for key ", key);
            return kContentCorrupted;
        }
        // The length is passed explicitly because the decoded bytes may contain zeros, at which a
        // plain C string would end.
        SetParamDataFromString(entry.paramId,
                               std::string(static_cast<const char*>(decoded.getData()), decoded.getDataSize()), false);
        return kOk;
    }
    if (c.IsDiscrete()) {
        const std::vector<std::string>& texts = c.GetItemList();
        const auto found = std::find(texts.begin(), texts.end(), text);
        float value = 0.0f;
        // The position is spread over 0 to 1: in a list of four texts the third gives 2 / 3, about
        // 0.667. A text not in the list gives 0, the first item, and a single-item list also stays
        // at 0, which avoids dividing by zero.
        if (found != texts.end() && texts.size() > 1)
            value = static_cast<float>(found - texts.begin()) / static_cast<float>(texts.size() - 1);
        SetParamValue(entry.paramId, value, false);
        return kOk;
    }
    if (!IsNumber(text)) {
        CLog::LogWithLocation(kManagerSource, __LINE__, "ReadAndNotifyValue", "MiniPresetManager", kLogError,
                              " cannot decode float value for key ", key);
        return kContentCorrupted;
    }
    // Read as a double: a number beyond the float range (1e-50, 1e50) is
    // still a number, taken to the nearest float.
    const double number = std::strtod(text.c_str(), nullptr);
    // The clamp comes before the cast, since casting a double outside the float range is
    // undefined: 1e50 becomes the largest float.
    const float value = static_cast<float>(std::clamp(number, -static_cast<double>(std::numeric_limits<float>::max()),
                                                      static_cast<double>(std::numeric_limits<float>::max())));
    SetParamValue(entry.paramId, NormalizedOf(c, value), false);
    return kOk;
}

// Takes the same entries and texts as a save, but as key and text pairs in memory for ApplyValues.
MiniPresetManager::CapturedState MiniPresetManager::CaptureValues()
{
    CapturedState state;
    for (const MiniPresetParam& entry : mParams)
        if (IsSaved(entry))
            state.emplace_back(entry.key, GetValueText(entry));
    // ApplyValues sets the pairs in list order, so reversing them here makes the last parameter
    // the first to be set.
    if (mReversedUndo)
        std::reverse(state.begin(), state.end());
    return state;
}

// Stops at the first failure, with the earlier pairs already applied. Unlike LoadRootNode it
// resets nothing: a parameter missing from the state keeps its current value.
int32_t MiniPresetManager::ApplyValues(const CapturedState& state)
{
    for (const auto& [key, text] : state)
        if (const int32_t code = ReadAndNotifyValue(key, text); code != kOk)
            return code;
    return kOk;
}

int32_t MiniPresetManager::SaveInternal(const std::string& path)
{
    auto document = std::make_unique<XmlDoc>();
    XmlNode* root = CreateXmlDocument(document);
    if (root == nullptr) {
        CLog::LogWithLocation(kManagerSource, __LINE__, "SaveInternal", "MiniPresetManager", kLogError,
                              " Error on creating XML document.");
        return kDocumentNotCreated;
    }
    XmlNode* version = AppendXmlNode(*document, "instrument_version", root);
    AppendXmlAttribute(*document, version, "value", kVersion);
    for (const MiniPresetParam& entry : mParams) {
        if (!IsSaved(entry))
            continue;
        XmlNode* param = AppendXmlNode(*document, "param", root);
        AppendXmlAttribute(*document, param, "key", entry.key);
        AppendXmlAttribute(*document, param, "value", GetValueText(entry));
        // For inspection or other readers: LoadRootNode takes only "key" and "value". Data has no
        // single number to print, so it gets no such attribute.
        if (!entry.controller->IsData())
            AppendXmlAttribute(*document, param, "normalized", Printed(entry.controller->GetValue()));
    }

    const juce::File parent = juce::File(juce::String(path)).getParentDirectory();
    const std::filesystem::path folder(Platform::ToNativePath(parent.getFullPathName().toStdString()));
    std::error_code error;
    if (!std::filesystem::exists(folder, error)) {
        // Creates just the last folder of the path; if the one above it is missing too, this fails
        // and the save ends with kFileNotWritten.
        std::filesystem::create_directory(folder, error);
        if (error) {
            CLog::LogWithLocation(kManagerSource, __LINE__, "SaveInternal", "MiniPresetManager", kLogError,
                                  " Failed to create folder ", folder.string(), " : ", error.message());
            return kFileNotWritten;
        }
    }
    if (!SaveXmlDocument(path, document)) {
        CLog::LogWithLocation(kManagerSource, __LINE__, "SaveInternal", "MiniPresetManager", kLogError,
                              " Failed to save preset ", path);
        return kFileNotWritten;
    }
    return kOk;
}

int32_t MiniPresetManager::LoadFile(const std::string& path)
{
    const std::string file = ReplaceAll(path, "\\", "/");
    std::error_code error;
    // A folder or a path that cannot be queried also ends here, as the error_code form returns
    // false instead of throwing.
    if (!std::filesystem::is_regular_file(Platform::ToNativePath(file), error))
        return kFileNotFound;
    // Declared outside the try block because root points into the document, which must live until
    // LoadRootNode has returned.
    std::unique_ptr<XmlDoc> document;
    std::string text;
    const XmlNode* root = nullptr;
    try {
        if (!LoadXmlDocument(file, document, text))
            return kFileNotReadable;
        root = document->first_node("rootnode");
    } catch (const std::exception& e) {
        CLog::Log("MiniPresetManager", kLogError, "Cannot read ", file, " : ", e.what());
        return kFileNotReadable;
    }
    if (root == nullptr)
        return kFileNotReadable;
    return LoadRootNode(root);
}

// Resets first, then applies the file's entries. Nothing is rolled back: after an error code the
// resets and the readable entries remain in effect.
int32_t MiniPresetManager::LoadRootNode(const XmlNode* root)
{
    for (const MiniPresetParam& entry : mParams) {
        DeclarativeUI::IParameterController& c = *entry.controller;
        if (!c.IsResetable())
            continue;
        // Data is always cleared, while a value is set only if it differs from its default, which
        // spares needless changes. Parameters that are not resetable keep their value unless the
        // file has an entry for them.
        if (c.IsData())
            SetParamDataFromString(entry.paramId, std::string(), false);
        else if (c.GetValue() != c.GetDefaultValue())
            SetParamValue(entry.paramId, c.GetDefaultValue(), false);
    }
    int32_t result = kOk;
    // The file's own control elements are expanded without any constant.
    SShared bare;
    DeclarativeUI::ParseMacroNode(
        root, bare, "param",
        [&](const XmlNode* param) {
            // The starting value stands when a missing attribute throws before the assignment, so
            // that entry counts as corrupted and the loop goes on with the next one.
            int32_t code = kContentCorrupted;
            try {
                const std::string key = bare.GetRequiredAttribute("key", param, nullptr, "param");
                const std::string value = bare.GetRequiredAttribute("value", param, nullptr, "param");
                code = ReadAndNotifyValue(key, value);
            } catch (const CException& e) {
                CLog::Log("MiniPresetManager", kLogError, e.what());
            }
            // Keeps the first error: with codes kOk, kContentCorrupted, kOk the result is
            // kContentCorrupted, though the third entry was still applied.
            if (result == kOk)
                result = code;
        },
        0);
    return result;
}

}  // namespace Korvane::JuceKorvaneLib
