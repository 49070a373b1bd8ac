#pragma once
// An XML file opened and parsed on construction, with its "rootnode" element.
#include <memory>
#include <string>

#include "basictools/XmlTools.h"

namespace Korvane {

class XMLReader {
public:
    // Never throws for a missing file (logged, not loaded); a malformed file
    // throws the parse error.
    explicit XMLReader(const std::string& path);
    virtual ~XMLReader();
    XMLReader(const XMLReader&) = delete;
    XMLReader& operator=(const XMLReader&) = delete;

    bool mLoaded = false;
    std::unique_ptr<XmlDoc> mDocument;
    std::string mText;
    XmlNode* mRootNode = nullptr;
};

}  // namespace Korvane
