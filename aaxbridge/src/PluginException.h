#pragma once
// The exception type of the AAX module: a message with its source place.
#include <stdexcept>
#include <string>

namespace Korvane {

class CException : public std::exception
{
public:
    CException(std::string message, const char* file, int line)
        : mText(std::move(message) + "(" + file + ":" + std::to_string(line) + ")")
    {
    }
    const char* what() const noexcept override { return mText.c_str(); }

private:
    std::string mText;
};

} // namespace Korvane
