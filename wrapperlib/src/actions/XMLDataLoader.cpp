/*
 * Turns a change of a discrete source parameter into a six-byte routing mask written to a
 * destination parameter. Create reads the parameter ids and one file path per source item, and the
 * constructor registers the action with the controller. From then on each change of the source
 * arrives in OnParamChanged, which maps the value to an item index, has BuildMask parse that
 * item's file and writes the result. A file that cannot be turned into a mask is logged or
 * skipped, and the destination then keeps its value.
 */
#include "wrapperlib/actions/XMLDataLoader.h"

#include <exception>
#include <filesystem>
#include <stdexcept>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/Resources.h"

namespace Korvane::WrapperLib {

namespace {

constexpr const char* kXMLDataLoaderSource = "wrapperlib/src/actions/XMLDataLoader";

// A decimal integer attribute; throws std::invalid_argument or
// std::out_of_range for other texts, and a CException when it is missing.
bool ReadId(const XmlNode* node, int32_t& out)
{
    const XmlAttribute* a = node->first_attribute("id");
    if (a == nullptr)
        return false;
    // The length comes from value_size, so the copy does not depend on a terminator behind the
    // attribute text.
    const std::string text(a->value(), a->value_size());
    std::size_t used = 0;
    const long long v = std::stoll(text, &used, 10);
    // stoll stops at the first character that is no digit, so "12abc" gives 12 with used = 2
    // against a size of 5 and is refused here. The range test must come before the cast below,
    // which would otherwise change the value.
    if (used != text.size() || v < INT32_MIN || v > INT32_MAX)
        throw std::out_of_range("id is not a decimal 32-bit integer: " + text);
    out = static_cast<int32_t>(v);
    return true;
}

} // namespace

XMLDataLoader::XMLDataLoader(IActionController* controller, uint32_t source, uint32_t destination,
                             std::vector<std::string> filePaths)
    : IParamAction(controller), mSourceId(source), mDestinationId(destination), mFilePaths(std::move(filePaths))
{
    // A null controller is accepted: the object then only holds its paths and receives no
    // notifications.
    if (mController != nullptr)
        mController->RegisterForAction(mSourceId, this);
}

std::unique_ptr<XMLDataLoader> XMLDataLoader::Create(const XmlNode* node, const std::string& /*elementName*/,
                                                     IActionController* controller, ActionReading::SShared& context)
{
    const uint32_t source = ActionReading::RequiredParamId(context, node, "src");
    const uint32_t destination = ActionReading::RequiredParamId(context, node, "dest");
    uint64_t itemCount = 0;
    // Without a controller itemCount stays 0, so the count check at the end accepts only a node
    // for which no file was found.
    if (controller != nullptr)
    {
        const ParamDescriptor& d = controller->GetParamDescriptor(source);
        if (!d.mIsDiscrete)
            throw CException("[XMLDataLoader] SrcParam must be discrete: " + d.mName, kXMLDataLoaderSource, __LINE__);
        itemCount = ActionUtils::ItemCount(d);
    }
    std::vector<std::string> paths;
    const std::vector<std::string> searchList =
        Resources::Exists() ? Resources::GetInstance().GetSearchList() : std::vector<std::string>();
    JuceKorvaneLib::DeclarativeUI::ForEachMacroItem(
        node, context,
        [&](const XmlNode* child) {
            const std::string element = ActionReading::NodeName(child);
            if (element != "child")
                throw CException("[XMLDataLoader] Unknown node " + element, kXMLDataLoaderSource, __LINE__);
            const XmlAttribute* path = child->first_attribute("path");
            if (path == nullptr)
                JuceKorvaneLib::ThrowRequiredNotDefined("path", std::string_view());
            const std::string name(path->value(), path->value_size());
            std::string folder;
            // A file that is not found adds nothing and raises no error here; the count check
            // below catches the gap. Nothing is inserted between folder and name, so a separator
            // has to come from one of them.
            if (Resources::FindFile(name, folder, false, context.mResourcesFolder, searchList))
                paths.push_back(folder + name);
        },
        0);
    // OnParamChanged uses the item index directly as index into the paths, so there must be
    // exactly one path per item. One missing file among five gives 4 != 5 and refuses the whole
    // action.
    if (paths.size() != itemCount)
        throw CException("[XMLDataLoader] Number of child:  " + std::to_string(paths.size()) +
                             " != Numbers of param values: " + std::to_string(itemCount),
                         kXMLDataLoaderSource, __LINE__);
    return std::make_unique<XMLDataLoader>(controller, source, destination, std::move(paths));
}

bool XMLDataLoader::BuildMask(const std::string& path, std::vector<uint8_t>& mask)
{
    // The nodes reached through root live in document and may point into text, so both are
    // declared outside the try block and last until the function ends.
    std::unique_ptr<XmlDoc> document;
    std::string text;
    const XmlNode* root = nullptr;
    try
    {
        root = LoadXmlRootNode(path, document, text);
    }
    catch (const std::exception&)
    {
        root = nullptr;
    }
    if (root == nullptr)
    {
        KLOG("midi", kLogError, " Error on opening XML file : algorithm = ", path);
        return false;
    }
    // The bits are collected in a local vector, and mask is replaced only after the whole file has
    // been accepted. An early return or an exception from ReadId leaves the caller's mask as it
    // was.
    std::vector<uint8_t> bits(kMaskBytes, 0);
    for (const XmlNode* dest = root->first_node("dest"); dest != nullptr; dest = dest->next_sibling("dest"))
    {
        int32_t d = 0;
        if (!ReadId(dest, d))
            return false;
        for (const XmlNode* src = dest->first_node("src"); src != nullptr; src = src->next_sibling("src"))
        {
            int32_t s = 0;
            if (!ReadId(src, s))
                return false;
            // Six bits per destination, sources counted from 1: dest 2 with src 3 gives k = 14,
            // which is bit 6 of byte 1. The 64-bit arithmetic keeps a large id from overflowing
            // before the range check.
            const int64_t k = static_cast<int64_t>(d) * 6 + (static_cast<int64_t>(s) - 1);
            // Only destinations 0 to 7 and sources 1 to 6 have a bit.
            if (d < 0 || s < 1 || s > 6 || k < 0 || k >= static_cast<int64_t>(kMaskBytes * 8))
            {
                KLOG("description", kLogError, "[XML] Routing outside the mask in ", path, ": dest ", d, " src ", s);
                return false;
            }
            bits[static_cast<std::size_t>(k / 8)] |= static_cast<uint8_t>(1u << (k % 8));
        }
    }
    mask = std::move(bits);
    return true;
}

void XMLDataLoader::OnParamChanged(uint32_t id, const ParamValue& value, int32_t /*source*/)
{
    if (mController == nullptr || id != mSourceId)
        return;
    // A repeated float value returns early, so the file is not parsed again.
    if (value.IsFloat() && value.GetFloat() == mLastValue)
        return;
    const float v = value.IsFloat() ? value.GetFloat() : 0.0f;
    // The value is stored before the file is read, so a repeat of it is skipped whatever the
    // outcome of the load.
    mLastValue = v;
    const uint64_t n = ActionUtils::ItemCount(mController->GetParamDescriptor(mSourceId));
    if (n == 0 || mFilePaths.empty())
        return;
    const uint32_t index = ActionUtils::ItemIndex(v, n);
    if (index >= mFilePaths.size())
        return;
    const std::string& path = mFilePaths[index];
    std::error_code ec;
    // The overload with an error code does not throw, so a file system failure ends in the same
    // log line as a missing file.
    if (!std::filesystem::exists(path, ec))
    {
        KLOG("description", kLogError, "[XML] Error on parse algorithm file ", path);
        return;
    }
    try
    {
        // ReadId lets its exceptions for malformed ids pass through BuildMask; they end in the
        // handler below and do not reach the controller.
        if (!BuildMask(path, mMask))
            return;
    }
    catch (const std::exception& e)
    {
        KLOG("description", kLogError, "[XML] Error on parse XML data file ", path, " : ", e.what());
        return;
    }
    ParamValue data;
    data.SetData(mMask.data(), mMask.size());
    mController->SetParamValue(ActionSource::kInternal, mDestinationId, data);
}

} // namespace Korvane::WrapperLib
