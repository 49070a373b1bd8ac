/*
 * Installs itself as the output of the process-wide logger when constructed and detaches when
 * destroyed, so an instance covers exactly the scope it is declared in. Instances must not be
 * nested, since the destructor sets the output to null and not to the previous one.
 */
#pragma once
// Collects the lines the logger writes while a test runs.
#include <string>
#include <vector>

#include "basictools/Log.h"

namespace Korvane::WrapperLib::Testing {

class LogCapture : public CLog::Output
{
public:
    LogCapture()
    {
        CLog& log = CLog::GetInstance();
        mWasOn = log.GetLogInRelease();
        log.SetLogInRelease(true);
        // Colour codes inside a line would break the text searches.
        log.SetLogOutputColors(false);
        for (const char* c : {"description", "internal", "parameters", "gui", "timing", "common"})
            log.SetCategoryLevel(c, kLogError);
        log.SetOutput(this);
    }
    ~LogCapture() override
    {
        CLog::GetInstance().SetOutput(nullptr);
        CLog::GetInstance().SetLogInRelease(mWasOn);
    }
    void OnNewLine(const std::string& line) override { lines.push_back(line); }

    // Number of lines that contain the text.
    int Count(const std::string& text) const
    {
        // A line counts once, however often it contains the text.
        int n = 0;
        for (const auto& l : lines)
            if (l.find(text) != std::string::npos)
                ++n;
        return n;
    }
    bool Contains(const std::string& text) const { return Count(text) > 0; }
    std::string All() const
    {
        std::string s;
        for (const auto& l : lines)
            s += l;
        return s;
    }

    std::vector<std::string> lines;

private:
    bool mWasOn = false;
};

} // namespace Korvane::WrapperLib::Testing
