/*
 * Opens an XML file on construction and logs two failures apart: no text could be read, or the
 * parsed text has no "rootnode" element.
 */
#include "basictools/XMLReader.h"

#include "basictools/Log.h"

namespace Korvane {

XMLReader::XMLReader(const std::string& path) : mDocument(std::make_unique<XmlDoc>())
{
    mRootNode = LoadXmlRootNode(path, mDocument, mText);
    if (mText.empty()) {
        KLOG_LOC("gui", kLogError, " File not found : ", path);
    } else if (mRootNode) {
        mLoaded = true;
    } else {
        KLOG_LOC("gui", kLogError, " Error on opening XML file : ", path);
    }
}

XMLReader::~XMLReader() = default;

}  // namespace Korvane
