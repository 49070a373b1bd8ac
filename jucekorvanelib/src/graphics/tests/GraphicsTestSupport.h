#pragma once
// Shared helpers of the drawing tests: a log capture, a build context with
// its constant tables, and a temporary folder removed at the end of a test.
#include <filesystem>
#include <string>
#include <vector>

#include "jucekorvanelib/Utils/BasicShared.h"
#include "basictools/Log.h"

namespace GraphicsTest {

struct LogCapture : CLog::Output
{
    LogCapture();
    ~LogCapture() override;
    void OnNewLine(const std::string& line) override { lines.push_back(line); }
    bool Contains(const std::string& text) const;
    std::vector<std::string> lines;
};

class TestShared : public Korvane::JuceKorvaneLib::BasicShared
{
public:
    Korvane::JuceKorvaneLib::DeclarativeUI::Signals* GetSignals(const std::string&) override { return nullptr; }
    Korvane::JuceKorvaneLib::DeclarativeUI::Slots* GetSlots(const std::string&) override { return nullptr; }
};

struct TempFolder
{
    TempFolder();
    ~TempFolder();
    std::filesystem::path path;
    // Writes bytes to a file under the folder (sub-folders created); returns its path.
    std::string Write(const std::string& relative, const std::string& bytes) const;
};

}  // namespace GraphicsTest
