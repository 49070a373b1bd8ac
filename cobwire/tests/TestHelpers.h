#pragma once
// Helpers shared by the device-protocol tests: hexadecimal byte strings and a
// capture of the library's log lines.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <mutex>
#include <sstream>
#include <string>
#include <vector>

#include "basictools/Log.h"
#include "cobwire/Log.h"

namespace CobwireTest {

// "08 01 22" -> the three bytes.
inline std::string Bytes(const std::string& hex)
{
    std::string out;
    std::istringstream is(hex);
    std::string token;
    while (is >> token)
        out.push_back(static_cast<char>(std::stoul(token, nullptr, 16)));
    return out;
}

inline std::vector<uint8_t> ByteVector(const std::string& hex)
{
    const std::string b = Bytes(hex);
    return std::vector<uint8_t>(b.begin(), b.end());
}

inline std::string Hex(const uint8_t* data, size_t size)
{
    std::string out;
    char piece[4];
    for (size_t i = 0; i < size; ++i)
    {
        std::snprintf(piece, sizeof(piece), i == 0 ? "%02X" : " %02X", data[i]);
        out += piece;
    }
    return out;
}

inline std::string Hex(const std::string& bytes)
{
    return Hex(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

inline std::string Hex(const std::vector<uint8_t>& bytes) { return Hex(bytes.data(), bytes.size()); }

// Turns the library's logging on for the categories of the library and keeps
// every written line; restores silence when it goes.
class LogCapture : public CLog::Output
{
public:
    LogCapture()
    {
        CLog& log = CLog::GetInstance();
        log.SetLogOutputColors(false);
        log.SetLogInRelease(true);
        for (const char* category : {"cobwire", "cobwire.channel", "cobwire.protocol"})
            log.SetCategoryLevel(category, 0);
        log.SetOutput(this);
        Korvane::Cobwire::SetLogEnabled(true);
    }
    ~LogCapture() override
    {
        Korvane::Cobwire::SetLogEnabled(false);
        CLog& log = CLog::GetInstance();
        log.SetOutput(nullptr);
        log.SetLogInRelease(false);
    }

    void OnNewLine(const std::string& line) override
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.push_back(line);
    }

    std::vector<std::string> Lines() const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return mLines;
    }

    size_t Count(const std::string& text) const
    {
        std::lock_guard<std::mutex> lock(mMutex);
        return static_cast<size_t>(std::count_if(mLines.begin(), mLines.end(), [&](const std::string& l) {
            return l.find(text) != std::string::npos;
        }));
    }

    void Clear()
    {
        std::lock_guard<std::mutex> lock(mMutex);
        mLines.clear();
    }

private:
    mutable std::mutex mMutex;
    std::vector<std::string> mLines;
};

} // namespace CobwireTest
