/*
 * Escapes texts for the table dumps and compares a finished dump with its stored golden file.
 * Equal texts pass at once; otherwise the dump is written out first and then both texts are split
 * into lines to report where they differ.
 */
#include "TableDump.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <vector>

namespace Korvane::TableDumpSupport {

std::string Quote(const std::string& text)
{
    std::string out = "\"";
    for (const char c : text)
    {
        // Without the unsigned conversion a byte from 0x80 up could be negative and print as more
        // than two hex digits. The two UTF-8 bytes of "é" come out as \xC3\xA9.
        const auto b = static_cast<unsigned char>(c);
        if (c == '\\')
            out += "\\\\";
        else if (c == '"')
            out += "\\\"";
        else if (c == '\t')
            out += "\\t";
        else if (c == '\n')
            out += "\\n";
        else if (b < 0x20 || b >= 0x7f)
        {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", b);
            out += hex;
        }
        else
            out += c;
    }
    return out + "\"";
}

std::string ReadGolden(const std::string& name)
{
    std::ifstream in(std::filesystem::path(QV_TABLES_GOLDEN_DIR) / name, std::ios::binary);
    // The failure does not stop the function, so an unreadable file continues as empty text.
    EXPECT_TRUE(in.good()) << "golden file " << name << " cannot be read";
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

namespace {
// A final line break adds no extra line: "a\n" and "a" both give one line.
std::vector<std::string> Lines(const std::string& text)
{
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}
} // namespace

void ExpectMatchesGolden(const std::string& dump, const std::string& goldenName)
{
    const std::string golden = ReadGolden(goldenName);
    if (dump == golden)
        return;
    std::ofstream(std::filesystem::path(QV_TABLES_OUTPUT_DIR) / goldenName, std::ios::binary) << dump;
    const std::vector<std::string> want = Lines(golden);
    const std::vector<std::string> got = Lines(dump);
    int reported = 0;
    for (size_t i = 0; i < std::max(want.size(), got.size()) && reported < 20; ++i)
    {
        const std::string w = i < want.size() ? want[i] : "<none>";
        const std::string g = i < got.size() ? got[i] : "<none>";
        if (w != g)
        {
            ADD_FAILURE() << goldenName << " line " << (i + 1) << "\n  golden: " << w << "\n  tables: " << g;
            ++reported;
        }
    }
    // Reached when the texts differ but their lines do not, as with a missing final line break.
    if (reported == 0)
        ADD_FAILURE() << goldenName << ": the texts differ in their line ends";
}

} // namespace Korvane::TableDumpSupport
