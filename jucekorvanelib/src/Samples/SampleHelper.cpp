/*
 * Looks up which parameters of an instrument hold samples, in an XML file whose place is worked
 * out from the module path. The path functions climb from the module to the root of the tree; the
 * lookup then scans the children of the XML root for samplesmanager elements whose value equals
 * the product's name. Two small attribute readers report absence through a flag. The result is
 * reset on entry and filled during the scan, so it can carry a key and an export flag even when
 * the answer is false.
 */
#include "jucekorvanelib/Samples/SampleHelper.h"

#include <algorithm>
#include <array>
#include <filesystem>
#include <memory>

#include "basictools/CException.h"
#include "basictools/Log.h"
#include "basictools/StringTools.h"
#include "basictools/SystemTools.h"
#include "basictools/XmlTools.h"
#include "jucekorvanelib/Preset/ProductTable.h"
#include "jucekorvanelib/Samples/SampleMessages.h"

namespace Korvane::JuceKorvaneLib {

namespace {

constexpr const char* kSampleHelperSource = "jucekorvanelib/src/Samples/SampleHelper";
// Product ids for which a missing entry is logged as an error; for other ids the absence stays
// silent.
constexpr std::array<int, 26> kInstrumentsWithSamples = {15, 22, 26, 34, 35, 52, 53, 60, 66, 67, 69, 71, 75,
                                                        77, 78, 82, 84, 86, 87, 89, 96, 101, 102, 104, 106, 110};

std::string Attribute(const XmlNode* node, const char* name, bool& present)
{
    const XmlAttribute* attribute = FindXmlAttribute(node, name);
    present = attribute != nullptr;
    return present ? std::string(attribute->value(), attribute->value_size()) : std::string();
}

int IntAttribute(const XmlNode* node, const char* name, bool& present)
{
    // A missing attribute, text that is no number and a number beyond the range of int give 0, but
    // `present` stays true in the last two cases.
    const std::string text = Attribute(node, name, present);
    try
    {
        return present ? std::stoi(text) : 0;
    }
    catch (const std::exception&)
    {
        return 0;
    }
}

}  // namespace

std::string GetInstallRootFolder(const std::string& modulePath)
{
    std::string folder = modulePath;
    // The first pass drops the module's file name, the other three a folder each:
    // "/r/a/b/c/module.so" ends as "/r".
    for (int i = 0; i < 4; ++i)
        folder = GetDirectory(folder);
#if !defined(_WIN32)
    std::replace(folder.begin(), folder.end(), '\\', '/');
#endif
    return folder;
}

std::string GetSamplesParametersPath(const std::string& modulePath)
{
    return GetInstallRootFolder(modulePath) + "/jucekorvanelib/data/resources/samples/SamplesParameters.xml";
}

bool GetSampleHelper(int productId, SampleParameterList& result)
{
    return GetSampleHelper(productId, result, GetDyLibFullPath());
}

bool GetSampleHelper(int productId, SampleParameterList& result, const std::string& modulePath)
{
    result = SampleParameterList{};
    const std::string path = GetSamplesParametersPath(modulePath);
    // With an error code the query does not throw, and a path that cannot be queried counts as
    // missing.
    std::error_code ec;
    if (!std::filesystem::exists(path, ec))
    {
        KLOG("sample", kLogError, "SamplesParameters.xml file not existing.");
        return false;
    }
    // rapidxml nodes live in their document's pool and can point into the parsed text, so both
    // must outlive the scan.
    std::unique_ptr<XmlDoc> document;
    std::string text;
    const XmlNode* root = LoadXmlRootNode(path, document, text);
    if (root == nullptr)
        throw CException(std::string("Node (") + "rootnode" + ") required not defined ", kSampleHelperSource,
                         __LINE__);

    const bool known = productId >= 0 && productId < static_cast<int>(kProductCount);
    const std::string productName = known ? GetProductTableName(static_cast<uint32_t>(productId)) : std::string();
    bool matched = false;
    for (const XmlNode* node = root->first_node(); node != nullptr; node = node->next_sibling())
    {
        if (node->type() != rapidxml::node_element || !IsXmlNodeNamed(node, "samplesmanager"))
            continue;
        bool present = false;
        const std::string value = Attribute(node, "value", present);
        // The flag is tested as well because a missing value would otherwise equal the empty name
        // of an unknown id.
        if (!present || value != productName)
            continue;
        matched = true;
        result.mProductKey = known ? GetProductRow(productId).key : std::string();
        // Without the attribute, the flag keeps what an earlier entry of the same product has set.
        const int exportAll = IntAttribute(node, "export-all", present);
        if (present)
            result.mExportAll = exportAll > 0;
        for (const XmlNode* sample = node->first_node(); sample != nullptr; sample = sample->next_sibling())
        {
            if (sample->type() != rapidxml::node_element || !IsXmlNodeNamed(sample, "sample"))
                continue;
            SampleParameter parameter;
            parameter.mName = Attribute(sample, "param", present);
            parameter.mPreview = IntAttribute(sample, "preview", present);
            // Both lists grow together, so an index means the same sample in each.
            result.mSamples.push_back(parameter);
            result.mExportSubfolders.push_back(Attribute(sample, "export-subfolder", present));
        }
        // An entry without samples does not end the scan, as a later one for the same product may
        // have some.
        if (!result.mSamples.empty())
            return true;
    }
    if (!matched &&
        std::find(kInstrumentsWithSamples.begin(), kInstrumentsWithSamples.end(), productId) !=
            kInstrumentsWithSamples.end())
        LogNoSamplesManager("sample", productName);
    return false;
}

}  // namespace Korvane::JuceKorvaneLib
