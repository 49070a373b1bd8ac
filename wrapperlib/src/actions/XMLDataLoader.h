#pragma once
// Turns the item chosen with a discrete source parameter into a block of data
// for a destination parameter: each item has an XML data file describing
// which of six sources feed each destination of an algorithm; the loader
// builds the 48-bit routing mask from the selected file and writes its six
// bytes into the destination.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "wrapperlib/actions/ActionReading.h"
#include "wrapperlib/actions/IParamAction.h"

namespace Korvane::WrapperLib {

class XMLDataLoader : public IParamAction
{
public:
    static constexpr std::size_t kMaskBytes = 6;

    XMLDataLoader(IActionController* controller, uint32_t source, uint32_t destination,
                  std::vector<std::string> filePaths);

    static std::unique_ptr<XMLDataLoader> Create(const XmlNode* node, const std::string& elementName,
                                                 IActionController* controller, ActionReading::SShared& context);

    // The routing mask of a data file; false (mask untouched) when the file
    // cannot be read, has no "rootnode", misses an "id" or routes a pair
    // outside the 48 bits.
    static bool BuildMask(const std::string& path, std::vector<uint8_t>& mask);

    const std::vector<std::string>& GetFilePaths() const noexcept { return mFilePaths; }

protected:
    const char* GetActionName() const override { return "XMLDataLoader"; }
    void OnParamChanged(uint32_t id, const ParamValue& value, int32_t source) override;

private:
    uint32_t mSourceId;
    uint32_t mDestinationId;
    std::vector<std::string> mFilePaths;
    std::vector<uint8_t> mMask;
    float mLastValue = -1.0f;
};

} // namespace Korvane::WrapperLib
