#pragma once
// The canonical text form of the constant tables: one entry per line, the
// table's name first, fields separated by tabs. Texts are quoted, with
// backslash, quote, tab, line breaks and every byte outside printable ASCII
// written as escapes, so a trailing blank or a stray byte shows.
#include <cstdint>
#include <sstream>
#include <string>

namespace Korvane::TableDumpSupport {

std::string Quote(const std::string& text);

class TableDump
{
public:
    template <class... Fields>
    void Line(const std::string& table, const Fields&... fields)
    {
        mOut << table;
        ((mOut << '\t' << Field(fields)), ...);
        mOut << '\n';
    }
    std::string Text() const { return mOut.str(); }

private:
    static std::string Field(const std::string& text) { return Quote(text); }
    static std::string Field(const char* text) { return Quote(text); }
    template <class N>
    static std::string Field(N number)
    {
        return std::to_string(number);
    }
    std::ostringstream mOut;
};

// The golden file's text; fails the calling test when it cannot be read.
std::string ReadGolden(const std::string& name);
// Compares a dump with its golden file line by line, names the first lines
// that differ, and leaves the dump beside the test program for a diff.
void ExpectMatchesGolden(const std::string& dump, const std::string& goldenName);

} // namespace Korvane::TableDumpSupport
