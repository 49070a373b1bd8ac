#pragma once
// Helpers of the drawable and look-and-feel tests: elements parsed from text
// that live as long as the test, and the text of a thrown CException.
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "basictools/CException.h"
#include "basictools/XmlTools.h"

namespace GraphicsTest {

class XmlNodes
{
public:
    const Korvane::XmlNode* Node(const std::string& element)
    {
        mDocs.push_back(Korvane::ParseXmlString(element, false));
        return mDocs.back()->mRoot;
    }

private:
    std::vector<std::unique_ptr<Korvane::XmlDocument>> mDocs;
};

// what() of the CException thrown by f, or "no error".
inline std::string ErrorOf(const std::function<void()>& f)
{
    try {
        f();
    } catch (const Korvane::CException& e) {
        return e.what();
    }
    return "no error";
}

}  // namespace GraphicsTest
