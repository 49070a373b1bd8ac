/*
 * Keeps the settings in four collections in memory and turns them into XML text and back. Load and
 * Save choose the path, then LoadFile or SaveFile does the work, so a path has to be set through
 * SetFilePath or SetUserFolder first. The setters change memory only, and a change reaches the
 * disk with the next Save. Floats and data blocks are lists that keep their order, while the GUI
 * values are maps sorted by key.
 */
#include "wrapperlib/Params/Preferences.h"

#include <Poco/Base64Decoder.h>
#include <Poco/Base64Encoder.h>
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <memory>
#include <sstream>
#include <stdexcept>

#include "basictools/Log.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/Utils/XMLUtils.h"
#include "platform/PathConversion.h"

namespace Korvane::WrapperLib {

namespace {

// A float as the file writes it: six decimals.
std::string FormatFloat(float value)
{
    // Large enough for any float: the longest text, the negative largest finite value, has a sign,
    // 39 digits, a point and six decimals, 47 characters plus the terminator.
    char text[64];
    std::snprintf(text, sizeof(text), "%f", static_cast<double>(value));
    return text;
}

// A number entry's "value", read as every description file reads its
// numbers (an expression is evaluated), at most the largest finite float. A
// value that is not finite is refused as well: it would become a parameter's
// value.
float ReadFloatValue(const XmlNode* element, const std::string& name)
{
    const float value = JuceKorvaneLib::XMLUtils::GetRequiredNumberAttribute<float>(
        "value", element, name, std::numeric_limits<float>::max());
    // The exception leaves the element loop of LoadFile, so one such number ends the whole load
    // with false.
    if (!std::isfinite(value))
        throw std::invalid_argument("bad float value for " + name);
    return value;
}

} // namespace

void Preferences::SetUserFolder(const std::string& folder)
{
    std::string base = folder;
    // All trailing separators go, of both kinds: "/home/u//" gives "/home/u/tmp/plugin.pref.xml".
    // A folder made only of separators ends up empty and so counts as no user's file.
    while (!base.empty() && (base.back() == '/' || base.back() == '\\'))
        base.pop_back();
    mUserFilePath = base.empty() ? std::string() : base + "/tmp/" + kFileName;
}

bool Preferences::UsesUserFile() const
{
    return !mUserFilePath.empty();
}

void Preferences::SetFilePath(const std::string& path)
{
    // What follows the last separator is dropped, so a folder has to be passed with its trailing
    // separator: "/a/res/" gives "/a/res/tmp/plugin.pref.xml", but "/a/res" gives
    // "/a/tmp/plugin.pref.xml".
    const std::size_t last = path.find_last_of("/\\");
    const std::string folder = last == std::string::npos ? std::string() : path.substr(0, last);
    mFilePath = folder + "/tmp/" + kFileName;
}

void Preferences::Clear()
{
    mGuiStrings.clear();
    mFloats.clear();
    mGuiFloats.clear();
    mDatas.clear();
}

std::string Preferences::EncodeBase64(const std::vector<uint8_t>& bytes)
{
    std::ostringstream out;
    Poco::Base64Encoder encoder(out);
    // Zero turns off the encoder's line breaks, so the text stays on one line inside an XML
    // attribute.
    encoder.rdbuf()->setLineLength(0);
    encoder.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Closing writes the last incomplete group of three bytes with its padding. Of 4 bytes, the
    // fourth comes out only here, as the second half of an 8 character text ending in "==".
    encoder.close();
    return out.str();
}

bool Preferences::DecodeBase64(const std::string& text, std::vector<uint8_t>& out)
{
    out.clear();
    std::istringstream in(text);
    Poco::Base64Decoder decoder(in);
    char c = 0;
    while (decoder.get(c))
        out.push_back(static_cast<uint8_t>(c));
    // The stream ends cleanly at the end of valid text; an invalid character
    // makes the decoder fail.
    return !decoder.bad();
}

bool Preferences::Load()
{
    if (UsesUserFile())
    {
        std::error_code error;
        // The error code overload does not throw. A failed check counts as "no user's file" and
        // leads to the resources folder's file, but a user's file that exists and does not parse
        // makes Load answer false without trying the other one.
        if (std::filesystem::exists(Platform::ToNativePath(mUserFilePath), error))
            return LoadFile(mUserFilePath);
    }
    return LoadFile(mFilePath);
}

bool Preferences::Save()
{
    if (!UsesUserFile())
        return SaveFile(mFilePath);
    std::error_code error;
    // The result is not looked at here: if the folder could not be made, SaveFile fails to open
    // its temporary file, logs that and returns false.
    std::filesystem::create_directories(
        std::filesystem::path(Platform::ToNativePath(mUserFilePath)).parent_path(), error);
    return SaveFile(mUserFilePath);
}

bool Preferences::LoadFile(const std::string& path)
{
    // Emptied before anything is read, so a failed load never leaves the former settings behind.
    // Entries read before a parse error do stay.
    Clear();
    {
        // Tried separately so that a missing file is logged as a notice, while one that exists but
        // gives no root node is an error.
        std::ifstream probe(Platform::ToNativePath(path), std::ios::binary);
        if (!probe.is_open())
        {
            KLOG_LOC("gui", kLogNotice, " xml pref file not found : ", path);
            return false;
        }
    }
    try
    {
        std::unique_ptr<XmlDoc> document;
        std::string text;
        XmlNode* root = LoadXmlRootNode(path, document, text);
        if (root == nullptr)
        {
            KLOG_LOC("gui", kLogError, " Error on opening preferences XML file : ", path);
            return false;
        }
        // Elements of another name are passed over, and as SaveFile writes only the four
        // collections, they are gone from the file after the next save.
        for (XmlNode* element = root->first_node(); element != nullptr; element = element->next_sibling())
        {
            if (element->type() != rapidxml::node_element)
                continue;
            const std::string elementName(element->name(), element->name_size());
            const std::string name = GetRequiredXmlAttribute(element, "name");
            if (elementName == "guiStr")
            {
                mGuiStrings[name] = GetRequiredXmlAttribute(element, "value");
            }
            else if (elementName == "param")
            {
                // The "data" attribute alone decides the kind of a "param" element: when it is
                // present, "value" is not read.
                if (const XmlAttribute* data = element->first_attribute("data"))
                {
                    std::vector<uint8_t> bytes;
                    if (!DecodeBase64(std::string(data->value(), data->value_size()), bytes))
                        KLOG_LOC("Preferences ", kLogError,
                                 " Error while reading preference (bad data for data pref ", name, ")");
                    mDatas.emplace_back(name, std::move(bytes));
                }
                else
                {
                    // Appended without looking for the name, so duplicates in the file stay as
                    // separate entries. In the two GUI maps the last duplicate wins.
                    mFloats.emplace_back(name, ReadFloatValue(element, name));
                }
            }
            else if (elementName == "gui")
            {
                mGuiFloats[name] = ReadFloatValue(element, name);
            }
        }
        return true;
    }
    catch (const std::exception& e)
    {
        KLOG("gui", kLogError, "[XML] Error on parse preferences file ", path, " : ", e.what());
    }
    catch (...)
    {
        KLOG("gui", kLogError, "[XML] Error on parse preferences file ", path);
    }
    return false;
}

bool Preferences::SaveFile(const std::string& path)
{
    // The whole text is built in memory first, so an exception while building it returns before
    // any file is touched.
    std::string printed;
    try
    {
        auto document = std::make_unique<XmlDoc>();
        XmlNode* root = CreateXmlDocument(document);
        if (root == nullptr)
        {
            KLOG_LOC("gui", kLogError, " Error on opening XML document.");
            return false;
        }
        auto add = [&](const char* element, const std::string& name, const char* attribute, const std::string& value) {
            XmlNode* node = AppendXmlNode(*document, element, root);
            AppendXmlAttribute(*document, node, "name", name);
            AppendXmlAttribute(*document, node, attribute, value);
        };
        // The element and attribute names must match those LoadFile tests. Floats and data blocks
        // are both "param" elements, told apart by "value" or "data".
        for (const auto& [name, value] : mFloats)
            add("param", name, "value", FormatFloat(value));
        for (const auto& [name, value] : mGuiFloats)
            add("gui", name, "value", FormatFloat(value));
        for (const auto& [name, value] : mGuiStrings)
            add("guiStr", name, "value", value);
        for (const auto& [name, bytes] : mDatas)
            add("param", name, "data", EncodeBase64(bytes));
        printed = XmlNodeToString(document.get());
    }
    catch (const std::exception& e)
    {
        KLOG_LOC("gui", kLogError, " Error on opening XML document.", " ", e.what());
        return false;
    }

    // Written next to the file, then renamed over it: the old file is
    // replaced only by a complete new one.
    namespace fs = std::filesystem;
    const fs::path target(Platform::ToNativePath(path));
    // The process id keeps two processes that save at the same time from writing into the same
    // temporary file. Being in the target's folder, it can be renamed without crossing file
    // systems.
    const fs::path temporary = target.string() + ".tmp" + std::to_string(::getpid());
    bool written = false;
    {
        std::ofstream out(temporary, std::ios::out | std::ios::binary | std::ios::trunc);
        if (out.is_open())
        {
            out.write(printed.data(), static_cast<std::streamsize>(printed.size()));
            // Buffered output may fail only when it is flushed or closed, for instance on a full
            // disk, so the state is checked after both before the rename is allowed.
            out.flush();
            written = out.good();
            out.close();
            written = written && !out.fail();
        }
    }
    std::error_code error;
    if (written)
        fs::rename(temporary, target, error);
    if (!written || error)
    {
        fs::remove(temporary, error);
        KLOG_LOC("gui", kLogError, " Failed to save preferences on file ", path);
        return false;
    }
    return true;
}

void Preferences::SetFloat(const std::string& name, float value)
{
    for (auto& entry : mFloats)
        if (entry.first == name)
        {
            entry.second = value;
            return;
        }
    mFloats.emplace_back(name, value);
}

void Preferences::SetData(const std::string& name, const void* bytes, std::size_t length)
{
    const auto* begin = static_cast<const uint8_t*>(bytes);
    // A null pointer stores a block of `length` zero bytes instead of being read.
    std::vector<uint8_t> block = begin != nullptr ? std::vector<uint8_t>(begin, begin + length)
                                                  : std::vector<uint8_t>(length, 0);
    for (auto& entry : mDatas)
        if (entry.first == name)
        {
            entry.second = std::move(block);
            return;
        }
    mDatas.emplace_back(name, std::move(block));
}

bool Preferences::GetGuiFloat(const std::string& name, float& out) const
{
    // `out` is left untouched when the key is unknown, so a caller can put its default there
    // beforehand. GetGuiString does the same.
    auto it = mGuiFloats.find(name);
    if (it == mGuiFloats.end())
        return false;
    out = it->second;
    return true;
}

void Preferences::SetGuiFloat(const std::string& name, float value)
{
    mGuiFloats[name] = value;
}

bool Preferences::GetGuiString(const std::string& name, std::string& out) const
{
    auto it = mGuiStrings.find(name);
    if (it == mGuiStrings.end())
        return false;
    out = it->second;
    return true;
}

void Preferences::SetGuiString(const std::string& name, const std::string& text)
{
    mGuiStrings[name] = text;
}

} // namespace Korvane::WrapperLib
