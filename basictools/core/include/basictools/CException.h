#pragma once
#include <exception>
#include <string>

namespace Korvane {

// The exception of the whole system. what() carries the thrower's message
// followed by "(" file ":" line ")".
class CException : public std::exception
{
public:
    CException(const std::string& message, const char* file, int line)
        : mText(message + "(" + (file ? file : "") + ":" + std::to_string(line) + ")")
    {
    }
    CException(const std::string& message, const std::string& file, int line)
        : CException(message, file.c_str(), line)
    {
    }
    CException(const CException&) = default;
    CException& operator=(const CException&) = default;
    ~CException() override = default;

    const char* what() const noexcept override { return mText.c_str(); }

private:
    std::string mText;
};

} // namespace Korvane

// Throws a Korvane::CException carrying the current source location.
#define KORVANE_THROW(message) throw ::Korvane::CException((message), __FILE__, __LINE__)
